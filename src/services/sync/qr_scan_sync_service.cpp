#include "services/sync/qr_scan_sync_service.h"

#include <QList>
#include <QMap>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"

namespace {

// A refusal of the scans themselves, as opposed to one of the session or of the moment.
bool refusesTheScans(const http::RequestFailure& failure) {
  const std::optional<int> status = failure.statusCode();
  return status && *status >= 400 && *status < 500 && *status != 401 && *status != 408 &&
         *status != 429;
}

http::RequestOptions scansRequest(qint64 game, Json items) {
  http::RequestOptions options;
  options.method = "POST";
  options.path = QStringLiteral("/api/v2/qr/sync");
  options.body = Json{{"nGameId", game},
                      {"dtDeviceNow", json::toUtcIso(Clock::instance().now()).toStdString()},
                      {"scans", std::move(items)}};
  return options;
}

}  // namespace

QCoro::Task<int> QrScanSyncService::syncAllPending(std::optional<quint64> session) {
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  std::function<QCoro::Task<int>()> send = [this, session] { return _sendAll(session); };
  try {
    co_return co_await _flight.run(send);
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scan sync failed: ") + QString::fromUtf8(error.what()));
    co_return 0;
  }
}

QCoro::Task<int> QrScanSyncService::_sendAll(std::optional<quint64> session) {
  ApiService* api = _api;
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  // Keys and records of each game, in key order; the game order is that of the first scan.
  QList<qint64> games;
  QMap<qint64, QList<std::pair<qorm::Key, std::shared_ptr<PendingQrScan>>>> byGame;
  for (const qorm::Key& key : box->keys()) {
    std::shared_ptr<PendingQrScan> scan = box->get(key);
    if (!scan || scan->errorMessage) continue;  // refused by the server: never sent again
    if (!byGame.contains(scan->nId)) games << scan->nId;
    byGame[scan->nId].append({key, scan});
  }
  const auto sessionEnded = [session] {
    return session && AuthService::sessionGeneration() != *session;
  };
  const auto removeSent = [&box](const qorm::Key& key) {
    if (box->containsKey(key)) box->deleteKey(key);
  };
  int sent = 0;
  for (const qint64 game : games) {
    if (sessionEnded()) break;
    const auto& scans = byGame[game];
    Json items = Json::array();
    for (const auto& [key, scan] : scans) items.push_back(scan->toApiJson());
    std::optional<http::RequestFailure> refused;
    try {
      co_await api->send(scansRequest(game, std::move(items)));
    } catch (const http::RequestFailure& failure) {
      ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scans of game %1 not sent: %2")
                          .arg(game)
                          .arg(describeError(std::current_exception())));
      if (!refusesTheScans(failure)) continue;
      refused = failure;
    }
    if (!refused) {
      for (const auto& [key, scan] : scans) removeSent(key);
      sent += scans.size();
      continue;
    }
    // One scan the server will never take must not hold back the others: each goes alone.
    for (const auto& entry : scans) {
      const qorm::Key& key = entry.first;
      const std::shared_ptr<PendingQrScan>& scan = entry.second;
      if (sessionEnded()) break;
      Json one = Json::array();
      one.push_back(scan->toApiJson());
      bool refusedAlone = false;
      QString reason;
      try {
        co_await api->send(scansRequest(game, std::move(one)));
      } catch (const http::RequestFailure& failure) {
        if (!refusesTheScans(failure)) continue;
        refusedAlone = true;
        reason = describeError(std::current_exception());
      }
      if (!refusedAlone) {
        removeSent(key);
        ++sent;
        continue;
      }
      if (!box->containsKey(key)) continue;
      scan->errorMessage = reason;
      box->put(key, scan);
    }
  }
  co_return sent;
}
