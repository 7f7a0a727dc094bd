#include "services/storage/database_service.h"
#include "services/auth/account_lifecycle.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>

#include "models/diagnostics/pending_error_report.h"
#include "models/qorm_for_qt.h"
#include "models/qorm_json.h"
#include "models/qr_game_models.h"
#include "platform/secure_store/secure_storage_queue.h"
#include "platform/secure_store/secure_store.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "utils/clock.h"
#include "utils/debug_log.h"

using qorm_json::jsonToValue;
using qorm_json::valueToJson;

namespace {

// The queued campers' passwords go through the process's one secure-storage queue, like the
// tokens: a keyring job never runs beside another.
QCoro::Task<void> secureWrite(QString key, QString value) {
  std::function<QCoro::Task<void>()> job = [key, value]() -> QCoro::Task<void> {
    co_await SecureStore::instance().write(key, value);
  };
  co_await SecureStorageQueue::run<void>(std::move(job));
}

QCoro::Task<void> secureRemove(QString key) {
  std::function<QCoro::Task<void>()> job = [key]() -> QCoro::Task<void> {
    co_await SecureStore::instance().remove(key);
  };
  co_await SecureStorageQueue::run<void>(std::move(job));
}

QCoro::Task<std::optional<QString>> secureRead(QString key) {
  std::function<QCoro::Task<std::optional<QString>>()> job =
      [key]() -> QCoro::Task<std::optional<QString>> {
    co_return co_await SecureStore::instance().read(key);
  };
  co_return co_await SecureStorageQueue::run<std::optional<QString>>(std::move(job));
}

// The metadata entry that says a queued camper's password went to secure storage: without it a
// password the keyring lost could not be told from one never given.
std::string passwordMarkKey(const QString& localId) {
  return ("pending_camper_password_" + localId).toStdString();
}

using Untyped = qorm::Value;
using DS = DatabaseService;

// ---- One accessor per box ----

auto _campers() { return openedBox<Camper>(DS::kCampersBox); }
auto _events() { return openedBox<Event>(DS::kEventsBox); }
auto _summary() { return openedBox<SummaryData>(DS::kSummaryBox); }
auto _metadata() { return openedBox<Untyped>(DS::kMetadataBox); }
auto _pendingEvents() { return openedBox<PendingEvent>(DS::kPendingEventsBox); }
auto _groups() { return openedBox<Group>(DS::kGroupsBox); }
auto _pendingCampers() { return openedBox<PendingCamper>(DS::kPendingCampersBox); }
auto _pendingComments() { return openedBox<PendingComment>(DS::kPendingCommentsBox); }
auto _pendingAttachments() { return openedBox<PendingAttachment>(DS::kPendingAttachmentsBox); }
// -- error reports --
auto _pendingErrorReports() { return openedBox<PendingErrorReport>(DS::kPendingErrorReportsBox); }
// -- end error reports --
auto _gameSessions() { return openedBox<Untyped>(DS::kGameSessionsBox); }
auto _gameInvitations() { return openedBox<Untyped>(DS::kGameInvitationsBox); }

template <class T>
RecordList<T> valuesOf(const std::shared_ptr<qorm::Box<T>>& box) {
  const auto values = box->values();
  return RecordList<T>(values.begin(), values.end());
}

qorm::Key textKey(const QString& text) { return qorm::Key(text.toStdString()); }

// Sets the status of the record stored under `localId`, if any, and saves it in place.
template <class T>
void updateStatus(const std::shared_ptr<qorm::Box<T>>& box, const QString& localId, int statusIndex,
                  std::optional<QString> errorMessage) {
  std::shared_ptr<T> record = box->get(textKey(localId));
  if (!record) return;
  record->statusIndex = statusIndex;
  record->errorMessage = std::move(errorMessage);
  record->save();
}

// ---- Untyped values and JSON ----

// The map with text keys one level deep; keys that are not texts fail, as the stored invitations
// always have text keys.
Json shallowMapToJson(const qorm::ValueMap& map) {
  Json out = Json::object();
  for (const auto& [key, item] : map) {
    const std::string* text = key.getIf<std::string>();
    if (text == nullptr) throw RecordTypeError("A stored invitation has a key that is no text.");
    out[*text] = valueToJson(item);
  }
  return out;
}

// The box key of a session: its "nId" (an integer or a text); none when missing or null.
std::optional<qorm::Key> sessionKey(const Json& session) {
  const Json* id = record_json::member(session, "nId");
  if (id == nullptr) return std::nullopt;
  if (id->is_string()) return qorm::Key(id->get<std::string>());
  if (id->is_number()) {
    if (auto i = record_json::truncateNumber(*id)) return qorm::Key(static_cast<std::int64_t>(*i));
  }
  throw RecordTypeError("A game session's \"nId\" must be an integer or a text.");
}

}  // namespace

