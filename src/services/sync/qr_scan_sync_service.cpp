#include "services/sync/qr_scan_sync_service.h"

#include <QList>
#include <QMap>

#include "models/diary/pending_changes.h"
#include "models/qorm_for_qt.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/file_log.h"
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

// The failure's form in the QR log: an HTTP client's with its status, body and kind ("null" for
// what never arrived), any other as its text.
QString qrSyncFailureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::RequestFailure& failure) {
    const std::optional<http::HttpResponse>& response = failure.response();
    const QString status = response && response->statusCode ? QString::number(*response->statusCode)
                                                            : QStringLiteral("null");
    const QString body = response ? QString::fromUtf8(response->bytes) : QStringLiteral("null");
    return QStringLiteral("HTTP %1 %2 (%3)")
        .arg(status, body, http::failureKindName(failure.kind()));
  } catch (const std::exception&) {
    return describeError(error);
  }
}

std::weak_ptr<QrScanSyncService>& qrApplicationScanSync() {
  static std::weak_ptr<QrScanSyncService> service;
  return service;
}

}  // namespace

// Until no send is under way. Another caller's send ends as it ends: its count and its failure
// are its own caller's. Nothing runs between the last check and the caller's own start, since all
// of it is on one thread.
QCoro::Task<void> QrScanSyncService::_waitForFlights() {
  const std::function<QCoro::Task<int>()> nothing = []() -> QCoro::Task<int> { co_return 0; };
  while (_flight.isRunning()) {
    try {
      co_await _flight.run(nothing);
    } catch (const std::exception&) {
    }
  }
}

std::shared_ptr<QrScanSyncService> QrScanSyncService::makeApplications(ApiService* api) {
  std::shared_ptr<QrScanSyncService> service = qrApplicationScanSync().lock();
  if (service && service->api() == api) return service;
  service = std::make_shared<QrScanSyncService>(api);
  qrApplicationScanSync() = service;
  return service;
}

std::shared_ptr<QrScanSyncService> QrScanSyncService::application() {
  return qrApplicationScanSync().lock();
}

namespace {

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

QrScanSyncService::QrScanSyncService(ApiService* api)
    : _api(api), _readOwners(storedDataOwnersReader(api)) {}

bool QrScanSyncService::isSyncing() const { return _flight.isRunning(); }

QCoro::Task<void> QrScanSyncService::stamp(PendingQrScan& scan) {
  if (scan.ownerUserId) co_return;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  if (!owners.signedIn) co_return;
  scan.ownerOrigin = owners.signedIn->origin;
  scan.ownerUserId = owners.signedIn->userId;
}

QCoro::Task<int> QrScanSyncService::syncAllPending(std::optional<quint64> session) {
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  std::function<QCoro::Task<int>()> send = [this, session] { return _send(std::nullopt, session); };
  try {
    // A send under way may take only its game: wait for it, then send everything.
    co_await _waitForFlights();
    co_return co_await _flight.run(send);
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scan sync failed: ") + QString::fromUtf8(error.what()));
    co_return 0;
  }
}

QCoro::Task<int> QrScanSyncService::syncGame(qint64 gameId, std::optional<quint64> session) {
  // The game's scans queued now: what the answer counts.
  QList<qorm::Key> queued;
  {
    auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
    for (const qorm::Key& key : box->keys()) {
      std::shared_ptr<PendingQrScan> scan = box->get(key);
      if (scan && scan->nId == gameId && !scan->errorMessage) queued << key;
    }
  }
  if (queued.isEmpty()) co_return 0;
  std::function<QCoro::Task<int>()> send = [this, gameId, session] {
    return _send(gameId, session);
  };
  // What an earlier send of this service said is no answer to this one.
  _lastFailure.reset();
  try {
    // A send under way took its snapshot before this call, and may be another game's: wait for
    // it (and for any that starts before this one's turn), then send this game's own.
    co_await _waitForFlights();
    co_await _flight.run(send);
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ QR scan sync failed: ") + QString::fromUtf8(error.what()));
    _lastFailure = describeError(error);
  }
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  int gone = 0;
  for (const qorm::Key& key : queued) {
    if (!box->containsKey(key)) ++gone;
  }
  co_return gone;
}

QCoro::Task<int> QrScanSyncService::_send(std::optional<qint64> onlyGame,
                                          std::optional<quint64> session) {
  ApiService* api = _api;
  const DataOwnersReader readOwners = _readOwners;
  // Every send belongs to the session it started under, whoever started it (the sync run hands
  // its own; the game page's send takes the one of now): none of its requests goes out under
  // another.
  const quint64 started = session.value_or(AuthService::sessionGeneration());
  _lastFailure.reset();
  const DataOwners owners = co_await readOwners();
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  // Keys and records of each game, in key order; the game order is that of the first scan.
  QList<qint64> games;
  QMap<qint64, QList<std::pair<qorm::Key, std::shared_ptr<PendingQrScan>>>> byGame;
  for (const qorm::Key& key : box->keys()) {
    std::shared_ptr<PendingQrScan> scan = box->get(key);
    if (!scan || scan->errorMessage) continue;  // refused by the server: never sent again
    if (onlyGame && scan->nId != *onlyGame) continue;
    // Another user's scan, or one of another server, waits for its own owner.
    if (!owners.owns(scan->ownerOrigin, scan->ownerUserId)) continue;
    if (!byGame.contains(scan->nId)) games << scan->nId;
    byGame[scan->nId].append({key, scan});
  }
  const auto sessionEnded = [started] { return AuthService::sessionGeneration() != started; };
  const auto removeSent = [&box](const qorm::Key& key) {
    if (box->containsKey(key)) box->deleteKey(key);
  };
  const auto detailOf = [](qint64 game, qsizetype count) {
    return QStringLiteral("gameId=%1 count=%2").arg(game).arg(count);
  };
  int sent = 0;
  if (sessionEnded()) co_return sent;
  for (const qint64 game : games) {
    if (sessionEnded()) break;
    const auto& scans = byGame[game];
    Json items = Json::array();
    for (const auto& [key, scan] : scans) items.push_back(scan->toApiJson());
    std::optional<http::RequestFailure> refused;
    try {
      co_await api->send(scansRequest(game, std::move(items)));
    } catch (const http::RequestFailure& failure) {
      QrLog::logFor(owners.signedIn, QStringLiteral("sync-error"),
                    detailOf(game, scans.size()) + QStringLiteral(": ") +
                        qrSyncFailureText(std::current_exception()));
      _lastFailure = describeError(std::current_exception());
      if (!refusesTheScans(failure)) continue;
      refused = failure;
    }
    if (!refused) {
      for (const auto& [key, scan] : scans) removeSent(key);
      sent += scans.size();
      QrLog::logFor(owners.signedIn, QStringLiteral("sync-ok"), detailOf(game, scans.size()));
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
        QrLog::logFor(
            owners.signedIn, QStringLiteral("sync-error"),
            detailOf(game, 1) + QStringLiteral(": ") + qrSyncFailureText(std::current_exception()));
        if (!refusesTheScans(failure)) continue;
        refusedAlone = true;
        reason = describeError(std::current_exception());
      }
      if (!refusedAlone) {
        removeSent(key);
        ++sent;
        QrLog::logFor(owners.signedIn, QStringLiteral("sync-ok"), detailOf(game, 1));
        continue;
      }
      if (!box->containsKey(key)) continue;
      scan->errorMessage = reason;
      box->put(key, scan);
    }
  }
  co_return sent;
}
