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

template <class T>
int countVisible(const RecordList<T>& records) {
  return static_cast<int>(std::count_if(records.cbegin(), records.cend(), [](const auto& record) {
    return isPendingChangeVisible(record);
  }));
}

}  // namespace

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
  _pendingEvents = readOr(
      "pending events", [db] { return db->getPendingEvents(); }, RecordList<PendingEvent>());
  _groups = readOr(
      "groups", [db] { return db->getGroups(); }, RecordList<Group>());
  _pendingCampers = readOr(
      "pending campers", [db] { return db->getPendingCampers(); }, RecordList<PendingCamper>());
  _pendingComments = readOr(
      "pending comments", [db] { return db->getPendingComments(); }, RecordList<PendingComment>());
  _pendingAttachments = readOr(
      "pending attachments", [db] { return db->getPendingAttachments(); },
      RecordList<PendingAttachment>());
  notifyListeners();
  co_return;
}

QCoro::Task<void> DataProvider::clearAllData() {
  QPointer<DataProvider> self(this);
  QCoro::Task<void> clearing = _database->clearAll();
  co_await std::move(clearing);
  if (!self) co_return;
  _campers = {};
  _events = {};
  _summary.reset();
  _pendingEvents = {};
  _groups = {};
  _pendingCampers = {};
  _pendingComments = {};
  _pendingAttachments = {};
  notifyListeners();
}

template <class T>
QCoro::Task<void> DataProvider::_writeThenReload(QCoro::Task<void> write,
                                                 RecordList<T> DataProvider::*list,
                                                 RecordList<T> (DatabaseService::*read)() const) {
  QPointer<DataProvider> self(this);
  DatabaseService* db = _database;
  co_await std::move(write);
  if (!self) co_return;
  this->*list = (db->*read)();
  notifyListeners();
}

QCoro::Task<void> DataProvider::addPendingEvent(std::shared_ptr<PendingEvent> record) {
  return _writeThenReload(_database->savePendingEvent(std::move(record)),
                          &DataProvider::_pendingEvents, &DatabaseService::getPendingEvents);
}

QCoro::Task<void> DataProvider::addPendingCamper(std::shared_ptr<PendingCamper> record) {
  return _writeThenReload(_database->savePendingCamper(std::move(record)),
                          &DataProvider::_pendingCampers, &DatabaseService::getPendingCampers);
}

QCoro::Task<void> DataProvider::addPendingComment(std::shared_ptr<PendingComment> record) {
  return _writeThenReload(_database->savePendingComment(std::move(record)),
                          &DataProvider::_pendingComments, &DatabaseService::getPendingComments);
}

QCoro::Task<void> DataProvider::addPendingAttachment(std::shared_ptr<PendingAttachment> record) {
  return _writeThenReload(_database->savePendingAttachment(std::move(record)),
                          &DataProvider::_pendingAttachments,
                          &DatabaseService::getPendingAttachments);
}

QCoro::Task<void> DataProvider::deletePendingEvent(QString localId) {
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

int DataProvider::pendingChangesCount() const {
  return countVisible(_pendingEvents) + countVisible(_pendingCampers) +
         countVisible(_pendingComments) + countVisible(_pendingAttachments);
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
  if (recent.size() > kRecentEventsCount) recent.resize(kRecentEventsCount);
  return recent;
}

RecordList<Event> DataProvider::getEventsForPerson(qint64 personId, std::optional<int> year) const {
  const RecordList<Event> concerning = event_filters_detail::keepIf(
      _events, [personId](const Event* e) { return event_filters_detail::concerns(e, personId); });
  return filterEventsByYear(concerning, year);
}

RecordList<PendingAttachment> DataProvider::getPendingAttachmentsForEvent(qint64 eventId) const {
  RecordList<PendingAttachment> out;
  for (const auto& attachment : _pendingAttachments) {
    if (attachment && attachment->eventId == eventId && isPendingChangeVisible(attachment)) {
      out.append(attachment);
    }
  }
  return out;
}
