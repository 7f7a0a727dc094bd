#include "widgets/common/tab_swipe.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace {

// How far the pointer may move before a press counts as a drag.
constexpr int kTabSwipeSlop = 12;
// The share of the content's width a swipe must cover, and the least distance in a narrow one.
constexpr double kTabSwipeThreshold = 0.2;
constexpr int kTabSwipeMinimum = 48;
// Far outside any widget of any window: a release there is no click on anything.
constexpr qreal kNowhere = -1.0e6;

}  // namespace

TabSwipe::TabSwipe(QWidget* area, int count, std::function<int()> current,
                   std::function<void(int)> choose, std::function<bool()> enabled)
    : QObject(area),
      _area(area),
      _count(count),
      _current(std::move(current)),
      _choose(std::move(choose)),
      _enabled(std::move(enabled)),
      _swipe(kTabSwipeThreshold, kTabSwipeSlop) {
  _swipe.setMinimumDistance(kTabSwipeMinimum);
  watch(area);
}

void TabSwipe::watch(QObject* object) {
  if (!object->isWidgetType()) return;
  object->installEventFilter(this);
  for (QObject* child : object->children()) watch(child);
}

void TabSwipe::endPressOf(QObject* receiver, const QMouseEvent& move) {
  const QPointF nowhere(kNowhere, kNowhere);
  QMouseEvent release(QEvent::MouseButtonRelease, nowhere, nowhere, nowhere, Qt::LeftButton,
                      move.buttons() & ~Qt::LeftButton, move.modifiers(), move.pointingDevice());
  // Handed on up the parents as the window system's own release would be, past this filter.
  _endingPress = true;
  QApplication::sendEvent(receiver, &release);
  _endingPress = false;
}

bool TabSwipe::eventFilter(QObject* watched, QEvent* event) {
  if (_endingPress) return false;
  switch (event->type()) {
    case QEvent::ChildAdded:
      watch(static_cast<QChildEvent*>(event)->child());
      return false;
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton || (_enabled && !_enabled())) {
        _swipe.release(0, 1);
        return false;
      }
      // A press the widget under the pointer leaves reaches its parents too: the same place.
      const QPointF at = press->globalPosition();
      _swipe.press(at.x(), 0, at.y());
      return false;
    }
    case QEvent::MouseMove: {
      if (!_swipe.isActive()) return false;
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!(move->buttons() & Qt::LeftButton)) {
        _swipe.release(0, 1);
        return false;
      }
      const bool wasDragging = _swipe.isDragging();
      const QPointF at = move->globalPosition();
      _swipe.move(at.x(), at.y());
      if (!_swipe.isDragging()) return false;
      // The moves go to the widget the press went to: it is told its press is over, once.
      if (!wasDragging) endPressOf(watched, *move);
      // A drag across is the swipe's: the content underneath does not see it.
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* release = static_cast<QMouseEvent*>(event);
      if (release->button() != Qt::LeftButton || !_swipe.isActive()) return false;
      const bool dragged = _swipe.isDragging();
      const QPointF at = release->globalPosition();
      const int offset = _swipe.move(at.x(), at.y()).value_or(0);
      const int width = _area ? _area->width() : 0;
      const HorizontalSwipe::Release released = _swipe.release(offset, width);
      if (!dragged) return false;
      if (released == HorizontalSwipe::Release::past && _current && _choose) {
        const int target = std::clamp(_current() + (offset < 0 ? 1 : -1), 0, _count - 1);
        if (target != _current()) _choose(target);
      }
      // Never a click on what lay under the drag's end.
      return true;
    }
    default:
      return false;
  }
}
