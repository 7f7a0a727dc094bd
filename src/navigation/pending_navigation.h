#pragma once
// Opening something from outside any screen (a tapped notification) before the application can show
// it: the target waits in one pending slot, a later target replaces it, until the sign-in lifecycle
// asks for it; it is then opened after the next frame. The chat room, game session and drawing game
// of a notification each have one slot.

#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

template <class T>
class PendingNavigation {
 public:
  // Keeps `target` in the slot, replacing the one waiting there.
  void hold(T target) { _pending = std::move(target); }
  // The target waiting, if any.
  const std::optional<T>& pending() const { return _pending; }
  // Empties the slot without opening what waited.
  void forget() { _pending.reset(); }
  // When a target waits: empties the slot and hands the target to `open` after the next frame.
  void openAfterFrameIfAny(std::function<void(const T&)> open) {
    if (!_pending) return;
    T target = *std::exchange(_pending, std::nullopt);
    QTimer::singleShot(0, [open = std::move(open), target = std::move(target)] { open(target); });
  }

 private:
  std::optional<T> _pending;
};
