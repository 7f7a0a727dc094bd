#include "services/sync/sync_service.h"

#include <QDebug>
#include <QFile>

#include "config/server_origin.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/paginated_events.h"
#include "models/diary/pending_change_status.h"
#include "models/diary/summary.h"
#include "models/qorm_for_qt.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_sync.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

namespace {

using DS = DatabaseService;

// The record stored under `localId` right now, or none: the queue may have changed since the step
// read it.
template <class T>
std::shared_ptr<T> storedRecord(const char* box, const QString& localId) {
  return openedBox<T>(box)->get(qorm::Key(localId.toStdString()));
}

template <class T>
QStringList syncableIds(const RecordList<T>& records, const DataOwners& owners) {
  QStringList ids;
  for (const auto& record : records) {
    if (isPendingChangeSyncable(record) && ownsRecord(owners, *record)) ids << record->localId;
  }
  return ids;
}

template <class T>
QStringList syncingIds(const RecordList<T>& records) {
  QStringList ids;
  for (const auto& record : records) {
    if (record && record->statusIndex == kPendingStatusSyncing) ids << record->localId;
  }
  return ids;
}

// A state error's text form, as the stored error texts show it.
class StateError : public std::runtime_error {
 public:
  explicit StateError(const QString& message)
      : std::runtime_error(("Bad state: " + message).toStdString()) {}
};

// Throws SyncSessionEnded once `session` is no longer the signed-in session.
void requireSession(quint64 session) {
  if (AuthService::sessionGeneration() != session) throw SyncSessionEnded();
}

bool sessionEnded(quint64 session) { return AuthService::sessionGeneration() != session; }

// The service was destroyed while its run waited.
class SyncServiceClosed : public std::runtime_error {
 public:
  SyncServiceClosed() : std::runtime_error("the sync service was closed during the run") {}
};

void requireAlive(const std::shared_ptr<bool>& alive) {
  if (!*alive) throw SyncServiceClosed();
}

QCoro::Task<void> uploadPlain(ApiService* api, qint64 eventId, QString path, QString name) {
  co_await api->uploadAttachment(eventId, std::move(path), std::move(name));
}

QCoro::Task<void> uploadChunked(ApiService* api, qint64 eventId, QString path, QString name) {
  co_await api->uploadVideo(eventId, std::move(path), std::move(name));
}

// A pass's rows still pending, for the totals: none when the pass failed (logged with the kind of
// rows it sent) or does not count them.
int stillPending(const ExplorerUploadPass& pass, const char* rows) {
  if (pass.error) {
    ORVIK_DEBUG_LOG(QStringLiteral("Explorer pending %1 sync failed: ").arg(QLatin1String(rows)) +
                    *pass.error);
    return 0;
  }
  return pass.counts ? pass.pending : 0;
}

}  // namespace

SyncService::SyncService(ApiService* api, DatabaseService* database,
                         ArcadeScoreService* arcadeScores, StopwatchService* stopwatch,
                         ErrorReportService* errorReports,
                         std::shared_ptr<QrScanSyncService> qrScanSync)
    : _api(api),
      _database(database),
      _arcadeScores(arcadeScores),
      _stopwatch(stopwatch),
      _errorReports(errorReports),
      _qrScanSync(std::move(qrScanSync)),
      _readOwners(storedDataOwnersReader(api)) {}

SingleFlight<SyncResult>& SyncService::processRun() {
  static SingleFlight<SyncResult> flight;
  return flight;
}

QCoro::Task<SyncResult> SyncService::syncAll(std::optional<int> year, StepCallback onStep) {
  // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
  std::function<QCoro::Task<SyncResult>()> run = [this, year, onStep] {
    return _runAll(year, onStep);
  };
  co_return co_await processRun().run(run);
}

