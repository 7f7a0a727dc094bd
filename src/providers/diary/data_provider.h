#pragma once
// The local copy of the camp's data as the screens see it: campers, groups, events and the points
// summary pulled by the last sync, and the four diary queues of changes waiting to be sent.
//
// Everything is read from DatabaseService; nothing here talks to the server. The records in the
// lists are the stored records themselves, shared with the boxes: when the sync run saves a queued
// record's new status in place, every list holding it shows the change at once. Which records a
// list holds changes only when that list is reloaded (loadData after every sync run; an add or a
// delete reloads its own list).
//
// Counts and lookups work on the lists in memory and never read a box. Every change of state ends
// with exactly one change notification. One instance per application run, on the UI thread.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "services/auth/data_owners.h"
#include "services/storage/database_service.h"
#include "utils/change_notifier.h"

class DataProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Starts empty, then loads at once; the database's boxes should be open by now.
  explicit DataProvider(DatabaseService* database, QObject* parent = nullptr);

  const RecordList<Camper>& campers() const { return _campers; }
  const RecordList<Event>& events() const { return _events; }
  const std::shared_ptr<SummaryData>& summary() const { return _summary; }
  const RecordList<PendingEvent>& pendingEvents() const { return _pendingEvents; }
  const RecordList<Group>& groups() const { return _groups; }
  const RecordList<PendingCamper>& pendingCampers() const { return _pendingCampers; }
  const RecordList<PendingComment>& pendingComments() const { return _pendingComments; }
  const RecordList<PendingAttachment>& pendingAttachments() const { return _pendingAttachments; }

  // Reads campers, events, summary, groups, pending events, pending campers, pending comments and
  // pending attachments, in that order and without waiting, then notifies once. Never fails: a box
  // that cannot be read (it failed to open at start-up) gives an empty list (no summary) and is
  // reported as a caught error, so the rest of the data still shows.
  QCoro::Task<void> loadData();

  // The four queues' lists hold the signed-in owner's items alone once the application has told
  // who that is (every item before: tests and tools that sign nobody in), and what is added is
  // stamped as theirs. Reads the queues again at once.
  void setOwners(DataOwnersNow owners);
  // Reads the four queues again, for the signed-in owner now (after a sign-in, a sign-out or an
  // answered user switch), and notifies.
  void reloadPending();

  // Waits for DatabaseService::clearAll, then reads the lists again and notifies. A failure of
  // clearAll reaches the caller and leaves the lists as they were. With an owner, only that
  // owner's queued items go (DatabaseService::clearAll).
  QCoro::Task<void> clearAllData(std::optional<DataOwner> owner = std::nullopt);
  // The local files of `owner`'s queued attachments and voice comments (every owner's without
  // one), read from the boxes: what clearAllData(owner) leaves without a record.
  QStringList pendingFilesOf(const std::optional<DataOwner>& owner) const;

  // Waits for the database write, then reloads only that kind's list and notifies. A failing write
  // reaches the caller; then nothing is reloaded and nobody is notified.
  QCoro::Task<void> addPendingEvent(std::shared_ptr<PendingEvent> record);
  QCoro::Task<void> addPendingCamper(std::shared_ptr<PendingCamper> record);
  QCoro::Task<void> addPendingComment(std::shared_ptr<PendingComment> record);
  // Only the queue entry; the caller has made the local copy (queuePendingEventAttachment).
  QCoro::Task<void> addPendingAttachment(std::shared_ptr<PendingAttachment> record);
  QCoro::Task<void> deletePendingEvent(QString localId);
  QCoro::Task<void> deletePendingCamper(QString localId);
  QCoro::Task<void> deletePendingComment(QString localId);
  // Only the queue entry; the local copy is the caller's (deletePendingAttachmentFile).
  QCoro::Task<void> deletePendingAttachment(QString localId);

  // Queued events, campers, comments and attachments that are not synced (isPendingChangeVisible):
  // items in error and items being sent count. Read from the boxes: `owner`'s items
  // (isOwnersRecord), every owner's without one.
  int pendingChangesCount(const std::optional<DataOwner>& owner = std::nullopt) const;

  // The first record with that id, or none.
  std::shared_ptr<Event> getEvent(qint64 eventId) const;
  std::shared_ptr<Camper> getCamper(qint64 camperId) const;
  // None for none and for a text that is not an integer; else getCamper of that integer.
  std::shared_ptr<Camper> getCamperByUserId(const std::optional<QString>& userId) const;
  // None before a summary was pulled; else the first row whose nPerson is the id.
  std::optional<PersonSummary> getPersonSummary(qint64 personId) const;
  std::optional<PersonSummary> getPersonSummaryByUserId(const std::optional<QString>& userId) const;

  // filterEventsByYear over the events: every event (undated ones included) without a year.
  RecordList<Event> getEventsByYear(std::optional<int> year) const;
  // The year's events newest first (undated last), at most 5.
  RecordList<Event> getRecentEvents(std::optional<int> year) const;
  // The events concerning the person (primary or among its persons), in list order, then by year.
  RecordList<Event> getEventsForPerson(qint64 personId,
                                       std::optional<int> year = std::nullopt) const;
  // The visible queued attachments of the event, in list order.
  RecordList<PendingAttachment> getPendingAttachmentsForEvent(qint64 eventId) const;

 private:
  template <class T>
  QCoro::Task<void> _writeThenReload(QCoro::Task<void> write, RecordList<T> DataProvider::*list,
                                     RecordList<T> (DatabaseService::*read)() const);
  template <class T>
  RecordList<T> _owned(RecordList<T> records) const;
  template <class T>
  void _stamp(T& record) const;
  void _readPending();

  DataOwnersNow _owners;
  DatabaseService* _database;
  RecordList<Camper> _campers;
  RecordList<Event> _events;
  std::shared_ptr<SummaryData> _summary;
  RecordList<PendingEvent> _pendingEvents;
  RecordList<Group> _groups;
  RecordList<PendingCamper> _pendingCampers;
  RecordList<PendingComment> _pendingComments;
  RecordList<PendingAttachment> _pendingAttachments;
};
