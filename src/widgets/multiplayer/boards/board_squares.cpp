/*
 * Leaves painting and board geometry to the hooks and turns a click into a displayed row and
 * column.
 */
#include "widgets/multiplayer/boards/board_squares.h"

#include <QMouseEvent>
#include <QPainter>

SquareBoardCanvas::SquareBoardCanvas(Hooks hooks, QWidget* parent)
    : QWidget(parent), _hooks(std::move(hooks)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(160, 160);
}

void SquareBoardCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  _hooks.paint(painter, rect());
}

void SquareBoardCanvas::mousePressEvent(QMouseEvent* event) {
  const QRect board = _hooks.boardRect(rect());
  const QPoint at = event->position().toPoint();
  if (!board.contains(at)) return;
  const int n = _hooks.side;
  const int cell = std::max(1, board.width() / n);
  // The clamp catches pixels left over by the division: 325 pixels over 8 squares give cells of
  // 40, and offset 322 would be column 8.
  const int col = std::clamp((at.x() - board.left()) / cell, 0, n - 1);
  const int row = std::clamp((at.y() - board.top()) / cell, 0, n - 1);
  _hooks.tap(row, col);
}
