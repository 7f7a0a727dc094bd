#include "services/sync/qr_scan_sync_service.h"

#include <QList>
#include <QMap>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "services/api/api_service.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"

QCoro::Task<int> QrScanSyncService::syncAllPending() {
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  std::function<QCoro::Task<int>()> send = [this] { return _sendAll(); };
  try {
    co_return co_await _flight.run(send);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scan sync failed: ") +
                    describeError(std::current_exception()));
    co_return 0;
  }
}

QCoro::Task<int> QrScanSyncService::_sendAll() {
  ApiService* api = _api;
  auto box = qorm::Qorm().box<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  // Keys and records of each game, in key order; the game order is that of the first scan.
  QList<qint64> games;
  QMap<qint64, QList<std::pair<qorm::Key, std::shared_ptr<PendingQrScan>>>> byGame;
  for (const qorm::Key& key : box->keys()) {
    std::shared_ptr<PendingQrScan> scan = box->get(key);
    if (!scan) continue;
    if (!byGame.contains(scan->nId)) games << scan->nId;
    byGame[scan->nId].append({key, scan});
  }
  int sent = 0;
  for (const qint64 game : games) {
    const auto& scans = byGame[game];
    Json items = Json::array();
    for (const auto& [key, scan] : scans) items.push_back(scan->toApiJson());
    http::RequestOptions options;
    options.method = "POST";
    options.path = QStringLiteral("/api/v2/qr/sync");
    options.body = Json{{"nGameId", game},
                        {"dtDeviceNow", json::toUtcIso(Clock::instance().now()).toStdString()},
                        {"scans", std::move(items)}};
    try {
      co_await api->send(std::move(options));
    } catch (...) {
      ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scans of game %1 not sent: %2")
                          .arg(game)
                          .arg(describeError(std::current_exception())));
      continue;
    }
    for (const auto& [key, scan] : scans) {
      if (box->containsKey(key)) box->deleteKey(key);
    }
    sent += scans.size();
  }
  co_return sent;
}
