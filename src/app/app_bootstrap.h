#pragma once
// The start-up sequence between the start of the process and the first window.
//
// Steps run strictly one after another. Guarded steps log "<step> OK" or "<step> ERROR: <text>" and
// never stop the start; a failure anywhere else ends `init` with that error.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "app_context.h"
#include "startup_logger.h"

class AppBootstrap {
 public:
  explicit AppBootstrap(std::unique_ptr<StartupLogger> logger);

  QCoro::Task<std::unique_ptr<AppContext>> init();
  // Waits for the sign-in check that init left running (a remembered account shown while the
  // keyring answers), logs its outcome, then runs the steps that follow the check in the log's
  // order and logs the UI start line; completes at once when init waited for the check itself.
  QCoro::Task<void> finishSignInCheck(AppContext& context);
  // Logs the UI start line; with the sign-in check still waiting, finishSignInCheck logs it.
  void beforeRunApp();
  QCoro::Task<void> afterRunApp(AppContext& context);

  // The guarded-step mechanism: waits for `step` and logs its outcome; never throws.
  QCoro::Task<void> runStartupStep(const QString& name, QCoro::Task<void> step);

  StartupLogger& logger() { return *_logger; }

 private:
  QCoro::Task<void> _initializeBackgroundSync();
  QCoro::Task<void> _initializeDatabase(DatabaseService& database);
  QCoro::Task<void> _initializeDeviceInfo(DeviceInfoService& deviceInfo);
  QCoro::Task<void> _initializeLocalNotifications(LocalNotificationService& notifications);
  QCoro::Task<void> _registerPeriodicBackgroundSync();
  QCoro::Task<void> _initializeWearBridge(AppServiceGraph& graph);

  // The guarded steps from the desktop notifications to the watch bridge.
  QCoro::Task<void> _stepsAfterSignInCheck(AppServiceGraph& graph);

  void _logSignInCheck(const AuthProvider& auth);
  void _logUiStart();

  std::unique_ptr<StartupLogger> _logger;
  std::optional<QCoro::Task<void>> _signInCheck;
  bool _uiStartHeld = false;  // beforeRunApp ran while the sign-in check waited
};
