/*
 * Draws a square grid of cells and reports the index of the one pressed. show() takes the new
 * state and keeps in _from the look each cell had on screen; the running animation then asks for
 * repaints, in which paintEvent() blends from that look to the one _lookOf() gives now. Painting
 * and hit testing share cellRect(), so a press lands on the cell that is seen there.
 */
#include "screens/games/pictures/grid_memory_board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace {

constexpr qreal kGridMemoryGap = 6;
constexpr qreal kGridMemoryMargin = 16;

QColor mixed(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

GridMemoryBoardView::GridMemoryBoardView(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)), _fade(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("gridMemoryBoard"));
  setMinimumSize(160, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  _fade->setDuration(200);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Lit is checked first, so a cell that is both lit and tapped looks lit.
GridMemoryBoardView::Look GridMemoryBoardView::_lookOf(int cell) const {
  if (_lit.contains(cell)) return {QColor(0x3F, 0x51, 0xB5), QColor(0xE0, 0xE0, 0xE0), 1};
  if (_tapped.contains(cell)) return {QColor(0x79, 0x86, 0xCB), QColor(0x3F, 0x51, 0xB5), 2};
  return {QColor(0xEE, 0xEE, 0xEE), QColor(0xE0, 0xE0, 0xE0), 1};
}

void GridMemoryBoardView::show(int gridSize, const QList<int>& lit, const QList<int>& tapped) {
  const bool fresh = gridSize != _n;
  QList<Look> now;
  if (!fresh) {
    // The fade starts from what is on screen, also when a change comes mid-fade.
    const qreal t =
        _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : 1.0;
    // Has to run before _n, _lit and _tapped are replaced below, since _lookOf() reads them and
    // must still give the old target.
    for (int cell = 0; cell < _n * _n; ++cell) {
      const Look target = _lookOf(cell);
      const Look& from = _from.value(cell, target);
      now << Look{mixed(from.fill, target.fill, t), mixed(from.border, target.border, t),
                  from.borderWidth + (target.borderWidth - from.borderWidth) * t};
    }
  }
  _n = gridSize;
  _lit = lit;
  _tapped = tapped;
  _fade->stop();
  // Cells of another grid size have no counterpart on screen, so a new size appears at once
  // without a fade.
  if (fresh) {
    _from.clear();
    for (int cell = 0; cell < _n * _n; ++cell) _from << _lookOf(cell);
    _fade->setCurrentTime(_fade->duration());
  } else {
    _from = now;
    _fade->start();
  }
  update();
}

// The square side is the smaller dimension less both margins. For 4 columns in a 350 by 300 widget
// it is 268 and a cell is (268 - 18) / 4 = 62.5; cell 6 is row 1, column 2, so it starts at x = 41
// + 2 * 68.5 = 178, y = 16 + 68.5 = 84.5.
QRectF GridMemoryBoardView::cellRect(int cell) const {
  if (_n <= 0) return {};
  const qreal side = std::max(0.0, std::min(width(), height()) - 2 * kGridMemoryMargin);
  const QPointF origin((width() - side) / 2, (height() - side) / 2);
  const qreal cellSide = (side - (_n - 1) * kGridMemoryGap) / _n;
  const int row = cell / _n, column = cell % _n;
  return {origin.x() + column * (cellSide + kGridMemoryGap),
          origin.y() + row * (cellSide + kGridMemoryGap), cellSide, cellSide};
}

void GridMemoryBoardView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal t =
      _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : 1.0;
  for (int cell = 0; cell < _n * _n; ++cell) {
    const Look target = _lookOf(cell);
    const Look& from = _from.value(cell, target);
    const qreal width = from.borderWidth + (target.borderWidth - from.borderWidth) * t;
    // A pen draws half its width to either side of the path, so the rectangle shrinks by that half
    // and a thicker border stays inside the cell.
    const QRectF rect = cellRect(cell).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    p.fillPath(path, mixed(from.fill, target.fill, t));
    p.setPen(QPen(mixed(from.border, target.border, t), width));
    p.drawPath(path);
  }
}

// A press in a gap or in the margin belongs to no cell and is dropped.
void GridMemoryBoardView::mousePressEvent(QMouseEvent* event) {
  for (int cell = 0; cell < _n * _n; ++cell) {
    if (cellRect(cell).contains(event->position())) {
      _onTap(cell);
      return;
    }
  }
}
