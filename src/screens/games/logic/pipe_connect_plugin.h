#pragma once
// Pipe connect on the game page: a drag from a dot draws its colour's pipe cell by cell (a refused
// step is silent and the drag goes on); the game is won with the step that joins the last pair
// and fills the last cell. Nothing is saved; the board is dealt from the clock (a fixed test seed
// in tests).

#include <QPointer>
#include <optional>

#include "game_logic/arcade/pipe_connect/pipe_connect_logic.h"
#include "screens/games/arcade_game_plugin.h"

class PipeBoardView;

class PipeConnectPlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  ArcadeGameIdentity identity() const override;
  std::optional<QString> helpId() const override { return QStringLiteral("pipe-connect"); }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveNone; }
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool leaderboardFollowsPlayedVariant() const override { return true; }

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  // Pipe connect keeps no saved games: any saved text is refused.
  void restore(const ArcadeSavedGame& saved) override;
  bool isFinished() const override { return _game && _game->isSolved(); }
  QString stateJson() const override { return {}; }
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // The drag on the board, by cell.
  void pressCell(int row, int col);
  void dragTo(int row, int col);
  void release();
  const std::optional<PipeConnectGame>& game() const { return _game; }
  std::optional<int> activeColor() const { return _active; }
  PipeBoardView* board() const { return _board; }

 private:
  std::optional<PipeConnectGame> _game;
  std::optional<int> _active;
  QString _variantId = QStringLiteral("easy");
  QPointer<QWidget> _view;
  PipeBoardView* _board = nullptr;
};

std::unique_ptr<ArcadeGamePlugin> makePipeConnectPlugin();
