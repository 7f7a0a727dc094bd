#pragma once
// Pipe connect on the game page: a drag from a dot draws its colour's pipe cell by cell (a refused
// step is silent and the drag goes on); the game is won with the step that joins the last pair
// and fills the last cell. Nothing is saved; the board is dealt from the clock (a fixed test seed
// in tests).

#include <QPointer>
#include <optional>

#include "game_logic/arcade/pipe_connect/pipe_connect_logic.h"
#include "screens/games/logic/dealt_board_plugin.h"

class PipeBoardView;

class PipeConnectPlugin : public DealtBoardPlugin<PipeConnectGame> {
  Q_OBJECT
 public:
  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("pipe-connect"); }
  QList<ArcadeVariantChoice> variants() const override;

  QWidget* view() override;

  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The drag on the board, by cell.
  void pressCell(int row, int col);
  void dragTo(int row, int col);
  void release();
  std::optional<int> activeColor() const { return _active; }
  PipeBoardView* board() const { return _board; }

 private:
  PipeConnectGame _deal(const QString& variant, GameRandom& random) const override;
  void _dealt() override;

  std::optional<int> _active;
  QPointer<QWidget> _view;
  PipeBoardView* _board = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makePipeConnectPlugin();
