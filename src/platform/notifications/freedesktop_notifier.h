#pragma once
// Toasts through the freedesktop notification service (org.freedesktop.Notifications) on a D-Bus
// connection, the session bus by default.
//
// setUp asks the service for its server information, so a bus without a notification daemon (or
// one that does not answer within the call time-out) fails there and not at each toast. Each toast
// is a new notification (replaces_id 0) with the default expiry and no sound hints.

#include <QDBusConnection>

#include "platform/notifications/desktop_notifier.h"

class FreedesktopNotifier : public DesktopNotifier {
 public:
  static constexpr int kCallTimeoutMs = 5000;

  explicit FreedesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

  QCoro::Task<void> setUp(QString appName) override;
  QCoro::Task<void> show(DesktopToast toast) override;

  // Connects to the session bus on another thread (loading the D-Bus library, authenticating, the
  // bus's greeting) and sends the set-up's question there, so that the start-up's set-up of a
  // notifier on the session bus finds its answer come or coming. Call after the application
  // object exists.
  static void connectAhead();

 private:
  QDBusConnection _connection;
  QString _appName;
};
