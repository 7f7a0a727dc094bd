/*
 * Fills the held lists from the database and refreshes them after each write. A full load reads
 * the synced data and then the four queues, whose lists pass through the owner filter. An add
 * stamps the record with the signed-in owner, and both adds and deletes hand their write to one
 * shared coroutine that waits for it, rereads that queue and notifies. The pending count and the
 * file list go to the database instead of the held lists, so they can answer for an owner who is
 * not signed in.
 */
#include "providers/diary/data_provider.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "models/diary/pending_change_status.h"
#include "services/diagnostics/error_report_service.h"
#include "services/diary/event_filters.h"
#include "utils/spawn.h"
#include "utils/user_person_id.h"

namespace {

constexpr qsizetype kRecentEventsCount = 5;

// One read of loadData: its value, or `fallback` when the box cannot be read.
template <class Read, class Value>
Value readOr(const char* what, Read read, Value fallback) {
  try {
    return read();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    qWarning().noquote() << QStringLiteral("DataProvider: %1 not loaded: %2")
                                .arg(QLatin1String(what), exceptionText(error));
    ErrorReporter::report(QStringLiteral("DataProvider.loadData"), error, QString(),
                          ErrorKind::caught);
    return fallback;
  }
}

// A read whose failure counts as nothing, for the counts and file lists asked for again and again
// (loadData reports the box that cannot be read).
template <class Read>
auto readOrEmpty(Read read) -> decltype(read()) {
  // Only std::exception counts as nothing here; anything else passes on to the caller. The empty
  // value has the read's own return type.
  try {
    return read();
  } catch (const std::exception&) {
    return {};
  }
}

// Null records must be gone by now; pendingChangesCount removes them before it counts.
template <class T>
int countVisible(const RecordList<T>& records) {
  return static_cast<int>(std::count_if(records.cbegin(), records.cend(), [](const auto& record) {
    return isPendingChangeVisible(record);
  }));
}

}  // namespace

// QCoro tasks start at once and loadData never suspends, so the lists are filled when the
// constructor returns. No owner callback is set at that point, so the queues hold every owner's
// items until setOwners is called.
DataProvider::DataProvider(DatabaseService* database, QObject* parent)
    : ChangeNotifier(parent), _database(database) {
  // Through spawn, like all work nobody waits for: what escapes the load is reported, not lost.
  spawn(loadData(), QStringLiteral("DataProvider.loadData"));
}

QCoro::Task<void> DataProvider::loadData() {
  DatabaseService* db = _database;
  _campers = readOr(
      "campers", [db] { return db->getCampers(); }, RecordList<Camper>());
  _events = readOr(
      "events", [db] { return db->getEvents(); }, RecordList<Event>());
  _summary = readOr(
      "summary", [db] { return db->getSummary(); }, std::shared_ptr<SummaryData>());
  _groups = readOr(
      "groups", [db] { return db->getGroups(); }, RecordList<Group>());
  _readPending();
  notifyListeners();
  co_return;
}

template <class T>
RecordList<T> DataProvider::_owned(RecordList<T> records) const {
  // Null records are removed only on the filtered path below. Without an owner callback they stay
  // in the list, which is why the readers of the queues test for null.
  if (!_owners) return records;
  // Asked once for the whole pass, so every record is judged against the same owners.
  const DataOwners owners = _owners();
  records.removeIf([&owners](const std::shared_ptr<T>& record) {
    return !record || !ownsRecord(owners, *record);
  });
  return records;
}

template <class T>
void DataProvider::_stamp(T& record) const {
  // A record that already names an owner keeps it, so saving it again under another sign-in does
  // not move it. With nobody signed in it stays without an owner.
  if (!_owners || record.ownerUserId) return;
  const DataOwners owners = _owners();
  if (!owners.signedIn) return;
  record.ownerOrigin = owners.signedIn->origin;
  record.ownerUserId = owners.signedIn->userId;
}

void DataProvider::setOwners(DataOwnersNow owners) {
  // The callback has to be in place before the reload, which filters by it.
  _owners = std::move(owners);
  reloadPending();
}

void DataProvider::reloadPending() {
  _readPending();
  notifyListeners();
}