QList<int> DatabaseService::registeredTypeIds() {
  QList<int> ids;
  for (const auto& entry : BoxCatalog::all().adapters()) ids << entry.typeId;
  return ids;
}

QStringList DatabaseService::openedBoxNames() {
  QStringList names;
  for (const auto& entry : BoxCatalog::all().boxes()) names << QString::fromLatin1(entry.name);
  return names;
}

// ---- Start-up and clearing ----

QCoro::Task<void> DatabaseService::init() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) {
    throw std::runtime_error(
        QStringLiteral("Cannot create the database directory %1").arg(dir).toStdString());
  }
  _directory = dir;
  qorm::Qorm().init(QDir::toNativeSeparators(dir).toStdString());
  // Every feature's adapters first, then its boxes, in the catalog's fixed order.
  const BoxCatalog& catalog = BoxCatalog::all();
  for (const auto& entry : catalog.adapters()) entry.registerIt();
  // The boxes open after the first frame, or when first read (see box_catalog.h).
  BoxCatalog::markAllWaiting();
  _initialized = true;
  // The queues kept here beside the diary's: a user switch that discards the previous user's
  // changes empties them of that user's items; what the account signed in now queued stays.
  account_lifecycle::joinStore(
      QString::fromLatin1(kPendingQrScansBox),
      [](const std::optional<DataOwner>& owner) {
        BoxCatalog::openIfWaiting(kPendingQrScansBox);
        if (!qorm::Qorm().isBoxOpen(kPendingQrScansBox)) return;
        auto box = openedBox<PendingQrScan>(kPendingQrScansBox);
        if (!owner) {
          box->clear();
          return;
        }
        for (const qorm::Key& key : box->keys()) {
          const std::shared_ptr<PendingQrScan> scan = box->get(key);
          if (scan && isOwnersRecord(owner, *scan)) box->deleteKey(key);
        }
      },
      [](const std::optional<DataOwner>& owner) {
        // A scan the server refused is never sent again and the game page no longer lists it:
        // nothing the user could still lose, so no exit asks about it.
        int count = 0;
        for (const auto& scan : valuesOf(openedBox<PendingQrScan>(kPendingQrScansBox))) {
          if (scan && !scan->errorMessage && isOwnersRecord(owner, *scan)) ++count;
        }
        return count;
      });
  // A chat message's user part is its writer.
  const auto chatOwners = [](const std::optional<DataOwner>& owner, const PendingChatMessage& m) {
    return isOwnersItem(
        owner, m.ownerOrigin,
        m.personId ? std::optional<QString>(QString::number(*m.personId)) : std::nullopt);
  };
  account_lifecycle::joinStore(
      QString::fromLatin1(kPendingChatMessagesBox),
      [chatOwners](const std::optional<DataOwner>& owner) {
        BoxCatalog::openIfWaiting(kPendingChatMessagesBox);
        if (!qorm::Qorm().isBoxOpen(kPendingChatMessagesBox)) return;
        auto box = openedBox<PendingChatMessage>(kPendingChatMessagesBox);
        if (!owner) {
          box->clear();
          return;
        }
        for (const auto& message : valuesOf(box)) {
          if (message && chatOwners(owner, *message)) box->deleteKey(textKey(message->localId));
        }
      },
      [chatOwners](const std::optional<DataOwner>& owner) {
        int count = 0;
        for (const auto& message :
             valuesOf(openedBox<PendingChatMessage>(kPendingChatMessagesBox))) {
          if (message && chatOwners(owner, *message)) ++count;
        }
        return count;
      });
  co_await _movePendingCamperPasswords();
}

