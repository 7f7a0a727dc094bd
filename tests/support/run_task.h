#pragma once
// Runs a coroutine to completion inside a local event loop, for tests.
//
// The task's result or exception is handed back. If it does not finish within the time-out the test
// fails and the helper throws; the unfinished task keeps only heap state alive, so nothing on this
// stack dangles.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

namespace detail {

template <typename T>
struct TaskState {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      state->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  state->loop.quit();
}

}  // namespace detail

struct TaskTimeout : std::runtime_error {
  TaskTimeout() : std::runtime_error("task did not finish in time") {}
};

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto state = std::make_shared<detail::TaskState<T>>();
  detail::drive<T>(std::move(task), state);
  if (!state->done) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &state->loop, &QEventLoop::quit);
    timer.start(timeout);
    state->loop.exec();
  }
  if (!state->done) throw TaskTimeout();
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace testing_support
