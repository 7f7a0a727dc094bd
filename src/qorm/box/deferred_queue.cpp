/*
 * Runs posted tasks in order from one process-wide queue, drained by the scheduler's callback or,
 * without one, when the outermost operation scope ends.
 */
#include "qorm/box/deferred_queue.h"

#include <exception>
#include <string>

#include "qorm/util/logger.h"

namespace qorm {

DeferredQueue& DeferredQueue::instance() {
  static DeferredQueue queue;
  return queue;
}

void DeferredQueue::post(Task task) {
  _tasks.push_back(std::move(task));
  if (_scheduler && !_drainScheduled) {
    _drainScheduled = true;
    _scheduler([this] {
      // Cleared before draining, so a task that posts more can schedule another drain.
      _drainScheduled = false;
      drain();
    });
  }
}

void DeferredQueue::drain() {
  if (_draining) return;  // the running drain picks up what was posted meanwhile
  _draining = true;
  while (!_tasks.empty()) {
    Task task = std::move(_tasks.front());
    _tasks.pop_front();
    try {
      task();
    } catch (const std::exception& e) {
      Logger::i(std::string("Error in a box event listener: ") + e.what());
    } catch (...) {
      Logger::i("Error in a box event listener.");
    }
  }
  _draining = false;
}

DeferredQueue::OperationScope::~OperationScope() {
  auto& queue = instance();
  // Leaving a nested scope takes the depth from 2 to 1 and drains nothing; the outer one reaches
  // 0.
  if (--queue._depth == 0 && !queue._scheduler) queue.drain();
}

}  // namespace qorm
