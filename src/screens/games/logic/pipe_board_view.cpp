/*
 * Paints a copy of the pipe game on a centred square and reports the mouse as board cells.
 * Painting and hit testing both start from boardRect and cellSize, so they stay in step when the
 * widget is resized. A left press opens a drag, moves report cells while it lasts, and the release
 * closes it. The rules live with the owner of the handlers, who answers by calling setGame with
 * the changed game.
 */
#include "screens/games/logic/pipe_board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "widgets/common/theme.h"

namespace {

const QRgb kPipeColors[] = {0xFFE53935, 0xFF1E88E5, 0xFF43A047, 0xFFFDD835, 0xFFFF6F00,
                            0xFF8E24AA, 0xFF00ACC1, 0xFF6D4C41, 0xFFEC407A};

}  // namespace

PipeBoardView::PipeBoardView(Handlers handlers, QWidget* parent)
    : QWidget(parent), _handlers(std::move(handlers)) {
  setObjectName(QStringLiteral("pipeBoard"));
  setMinimumSize(200, 200);
  connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
}

// Nine colours are available; an index outside 0 to 8 takes the nearest end, so 12 gives the ninth
// colour.
QColor PipeBoardView::colorOf(int color) {
  return QColor::fromRgba(kPipeColors[std::clamp(color, 0, 8)]);
}

void PipeBoardView::setGame(const PipeConnectGame* game) {
  _hasGame = game != nullptr;
  if (game) _game = *game;
  update();
}

// The largest centred square inside a 16 px border. A 400×300 widget leaves 368×268, so the side
// is 268 and the square starts at (66, 16). The lower bound of 0 stops a widget narrower than the
// borders from giving a negative side.
QRectF PipeBoardView::boardRect() const {
  const QRectF area = QRectF(rect()).adjusted(16, 16, -16, -16);
  const double side = std::max(0.0, std::min(area.width(), area.height()));
  return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

// An empty game has size 0, and the test avoids dividing by it.
double PipeBoardView::cellSize() const {
  return _game.size > 0 ? boardRect().width() / _game.size : 0;
}

QPointF PipeBoardView::cellCentre(int row, int col) const {
  const QRectF board = boardRect();
  const double cell = cellSize();
  return {board.left() + col * cell + cell / 2, board.top() + row * cell + cell / 2};
}

// With the board starting at x = 66 and cells 53.6 px wide, x = 200 gives 134 / 53.6 = 2.5, column
// 2. A pointer left of the board gives a negative number, which becomes column 0.
std::pair<int, int> PipeBoardView::_cellAt(QPointF position) const {
  const QRectF board = boardRect();
  const double cell = cellSize();
  const int n = _game.size;
  const int col = std::clamp(int(std::floor((position.x() - board.left()) / cell)), 0, n - 1);
  const int row = std::clamp(int(std::floor((position.y() - board.top()) / cell)), 0, n - 1);
  return {row, col};
}

void PipeBoardView::paintEvent(QPaintEvent*) {
  if (!_hasGame || _game.size == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF board = boardRect();
  const double cell = cellSize();
  const int n = _game.size;
  // White with light grey lines; in the dark scheme its own low surface and outline.
  const ColorScheme& colors = Theme::instance().colors();
  p.fillRect(board, colors.dark ? colors.surfaceContainerLow : QColor(Qt::white));
  p.setPen(QPen(colors.dark ? colors.outlineVariant : QColor(0xE0, 0xE0, 0xE0), 1));
  for (int i = 0; i <= n; ++i) {
    p.drawLine(QPointF(board.left() + i * cell, board.top()),
               QPointF(board.left() + i * cell, board.bottom()));
    p.drawLine(QPointF(board.left(), board.top() + i * cell),
               QPointF(board.right(), board.top() + i * cell));
  }
  for (const PipePath& path : _game.paths) {
    // A single cell has no segment to draw; its dot is painted below.
    if (path.cells.size() < 2) continue;
    QPainterPath line;
    line.moveTo(cellCentre(path.cells[0].row, path.cells[0].col));
    for (qsizetype i = 1; i < path.cells.size(); ++i)
      line.lineTo(cellCentre(path.cells[i].row, path.cells[i].col));
    QColor colour = colorOf(path.color);
    colour.setAlphaF(0.7);
    p.setPen(QPen(colour, 0.45 * cell, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The pipe is stroked as one path, so its transparency doesn't add up where segments meet at a
    // bend.
    p.drawPath(line);
  }
  // Dots come after the pipes and, at 0.7 of a cell across against 0.45, cover the pipe ends.
  for (int color = 0; color < _game.endpoints.size(); ++color) {
    for (const PipeCell& dot : _game.endpoints[color]) {
      const QPointF centre = cellCentre(dot.row, dot.col);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(colorOf(color));
      p.drawEllipse(centre, 0.35 * cell, 0.35 * cell);
    }
  }
}

void PipeBoardView::mousePressEvent(QMouseEvent* event) {
  if (!_hasGame || event->button() != Qt::LeftButton) return;
  // Set for a press on any cell; whether a pipe really starts is the handler's decision.
  _dragging = true;
  const auto [row, col] = _cellAt(event->position());
  if (_handlers.press) _handlers.press(row, col);
}

// Each move event is reported, even when the pointer is still in the same cell.
void PipeBoardView::mouseMoveEvent(QMouseEvent* event) {
  if (!_hasGame || !_dragging) return;
  const auto [row, col] = _cellAt(event->position());
  if (_handlers.drag) _handlers.drag(row, col);
}

// Doesn't ask for a game, so a drag also ends if the game was taken away while the button was
// down.
void PipeBoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (!_dragging || event->button() != Qt::LeftButton) return;
  _dragging = false;
  if (_handlers.release) _handlers.release();
}
