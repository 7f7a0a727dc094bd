/*
 * Wraps items into lines with one routine, _arrange, which both measures and places them.
 * heightForWidth runs it without touching the items and setGeometry runs it for real, so the
 * height promised and the height used follow the same rules. Empty items, such as hidden widgets,
 * take neither room nor a gap.
 */
#include "widgets/common/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(spacing);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
  _items.append(item);
  invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  QLayoutItem* item = _items.takeAt(index);
  invalidate();
  return item;
}

int FlowLayout::heightForWidth(int width) const { return _arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const {
  // Asked for no width, the layout would like its items on one line; its parent gives it less
  // and asks heightForWidth for the lines that then takes.
  int width = 0;
  int height = 0;
  int shown = 0;
  for (const QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    width += hint.width();
    height = std::max(height, hint.height());
    ++shown;
  }
  if (shown > 1) width += (shown - 1) * _gap();
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item: everything else can move to a line of its own.
  QSize size;
  for (const QLayoutItem* item : _items) {
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  _arrange(rect, true);
}

int FlowLayout::_gap() const {
  const int own = spacing();
  // spacing() can be negative when no value is set, and 8 then stands in.
  return own >= 0 ? own : 8;
}

// For example, three items of 40 by 20 in a width of 100 with a gap of 8 start at 0, 48 and 96.
// The third would end at 136, so it moves to y = 28, and the height is 48.
int FlowLayout::_arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const int gap = _gap();
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    QSize hint = item->sizeHint();
    // The first test keeps an item that is too wide from leaving an empty line before it.
    // QRect::right() is one less than the true edge, hence the + 1.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + gap;
      lineHeight = 0;
    }
    // An item wider than the area is cut to it, though not below its own minimum width.
    hint.setWidth(std::min(hint.width(), std::max(item->minimumSize().width(), area.width())));
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap;
    lineHeight = std::max(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y() + m.bottom();
}
