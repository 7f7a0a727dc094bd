// Deferred delivery of box events: work posted here runs after the engine operation that posted
// it has returned, in the order it was posted.
//
// Contract:
// - Without a scheduler, posted work runs when the outermost engine operation (an OperationScope)
//   ends, or at drain(). Work posted while draining runs in the same drain, after what was queued
//   before it.
// - With a scheduler (the application's event loop: a queued call), the first post into an empty
//   queue hands one drain to the scheduler; OperationScope then delivers nothing itself.
// - An exception thrown by posted work is caught and logged; it never reaches the operation that
//   happened to drain the queue, and the remaining work still runs.
// - One thread only.
#pragma once

#include <deque>
#include <functional>

namespace qorm {

class DeferredQueue {
 public:
  using Task = std::function<void()>;
  using Scheduler = std::function<void(Task)>;

  static DeferredQueue& instance();

  void post(Task task);
  void drain();
  void setScheduler(Scheduler scheduler) { _scheduler = std::move(scheduler); }
  bool empty() const { return _tasks.empty(); }

  // Marks an engine operation; the outermost one drains the queue when it ends.
  class OperationScope {
   public:
    OperationScope() { ++instance()._depth; }
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
  };

 private:
  std::deque<Task> _tasks;
  Scheduler _scheduler;
  int _depth = 0;
  bool _draining = false;
  bool _drainScheduled = false;
};

}  // namespace qorm