QCoro::Task<SyncResult> SyncService::_runAll(std::optional<int> year, StepCallback onStep) {
  const auto step = [&onStep](const char* text) {
    if (onStep) onStep(QString::fromUtf8(text));
  };
  const quint64 session = AuthService::sessionGeneration();
  const std::shared_ptr<bool> alive = _alive;
  const auto check = [&alive, session] {
    requireAlive(alive);
    requireSession(session);
  };
  std::exception_ptr failure;
  bool sessionOver = false;
  try {
    co_await resetInterruptedSends();
    check();
    step("Odesílání čekajících změn…");
    co_await syncPendingEvents(session);
    check();
    co_await syncPendingCampers(session);
    check();
    co_await syncPendingComments(session);
    check();
    co_await syncPendingAttachments(session);
    check();
    if (_arcadeScores) co_await _arcadeScores->syncPending();
    check();
    if (_stopwatch) co_await _stopwatch->syncPending();
    check();
    co_await syncPendingExplorerCells();
    check();
    co_await syncPendingExplorerRevisits();
    check();
    co_await syncPendingExplorerTrails();
    check();
    if (_qrScanSync) co_await _qrScanSync->syncAllPending(session);
    check();
    if (_errorReports) {
      try {
        co_await _errorReports->flushPending();
      } catch (const std::exception& error) {
        // Error reports wait for the next run; their failure is not the run's.
        ORVIK_DEBUG_LOG(QStringLiteral("Error reports not sent: ") +
                        QString::fromUtf8(error.what()));
      }
    }
    check();
    step("Načítání skupin…");
    co_await syncGroups();
    check();
    step("Načítání táborniků…");
    co_await syncCampers();
    check();
    step("Načítání statistik…");
    co_await syncSummary(year);
    check();
    step("Načítání událostí…");
    co_await syncEvents(session);
    requireAlive(alive);
  } catch (const SyncSessionEnded&) {
    failure = std::current_exception();
    sessionOver = true;
  } catch (...) {
    failure = std::current_exception();
    // A request cut off by the sign-out fails with a cancel; the session's end is the cause.
    sessionOver = sessionEnded(session);
  }
  if (!failure) co_return SyncResult::succeeded(Clock::instance().now());
  if (!*alive) {
    co_return SyncResult::failed(describeError(std::make_exception_ptr(SyncServiceClosed())),
                                 Clock::instance().now(), false);
  }
  if (sessionOver) {
    co_return SyncResult::failed(describeError(std::make_exception_ptr(SyncSessionEnded())),
                                 Clock::instance().now(), false);
  }

  const bool offline = _isOfflineError(failure);
  if (!offline && _errorReports) {
    const QString stack = stackOf(failure);
    const ErrorReportService::ReportOptions options{};
    try {
      co_await _errorReports->report(QStringLiteral("sync"), failure, stack, ErrorKind::caught,
                                     options);
    } catch (const std::exception&) {
      // The run's own failure is returned below; a report that could not be filed changes nothing.
    }
  }
  co_return SyncResult::failed(describeError(failure), Clock::instance().now(), offline,
                               describeErrorForUser(failure));
}

QCoro::Task<void> SyncService::resetInterruptedSends() {
  DatabaseService* db = _database;
  for (const QString& id : syncingIds(db->getPendingEvents()))
    co_await db->updatePendingEventStatus(id, kPendingStatusPending);
  for (const QString& id : syncingIds(db->getPendingCampers()))
    co_await db->updatePendingCamperStatus(id, kPendingStatusPending);
  for (const QString& id : syncingIds(db->getPendingComments()))
    co_await db->updatePendingCommentStatus(id, kPendingStatusPending);
  for (const QString& id : syncingIds(db->getPendingAttachments()))
    co_await db->updatePendingAttachmentStatus(id, kPendingStatusPending);
}

QCoro::Task<void> SyncService::syncPendingEvents(quint64 session) {
  const std::shared_ptr<bool> alive = _alive;
  DatabaseService* db = _database;
  ApiService* api = _api;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  requireAlive(alive);
  // The record whose answer came last: it leaves the queue in the same write that marks the next
  // one, so a queue of thousands costs one write per record rather than two. Whatever ends the
  // loop, it is deleted before the step returns or fails.
  std::optional<QString> sent;
  std::exception_ptr stopped;
  try {
    for (const QString& id : syncableIds(db->getPendingEvents(), owners)) {
      requireAlive(alive);
      requireSession(session);
      std::shared_ptr<PendingEvent> record = storedRecord<PendingEvent>(DS::kPendingEventsBox, id);
      if (!record) continue;  // discarded while the run was under way
      std::optional<QString> failure;
      try {
        co_await db->deletePendingEventAndUpdateStatus(sent, id, kPendingStatusSyncing);
        sent.reset();
        co_await api->submitEvent(record->note, record->personIds, record->points);
        sent = id;
      } catch (...) {
        failure = describeError(std::current_exception());
      }
      requireAlive(alive);
      if (failure && sessionEnded(session)) {
        // Cut off by the sign-out: the item waits for its own user's next run.
        co_await db->updatePendingEventStatus(id, kPendingStatusPending);
        throw SyncSessionEnded();
      }
      if (failure) co_await db->updatePendingEventStatus(id, kPendingStatusError, failure);
    }
  } catch (...) {
    // A finally, not a handler: whatever ended the loop is thrown on unchanged once the last
    // answered record has left the queue (a handler of named types would send that one again).
    stopped = std::current_exception();
  }
  if (sent) co_await db->deletePendingEvent(*sent);
  if (stopped) std::rethrow_exception(stopped);
}

