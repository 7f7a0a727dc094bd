#pragma once
// Pushing a page and awaiting the value it pops with: a picker or a confirmation pushed by a screen
// that goes on with the answer.
//
//   const std::optional<Camper> picked = co_await pushForResult<Camper>(navigator, picker);
//
// The page ends the wait with `navigator->popWith(value)`. Leaving in any other way (its back
// control, Escape, a new stack, the navigator's end) gives none. The wait resumes after the event
// in which the page left, so a screen that awaited checks its own QPointer first as after any wait.

#include <QCoro/QCoroTask>
#include <QString>
#include <any>
#include <coroutine>
#include <memory>
#include <optional>

#include "navigation/app_navigator.h"

// How a page left the stack; completed once by the navigator.
struct PageOutcome {
  bool done = false;
  std::any value;
  std::coroutine_handle<> waiting;

  void complete(std::any result);
};

class PageOutcomeAwaiter {
 public:
  explicit PageOutcomeAwaiter(std::shared_ptr<PageOutcome> outcome)
      : _outcome(std::move(outcome)) {}
  bool await_ready() const noexcept { return !_outcome || _outcome->done; }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept { _outcome->waiting = awaiting; }
  std::any await_resume() { return _outcome ? std::move(_outcome->value) : std::any(); }

 private:
  std::shared_ptr<PageOutcome> _outcome;
};

// Pushes `page` (the navigator takes it) and completes with what it popped with; empty when it
// left without a value.
inline QCoro::Task<std::any> pushAndAwait(AppNavigator* navigator, QWidget* page,
                                          QString location = {}) {
  navigator->push(page, location);
  PageOutcomeAwaiter left(navigator->outcomeOf(page));
  std::any result = co_await left;
  co_return result;
}

// pushAndAwait for a value of type T: none when the page left without a T.
template <class T>
QCoro::Task<std::optional<T>> pushForResult(AppNavigator* navigator, QWidget* page,
                                            QString location = {}) {
  const std::any result = co_await pushAndAwait(navigator, page, std::move(location));
  if (const T* value = std::any_cast<T>(&result)) co_return *value;
  co_return std::nullopt;
}
