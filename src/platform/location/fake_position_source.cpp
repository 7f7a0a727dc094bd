/*
 * Answers permission and position questions from values a test sets, without asking a platform.
 * Both permission calls go through answer(), which throws, returns, or parks its coroutine in
 * _unanswered until answerHeld() or the destructor resumes it.
 */
#include "platform/location/fake_position_source.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game_logic/geo/web_mercator.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"
#include "platform/location/position_source.h"

namespace {

// An answer that never comes while the source lives; it ends when the source goes.
struct Unanswered {
  std::vector<std::coroutine_handle<>>* waiting;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { waiting->push_back(handle); }
  void await_resume() const noexcept {}
};

}  // namespace

FakePositionSource::~FakePositionSource() { answerHeld(); }

void FakePositionSource::answerHeld() {
  // The list is taken out before the resumes: a resumed caller may ask again and park a new
  // handle, which would otherwise change the vector under the loop.
  const std::vector<std::coroutine_handle<>> waiting = std::move(_unanswered);
  _unanswered.clear();
  for (const std::coroutine_handle<> handle : waiting) handle.resume();
}

QCoro::Task<LocationPermission> FakePositionSource::checkPermission() {
  return answer(permission, checkFailure);
}

QCoro::Task<LocationPermission> FakePositionSource::requestPermission() {
  ++requests;
  return answer(afterRequest, requestFailure);
}

QCoro::Task<std::optional<PositionFix>> FakePositionSource::lastKnownPosition() {
  // A copy: the member stays for the next call (the promise moves from what it is handed).
  co_return std::optional<PositionFix>(lastKnown);
}

QCoro::Task<LocationPermission> FakePositionSource::answer(std::optional<LocationPermission> value,
                                                           QString failure) {
  // The failure text wins over a set value. Thrown inside a coroutine, it reaches the caller at
  // its co_await, not at the call.
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
  if (value) co_return *value;
  Unanswered never{&_unanswered};
  co_await never;
  co_return LocationPermission::denied;
}