QCoro::Task<void> SyncService::syncPendingCampers(quint64 session) {
  const std::shared_ptr<bool> alive = _alive;
  DatabaseService* db = _database;
  ApiService* api = _api;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  requireAlive(alive);
  for (const QString& id : syncableIds(db->getPendingCampers(), owners)) {
    requireAlive(alive);
    requireSession(session);
    std::shared_ptr<PendingCamper> record = storedRecord<PendingCamper>(DS::kPendingCampersBox, id);
    if (!record) continue;
    std::optional<QString> failure;
    try {
      co_await db->updatePendingCamperStatus(id, kPendingStatusSyncing);
      std::optional<QString> password = record->password;
      if (!password) password = co_await db->getPendingCamperPassword(id);
      co_await api->createCamper(record->withPassword(password).toApiJson());
      co_await db->deletePendingCamper(id);
    } catch (...) {
      failure = describeError(std::current_exception());
    }
    requireAlive(alive);
    if (failure && sessionEnded(session)) {
      co_await db->updatePendingCamperStatus(id, kPendingStatusPending);
      throw SyncSessionEnded();
    }
    if (failure) co_await db->updatePendingCamperStatus(id, kPendingStatusError, failure);
  }
}

QCoro::Task<void> SyncService::syncPendingComments(quint64 session) {
  const std::shared_ptr<bool> alive = _alive;
  DatabaseService* db = _database;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  requireAlive(alive);
  for (const QString& id : syncableIds(db->getPendingComments(), owners)) {
    requireAlive(alive);
    requireSession(session);
    if (!storedRecord<PendingComment>(DS::kPendingCommentsBox, id)) continue;
    std::optional<QString> failure;
    try {
      co_await db->updatePendingCommentStatus(id, kPendingStatusSyncing);
      co_await _sendPendingComment(id);
      co_await db->deletePendingComment(id);
    } catch (...) {
      failure = _pendingSyncErrorMessage(std::current_exception());
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Pending comment sync failed: ") + *failure);
    }
    requireAlive(alive);
    if (failure && sessionEnded(session)) {
      co_await db->updatePendingCommentStatus(id, kPendingStatusPending);
      throw SyncSessionEnded();
    }
    if (failure) co_await db->updatePendingCommentStatus(id, kPendingStatusError, failure);
  }
}

QCoro::Task<void> SyncService::_sendPendingComment(QString localId) {
  ApiService* api = _api;
  std::shared_ptr<PendingComment> record =
      storedRecord<PendingComment>(DS::kPendingCommentsBox, localId);
  if (!record) throw StateError(QStringLiteral("Pending comment is gone"));
  if (record->type == QLatin1String("sound")) {
    if (!record->soundId || record->soundId->isEmpty())
      throw StateError(QStringLiteral("Sound comment is missing soundId"));
    co_await api->createSoundComment(record->eventId, *record->soundId);
  } else if (record->type == QLatin1String("audio")) {
    if (!record->audioFilePath || record->audioFilePath->isEmpty())
      throw StateError(QStringLiteral("Audio comment is missing a local file path"));
    const QString path = *record->audioFilePath;
    if (!QFile::exists(path))
      throw StateError(QStringLiteral("Soubor hlasove zpravy uz neni v ulozisti"));
    const QString clientId = record->clientId.value_or(record->localId);
    co_await api->createAudioComment(record->eventId, path, record->durationMs.value_or(0),
                                     clientId, record->mimeType);
    // _deleteFileIfExists: the recording is no longer needed once the server has it.
    if (QFile::exists(path) && !QFile::remove(path))
      throw std::runtime_error(("Cannot delete " + path).toStdString());
  } else {
    co_await api->createComment(record->eventId, record->text);
  }
}

