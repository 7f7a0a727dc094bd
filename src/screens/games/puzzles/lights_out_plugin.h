#pragma once
// Lights out on the game page: the counters above the board in portrait, the board of lights
// (a tap, or arrows and Enter or Space, presses a light) and the hint under it. The game is saved
// when the page is left by back navigation.

#include <QPointer>
#include <optional>

#include "game_logic/arcade/lights_out/lights_out_logic.h"
#include "screens/games/held_game_plugin.h"

class LightsOutBoard;
class PuzzleStatRow;

class LightsOutPlugin : public HeldGamePlugin<LightsOutGame> {
  Q_OBJECT
 public:
  LightsOutPlugin();

  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }
  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool leaderboardHasSwitcher() const override { return false; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && _game->isWon(); }
  qint64 currentScore() const override { return _game ? _game->score(_elapsed) : 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override;

  // A press on the light at (row, col).
  void press(int row, int col);
  LightsOutBoard* board() const { return _board; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _refresh();
  qint64 _elapsed = 0;
  QPointer<QWidget> _view;
  LightsOutBoard* _board = nullptr;
  PuzzleStatRow* _stats = nullptr;
};

// The board of lights: a square of cells 6 px apart; a tap presses, the keyboard cursor is framed.
class LightsOutBoard : public QWidget {
  Q_OBJECT
 public:
  explicit LightsOutBoard(LightsOutPlugin* plugin, QWidget* parent = nullptr);
  void setGame(const LightsOutGame* game);
  QRectF cellRect(int row, int col) const;
  int cursorRow() const { return _cursorRow; }
  int cursorCol() const { return _cursorCol; }
  // Moves the cursor by (dRow, dCol), held on the board.
  void moveCursor(int dRow, int dCol);
  void resetCursor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF _square() const;
  QPointer<LightsOutPlugin> _plugin;
  const LightsOutGame* _game = nullptr;
  int _cursorRow = 0;
  int _cursorCol = 0;
};

std::unique_ptr<ArcadeGamePlugin> makeLightsOutPlugin();
