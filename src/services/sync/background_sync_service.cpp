#include "services/sync/background_sync_service.h"

#include <QDebug>
#include <memory>

#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "services/sync/single_flight.h"
#include "services/sync/sync_service.h"
#include "utils/spawn.h"

namespace {

// A task the scheduler starts while another one runs joins that run: two runs at once would send
// the same queued items twice.
SingleFlight<bool>& backgroundRun() {
  static SingleFlight<bool> flight;
  return flight;
}

QCoro::Task<bool> runOnce(BackgroundSyncService::LogSink log) {
  try {
    auto database = std::make_unique<DatabaseService>();
    co_await database->init();
    auto deviceInfo = std::make_unique<DeviceInfoService>();
    co_await deviceInfo->init();
    auto auth = std::make_unique<AuthService>();
    // The server the user chose, as the application's own client uses it: the built-in default
    // would send this user's queue and token to another server.
    SettingsService settings;
    const std::optional<QString> server = co_await settings.getServerUrl();
    auto api = std::make_unique<ApiService>(auth.get(), deviceInfo.get(), server);
    auto arcade = std::make_unique<ArcadeScoreService>(api.get(), database.get());
    auto stopwatch = std::make_unique<StopwatchService>(api.get(), database.get());
    AuthService* tokens = auth.get();
    auto errorReports = std::make_unique<ErrorReportService>(
        api.get(), database.get(), deviceInfo.get(), [tokens] { return tokens->getUserId(); });
    // While the application runs its one service sends the QR queue; alone, the run has its own.
    std::shared_ptr<QrScanSyncService> qrScans = QrScanSyncService::application();
    if (!qrScans) qrScans = std::make_shared<QrScanSyncService>(api.get());
    SyncService sync(api.get(), database.get(), arcade.get(), stopwatch.get(), errorReports.get(),
                     qrScans);

    const bool signedIn = co_await auth->isAuthenticated();
    if (!signedIn) {
      log(QStringLiteral("Background sync skipped - not authenticated"));
      co_return true;
    }
    const SyncResult result = co_await sync.syncAll();
    if (result.status == SyncStatus::error) {
      QString line = QStringLiteral("Background sync finished with error: ") +
                     result.message.value_or(QString());
      if (result.isOffline) line += QStringLiteral(" (offline)");
      log(line);
    } else {
      log(QStringLiteral("Background sync completed successfully"));
    }
    co_return true;
  } catch (...) {
    log(QStringLiteral("Background sync failed: ") + exceptionText(std::current_exception()));
    co_return false;
  }
}

}  // namespace

QCoro::Task<bool> BackgroundSyncService::handleTask(QString taskName, LogSink log) {
  if (!log) {
    log = [](const QString& line) { qInfo().noquote() << "[BackgroundSync]" << line; };
  }
  log(QStringLiteral("Background sync started (task: ") + taskName + QStringLiteral(")"));
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  std::function<QCoro::Task<bool>()> run = [log] { return runOnce(log); };
  co_return co_await backgroundRun().run(run);
}