void DataProvider::_readPending() {
  DatabaseService* db = _database;
  _pendingEvents = _owned(readOr(
      "pending events", [db] { return db->getPendingEvents(); }, RecordList<PendingEvent>()));
  _pendingCampers = _owned(readOr(
      "pending campers", [db] { return db->getPendingCampers(); }, RecordList<PendingCamper>()));
  _pendingComments = _owned(readOr(
      "pending comments", [db] { return db->getPendingComments(); }, RecordList<PendingComment>()));
  _pendingAttachments = _owned(readOr(
      "pending attachments", [db] { return db->getPendingAttachments(); },
      RecordList<PendingAttachment>()));
}

QCoro::Task<void> DataProvider::clearAllData(std::optional<DataOwner> owner) {
  QPointer<DataProvider> self(this);
  QCoro::Task<void> clearing = _database->clearAll(owner);
  co_await std::move(clearing);
  if (!self) co_return;
  // The synced lists are emptied directly, without reading their boxes again; only the queues are
  // reread.
  _campers = {};
  _events = {};
  _summary.reset();
  _groups = {};
  // What another owner queued stays in the boxes (none without an owner).
  reloadPending();
}

// Has to be called before clearAllData for the same owner: the paths come from the queue records,
// and those are gone afterwards.
QStringList DataProvider::pendingFilesOf(const std::optional<DataOwner>& owner) const {
  DatabaseService* db = _database;
  QStringList files;
  for (const auto& attachment : readOrEmpty([db] { return db->getPendingAttachments(); })) {
    if (attachment && isOwnersRecord(owner, *attachment)) files << attachment->filePath;
  }
  for (const auto& comment : readOrEmpty([db] { return db->getPendingComments(); })) {
    // A comment adds a file only when its audio path is both set and not empty; an attachment's
    // path is taken as it stands.
    if (comment && isOwnersRecord(owner, *comment) && comment->audioFilePath &&
        !comment->audioFilePath->isEmpty())
      files << *comment->audioFilePath;
  }
  return files;
}

// The two member pointers choose the queue, so one body serves all four kinds. Both depend on T,
// so a list paired with the reader of another kind does not compile.
template <class T>
QCoro::Task<void> DataProvider::_writeThenReload(QCoro::Task<void> write,
                                                 RecordList<T> DataProvider::*list,
                                                 RecordList<T> (DatabaseService::*read)() const) {
  QPointer<DataProvider> self(this);
  DatabaseService* db = _database;
  co_await std::move(write);
  // The write may finish after this object is gone; then there is no list left to refresh.
  if (!self) co_return;
  // Read without readOr, so a throw from the read reaches the caller before the list is replaced
  // or anyone is notified.
  this->*list = _owned((db->*read)());
  notifyListeners();
}

QCoro::Task<void> DataProvider::addPendingEvent(std::shared_ptr<PendingEvent> record) {
  // The stamp comes before the save, so the record is handed to the database with its owner. This
  // method is no coroutine itself: the stamping is done when the call returns, even if the task is
  // awaited later.
  if (record) _stamp(*record);
  return _writeThenReload(_database->savePendingEvent(std::move(record)),
                          &DataProvider::_pendingEvents, &DatabaseService::getPendingEvents);
}

QCoro::Task<void> DataProvider::addPendingCamper(std::shared_ptr<PendingCamper> record) {
  if (record) _stamp(*record);
  return _writeThenReload(_database->savePendingCamper(std::move(record)),
                          &DataProvider::_pendingCampers, &DatabaseService::getPendingCampers);
}

QCoro::Task<void> DataProvider::addPendingComment(std::shared_ptr<PendingComment> record) {
  if (record) _stamp(*record);
  return _writeThenReload(_database->savePendingComment(std::move(record)),
                          &DataProvider::_pendingComments, &DatabaseService::getPendingComments);
}

QCoro::Task<void> DataProvider::addPendingAttachment(std::shared_ptr<PendingAttachment> record) {
  // A null record skips the stamp and is passed to the database as it is.
  if (record) _stamp(*record);
  return _writeThenReload(_database->savePendingAttachment(std::move(record)),
                          &DataProvider::_pendingAttachments,
                          &DatabaseService::getPendingAttachments);
}

QCoro::Task<void> DataProvider::deletePendingEvent(QString localId) {
  // Deletes share the path of the adds, so the entry leaves the held list only once the database
  // has finished.
  return _writeThenReload(_database->deletePendingEvent(std::move(localId)),
                          &DataProvider::_pendingEvents, &DatabaseService::getPendingEvents);
}

