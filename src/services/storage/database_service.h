#pragma once
// The one front through which the application reads and writes its local data in the box store.
//
// init() registers the adapter of every stored record type under its fixed type id and makes the
// application's boxes in the application support directory ready to open; they open in a fixed
// order after the first frame (openWaitingBoxes), and any box read earlier opens at that read.
// Every operation reaches its box by name through the process-wide store (qorm::Qorm()), so the
// service keeps no state of its own and several instances work on the same boxes.
//
// Reads are immediate and return the stored records themselves (a status saved in place through
// QormObject::save shows in every list holding the record). Writes complete when the engine has
// written the change; engine failures reach the caller unchanged. An operation on a box that is not
// open fails with the engine's box-not-found error.
//
// Secrets: a queued camper's password never goes into a box file. savePendingCamper keeps it in
// secure storage (SecureStore) under PendingCamper::passwordStorageKey(localId);
// getPendingCamperPassword gives it back to the sync run, which builds the request body from a
// copy (PendingCamper::withPassword); deleting the record or clearing the box removes the entry;
// init moves a password found in an older record into secure storage.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "models/data_owner.h"
#include "models/diagnostics/pending_error_report.h"
#include "models/diary/attachment.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/pending_changes.h"
#include "models/diary/summary.h"
#include "utils/error_utils.h"
#include "utils/json.h"

struct ArcadeGameResult;
struct ArcadeSavedGame;
struct StopwatchEvent;
struct StopwatchResult;
struct QrGame;
struct QrCheckpoint;
struct QrProgressEntry;

template <class T>
using RecordList = QList<std::shared_ptr<T>>;

// Clearing stopped before any box was emptied: the keyring did not let the queued campers'
// passwords go. It reads as what failed and that nothing was deleted; what() is the keyring's own
// error.
class PendingCamperPasswordsNotRemoved : public std::runtime_error, public DescribedFailure {
 public:
  using std::runtime_error::runtime_error;
  QString describe() const override;
  QString stackText() const override { return {}; }
};

class DatabaseService {
 public:
  DatabaseService() = default;

  // Box names.
  static constexpr const char* kCampersBox = "campers";
  static constexpr const char* kEventsBox = "events";
  static constexpr const char* kSummaryBox = "summary";
  static constexpr const char* kMetadataBox = "metadata";
  static constexpr const char* kPendingEventsBox = "pending_events";
  static constexpr const char* kGroupsBox = "groups";
  static constexpr const char* kPendingCampersBox = "pending_campers";
  static constexpr const char* kPendingCommentsBox = "pending_comments";
  static constexpr const char* kPendingAttachmentsBox = "pending_attachments";
  static constexpr const char* kPendingQrScansBox = "pending_qr_scans";
  static constexpr const char* kPendingErrorReportsBox = "pending_error_reports";
  static constexpr const char* kArcadeResultsBox = "arcade_results";
  static constexpr const char* kArcadeSavedGamesBox = "arcade_saved_games";
  static constexpr const char* kGameSessionsBox = "game_sessions";
  static constexpr const char* kGameInvitationsBox = "game_invitations";
  static constexpr const char* kExplorerCellsBox = "explorer_cells";
  static constexpr const char* kExplorerRevisitsBox = "explorer_revisits";
  static constexpr const char* kExplorerTrailsBox = "explorer_trails";
  static constexpr const char* kExplorerWaypointsBox = "explorer_waypoints";
  static constexpr const char* kStopwatchEventsBox = "stopwatch_events";
  static constexpr const char* kStopwatchResultsBox = "stopwatch_results";
  static constexpr const char* kPendingChatMessagesBox = "pending_chat_messages";
  static constexpr const char* kLabelImagesCacheBox = "label_images_cache";
  static constexpr const char* kHealthImportBox = "health_import";
  static constexpr const char* kWordPoolsBox = "word_pools";

  // The type ids this build registers, in registration order, and the boxes it opens, in opening
  // order (the tables of later features join them in their place).
  static QList<int> registeredTypeIds();
  static QStringList openedBoxNames();

  // ---- Start-up and clearing ----

