#include "widgets/common/tab_swipe.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

// How far the pointer may move before a press counts as a drag.
constexpr int kSlop = 12;

}  // namespace

TabSwipe::TabSwipe(QWidget* area, int count, std::function<int()> current,
                   std::function<void(int)> choose, std::function<bool()> enabled)
    : QObject(area),
      _area(area),
      _count(count),
      _current(std::move(current)),
      _choose(std::move(choose)),
      _enabled(std::move(enabled)) {
  watch(area);
}

void TabSwipe::watch(QObject* object) {
  if (!object->isWidgetType()) return;
  object->installEventFilter(this);
  for (QObject* child : object->children()) watch(child);
}

bool TabSwipe::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      watch(static_cast<QChildEvent*>(event)->child());
      return false;
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton || (_enabled && !_enabled())) {
        _drag = Drag::none;
        return false;
      }
      // A press the widget under the pointer leaves reaches its parents too: the same place.
      _drag = Drag::undecided;
      _pressedAt = press->globalPosition().toPoint();
      return false;
    }
    case QEvent::MouseMove: {
      if (_drag != Drag::undecided && _drag != Drag::across) return false;
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!(move->buttons() & Qt::LeftButton)) {
        _drag = Drag::none;
        return false;
      }
      const QPoint moved = move->globalPosition().toPoint() - _pressedAt;
      if (_drag == Drag::undecided) {
        if (std::abs(moved.x()) > kSlop && std::abs(moved.x()) > 2 * std::abs(moved.y())) {
          _drag = Drag::across;
        } else if (std::abs(moved.y()) > kSlop) {
          _drag = Drag::along;
        }
      }
      // A drag across is the swipe's: the content underneath does not see it.
      return _drag == Drag::across;
    }
    case QEvent::MouseButtonRelease: {
      const auto* release = static_cast<QMouseEvent*>(event);
      if (release->button() != Qt::LeftButton) return false;
      const Drag drag = _drag;
      _drag = Drag::none;
      if (drag != Drag::across || !_area) return false;
      const int dx = release->globalPosition().toPoint().x() - _pressedAt.x();
      const int needed = std::max(48, _area->width() / 5);
      if (std::abs(dx) >= needed && _current && _choose) {
        const int target = std::clamp(_current() + (dx < 0 ? 1 : -1), 0, _count - 1);
        if (target != _current()) _choose(target);
      }
      // Never a click on what lay under the drag's end.
      return true;
    }
    default:
      return false;
  }
}
