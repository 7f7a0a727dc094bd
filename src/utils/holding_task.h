#pragma once
// Keeping a call's object alive until the call has ended.
//
// A screen's gateway lives only as long as the screen's functions that share it. Its coroutines
// read its members again after a wait, so a screen closed during a request would leave them
// reading freed memory when the answer comes. Each call therefore runs under `whileHolding`, whose
// own frame shares the gateway until the call's task has ended.

#include <QCoro/QCoroTask>
#include <memory>
#include <type_traits>

template <typename T, typename Owner>
QCoro::Task<T> whileHolding(std::shared_ptr<Owner> owner, QCoro::Task<T> task) {
  // `owner` is kept by this frame alone; nothing here needs to touch it.
  static_cast<void>(owner);
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
  } else {
    co_return co_await std::move(task);
  }
}