  // Finds the application support directory (failing with "Cannot create the database directory
  // <path>" when it cannot be made), initialises the store there, registers the adapters and marks
  // every box as waiting to be opened. Running it again in the same process registers nothing
  // twice.
  QCoro::Task<void> init();
  // Opens the boxes still waiting, in the catalog's order, one per turn of the event loop so that
  // input is handled between them. A box that fails to open stays waiting (its next reader sees the
  // engine's error) and the others still open; the first failure is thrown at the end.
  static QCoro::Task<void> openWaitingBoxes();
  // The directory init chose (empty before).
  const QString& directory() const { return _directory; }
  bool isInitialized() const { return _initialized; }

  // Removes the secure entries of the queued campers, then empties the queued campers, campers,
  // events, summary, metadata, the other three diary queues and groups; every other box stays.
  // The keyring goes first because it is what fails: a removal that fails puts back the entries
  // already removed, empties no box and throws PendingCamperPasswordsNotRemoved.
  //
  // With an owner (the previous one of an answered user switch) the four queues lose that owner's
  // items alone (isOwnersRecord): what the account signed in now queued meanwhile stays, with its
  // campers' passwords and their marks. The cached data goes either way.
  QCoro::Task<void> clearAll(std::optional<DataOwner> owner = std::nullopt);

  // ---- Reference data ----

  RecordList<Camper> getCampers() const;
  // Replaces the box's content (each camper under its nId, in list order), then the last-sync time
  // "campers".
  QCoro::Task<void> saveCampers(RecordList<Camper> campers);
  RecordList<Group> getGroups() const;
  QCoro::Task<void> saveGroups(RecordList<Group> groups);
  RecordList<Event> getEvents() const;
  // Full replace, then the last-sync time "events".
  QCoro::Task<void> saveEvents(RecordList<Event> events);
  // Puts each event under its nId (replacing one of the same id, keeping the others), then the
  // last-sync time "events".
  QCoro::Task<void> mergeEvents(RecordList<Event> events);
  // Deletes each id in list order; absent ids are skipped; no last-sync write.
  QCoro::Task<void> deleteEventsByIds(QList<qint64> ids);
  // The summary under "current", or none.
  std::shared_ptr<SummaryData> getSummary() const;
  QCoro::Task<void> saveSummary(std::shared_ptr<SummaryData> summary);

  // The time stored under "last_sync_<name>"; none when absent or not a parsable text.
  std::optional<QDateTime> getLastSync(const QString& name) const;
  std::optional<QDateTime> getQrGamesLastSync() const {
    return getLastSync(QStringLiteral("qr_games"));
  }
  // Local ISO 8601 without a zone: yyyy-MM-ddTHH:mm:ss.mmm, then three more digits of microseconds
  // when `microseconds` (0..999) is not zero.
  static QString lastSyncText(const QDateTime& localTime, int microseconds = 0);
  // -- sync watermark --
  // Stores `time` as the last-sync time "last_sync_<name>", as UTC ISO 8601 with "Z": the events
  // pull keeps the server's time of its first page, not the time it finished.
  QCoro::Task<void> setLastSync(QString name, QDateTime time);
  // The same mark kept for one server (serverOriginKey), beside it under
  // "last_sync_<name>_origin": a mark taken on another server, or stored before the server was
  // stored with it, is none here, so one server's "since" is never asked of another.
  std::optional<QDateTime> getLastSyncFor(const QString& name, const QString& origin) const;
  QCoro::Task<void> setLastSyncFor(QString name, QDateTime time, QString origin);
  // -- end sync watermark --

  // ---- Pending changes ----

  RecordList<PendingEvent> getPendingEvents() const;
  RecordList<PendingCamper> getPendingCampers() const;
  RecordList<PendingComment> getPendingComments() const;
  RecordList<PendingAttachment> getPendingAttachments() const;

  // Put the record under its localId, replacing one with the same id. The record itself becomes the
  // stored object.
  QCoro::Task<void> savePendingEvent(std::shared_ptr<PendingEvent> record);
  // A non-empty password is written to secure storage first and the record is stored without it
  // (its password becomes none). A failing secure write stores nothing and fails.
  QCoro::Task<void> savePendingCamper(std::shared_ptr<PendingCamper> record);
  QCoro::Task<void> savePendingComment(std::shared_ptr<PendingComment> record);
  QCoro::Task<void> savePendingAttachment(std::shared_ptr<PendingAttachment> record);

  // Delete the key (nothing for an absent key). deletePendingCamper also removes the password's
  // secure entry.
  QCoro::Task<void> deletePendingEvent(QString localId);
  QCoro::Task<void> deletePendingCamper(QString localId);
  QCoro::Task<void> deletePendingComment(QString localId);
  QCoro::Task<void> deletePendingAttachment(QString localId);