QCoro::Task<void> SyncService::syncPendingAttachments(quint64 session) {
  const std::shared_ptr<bool> alive = _alive;
  DatabaseService* db = _database;
  ApiService* api = _api;
  const DataOwnersReader readOwners = _readOwners;
  const DataOwners owners = co_await readOwners();
  requireAlive(alive);
  for (const QString& id : syncableIds(db->getPendingAttachments(), owners)) {
    requireAlive(alive);
    requireSession(session);
    std::shared_ptr<PendingAttachment> record =
        storedRecord<PendingAttachment>(DS::kPendingAttachmentsBox, id);
    if (!record) continue;
    std::optional<QString> failure;
    // Named, not temporaries in the co_await: GCC 12 destroys such a temporary twice.
    const PendingAttachmentUpload plain = [api](qint64 event, QString path, QString name) {
      return uploadPlain(api, event, std::move(path), std::move(name));
    };
    const PendingAttachmentUpload chunked = [api](qint64 event, QString path, QString name) {
      return uploadChunked(api, event, std::move(path), std::move(name));
    };
    bool uploaded = false;
    try {
      co_await db->updatePendingAttachmentStatus(id, kPendingStatusSyncing);
      co_await uploadPendingAttachment(record, plain, chunked);
      uploaded = true;
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      const QString text = exceptionText(error);
      std::shared_ptr<PendingAttachment> now =
          storedRecord<PendingAttachment>(DS::kPendingAttachmentsBox, id);
      const std::optional<QString> held = now ? now->errorMessage : record->errorMessage;
      if (!sessionEnded(session) && held != text && ErrorReporter::service()) {
        ErrorReporter::report(QStringLiteral("sync-pending-attachment"), error, stackOf(error),
                              ErrorKind::caught, false);
      }
      failure = text;
    }
    requireAlive(alive);
    if (failure && sessionEnded(session)) {
      co_await db->updatePendingAttachmentStatus(id, kPendingStatusPending);
      throw SyncSessionEnded();
    }
    if (failure) {
      co_await db->updatePendingAttachmentStatus(id, kPendingStatusError, failure);
      continue;
    }
    if (!uploaded) continue;
    // The server has the attachment now: a copy that cannot be deleted is left behind (and named
    // in the log), never a reason to upload it again.
    try {
      co_await deletePendingAttachmentFile(record->filePath);
    } catch (const std::exception& error) {
      qWarning().noquote() << QStringLiteral("Sync: the sent attachment's copy %1 stays: %2")
                                  .arg(record->filePath, QString::fromUtf8(error.what()));
    }
    co_await db->deletePendingAttachment(id);
  }
}

QCoro::Task<int> SyncService::syncPendingExplorerCells() {
  // The process's one flight of the queue, shared with the explorer's own sync.
  const ExplorerUploadPass pass = co_await explorer_sync::uploadCells(_api, _readOwners);
  co_return stillPending(pass, "cells");
}

QCoro::Task<int> SyncService::syncPendingExplorerRevisits() {
  const ExplorerUploadPass pass = co_await explorer_sync::uploadRevisits(_api, _readOwners);
  co_return stillPending(pass, "revisits");
}

QCoro::Task<int> SyncService::syncPendingExplorerTrails() {
  const ExplorerUploadPass pass = co_await explorer_sync::uploadTrails(_api, _readOwners);
  co_return stillPending(pass, "trails");
}

QCoro::Task<void> SyncService::syncGroups() {
  const std::shared_ptr<bool> alive = _alive;
  // Only a proper list replaces the stored groups: an empty or odd answer keeps them.
  const QList<Group> groups = co_await _api->fetchGroups(ApiService::ListAnswer::whole);
  requireAlive(alive);
  RecordList<Group> records;
  for (const Group& group : groups) records << std::make_shared<Group>(group);
  co_await _database->saveGroups(std::move(records));
}

QCoro::Task<void> SyncService::syncCampers() {
  const std::shared_ptr<bool> alive = _alive;
  // Only a proper list replaces the stored campers: without them nothing could be queued offline.
  const QList<Camper> campers = co_await _api->fetchCampers(ApiService::ListAnswer::whole);
  requireAlive(alive);
  RecordList<Camper> records;
  for (const Camper& camper : campers) records << std::make_shared<Camper>(camper);
  co_await _database->saveCampers(std::move(records));
}

