/*
 * Ties a horizontal swipe to the list row under a left press. Presses and moves feed _swipe, a
 * subclass moves the row in setOffset, and endSwipe closes the gesture and hands back the row.
 */
#include "widgets/common/swipe_rows_view.h"

#include <QMouseEvent>

void SwipeRowsView::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // A persistent index stays with its row when others are inserted or removed during the swipe.
  _pressed = QPersistentModelIndex(indexAt(event->position().toPoint()));
  if (_pressed.isValid()) _swipe.press(event->position().x(), 0);
}

void SwipeRowsView::mouseMoveEvent(QMouseEvent* event) {
  if (_swipe.isActive() && !(event->buttons() & Qt::LeftButton)) {
    // An offset of 0 ends the gesture with no distance covered; the result is not needed.
    _swipe.release(0, 1);
    _pressed = QPersistentModelIndex();
    setOffset(0);
  }
  if (!_swipe.isActive()) return QListView::mouseMoveEvent(event);
  const std::optional<int> offset = _swipe.move(event->position().x());
  if (offset && followsSwipe(_pressed)) setOffset(*offset);
}

std::optional<SwipeRowsView::SwipeEnd> SwipeRowsView::endSwipe(const QMouseEvent* event) {
  if (!_swipe.isActive() || event->button() != Qt::LeftButton) return std::nullopt;
  const HorizontalSwipe::Release released = _swipe.release(_offset, viewport()->width());
  // Copied before _pressed is cleared.
  SwipeEnd end{released, _pressed};
  _pressed = QPersistentModelIndex();
  return end;
}