  // When the record is stored: sets its status index and its error message (none when not given)
  // and saves it in place. An absent record: nothing.
  QCoro::Task<void> updatePendingEventStatus(QString localId, int statusIndex,
                                             std::optional<QString> errorMessage = std::nullopt);
  // deletePendingEvent of `sentId` (when given) and updatePendingEventStatus of `localId` in one
  // write of the box: a send loop deletes the record just sent as it marks the next one.
  QCoro::Task<void> deletePendingEventAndUpdateStatus(
      std::optional<QString> sentId, QString localId, int statusIndex,
      std::optional<QString> errorMessage = std::nullopt);
  QCoro::Task<void> updatePendingCamperStatus(QString localId, int statusIndex,
                                              std::optional<QString> errorMessage = std::nullopt);
  QCoro::Task<void> updatePendingCommentStatus(QString localId, int statusIndex,
                                               std::optional<QString> errorMessage = std::nullopt);
  QCoro::Task<void> updatePendingAttachmentStatus(
      QString localId, int statusIndex, std::optional<QString> errorMessage = std::nullopt);

  // The password kept for the queued camper `localId`, or none.
  QCoro::Task<std::optional<QString>> getPendingCamperPassword(QString localId) const;

  // ---- Error reports ----
  // -- error reports --
  // Every queued report, in the box's key order (the text order of the local ids).
  RecordList<PendingErrorReport> getPendingErrorReports() const;
  // Puts the report under its local id, replacing one with the same id.
  QCoro::Task<void> savePendingErrorReport(std::shared_ptr<PendingErrorReport> record);
  // Deletes the key; nothing for an absent key.
  QCoro::Task<void> deletePendingErrorReport(QString localId);
  // -- end error reports --

  // ---- Caches ----
  // A JSON cache is a list of texts in "metadata", each the JSON text of one record. Reading fails
  // when the value is no list, or an item is no valid JSON text of an object; an absent key reads
  // as an empty list.

  // The gallery's offline copy ("cached_attachments"), in list order.
  QList<Attachment> getAttachments() const;
  // Writes "cached_attachments", then the last-sync time "attachments".
  QCoro::Task<void> saveAttachments(QList<Attachment> attachments);
  // The QR games' offline copies: the games list ("cached_qr_games", then the last-sync time
  // "qr_games"), and per game its checkpoints ("cached_qr_checkpoints_<id>") and the player's
  // progress ("cached_qr_progress_<id>"). A record that does not read fails the read.
  QList<QrGame> getQrGames() const;
  QCoro::Task<void> saveQrGames(QList<QrGame> games);
  QList<QrCheckpoint> getQrCheckpoints(qint64 gameId) const;
  QCoro::Task<void> saveQrCheckpoints(qint64 gameId, QList<QrCheckpoint> checkpoints);
  QList<QrProgressEntry> getQrProgress(qint64 gameId) const;
  QCoro::Task<void> saveQrProgress(qint64 gameId, QList<QrProgressEntry> progress);
  // They are one player's on one server: a user switch and a change of server remove every one of
  // them and the games list's last-sync time. Nothing while the metadata box is not open.
  static void clearQrCaches();

  // Every map of "game_sessions", keys in text form, nested maps and lists converted likewise.
  QList<Json> getGameSessions() const;
  // The session under `id`, or none.
  std::optional<Json> getGameSession(qint64 id) const;
  // Empties the box, then puts each map under its "nId" value in list order; maps without "nId"
  // (or with null) are skipped; a later map with the same "nId" replaces an earlier one.
  QCoro::Task<void> saveGameSessions(QList<Json> sessions);
  // Puts one map under its "nId" without emptying the box; nothing without "nId".
  QCoro::Task<void> saveGameSession(Json session);
  QCoro::Task<void> deleteGameSession(qint64 id);
  // The maps of "game_invitations" in the order of the last saved list.
  QList<Json> getGameInvitations() const;
  // Empties the box, then puts item i under the integer key i.
  QCoro::Task<void> saveGameInvitations(QList<Json> invitations);

