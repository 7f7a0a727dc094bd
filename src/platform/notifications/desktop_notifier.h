#pragma once
// The desktop's notification facility: toasts shown outside the application's windows.
//
// The application's notifier is the freedesktop notification service on the session bus
// (FreedesktopNotifier); tests install a FakeDesktopNotifier so that no test ever pops a toast on
// the desktop of whoever runs it.

#include <QCoro/QCoroTask>
#include <QString>

// One toast as it is handed to the facility.
struct DesktopToast {
  QString id;  // a fresh random (version 4) UUID per toast
  QString title;
  QString body;  // may be empty
  bool silent = false;
};

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;

  // Makes sure the facility answers, announcing the application as `appName`; fails with
  // std::runtime_error (the facility's own error text) when it does not.
  virtual QCoro::Task<void> setUp(QString appName) = 0;
  // Completes when the toast has been handed over; fails when the facility refuses it.
  virtual QCoro::Task<void> show(DesktopToast toast) = 0;

  // The notifier in use: the freedesktop service unless a test installed another. The caller keeps
  // ownership of an installed notifier and installs nullptr before destroying it.
  static DesktopNotifier& instance();
  static void install(DesktopNotifier* notifier);
};
