#pragma once
// The pad on which the wheel morph's player draws the next wheel against a countdown: a square
// grid of cells, the terrain's badge and instruction, a timer chip, and the buttons to show the
// target pattern, to clear the grid, to cancel and to confirm. When the time runs out the drawing
// is confirmed as it stands. The pad knows nothing of the game: it hands back the drawn grid with
// its match against the target, or a cancel, and its owner removes it.
//
// The countdown runs on a frame ticker of its own (tests hand in manual ones through
// installFrameTickerFactory); it stops at the first answer, so a pad still shown after its
// "Potvrdit" never confirms again by its time-out.
//
// Cells are set by the pointer only (a tap or a stroke; no eraser, no filling of the gaps a fast
// stroke leaves). The pad's texts are Czech in both languages, as the game has always said them.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "game_logic/arcade/veda_vozeda/terrain_segment.h"
#include "game_logic/arcade/veda_vozeda/wheel_shape.h"

class FrameTicker;
class QLabel;
class QPushButton;
class QToolButton;

// Per kind: the instruction, the badge's emoji and the kind's colour (shared with the game's
// scene and alert).
struct TerrainKindLook {
  QString name;         // "Asfalt"
  QString instruction;  // "Asfalt — nakresli kruh"
  QString emoji;
  QColor color;
  QColor groundFill;
};
const TerrainKindLook& terrainKindLook(TerrainKind kind);

// The square grid: paints the drawing (and the pattern while shown) and reports where the pointer
// presses and moves.
class DrawingPadGrid : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingPadGrid(QWidget* parent = nullptr);
  void setCells(const WheelGrid* drawing, const WheelGrid* pattern);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return QSize(280, 280); }
  QSize minimumSizeHint() const override { return QSize(120, 120); }

 signals:
  void pointerAt(QPointF position, double cellSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  const WheelGrid* _drawing = nullptr;
  const WheelGrid* _pattern = nullptr;
};

// A ring filled to the share of the time left, and the seconds left rounded up ("3s"): green above
// a half, orange above a quarter, else red.
class DrawingPadTimerChip : public QWidget {
  Q_OBJECT
 public:
  explicit DrawingPadTimerChip(QWidget* parent = nullptr);
  void setTime(double remaining, double limit);
  QString text() const;
  QColor color() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _remaining = 0;
  double _limit = 1;
};

class GameDrawingPad : public QWidget {
  Q_OBJECT
 public:
  using ConfirmCallback = std::function<void(const WheelGrid& grid, const WheelMatchResult&)>;
  // `tolerance` is taken and kept; the match does not read it.
  GameDrawingPad(int gridSize, double timeLimit, TerrainKind targetKind, double tolerance,
                 ConfirmCallback onConfirm, std::function<void()> onCancel,
                 QWidget* parent = nullptr);
  ~GameDrawingPad() override;

  const WheelGrid& grid() const { return _grid; }
  const WheelGrid& idealBitmap() const { return _ideal; }
  TerrainKind targetKind() const { return _kind; }
  double tolerance() const { return _tolerance; }
  bool showsPattern() const { return _showPattern; }
  double remaining() const { return _remaining; }
  FrameTicker* ticker() const { return _ticker.get(); }

  DrawingPadGrid* gridArea() const { return _gridArea; }
  DrawingPadTimerChip* timerChip() const { return _timer; }
  QLabel* instructionLabel() const { return _instruction; }
  QToolButton* patternButton() const { return _patternButton; }
  QToolButton* clearButton() const { return _clearButton; }
  QPushButton* cancelButton() const { return _cancelButton; }
  QPushButton* confirmButton() const { return _confirmButton; }

 private:
  void _onTick(qint64 microsecondsSinceStart);
  void _confirm();
  void _cancel();
  void _clearGrid();
  void _togglePattern();
  void _handleDrag(QPointF position, double cellSize);
  void _paintCell(int row, int column);
  void _refresh();

  int _n;
  double _limit;
  TerrainKind _kind;
  double _tolerance;
  ConfirmCallback _onConfirm;
  std::function<void()> _onCancel;
  WheelGrid _grid;
  WheelGrid _ideal;
  bool _showPattern = false;
  double _remaining;
  std::unique_ptr<FrameTicker> _ticker;
  std::optional<qint64> _lastTick;

  DrawingPadGrid* _gridArea = nullptr;
  DrawingPadTimerChip* _timer = nullptr;
  QLabel* _instruction = nullptr;
  QToolButton* _patternButton = nullptr;
  QToolButton* _clearButton = nullptr;
  QPushButton* _cancelButton = nullptr;
  QPushButton* _confirmButton = nullptr;
};