  // ---- Arcade (services/arcade/database_service_arcade.cpp) ----
  // Adds the result under the next automatic integer key; the record becomes the stored object.
  QCoro::Task<void> saveArcadeResult(std::shared_ptr<ArcadeGameResult> result);
  // The stored results of one game and variant, oldest first.
  RecordList<ArcadeGameResult> getArcadeResults(const QString& game, const QString& variant) const;
  // The stored results not yet sent, in key order.
  RecordList<ArcadeGameResult> getUnsyncedArcadeResults() const;
  // How many stored results are not yet sent, of `owner` alone when one is given
  // (isOwnersItem); 0 while the box is not open (nothing can be sent from it then either).
  static int countUnsyncedArcadeResults(const std::optional<DataOwner>& owner = std::nullopt);
  // Sets `synced` and saves the record in place.
  QCoro::Task<void> markArcadeResultSynced(std::shared_ptr<ArcadeGameResult> result);
  // Puts the saved game under its owner's key (ArcadeSavedGame::storageKey), replacing what was
  // there; written before it returns.
  QCoro::Task<void> saveArcadeState(std::shared_ptr<ArcadeSavedGame> saved);
  // The owner's saved game of the game and variant, else one kept under the key of older files
  // (no owner in the key), whoever it names; without an owner, anyone's.
  std::shared_ptr<ArcadeSavedGame> getArcadeState(
      const QString& game, const QString& variant,
      const std::optional<DataOwner>& owner = std::nullopt) const;
  // Deletes the owner's saved game of the game and variant, and one that names no owner (without
  // an owner, nobody signed in, only that one); nothing for an absent one. Another owner's game
  // stays.
  QCoro::Task<void> clearArcadeState(QString game, QString variant,
                                     std::optional<DataOwner> owner = std::nullopt);
  // The saved games of `owner` (none: everybody's): a clear of the arcade boxes deletes them.
  static int countArcadeSavedGames(const std::optional<DataOwner>& owner = std::nullopt);
  // Empties both arcade boxes (results and saved games), or takes `owner`'s records alone out of
  // them.
  static void clearArcadeBoxes(const std::optional<DataOwner>& owner = std::nullopt);

  // ---- Stopwatch (services/stopwatch/database_service_stopwatch.cpp) ----
  // Every discipline, newest createdAt first.
  RecordList<StopwatchEvent> getStopwatchEvents() const;
  // Puts the discipline under its id, replacing one with the same id.
  QCoro::Task<void> saveStopwatchEvent(std::shared_ptr<StopwatchEvent> event);
  // Deletes the discipline, then every result of it, sent or not.
  QCoro::Task<void> deleteStopwatchEvent(QString eventId);
  // The discipline's results, fastest first (equal times in the order they were added).
  RecordList<StopwatchResult> getStopwatchResults(const QString& eventId) const;
  // Adds the result under the next automatic integer key; the record becomes the stored object.
  QCoro::Task<void> saveStopwatchResult(std::shared_ptr<StopwatchResult> result);
  // The results not yet sent, in the order they were added; a fresh list on every call.
  RecordList<StopwatchResult> getUnsyncedStopwatchResults() const;
  // Sets `synced` and saves the record in place (a failed save leaves it unsent).
  QCoro::Task<void> markStopwatchResultSynced(std::shared_ptr<StopwatchResult> result);
  // Unsent results of every account, or of `owner` alone (its person id measured them, on its
  // server); 0 while the box is not open.
  static int countUnsyncedStopwatchResults(const std::optional<DataOwner>& owner = std::nullopt);
  // Deletes every unsent result, or `owner`'s alone (the sent ones stay as their disciplines'
  // history).
  static void clearUnsyncedStopwatchResults(const std::optional<DataOwner>& owner = std::nullopt);

 private:
  // metadata "last_sync_<name>" = now.
  void _updateLastSync(const QString& name);
  QList<Json> _readJsonCache(const QString& key) const;
  void _writeJsonCache(const QString& key, const QList<Json>& items);
  QCoro::Task<void> _movePendingCamperPasswords();
  // Removes the entries of `localIds` and adds them to `removedBefore`; when a read or a removal
  // fails, puts back those of `removedBefore` (earlier turns of the same clearing) and of this
  // call (as far as the keyring lets them be written back), and throws
  // PendingCamperPasswordsNotRemoved: all or none.
  QCoro::Task<void> _removePendingCamperPasswords(
      QStringList localIds, QList<std::pair<QString, QString>>* removedBefore);

  QString _directory;
  bool _initialized = false;
};
