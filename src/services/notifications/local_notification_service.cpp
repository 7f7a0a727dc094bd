/*
 * Passes toasts from the application to the desktop notifier. init must have succeeded before show
 * has an effect.
 */
#include "services/notifications/local_notification_service.h"

#include <QUuid>

#include "platform/notifications/desktop_notifier.h"

LocalNotificationService::LocalNotificationService(DesktopNotifier* notifier)
    : _notifier(notifier) {}

QCoro::Task<void> LocalNotificationService::init() {
  if (_initialized) co_return;
  if (!_notifier) _notifier = &DesktopNotifier::instance();
  co_await _notifier->setUp(QStringLiteral("Orvik"));
  // Set after the awaited set-up, so a throw leaves the flag false and a later init tries again.
  _initialized = true;
}

QCoro::Task<void> LocalNotificationService::show(QString title, QString body) {
  // The flag also guards the pointer, which may be null until init has chosen a notifier.
  if (!_initialized) co_return;
  DesktopToast toast;
  toast.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  toast.title = std::move(title);
  toast.body = std::move(body);
  toast.silent = false;
  co_await _notifier->show(std::move(toast));
}
