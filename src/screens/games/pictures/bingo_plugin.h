#pragma once
// Picture bingo on the game page: the drawn picture with its countdown ring above the card. Each
// draw has its own one-second countdown beside the page's play clock; nothing is saved.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/bingo/bingo_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class BingoCountdownRing;
class PictureGridView;
class QLabel;

class BingoPlugin : public PictureGamePlugin {
  Q_OBJECT
 public:
  BingoPlugin();
  ~BingoPlugin() override;

  void phaseChanged(ArcadePhase phase) override;
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;
  qint64 currentScore() const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  void tapCell(int cell);
  // One second of the draw's countdown (its timer's end; tests call it for a fake clock).
  void tickDraw();
  QTimer* drawTimer() { return &_drawTimer; }
  const std::optional<GameBingoLogic>& game() const { return _game; }
  // Seeds the game of a render entry.
  void setGame(const GameBingoLogic& game);
  PictureGridView* card() const { return _card; }
  PictureGridView* drawn() const { return _drawn; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _refresh();
  std::optional<GameBingoLogic> _game;
  qint64 _elapsed = 0;
  QTimer _drawTimer;
  QPointer<QWidget> _view;
  QLabel* _prompt = nullptr;
  PictureGridView* _drawn = nullptr;
  BingoCountdownRing* _ring = nullptr;
  PictureGridView* _card = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeBingoPlugin();