QCoro::Task<void> SyncService::syncSummary(std::optional<int> year) {
  const std::shared_ptr<bool> alive = _alive;
  std::optional<SummaryData> summary = co_await _api->fetchSummary(year);
  requireAlive(alive);
  if (summary) co_await _database->saveSummary(std::make_shared<SummaryData>(std::move(*summary)));
}

QCoro::Task<void> SyncService::syncEvents(quint64 session) {
  const std::shared_ptr<bool> alive = _alive;
  DatabaseService* db = _database;
  ApiService* api = _api;
  // The mark of the server this run talks to; another server's (or an unknown one's) is not
  // asked: the pull is then a full one that replaces what is stored.
  const QString origin = serverOriginKey(api->baseUrl());
  const std::optional<QDateTime> lastSync = db->getLastSyncFor(QStringLiteral("events"), origin);
  std::optional<QString> since;
  if (lastSync) {
    since = json::toUtcIso(lastSync->addMSecs(-kEventsPullOverlap.count()));
  }
  // Read before the first page: whatever changes on the server from now on is newer than the
  // watermark this pull stores. The server's own time, so a device clock that runs ahead never
  // skips what others changed in between; the device clock only when the server sends none.
  const QDateTime askedAt = Clock::instance().now();
  std::optional<QDateTime> watermark;
  RecordList<Event> events;
  QList<qint64> deleted;
  for (int page = 1;; ++page) {
    PaginatedEvents answer = co_await api->fetchEvents(page, since, std::nullopt);
    if (page == 1) watermark = answer.serverTime;
    if (page > 1 && !answer.proper) {
      // Taking it for the last page would store the watermark past what was never read, and a
      // first pull would replace the stored events with the pages read so far.
      throw std::runtime_error(
          QStringLiteral("Stránka %1 událostí nemá očekávaný tvar").arg(page).toStdString());
    }
    events.append(answer.events);
    deleted.append(answer.deletedEvents);
    if (!answer.pagination.hasNext) break;
  }
  requireAlive(alive);
  requireSession(session);
  if (!deleted.isEmpty()) co_await db->deleteEventsByIds(deleted);
  if (lastSync) {
    // The overlap brings back events this device already holds as they are: only real changes
    // are written, and a pull that brought none leaves the boxes and the watermark alone.
    const auto box = openedBox<Event>(DS::kEventsBox);
    events.removeIf([&box](const std::shared_ptr<Event>& event) {
      const std::shared_ptr<Event> stored =
          box->get(qorm::Key(static_cast<std::int64_t>(event->nId)));
      return stored && stored->toJson() == event->toJson();
    });
  }
  // A full pull replaces even with nothing: what is stored may be another server's.
  if (events.isEmpty() && lastSync) co_return;
  if (lastSync) {
    co_await db->mergeEvents(std::move(events));
  } else {
    co_await db->saveEvents(std::move(events));
  }
  co_await db->setLastSyncFor(QStringLiteral("events"), watermark.value_or(askedAt).toUTC(),
                              origin);
}

bool SyncService::_isOfflineError(const std::exception_ptr& error) {
  return http::isOutOfReach(error);
}

std::optional<QString> SyncService::_serverMessage(const Json& body) {
  if (body.is_null()) return std::nullopt;
  if (body.is_string()) return QString::fromStdString(body.get<std::string>());
  const auto text = [](const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
  };
  if (!body.is_object()) return text(body);
  const auto present = [&body](const char* key) {
    const auto it = body.find(key);
    return it != body.end() && !it->is_null();
  };
  if (present("error") && present("details"))
    return text(body["error"]) + QStringLiteral(": ") + text(body["details"]);
  for (const char* key : {"message", "error", "detail"}) {
    if (present(key)) return text(body[key]);
  }
  return text(body);
}

QString SyncService::_pendingSyncErrorMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::RequestFailure& failure) {
    const std::optional<int> status = failure.statusCode();
    std::optional<QString> message;
    if (failure.response()) message = _serverMessage(failure.response()->data);
    if (!message || message->isEmpty()) {
      if (!status) {
        return failure.message().isEmpty() ? QString::fromUtf8(failure.what()) : failure.message();
      }
      message = failure.message();
    }
    if (!status) return *message;
    return QStringLiteral("HTTP %1: %2").arg(*status).arg(*message);
  } catch (...) {
    return exceptionText(std::current_exception());
  }
}
