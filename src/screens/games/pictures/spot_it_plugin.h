#pragma once
// Spot it on the game page: the target above a bar of the time left and the grid of the round.
// The game keeps its own 60-second clock (a miss takes 3 s off it); nothing is saved.

#include <QPointer>
#include <QTimer>
#include <optional>

#include "game_logic/arcade/spot_it/spot_it_logic.h"
#include "screens/games/pictures/picture_game_plugin.h"

class PictureGridView;
class QLabel;
class SpotItTimeBar;

class SpotItPlugin : public PictureGamePlugin {
  Q_OBJECT
 public:
  SpotItPlugin();
  ~SpotItPlugin() override;

  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;

  void create(const QString& variant) override;
  bool isFinished() const override;
  qint64 currentScore() const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString historySubtitle(const ArcadeGameResult& result,
                          const QString& variantLabel) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  void tapCell(int cell);
  // One second of the game's clock (its timer's end; tests call it for a fake clock).
  void tick();
  QTimer* gameClock() { return &_clock; }
  const std::optional<GameSpotItLogic>& game() const { return _game; }
  // Seeds the game of a render entry.
  void setGame(const GameSpotItLogic& game);
  PictureGridView* grid() const { return _grid; }

 protected:
  QStringList statusParts(qint64 elapsedSeconds) const override;

 private:
  void _refresh();
  std::optional<GameSpotItLogic> _game;
  QTimer _clock;
  QPointer<QWidget> _view;
  QLabel* _prompt = nullptr;
  PictureGridView* _target = nullptr;
  SpotItTimeBar* _bar = nullptr;
  PictureGridView* _grid = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makeSpotItPlugin();
