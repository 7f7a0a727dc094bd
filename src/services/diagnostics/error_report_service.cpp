/*
 * Turns a thrown error into a stored record and tries to deliver it. Filing passes _admit, fills
 * the record, makes room with _enforceCap, saves and hands the record to _sendOne. flushPending
 * later feeds the stored records to the same _sendOne, which deletes a record once the server
 * accepts it. The _sending set keeps the two paths from sending one record at the same time.
 * report, _sendOne and flushPending hold a copy of the _alive pointer and test it after waits,
 * because the service may be destroyed while they are suspended.
 */
#include "services/diagnostics/error_report_service.h"

#include <QPointer>
#include <algorithm>

#include "models/diagnostics/pending_error_report.h"
#include "models/qorm_for_qt.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/auth/data_owners.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

namespace {

// The response body as the report carries it: a text as it is, anything else as JSON text.
QString bodyText(const http::HttpResponse& response) {
  if (response.data.is_string()) return QString::fromStdString(response.data.get<std::string>());
  // With no parsed value the raw bytes are shown; dumping the null would leave just the word
  // "null" in the report.
  if (response.data.is_null()) return QString::fromUtf8(response.bytes);
  return QString::fromUtf8(json::dump(response.data));
}

}  // namespace

QCoro::Task<std::optional<QString>> ErrorReportService::currentUserId() const {
  if (!_userId) co_return std::nullopt;
  // A failing getter counts as "no user", so the report is still stored, without a user id,
  // instead of ending in the catch of report.
  try {
    co_return co_await _userId();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

const QStringList& ErrorReportService::mapTileHosts() {
  static const QStringList hosts = {
      QStringLiteral("tile.openstreetmap.org"),   QStringLiteral("tile.opentopomap.org"),
      QStringLiteral("basemaps.cartocdn.com"),    QStringLiteral("server.arcgisonline.com"),
      QStringLiteral("tiles.openrailwaymap.org"), QStringLiteral("tile.waymarkedtrails.org"),
  };
  return hosts;
}

std::optional<QString> ErrorReportService::stackText(const std::exception_ptr& error,
                                                     const QString& stack) {
  std::optional<QString> serverPart;
  if (error) {
    try {
      // Rethrowing is how the type behind an exception_ptr is reached. A request failure with
      // status 500, body "oops" and stack "f()" gives "--- Server response (HTTP 500) ---",
      // "oops", "--- Stack trace ---" and "f()" on four lines; a failure without a response leaves
      // the stack alone.
      std::rethrow_exception(error);
    } catch (const http::RequestFailure& failure) {
      if (const auto& response = failure.response()) {
        const QString status =
            response->statusCode ? QString::number(*response->statusCode) : QStringLiteral("null");
        serverPart = QStringLiteral("--- Server response (HTTP ") + status +
                     QStringLiteral(") ---\n") + bodyText(*response);
      }
    } catch (...) {
      // Whatever else was thrown (a manual report throws its text) has no server answer to show.
    }
  }
  if (!serverPart) {
    if (stack.isEmpty()) return std::nullopt;
    return stack;
  }
  if (stack.isEmpty()) return serverPart;
  return *serverPart + QStringLiteral("\n--- Stack trace ---\n") + stack;
}

QString ErrorReportService::deviceInfo() const {
  // Asked first because userAgent throws while the text is unknown, and this getter answers with
  // an empty text instead.
  if (_deviceInfo == nullptr || !_deviceInfo->hasUserAgent()) return {};
  return _deviceInfo->userAgent();
}

void ErrorReportService::report(const QString& context, std::exception_ptr error,
                                const QString& stack, ErrorKind kind, bool fatal) {
  // The report swallows its own failures; spawn only guards against the impossible.
  spawn(report(context, std::move(error), stack, kind, ReportOptions{fatal, std::nullopt}),
        QStringLiteral("ErrorReportService.report"), ErrorKind::caught);
}

// Manual reports leave before both filters and are not entered in _recent. A map-tile failure is
// dropped before its key is entered.
bool ErrorReportService::_admit(ErrorKind kind, const QString& message, const QString& context) {
  if (kind == ErrorKind::manual) return true;
  for (const QString& host : mapTileHosts()) {
    // A substring test, so a host name with a subdomain in front of it matches too.
    if (message.contains(host, Qt::CaseInsensitive)) return false;
  }
  const QDateTime now = Clock::instance().now();
  for (auto it = _recent.begin(); it != _recent.end();) {
    // The comparison is strict: an entry made at 10:00:00.000 is still there at 10:00:30.000 and
    // blocks its twin, while at 10:00:30.001 it is erased and the twin goes through. Clearing old
    // entries on each call also keeps the table from growing for the life of the service.
    if (it.value().msecsTo(now) > kDuplicateWindowMs) {
      it = _recent.erase(it);
    } else {
      ++it;
    }
  }
  const QString key = errorKindText(kind) + u'|' + message + u'|' + context;
  if (_recent.contains(key)) return false;
  _recent.insert(key, now);
  return true;
}

QString ErrorReportService::_appVersion() {
  // Worked out once and kept: version 1.4.0 with build 27 becomes "1.4.0+27". A failed lookup is
  // kept as "unknown" as well and is not tried again by this service.
  if (!_appVersionText) {
    try {
      const PackageInfo package = DeviceInfoService::currentPackage();
      _appVersionText = package.version.isEmpty() ? QStringLiteral("unknown")
                                                  : package.version + u'+' + package.buildNumber;
    } catch (const std::exception&) {
      _appVersionText = QStringLiteral("unknown");
    }
  }
  return *_appVersionText;
}

QCoro::Task<void> ErrorReportService::_enforceCap() {
  RecordList<PendingErrorReport> stored = _database->getPendingErrorReports();
  if (stored.size() < kMaxStoredReports) co_return;
  // Keys need not follow age, so the records are ordered by creation time; the stable sort leaves
  // records of equal time in the order they were fetched.
  std::stable_sort(stored.begin(), stored.end(),
                   [](const auto& a, const auto& b) { return a->createdAt < b->createdAt; });
  qsizetype remaining = stored.size();
  for (const auto& oldest : stored) {
    // Stops at 49 to leave a place for the record about to be saved: 50 stored means one deletion,
    // 53 means four. If a deletion throws, report gives up the new record.
    if (remaining <= kMaxStoredReports - 1) break;
    co_await _database->deletePendingErrorReport(oldest->localId);
    --remaining;
  }
}

QCoro::Task<void> ErrorReportService::report(QString context, std::exception_ptr error,
                                             QString stack, ErrorKind kind, ReportOptions options) {
  try {
    const QString message = describeError(error);
    // Before the first wait, so reports begun earlier are already in the table.
    if (!_admit(kind, message, context)) co_return;

    // Apart from the owner looked up through currentUserId, the fields are filled before any wait,
    // so they describe the moment of the failure.
    auto record = std::make_shared<PendingErrorReport>();
    record->localId = PendingErrorReport::generateLocalId();
    record->createdAt = Clock::instance().now();
    record->kind = errorKindText(kind);
    record->message = message;
    record->stackTrace = stackText(error, stack);
    record->context = context.isEmpty() ? std::nullopt : std::optional<QString>(context);
    record->userMessage = options.userMessage;
    if (_deviceInfo == nullptr) throw std::logic_error("no device information");
    record->deviceInfo = _deviceInfo->userAgent();  // throws while it is still unknown
    record->appVersion = _appVersion();
    record->fatal = options.fatal;

    // The shared flag outlives the service, whose destructor sets it to false; reading a member to
    // find out would touch freed memory.
    const auto alive = _alive;
    // Known in memory where the application runs: the owner is the one of the moment the report
    // was made, not of whoever is signed in when it is written.
    if (const std::optional<DataOwners> owners = installedDataOwners()) {
      // Empty parts of the owner stay unset in the record. The other branch can supply a user id
      // but no origin.
      const DataOwner owner = owners->signedIn.value_or(owners->stored);
      if (!owner.userId.isEmpty()) record->userId = owner.userId;
      if (!owner.origin.isEmpty()) record->ownerOrigin = owner.origin;
    } else {
      std::optional<QString> userId = co_await currentUserId();
      if (!*alive) co_return;
      record->userId = std::move(userId);
    }

    // Without a database the report ends here, so it is not sent either.
    if (_database == nullptr) co_return;
    co_await _enforceCap();
    if (!*alive) co_return;
    co_await _database->savePendingErrorReport(record);
    if (!*alive) co_return;
    co_await _sendOne(record);
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Error report lost: ") +
                    exceptionText(std::current_exception()));
  }
}

QCoro::Task<void> ErrorReportService::_sendOne(std::shared_ptr<PendingErrorReport> record) {
  if (_api == nullptr || _database == nullptr) co_return;
  const QString id = record->localId;
  // No wait lies between this test and the insert, so two coroutines on one thread cannot both get
  // past it.
  if (_sending.contains(id)) co_return;
  _sending.insert(id);
  const auto alive = _alive;
  try {
    const bool accepted = co_await _api->reportError(record->toApiJson());
    // The id stays in _sending until the deletion is over, so a flush that starts meanwhile skips
    // the record. A refusal or an exception also reaches the removal below, which lets a later run
    // try again.
    if (*alive && accepted) co_await _database->deletePendingErrorReport(id);
  } catch (const std::exception&) {
    // Stays stored for the next sync run.
  }
  if (*alive) _sending.remove(id);
}

QCoro::Task<void> ErrorReportService::flushPending() {
  if (_database == nullptr) co_return;
  RecordList<PendingErrorReport> stored;
  try {
    stored = _database->getPendingErrorReports();
  } catch (const std::exception&) {
    co_return;
  }
  const auto alive = _alive;
  const quint64 session = AuthService::sessionGeneration();
  for (const auto& record : stored) {
    // Another account's report waits for its own session; none goes out under a session that
    // has ended meanwhile.
    if (AuthService::sessionGeneration() != session) co_return;
    // Asked again for each record, since the answer may change while a send is awaited. With no
    // owners installed, nothing is filtered out.
    if (const std::optional<DataOwners> owners = installedDataOwners()) {
      if (!owners->owns(record->ownerOrigin, record->userId)) continue;
    }
    co_await _sendOne(record);
    if (!*alive) co_return;
  }
}

void ErrorReportService::registerQueue() {
  // These helpers capture nothing of a service, so the registered callbacks stay valid after the
  // service that registered them is gone. A box that is not open gives null, which the callbacks
  // treat as no reports.
  const auto box = [] {
    const char* name = DatabaseService::kPendingErrorReportsBox;
    BoxCatalog::openIfWaiting(name);
    return qorm::Qorm().isBoxOpen(name) ? openedBox<PendingErrorReport>(name) : nullptr;
  };
  const auto owners = [](const std::optional<DataOwner>& owner, const PendingErrorReport& r) {
    return isOwnersItem(owner, r.ownerOrigin, r.userId);
  };
  // The first callback deletes the given owner's reports and the second counts them; the third
  // answers 0 for whatever owner it is given.
  account_lifecycle::joinStore(
      QString::fromLatin1(DatabaseService::kPendingErrorReportsBox),
      [box, owners](const std::optional<DataOwner>& owner) {
        const auto reports = box();
        if (!reports) return;
        for (const qorm::Key& key : reports->keys()) {
          const auto report = reports->get(key);
          if (report && owners(owner, *report)) reports->deleteKey(key);
        }
      },
      [box, owners](const std::optional<DataOwner>& owner) {
        const auto reports = box();
        int count = 0;
        if (!reports) return count;
        for (const auto& report : reports->values()) {
          if (report && owners(owner, *report)) ++count;
        }
        return count;
      },
      [](const std::optional<DataOwner>&) { return 0; }, AccountItemKind::errorReport);
}
