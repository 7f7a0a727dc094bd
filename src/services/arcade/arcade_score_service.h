#pragma once
// The one way the games store results and saved games, send the result queue and read
// leaderboards. Keeps no state of its own: every read goes to the boxes, every send to the server.
//
// The box "arcade_results" is the history and the send queue at once: a result is never removed
// by the arcade, its `synced` flag tells whether the server has it. syncPending sends every unsent
// result in box order, one at a time; a failed send or a failed marking is counted in the errors
// and the run goes on; a result sent but not marked stays unsent and goes again next time.
//
// One flight in the process (the sync run, the pending-changes card, a game's saveResult and the
// background task share it), so a result is never sent by two runs at once. saveResult stores the
// result first; when a run is already under way it waits for that run and then for a follow-up
// run, which takes the new result along, and answers the follow-up's outcome.
//
// A run belongs to the session it started in: once the user signed out or another signed in, it
// sends nothing more (what is left stays queued). Every result and saved game carries its owner
// (models/data_owner.h), stamped when stored: a run sends only the signed-in owner's results, and
// the reads screens show (history, best, saved games, the count) give only theirs. Both boxes are
// cleared with the other queues, so discarding the previous user's changes empties them too.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "models/arcade/arcade_records.h"
#include "services/auth/data_owners.h"
#include "services/sync/single_flight.h"

class ApiService;
class DatabaseService;

// What a read of the server's game copy found.
struct ArcadeServerGameState {
  enum class Status { found, absent, failed };
  Status status = Status::failed;
  QString stateJson;  // when found
};

template <class T>
using ArcadeRecords = QList<std::shared_ptr<T>>;

// Told at the end of every send of the queue, whoever started it (the sync run, the pending-changes
// card, a game's save), so that what the pages show follows the queue.
class ArcadeQueueSignal : public QObject {
  Q_OBJECT
 signals:
  void sent(const ArcadeSyncResult& run);
};

class ArcadeScoreService {
 public:
  ArcadeScoreService(ApiService* api, DatabaseService* database);

  ApiService* api() const { return _api; }
  DatabaseService* database() const { return _database; }

  // Who is signed in, asked by every send and every stamp; by default the stores are read.
  void setOwnersReader(DataOwnersReader reader) { _readOwners = std::move(reader); }
  // Who is signed in now, for the reads screens show. The application installs it; a process
  // without one (the background task, which shows nothing) reads every owner's.
  void setOwners(DataOwnersNow owners) { _owners = std::move(owners); }

  // Stores the result (a failing write reaches the caller, nothing is sent), then sends the queue.
  QCoro::Task<ArcadeSyncResult> saveResult(std::shared_ptr<ArcadeGameResult> result);
  // Stores the result without sending anything. Either store stamps a result that has no owner
  // with the signed-in one.
  QCoro::Task<void> storeResult(std::shared_ptr<ArcadeGameResult> result);
  // Sends the unsent results; never fails.
  QCoro::Task<ArcadeSyncResult> syncPending();
  // A send of the queue is under way in the process.
  bool isSyncing() const;
  // The process's one signal of ended sends.
  static ArcadeQueueSignal& queueSignal();
  // Unsent results of the signed-in owner (a fresh scan each time).
  int pendingCount() const;

  // Every stored result of the game and variant, sent or not, oldest first.
  ArcadeRecords<ArcadeGameResult> getHistory(const QString& game, const QString& variant) const;
  // The highest score; of equal ones the one stored later; none when there is none.
  std::shared_ptr<ArcadeGameResult> getBest(const QString& game, const QString& variant) const;
  QCoro::Task<QList<ArcadeLeaderboardEntry>> fetchLeaderboard(QString game, QString variant);

  // Stamped as a result is, from the owners in memory when the application installed them (no
  // wait: the game is written before the call returns). One saved game per owner, game and
  // variant: another owner's is neither offered, replaced nor deleted.
  QCoro::Task<void> saveGameState(std::shared_ptr<ArcadeSavedGame> saved);
  std::shared_ptr<ArcadeSavedGame> getSavedGame(const QString& game, const QString& variant) const;
  // Deletes the game of the owner a save would stamp, and one that names no owner; with nobody
  // signed in only the latter.
  QCoro::Task<void> clearSavedGame(QString game, QString variant);

  // The server's copy of the one game kept there; none for any failure.
  QCoro::Task<std::optional<QString>> pullServerGameState();
  // The same read, telling a server without a copy from a read that failed, so that a caller
  // never pushes over a copy it could not see.
  QCoro::Task<ArcadeServerGameState> readServerGameState();
  // True when the server took it; false for any failure.
  QCoro::Task<bool> pushServerGameState(QString stateJson);

  // Empties both boxes (results and saved games), or takes `owner`'s records alone out of them.
  void clearUserData(const std::optional<DataOwner>& owner = std::nullopt);

 private:
  QCoro::Task<ArcadeSyncResult> _sendQueue();
  template <class R>
  QCoro::Task<void> _stamp(std::shared_ptr<R> record);
  // Who a record stored now belongs to: the signed-in owner, none while nobody is signed in.
  QCoro::Task<std::optional<DataOwner>> _storingOwner() const;
  // The signed-in owner's (or everyone's without a source of who is signed in).
  template <class R>
  bool _shown(const R& record) const;
  std::optional<DataOwner> _signedIn() const;

  ApiService* _api;
  DatabaseService* _database;
  DataOwnersReader _readOwners;
  DataOwnersNow _owners;
};