QCoro::Task<void> DatabaseService::openWaitingBoxes() {
  std::exception_ptr firstFailure;
  for (const QString& name : BoxCatalog::waitingBoxes()) {
    // Read again after each turn: a reader may have opened the box meanwhile, or a new init moved
    // the store elsewhere.
    if (!BoxCatalog::waitingBoxes().contains(name)) continue;
    try {
      BoxCatalog::openIfWaiting(name.toStdString());
    } catch (const std::exception& e) {
      qWarning().noquote() << QStringLiteral("Box %1 could not be opened: %2")
                                  .arg(name, QString::fromUtf8(e.what()));
      if (!firstFailure) firstFailure = std::current_exception();
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

QString PendingCamperPasswordsNotRemoved::describe() const {
  return QStringLiteral(
             "Hesla čekajících táborníků se nepodařilo odstranit ze zabezpečeného "
             "úložiště (%1); nic nebylo smazáno")
      .arg(QString::fromUtf8(what()));
}

namespace {

// Empties `box` of `owner`'s records (every record without an owner).
template <class R>
void clearOwnersRecords(const std::shared_ptr<qorm::Box<R>>& box,
                        const std::optional<DataOwner>& owner,
                        const std::function<qorm::Key(const R&)>& keyOf) {
  if (!owner) {
    box->clear();
    return;
  }
  for (const auto& record : valuesOf(box)) {
    if (record && isOwnersRecord(owner, *record)) box->deleteKey(keyOf(*record));
  }
}

}  // namespace

QCoro::Task<void> DatabaseService::clearAll(std::optional<DataOwner> owner) {
  // The passwords first, while every record still stands: a keyring that refuses leaves all as it
  // was. A camper queued during that wait has its password removed by the next turn, so no box is
  // emptied with a secret of its records left behind.
  // A failure in a later turn puts back what every turn before it removed too.
  QStringList removed;
  QList<std::pair<QString, QString>> removedPasswords;
  for (;;) {
    QStringList camperIds;
    for (const auto& camper : getPendingCampers()) {
      if (!removed.contains(camper->localId) && isOwnersRecord(owner, *camper))
        camperIds << camper->localId;
    }
    if (camperIds.isEmpty()) break;
    co_await _removePendingCamperPasswords(camperIds, &removedPasswords);
    removed << camperIds;
  }
  // The marks of the campers that stay outlive the metadata's clearing.
  QStringList keptMarks;
  for (const auto& camper : getPendingCampers()) {
    if (!isOwnersRecord(owner, *camper) &&
        _metadata()->containsKey(qorm::Key(passwordMarkKey(camper->localId))))
      keptMarks << camper->localId;
  }
  const auto byLocalId = [](const auto& record) { return textKey(record.localId); };
  // The campers whose passwords went come first, so that no later failure leaves one queued
  // without its password and without the mark that says it had one.
  clearOwnersRecords<PendingCamper>(_pendingCampers(), owner, byLocalId);
  _campers()->clear();
  _events()->clear();
  _summary()->clear();
  _metadata()->clear();
  for (const QString& localId : keptMarks)
    _metadata()->put(qorm::Key(passwordMarkKey(localId)), qorm::Value(true));
  clearOwnersRecords<PendingEvent>(_pendingEvents(), owner, byLocalId);
  _groups()->clear();
  clearOwnersRecords<PendingComment>(_pendingComments(), owner, byLocalId);
  clearOwnersRecords<PendingAttachment>(_pendingAttachments(), owner, byLocalId);
}

// ---- Reference data ----

RecordList<Camper> DatabaseService::getCampers() const { return valuesOf(_campers()); }

QCoro::Task<void> DatabaseService::saveCampers(RecordList<Camper> campers) {
  auto box = _campers();
  box->clear();
  for (const auto& camper : campers)
    box->put(qorm::Key(static_cast<std::int64_t>(camper->nId)), camper);
  _updateLastSync(QStringLiteral("campers"));
  co_return;
}

RecordList<Group> DatabaseService::getGroups() const { return valuesOf(_groups()); }

QCoro::Task<void> DatabaseService::saveGroups(RecordList<Group> groups) {
  auto box = _groups();
  box->clear();
  for (const auto& group : groups)
    box->put(qorm::Key(static_cast<std::int64_t>(group->nId)), group);
  _updateLastSync(QStringLiteral("groups"));
  co_return;
}

RecordList<Event> DatabaseService::getEvents() const { return valuesOf(_events()); }

QCoro::Task<void> DatabaseService::saveEvents(RecordList<Event> events) {
  auto box = _events();
  box->clear();
  for (const auto& event : events)
    box->put(qorm::Key(static_cast<std::int64_t>(event->nId)), event);
  _updateLastSync(QStringLiteral("events"));
  co_return;
}

QCoro::Task<void> DatabaseService::mergeEvents(RecordList<Event> events) {
  auto box = _events();
  for (const auto& event : events)
    box->put(qorm::Key(static_cast<std::int64_t>(event->nId)), event);
  _updateLastSync(QStringLiteral("events"));
  co_return;
}

QCoro::Task<void> DatabaseService::deleteEventsByIds(QList<qint64> ids) {
  auto box = _events();
  for (qint64 id : ids) {
    const qorm::Key key(static_cast<std::int64_t>(id));
    if (box->containsKey(key)) box->deleteKey(key);
  }
  co_return;
}

std::shared_ptr<SummaryData> DatabaseService::getSummary() const {
  return _summary()->get(qorm::Key(std::string("current")));
}

QCoro::Task<void> DatabaseService::saveSummary(std::shared_ptr<SummaryData> summary) {
  auto box = _summary();
  box->clear();
  box->put(qorm::Key(std::string("current")), std::move(summary));
  _updateLastSync(QStringLiteral("summary"));
  co_return;
}

std::optional<QDateTime> DatabaseService::getLastSync(const QString& name) const {
  const auto value = _metadata()->get(textKey(QStringLiteral("last_sync_") + name));
  if (!value) return std::nullopt;
  const std::string* text = value->getIf<std::string>();
  if (text == nullptr) return std::nullopt;
  return json::toDateTime(Json(*text));
}

QString DatabaseService::lastSyncText(const QDateTime& localTime, int microseconds) {
  QString text = localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (microseconds != 0) text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
  return text;
}

// -- sync watermark --
QCoro::Task<void> DatabaseService::setLastSync(QString name, QDateTime time) {
  // In UTC with its zone: a local text without one would shift by an hour across a change of
  // daylight saving time, and the pull would skip or repeat that hour.
  _metadata()->put(textKey(QStringLiteral("last_sync_") + name),
                   qorm::Value(json::toUtcIso(time).toStdString()));
  co_return;
}

std::optional<QDateTime> DatabaseService::getLastSyncFor(const QString& name,
                                                         const QString& origin) const {
  const auto stored =
      _metadata()->get(textKey(QStringLiteral("last_sync_") + name + QStringLiteral("_origin")));
  const std::string* text = stored ? stored->getIf<std::string>() : nullptr;
  if (text == nullptr || QString::fromStdString(*text) != origin) return std::nullopt;
  return getLastSync(name);
}

QCoro::Task<void> DatabaseService::setLastSyncFor(QString name, QDateTime time, QString origin) {
  // The server first: a mark without it would be taken for none, never for another server's.
  _metadata()->put(textKey(QStringLiteral("last_sync_") + name + QStringLiteral("_origin")),
                   qorm::Value(origin.toStdString()));
  co_await setLastSync(std::move(name), std::move(time));
}
// -- end sync watermark --

void DatabaseService::_updateLastSync(const QString& name) {
  _metadata()->put(textKey(QStringLiteral("last_sync_") + name),
                   qorm::Value(lastSyncText(Clock::instance().now()).toStdString()));
}

// ---- Pending changes ----

RecordList<PendingEvent> DatabaseService::getPendingEvents() const {
  return valuesOf(_pendingEvents());
}
RecordList<PendingCamper> DatabaseService::getPendingCampers() const {
  return valuesOf(_pendingCampers());
}
RecordList<PendingComment> DatabaseService::getPendingComments() const {
  return valuesOf(_pendingComments());
}
RecordList<PendingAttachment> DatabaseService::getPendingAttachments() const {
  return valuesOf(_pendingAttachments());
}

QCoro::Task<void> DatabaseService::savePendingEvent(std::shared_ptr<PendingEvent> record) {
  _pendingEvents()->put(textKey(record->localId), record);
  co_return;
}

QCoro::Task<void> DatabaseService::savePendingCamper(std::shared_ptr<PendingCamper> record) {
  auto box = _pendingCampers();
  const qorm::Key key = textKey(record->localId);
  qorm::checkKey(key);  // before the secret is written for a record that could not be stored
  const std::optional<QString> password = record->password;
  const bool hasPassword = password && !password->isEmpty();
  const QString secretKey = PendingCamper::passwordStorageKey(record->localId);
  const bool replacesStored = box->containsKey(key);
  if (hasPassword) co_await secureWrite(secretKey, *password);

  record->password.reset();
  std::exception_ptr failure;
  try {
    box->put(key, record);
    if (hasPassword)
      _metadata()->put(qorm::Key(passwordMarkKey(record->localId)), qorm::Value(true));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  record->password = password;
  // The entry belongs to no stored record; an existing record keeps the entry it had.
  if (hasPassword && !replacesStored) {
    try {
      co_await secureRemove(secretKey);
    } catch (const std::exception&) {
      // The failure of the write below is what the caller must hear of; a stray entry is harmless.
    }
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> DatabaseService::savePendingComment(std::shared_ptr<PendingComment> record) {
  _pendingComments()->put(textKey(record->localId), record);
  co_return;
}

QCoro::Task<void> DatabaseService::savePendingAttachment(
    std::shared_ptr<PendingAttachment> record) {
  _pendingAttachments()->put(textKey(record->localId), record);
  co_return;
}

QCoro::Task<void> DatabaseService::deletePendingEvent(QString localId) {
  _pendingEvents()->deleteKey(textKey(localId));
  co_return;
}

QCoro::Task<void> DatabaseService::deletePendingCamper(QString localId) {
  _pendingCampers()->deleteKey(textKey(localId));
  if (_metadata()->containsKey(qorm::Key(passwordMarkKey(localId))))
    _metadata()->deleteKey(qorm::Key(passwordMarkKey(localId)));
  co_await secureRemove(PendingCamper::passwordStorageKey(localId));
}

QCoro::Task<void> DatabaseService::deletePendingComment(QString localId) {
  _pendingComments()->deleteKey(textKey(localId));
  co_return;
}

QCoro::Task<void> DatabaseService::deletePendingAttachment(QString localId) {
  _pendingAttachments()->deleteKey(textKey(localId));
  co_return;
}

QCoro::Task<void> DatabaseService::updatePendingEventStatus(QString localId, int statusIndex,
                                                            std::optional<QString> errorMessage) {
  updateStatus(_pendingEvents(), localId, statusIndex, std::move(errorMessage));
  co_return;
}

QCoro::Task<void> DatabaseService::deletePendingEventAndUpdateStatus(
    std::optional<QString> sentId, QString localId, int statusIndex,
    std::optional<QString> errorMessage) {
  auto box = _pendingEvents();
  std::vector<qorm::Key> deletes;
  if (sentId) deletes.push_back(textKey(*sentId));
  std::vector<std::pair<qorm::Key, std::shared_ptr<PendingEvent>>> puts;
  // The record just sent is only deleted: marking it as well would put it back.
  std::shared_ptr<PendingEvent> record =
      sentId && *sentId == localId ? nullptr : box->get(textKey(localId));
  if (record) {
    record->statusIndex = statusIndex;
    record->errorMessage = std::move(errorMessage);
    puts.emplace_back(textKey(localId), std::move(record));
  }
  box->deleteAndPut(deletes, std::move(puts));
  co_return;
}

QCoro::Task<void> DatabaseService::updatePendingCamperStatus(QString localId, int statusIndex,
                                                             std::optional<QString> errorMessage) {
  updateStatus(_pendingCampers(), localId, statusIndex, std::move(errorMessage));
  co_return;
}

QCoro::Task<void> DatabaseService::updatePendingCommentStatus(QString localId, int statusIndex,
                                                              std::optional<QString> errorMessage) {
  updateStatus(_pendingComments(), localId, statusIndex, std::move(errorMessage));
  co_return;
}

QCoro::Task<void> DatabaseService::updatePendingAttachmentStatus(
    QString localId, int statusIndex, std::optional<QString> errorMessage) {
  updateStatus(_pendingAttachments(), localId, statusIndex, std::move(errorMessage));
  co_return;
}

QCoro::Task<std::optional<QString>> DatabaseService::getPendingCamperPassword(
    QString localId) const {
  std::optional<QString> password = co_await secureRead(PendingCamper::passwordStorageKey(localId));
  if ((!password || password->isEmpty()) &&
      _metadata()->containsKey(qorm::Key(passwordMarkKey(localId)))) {
    // Sent without it, the camper would be created without a password and nobody would notice.
    throw std::runtime_error("Heslo táborníka se v zabezpečeném úložišti nenašlo");
  }
  co_return password;
}

QCoro::Task<void> DatabaseService::_movePendingCamperPasswords() {
  bool rewritten = false;
  for (const auto& record : getPendingCampers()) {
    if (!record->password || record->password->isEmpty()) continue;
    const QString password = *record->password;
    bool moved = false;
    try {
      co_await secureWrite(PendingCamper::passwordStorageKey(record->localId), password);
      _metadata()->put(qorm::Key(passwordMarkKey(record->localId)), qorm::Value(true));
      moved = true;
    } catch (...) {
      // No secure storage now: the record keeps its password in memory, so this run can still
      // send it, and the move is tried again at the next start.
      ORVIK_DEBUG_LOG(
          QStringLiteral("❌ Could not move the password of queued camper %1").arg(record->localId));
    }
    if (!moved) continue;
    record->password.reset();
    try {
      record->save();
      rewritten = true;
    } catch (...) {
      record->password = password;
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Could not rewrite queued camper %1").arg(record->localId));
    }
  }
  if (!rewritten) co_return;
  // The box file is append-only: the frames that held the passwords stay in it until it is
  // compacted.
  try {
    _pendingCampers()->compact();
  } catch (...) {
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Could not compact the queued campers"));
  }
}

QCoro::Task<void> DatabaseService::_removePendingCamperPasswords(
    QStringList localIds, QList<std::pair<QString, QString>>* removedBefore) {
  // Read first, so that a removal that fails half-way can put back what went before it.
  QList<std::pair<QString, QString>> held;
  QString failure;
  try {
    for (const QString& localId : localIds) {
      const QString key = PendingCamper::passwordStorageKey(localId);
      const std::optional<QString> password = co_await secureRead(key);
      if (password) held.append({key, *password});
    }
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
    held.clear();
  }
  qsizetype done = 0;
  if (failure.isNull()) {
    try {
      for (; done < held.size(); ++done) co_await secureRemove(held[done].first);
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
  }
  if (failure.isNull()) {
    *removedBefore << held;
    co_return;
  }
  QList<std::pair<QString, QString>> putBack = *removedBefore;
  putBack << held.mid(0, done);
  removedBefore->clear();
  for (const auto& [key, password] : putBack) {
    try {
      co_await secureWrite(key, password);
    } catch (const std::exception&) {
      // Its record stays with the mark, so a sync run reports the lost password instead of
      // creating the camper without one.
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Could not put back a queued camper's password"));
    }
  }
  throw PendingCamperPasswordsNotRemoved(failure.toStdString());
}

// ---- Error reports ----
// -- error reports --

RecordList<PendingErrorReport> DatabaseService::getPendingErrorReports() const {
  return valuesOf(_pendingErrorReports());
}

QCoro::Task<void> DatabaseService::savePendingErrorReport(
    std::shared_ptr<PendingErrorReport> record) {
  _pendingErrorReports()->put(textKey(record->localId), record);
  co_return;
}

QCoro::Task<void> DatabaseService::deletePendingErrorReport(QString localId) {
  _pendingErrorReports()->deleteKey(textKey(localId));
  co_return;
}

// -- end error reports --

// ---- Caches ----

QList<Json> DatabaseService::getGameSessions() const {
  QList<Json> sessions;
  for (const auto& value : _gameSessions()->values()) {
    if (value && value->is<qorm::ValueMap>()) sessions << valueToJson(*value);
  }
  return sessions;
}

std::optional<Json> DatabaseService::getGameSession(qint64 id) const {
  const auto value = _gameSessions()->get(qorm::Key(static_cast<std::int64_t>(id)));
  if (!value || !value->is<qorm::ValueMap>()) return std::nullopt;
  return valueToJson(*value);
}

QCoro::Task<void> DatabaseService::saveGameSessions(QList<Json> sessions) {
  auto box = _gameSessions();
  box->clear();
  for (const Json& session : sessions) {
    if (auto key = sessionKey(session)) box->put(*key, jsonToValue(session));
  }
  co_return;
}

QCoro::Task<void> DatabaseService::saveGameSession(Json session) {
  if (auto key = sessionKey(session)) _gameSessions()->put(*key, jsonToValue(session));
  co_return;
}

QCoro::Task<void> DatabaseService::deleteGameSession(qint64 id) {
  _gameSessions()->deleteKey(qorm::Key(static_cast<std::int64_t>(id)));
  co_return;
}

QList<Json> DatabaseService::getGameInvitations() const {
  QList<Json> invitations;
  for (const auto& value : _gameInvitations()->values()) {
    if (value && value->is<qorm::ValueMap>()) {
      invitations << shallowMapToJson(value->as<qorm::ValueMap>());
    }
  }
  return invitations;
}

QCoro::Task<void> DatabaseService::saveGameInvitations(QList<Json> invitations) {
  auto box = _gameInvitations();
  box->clear();
  for (qsizetype i = 0; i < invitations.size(); ++i) {
    box->put(qorm::Key(static_cast<std::int64_t>(i)), jsonToValue(invitations[i]));
  }
  co_return;
}

QList<Json> DatabaseService::_readJsonCache(const QString& key) const {
  const auto value = _metadata()->get(textKey(key));
  if (!value || value->isNull()) return {};
  std::vector<std::string> texts;
  if (auto* strings = value->getIf<qorm::StringList>()) {
    texts = *strings;
  } else if (auto* list = value->getIf<qorm::List>()) {
    for (const qorm::Value& item : *list) {
      const std::string* text = item.getIf<std::string>();
      if (text == nullptr) {
        throw RecordTypeError("The cache \"" + key.toStdString() +
                              "\" holds an item that is no text.");
      }
      texts.push_back(*text);
    }
  } else {
    throw RecordTypeError("The cache \"" + key.toStdString() + "\" is no list.");
  }
  QList<Json> items;
  for (const std::string& text : texts) {
    std::optional<Json> item = json::parse(text);
    if (!item || !item->is_object()) {
      throw RecordTypeError("The cache \"" + key.toStdString() +
                            "\" holds an item that is no JSON object.");
    }
    items << std::move(*item);
  }
  return items;
}

void DatabaseService::_writeJsonCache(const QString& key, const QList<Json>& items) {
  qorm::StringList texts;
  texts.reserve(static_cast<std::size_t>(items.size()));
  for (const Json& item : items)
    texts.push_back(item.dump(-1, ' ', false, Json::error_handler_t::replace));
  _metadata()->put(textKey(key), qorm::Value(std::move(texts)));
}

QList<Attachment> DatabaseService::getAttachments() const {
  QList<Attachment> attachments;
  for (const Json& item : _readJsonCache(QStringLiteral("cached_attachments"))) {
    attachments << Attachment::fromJson(item);
  }
  return attachments;
}

QCoro::Task<void> DatabaseService::saveAttachments(QList<Attachment> attachments) {
  QList<Json> items;
  for (const Attachment& attachment : attachments) items << attachment.toJson();
  _writeJsonCache(QStringLiteral("cached_attachments"), items);
  _updateLastSync(QStringLiteral("attachments"));
  co_return;
}

namespace {

QString qrCheckpointsKey(qint64 gameId) {
  return QStringLiteral("cached_qr_checkpoints_") + QString::number(gameId);
}
QString qrProgressKey(qint64 gameId) {
  return QStringLiteral("cached_qr_progress_") + QString::number(gameId);
}

template <class Record>
QList<Json> qrCacheItems(const QList<Record>& records) {
  QList<Json> items;
  for (const Record& record : records) items << record.toJson();
  return items;
}

}  // namespace

QList<QrGame> DatabaseService::getQrGames() const {
  QList<QrGame> games;
  for (const Json& item : _readJsonCache(QStringLiteral("cached_qr_games"))) {
    games << QrGame::fromJson(item);
  }
  return games;
}

QCoro::Task<void> DatabaseService::saveQrGames(QList<QrGame> games) {
  _writeJsonCache(QStringLiteral("cached_qr_games"), qrCacheItems(games));
  _updateLastSync(QStringLiteral("qr_games"));
  co_return;
}

QList<QrCheckpoint> DatabaseService::getQrCheckpoints(qint64 gameId) const {
  QList<QrCheckpoint> checkpoints;
  for (const Json& item : _readJsonCache(qrCheckpointsKey(gameId))) {
    checkpoints << QrCheckpoint::fromJson(item);
  }
  return checkpoints;
}

QCoro::Task<void> DatabaseService::saveQrCheckpoints(qint64 gameId,
                                                     QList<QrCheckpoint> checkpoints) {
  _writeJsonCache(qrCheckpointsKey(gameId), qrCacheItems(checkpoints));
  co_return;
}

QList<QrProgressEntry> DatabaseService::getQrProgress(qint64 gameId) const {
  QList<QrProgressEntry> progress;
  for (const Json& item : _readJsonCache(qrProgressKey(gameId))) {
    progress << QrProgressEntry::fromJson(item);
  }
  return progress;
}

QCoro::Task<void> DatabaseService::saveQrProgress(qint64 gameId, QList<QrProgressEntry> progress) {
  _writeJsonCache(qrProgressKey(gameId), qrCacheItems(progress));
  co_return;
}

void DatabaseService::clearQrCaches() {
  BoxCatalog::openIfWaiting(kMetadataBox);
  if (!qorm::Qorm().isBoxOpen(kMetadataBox)) return;
  auto box = _metadata();
  std::vector<qorm::Key> owned;
  for (const qorm::Key& key : box->keys()) {
    const std::string* text = std::get_if<std::string>(&key);
    if (text == nullptr) continue;
    const QString name = QString::fromStdString(*text);
    if (name == u"cached_qr_games" || name == u"last_sync_qr_games" ||
        name.startsWith(u"cached_qr_checkpoints_") || name.startsWith(u"cached_qr_progress_")) {
      owned.push_back(key);
    }
  }
  for (const qorm::Key& key : owned) box->deleteKey(key);
}
