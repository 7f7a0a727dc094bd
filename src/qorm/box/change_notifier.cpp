/*
 * Fans box events out to subscribers. The handle from watch() and the subscriber list share one
 * state object, so cancelling only sets a flag, which delivery checks later. Announcing and
 * closing post closures to the deferred queue instead of calling back directly.
 */
#include "qorm/box/change_notifier.h"

#include <algorithm>

#include "qorm/box/deferred_queue.h"

namespace qorm {

std::size_t BoxEvent::hashCode() const {
  return keyHash(key) ^ hashValue(value) ^ static_cast<std::size_t>(0x426f784576656e74ULL);
}

void Subscription::cancel() {
  if (_state) _state->cancelled = true;
}

bool Subscription::active() const { return _state && !_state->cancelled; }

Subscription ChangeNotifier::watch(std::function<void(const BoxEvent&)> onEvent,
                                   std::function<void()> onDone) {
  auto state = std::make_shared<Subscription::State>();
  state->onEvent = std::move(onEvent);
  state->onDone = std::move(onDone);
  if (_closed) {
    state->cancelled = true;
    // Cancelling the returned handle does not stop this call: the task has its own callback copy.
    if (state->onDone) DeferredQueue::instance().post(state->onDone);
    return Subscription(state);
  }
  std::erase_if(_subscribers, [](const auto& s) { return s->cancelled; });
  _subscribers.push_back(state);
  return Subscription(state);
}

bool ChangeNotifier::listening() {
  if (_closed || _subscribers.empty()) return false;
  // Cancelled entries are dropped first, so a list holding only those counts as nobody.
  std::erase_if(_subscribers, [](const auto& s) { return s->cancelled; });
  return !_subscribers.empty();
}

void ChangeNotifier::notify(const Frame& frame, const Frame* displaced) {
  // Nobody to tell: no event, and no copy of the value for it (nor a string made of a held text).
  if (!listening()) return;
  if (frame.isDeleted()) {
    emit(BoxEvent{frame.key(), displaced ? displaced->value() : Value(), true});
  } else {
    emit(BoxEvent{frame.key(), frame.value(), false});
  }
}

void ChangeNotifier::emit(BoxEvent event) {
  if (_closed || _subscribers.empty()) return;
  // The snapshot keeps the states alive and leaves out later subscribers; the closure does not
  // touch the notifier, which may be gone by delivery.
  auto receivers = _subscribers;
  DeferredQueue::instance().post([receivers = std::move(receivers), event = std::move(event)] {
    for (const auto& s : receivers) {
      if (!s->cancelled && s->onEvent) s->onEvent(event);
    }
  });
}

void ChangeNotifier::close() {
  if (_closed) return;
  _closed = true;
  auto receivers = std::move(_subscribers);
  _subscribers.clear();
  DeferredQueue::instance().post([receivers = std::move(receivers)] {
    for (const auto& s : receivers) {
      if (s->cancelled) continue;
      // Set before the callback, so active() is already false inside it.
      s->cancelled = true;
      if (s->onDone) s->onDone();
    }
  });
}

}  // namespace qorm
