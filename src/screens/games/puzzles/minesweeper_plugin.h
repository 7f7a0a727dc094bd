#pragma once
// Minesweeper on the game page: the status banner, the minefield and the counters under it in
// portrait. A tap selects a covered cell and a second tap uncovers it; a long press (or F) flags;
// a tap on a number whose flags are set chords; arrows move the keyboard cursor and Enter or Space
// uncovers or chords at once. The clock starts at the first uncover. The game is saved when the
// application is paused or closed, not when the page is left. In portrait the field zooms from 1×
// to 5× and pans without bounds (pinch and drag by touch, Ctrl with the wheel and the middle
// button with a mouse), since an expert field's cells are too small to hit otherwise; every new
// game, resume and return to the choice shows it whole again.

#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <optional>

#include "game_logic/arcade/minesweeper/minesweeper_logic.h"
#include "screens/games/held_game_plugin.h"

class MinesweeperBoard;
class PuzzleStatRow;
class QLabel;

class MinesweeperPlugin : public HeldGamePlugin<MinesweeperGame> {
  Q_OBJECT
 public:
  MinesweeperPlugin();

  QList<ArcadeVariantChoice> variants() const override;
  bool allowLandscapeZoom() const override { return true; }
  bool usesPageClock() const override { return false; }
  std::optional<qint64> playTimeSeconds() const override { return _elapsed; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override;
  void phaseChanged(ArcadePhase phase) override;

  QWidget* view() override;
  bool keyDown(QKeyEvent* event) override;

  void create(const QString& variant) override;
  bool isFinished() const override { return _game && (_game->isGameOver() || _game->isWon()); }
  qint64 currentScore() const override { return 0; }
  QString statusLine(qint64 elapsedSeconds, bool landscape) const override;
  ArcadeGameEnd end(qint64 elapsedSeconds) const override;
  QString historyTitle(const ArcadeGameResult& result) const override;
  std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const override;
  QList<ArcadeVariantChoice> leaderboardSwitcherChoices() const override;
  QString variantChoiceTitle() const override { return QStringLiteral("Vyber obtížnost"); }

  // Pointer input: a tap on a covered cell (select, then uncover), a long press (flag), a tap on
  // an uncovered number (chord).
  void tapCell(int row, int col);
  void longPressCell(int row, int col);
  // Uncovers at once / chords (the second tap, Enter or Space).
  void uncoverCell(int row, int col);
  void chordCell(int row, int col);
  // One second of the game's clock (its timer calls this; tests call it for a fake clock).
  void tick();
  bool isClockRunning() const { return _clock.isActive(); }
  MinesweeperBoard* board() const { return _board; }
  std::optional<QPoint> selected() const { return _selected; }  // (col, row)
  QPoint cursor() const { return _cursor; }                     // (col, row)
  QString banner() const;
  // The portrait field's zoom and pan (identity: the whole field).
  const QTransform& transformController() const { return _transformController; }

 private:
  void _restored(const ArcadeSavedGame& saved) override;
  void _afterMove();
  void _refresh();
  bool _playing() const { return _game && _phase == ArcadePhase::playing && !isFinished(); }
  qint64 _elapsed = 0;
  ArcadePhase _phase = ArcadePhase::choosing;
  std::optional<QPoint> _selected;
  QPoint _cursor;
  QTransform _transformController;
  QTimer _clock;
  QPointer<QWidget> _view;
  QLabel* _banner = nullptr;
  MinesweeperBoard* _board = nullptr;
  PuzzleStatRow* _stats = nullptr;

  friend class MinesweeperBoard;
};

// The minefield: square cells 1.5 px apart in the field's own proportions. The numbered cell
// under the pointer (or pressed) tints its covered neighbours.
class MinesweeperBoard : public QWidget {
  Q_OBJECT
 public:
  explicit MinesweeperBoard(MinesweeperPlugin* plugin, QWidget* parent = nullptr);
  QRectF cellRect(int row, int col) const;
  std::optional<QPoint> highlight() const { return _highlight; }
  // The covered cell's background as drawn (for tests of the highlighting).
  QColor coveredColor(int row, int col) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Zooms by `factor` about `centre` (board coordinates), held within 1× and 5×; pans by `delta`.
  void _zoomBy(qreal factor, QPointF centre);
  void _panBy(QPointF delta);
  std::optional<QPoint> _cellAt(QPointF position) const;
  // The zoom and pan as drawn: the plug-in's in portrait, none in landscape.
  QTransform _shown() const;
  bool _isNumber(QPoint cell) const;
  QPointer<MinesweeperPlugin> _plugin;
  std::optional<QPoint> _highlight;
  std::optional<QPoint> _pressed;
  QTimer _longPress;
  bool _longPressed = false;
  bool _zoomable = true;  // portrait
  // A pan by the middle button, or by a finger that moved past the drag distance.
  std::optional<QPointF> _panFrom;
  QPointF _pressPosition;

  friend class MinesweeperPlugin;
};

std::unique_ptr<ArcadeGamePlugin> makeMinesweeperPlugin();
