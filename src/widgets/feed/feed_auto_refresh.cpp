/*
 * Starts a refresh coroutine at timer ticks, one at a time. tick() checks _busy and the predicate,
 * then spawns _run(), which awaits the refresh and clears _busy. Switching the timer off does not
 * cancel a refresh under way.
 */
#include "widgets/feed/feed_auto_refresh.h"

#include <QPointer>
#include <exception>

#include "utils/spawn.h"

SocialFeedAutoRefreshController::SocialFeedAutoRefreshController(
    std::function<QCoro::Task<void>()> refresh, std::function<bool()> canRefresh, QObject* parent)
    : QObject(parent), _refresh(std::move(refresh)), _canRefresh(std::move(canRefresh)) {
  _timer.setInterval(kIntervalMs);
  connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
}

void SocialFeedAutoRefreshController::setEnabled(bool enabled) {
  if (enabled == _timer.isActive()) return;
  if (enabled) {
    _timer.start();
  } else {
    _timer.stop();
  }
}

void SocialFeedAutoRefreshController::tick() {
  if (_busy || !_refresh) return;
  if (_canRefresh && !_canRefresh()) return;
  // Set before _run() is called: a refresh that finishes without suspending clears the flag inside
  // that call.
  _busy = true;
  spawn(_run(), QStringLiteral("SocialFeedAutoRefresh.tick"));
}

QCoro::Task<void> SocialFeedAutoRefreshController::_run() {
  QPointer<SocialFeedAutoRefreshController> self(this);
  std::exception_ptr failure;
  try {
    QCoro::Task<void> refreshing = _refresh();
    co_await std::move(refreshing);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // The controller may have been deleted during the await.
  if (self) _busy = false;
  // A failed refresh ends the busy state too; the failure itself is reported by spawn.
  if (failure) std::rethrow_exception(failure);
}