QCoro::Task<void> DataProvider::deletePendingCamper(QString localId) {
  return _writeThenReload(_database->deletePendingCamper(std::move(localId)),
                          &DataProvider::_pendingCampers, &DatabaseService::getPendingCampers);
}

QCoro::Task<void> DataProvider::deletePendingComment(QString localId) {
  return _writeThenReload(_database->deletePendingComment(std::move(localId)),
                          &DataProvider::_pendingComments, &DatabaseService::getPendingComments);
}

QCoro::Task<void> DataProvider::deletePendingAttachment(QString localId) {
  return _writeThenReload(_database->deletePendingAttachment(std::move(localId)),
                          &DataProvider::_pendingAttachments,
                          &DatabaseService::getPendingAttachments);
}

int DataProvider::pendingChangesCount(const std::optional<DataOwner>& owner) const {
  DatabaseService* db = _database;
  // Takes the records by value, so the removal works on its own copy of the list.
  const auto ofOwner = [&owner](auto records) {
    records.removeIf(
        [&owner](const auto& record) { return !record || !isOwnersRecord(owner, *record); });
    return countVisible(records);
  };
  // Two unsynced events, a synced comment and an attachment in error give 2 + 0 + 0 + 1 = 3. A
  // queue whose read fails with a std::exception adds 0.
  return ofOwner(readOrEmpty([db] { return db->getPendingEvents(); })) +
         ofOwner(readOrEmpty([db] { return db->getPendingCampers(); })) +
         ofOwner(readOrEmpty([db] { return db->getPendingComments(); })) +
         ofOwner(readOrEmpty([db] { return db->getPendingAttachments(); }));
}

std::shared_ptr<Event> DataProvider::getEvent(qint64 eventId) const {
  for (const auto& event : _events) {
    if (event && event->nId == eventId) return event;
  }
  return nullptr;
}

std::shared_ptr<Camper> DataProvider::getCamper(qint64 camperId) const {
  for (const auto& camper : _campers) {
    if (camper && camper->nId == camperId) return camper;
  }
  return nullptr;
}

std::shared_ptr<Camper> DataProvider::getCamperByUserId(
    const std::optional<QString>& userId) const {
  const std::optional<qint64> id = parseUserPersonId(userId);
  return id ? getCamper(*id) : nullptr;
}

std::optional<PersonSummary> DataProvider::getPersonSummary(qint64 personId) const {
  if (!_summary) return std::nullopt;
  for (const PersonSummary& row : _summary->persons) {
    // Returned as a copy, so the caller's row stays valid when a later load replaces `_summary`.
    if (row.nPerson == personId) return row;
  }
  return std::nullopt;
}

std::optional<PersonSummary> DataProvider::getPersonSummaryByUserId(
    const std::optional<QString>& userId) const {
  const std::optional<qint64> id = parseUserPersonId(userId);
  return id ? getPersonSummary(*id) : std::nullopt;
}

RecordList<Event> DataProvider::getEventsByYear(std::optional<int> year) const {
  return filterEventsByYear(_events, year);
}

RecordList<Event> DataProvider::getRecentEvents(std::optional<int> year) const {
  RecordList<Event> recent = sortEventsForOfflineFallback(getEventsByYear(year));
  // The cut comes after the sort, so the newest events are the ones kept: of eight, the last three
  // go. The size test matters because resize would pad a shorter list with null records.
  if (recent.size() > kRecentEventsCount) recent.resize(kRecentEventsCount);
  return recent;
}

RecordList<Event> DataProvider::getEventsForPerson(qint64 personId, std::optional<int> year) const {
  // The person filter runs over all held events first, and the year then narrows its result.
  const RecordList<Event> concerning = event_filters_detail::keepIf(
      _events, [personId](const Event* e) { return event_filters_detail::concerns(e, personId); });
  return filterEventsByYear(concerning, year);
}

RecordList<PendingAttachment> DataProvider::getPendingAttachmentsForEvent(qint64 eventId) const {
  RecordList<PendingAttachment> out;
  // Works on the held queue, so once setOwners has been called only the signed-in owner's
  // attachments can appear, as of the last reload.
  for (const auto& attachment : _pendingAttachments) {
    if (attachment && attachment->eventId == eventId && isPendingChangeVisible(attachment)) {
      out.append(attachment);
    }
  }
  return out;
}
