// ChangeNotifier: the change channel of one box. Every write, removal and undo of the box is
// announced as a BoxEvent.
//
// Contract:
// - An event goes to every subscriber present when it is emitted, after the operation that
//   emitted it has returned (DeferredQueue), in the order of emission; a subscriber cancelled
//   before delivery gets nothing more. Events emitted while nobody subscribes are dropped.
// - close() ends the channel: each subscriber's done callback runs (deferred, after the events
//   already emitted), and later watch() calls get a subscription that is already done.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "qorm/binary/frame.h"
#include "qorm/binary/key.h"
#include "qorm/binary/value.h"

namespace qorm {

struct BoxEvent {
  Key key;
  Value value;
  bool deleted = false;

  // Key and value decide; the flag takes no part.
  bool operator==(const BoxEvent& other) const { return key == other.key && value == other.value; }
  std::size_t hashCode() const;
};

class Subscription {
 public:
  Subscription() = default;
  void cancel();
  bool active() const;

 private:
  friend class ChangeNotifier;
  struct State {
    std::function<void(const BoxEvent&)> onEvent;
    std::function<void()> onDone;
    bool cancelled = false;
  };
  explicit Subscription(std::shared_ptr<State> state) : _state(std::move(state)) {}
  std::shared_ptr<State> _state;
};

class ChangeNotifier {
 public:
  Subscription watch(std::function<void(const BoxEvent&)> onEvent,
                     std::function<void()> onDone = {});
  // Announces the frame: its key with the displaced frame's value (or none) for a delete frame,
  // else with its value.
  void notify(const Frame& frame, const Frame* displaced = nullptr);
  void emit(BoxEvent event);
  // Whether an event emitted now reaches anyone: an event for nobody needs no value made for it.
  bool listening();
  void close();
  bool isClosed() const { return _closed; }

 private:
  std::vector<std::shared_ptr<Subscription::State>> _subscribers;
  bool _closed = false;
};

}  // namespace qorm
