/*
 * Each coroutine checks its error text before recording, so a failed call leaves its list
 * unchanged, and neither one ever suspends.
 */
#include "platform/notifications/fake_desktop_notifier.h"

#include <stdexcept>

QCoro::Task<void> FakeDesktopNotifier::setUp(QString appName) {
  if (setUpError) throw std::runtime_error(setUpError->toStdString());
  setUpNames << appName;
  co_return;
}

QCoro::Task<void> FakeDesktopNotifier::show(DesktopToast toast) {
  if (showError) throw std::runtime_error(showError->toStdString());
  toasts << std::move(toast);
  co_return;
}
