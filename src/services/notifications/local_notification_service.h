#pragma once
// Desktop toasts shown by the application itself (the notification holder toasts new unread
// notifications through it).
//
// Nothing is shown until `init` has set up the desktop's notification facility. Start-up runs init
// as a guarded step: where no notification daemon answers, the start-up log says the desktop toasts
// are off (an information line, with the facility's answer), the service stays not set up, and
// `show` does nothing for the rest of the run.

#include <QCoro/QCoroTask>
#include <QString>

class DesktopNotifier;

class LocalNotificationService {
 public:
  // Toasts through `notifier`; none: the notifier of the run (DesktopNotifier::instance()) as it
  // is when init runs.
  explicit LocalNotificationService(DesktopNotifier* notifier = nullptr);

  // Sets the facility up for "Orvik" once; a failure propagates and leaves the service not set up.
  QCoro::Task<void> init();
  bool isInitialized() const { return _initialized; }

  // Hands one toast (a fresh UUID, the title, the body, not silent) to the facility and completes
  // when it has been handed over; does nothing before a successful init.
  QCoro::Task<void> show(QString title, QString body);

 private:
  DesktopNotifier* _notifier;
  bool _initialized = false;
};
