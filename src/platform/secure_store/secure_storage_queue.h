#pragma once
// The process-wide first-in-first-out queue of secure-storage jobs.
//
// A job starts when every job queued before it has finished, whether that one succeeded or failed;
// the caller receives the job's own result or failure, and a failed job never blocks or fails the
// ones behind it. Each job is started from the event loop (never inside the completion of the one
// before), so a long queue of jobs that complete at once does not nest.

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace secure_storage_queue_detail {

class Gate;

// Appends a gate to the queue: returns the predecessor's gate (may be null) and this job's gate.
std::pair<std::shared_ptr<Gate>, std::shared_ptr<Gate>> enqueue();
// Waits until `gate` (may be null) is open.
QCoro::Task<void> waitFor(std::shared_ptr<Gate> gate);
// Opens `gate` for the job behind it.
void open(const std::shared_ptr<Gate>& gate);

}  // namespace secure_storage_queue_detail

class SecureStorageQueue {
 public:
  template <typename T>
  static QCoro::Task<T> run(std::function<QCoro::Task<T>()> job) {
    namespace d = secure_storage_queue_detail;
    auto [previous, mine] = d::enqueue();
    co_await d::waitFor(std::move(previous));
    try {
      if constexpr (std::is_void_v<T>) {
        co_await job();
        d::open(mine);
        co_return;
      } else {
        T result = co_await job();
        d::open(mine);
        co_return result;
      }
    } catch (...) {
      d::open(mine);
      throw;
    }
  }
};
