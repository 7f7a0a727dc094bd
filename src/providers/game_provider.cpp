/*
 * Fetches games and invitations through _api, merges the answers into the lists in memory and
 * mirrors them in the database. A typical request notes _generation, and a number from _counter
 * where order matters, awaits the answer, checks that the object and the generation are still the
 * same, then applies, saves and notifies. Another call, clear() or the end of the object can come
 * in during a co_await, so members are touched again only after those checks. The numbers in
 * _changedAt, _removedAt and _answeredAt decide what a late answer may overwrite.
 */
#include "providers/game_provider.h"

#include <QGuiApplication>
#include <QPointer>

#include "models/record_fields.h"
#include "services/api/api_service.h"
#include "services/storage/database_service.h"
#include "utils/debug_log.h"
#include "utils/error_utils.h"
#include "utils/latest_request.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"

FederationServer FederationServer::fromJson(const Json& json) {
  FederationServer server;
  server.nId = multiplayer_json::intRequired(json, "nId");
  server.sDisplayName = multiplayer_json::text(json, "sDisplayName").value_or(QString());
  return server;
}

namespace game_provider_detail {

// An answer that came back after clear(): it belongs to the previous user.
class SignedOut : public std::runtime_error {
 public:
  // Thrown by the calls whose caller waits for a result or a confirmation. loadSessions() and
  // loadInvitations() end quietly in the same case.
  SignedOut() : std::runtime_error("the games were cleared meanwhile") {}
};

// The readable records of the server's or the box's objects; an unreadable one (a name as long as
// a document, a missing id) is skipped and logged, so that it does not hold back the others.
template <typename Record>
QList<Record> readRows(const QList<Json>& objects, const char* what) {
  // Only a RecordTypeError costs a single row; another exception leaves the function and the rows
  // read so far go with it.
  QList<Record> out;
  for (const Json& object : objects) {
    try {
      out << Record::fromJson(object);
    } catch (const RecordTypeError& error) {
      ORVIK_DEBUG_LOG(
          QStringLiteral("⚠️ Skipping an unreadable %1: ").arg(QLatin1String(what)) +
          QString::fromUtf8(error.what()));
    }
  }
  return out;
}

QList<GameSession> readSessions(const QList<Json>& objects) {
  return readRows<GameSession>(objects, "game session");
}

QList<GameInvitation> readInvitations(const QList<Json>& objects) {
  return readRows<GameInvitation>(objects, "game invitation");
}

}  // namespace game_provider_detail

using namespace game_provider_detail;

// Both pointers are borrowed and not deleted here. The database may be null or not yet
// initialized, which is why its uses are guarded; api is used without a check and must be there.
GameProvider::GameProvider(ApiService* api, DatabaseService* database, QObject* parent)
    : ChangeNotifier(parent), _api(api), _database(database) {
  _pollTimer.setInterval(kPollIntervalMs);
  connect(&_pollTimer, &QTimer::timeout, this, &GameProvider::_tick);
}

GameProvider::~GameProvider() {
  _pollTimer.stop();
  disconnect(_lifecycle);
}

QList<GameSession> GameProvider::_sessionsFromBox() const {
  if (!_database || !_database->isInitialized()) return {};
  QList<GameSession> out;
  for (const GameSession& s : readSessions(_database->getGameSessions())) {
    // abandonSession() marks a removal before the box has deleted the row, so a read in between
    // would still find the session.
    if (!_removedAt.contains(s.nId)) out << s;
  }
  return out;
}

// Replaces in place, so a changed session keeps its position in the list. The caller picks the
// stamp: a refresh passes the number it left with, a move a fresh one.
void GameProvider::_replaceOrAppend(const GameSession& session, qint64 stamp) {
  _changedAt[session.nId] = stamp;
  for (GameSession& held : _sessions) {
    if (held.nId == session.nId) {
      held = session;
      return;
    }
  }
  _sessions << session;
}

QCoro::Task<void> GameProvider::loadSessions(bool forceRefresh) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  // Taken before the request leaves, so that it can be compared with later changes. If the list
  // leaves with 5 and a move is stamped 6, the answer must not overwrite that move.
  const qint64 start = ++_counter;
  const QList<GameSession> cached = _sessionsFromBox();
  // The cache only bridges the wait; the server is asked in either case.
  if (!cached.isEmpty() && !forceRefresh) {
    _sessions = cached;
    _sessionsListed = true;
  } else {
    // Reports loading only when there is nothing to show, so a forced reload over a filled list
    // goes on in the background.
    _isLoading = _sessions.isEmpty();
    _error.reset();
  }
  notifyListeners();

  std::exception_ptr failure;
  try {
    const QList<Json> objects = co_await _api->fetchGameSessions();
    if (!self) co_return;
    if (generation != _generation) co_return;
    // If lists 5 and 8 are both under way and 8 is applied first, 5 fails this test and its rows
    // are ignored. The code after the try block still runs for it.
    if (start > _lastListApplied) {
      QHash<qint64, GameSession> held;
      for (const GameSession& s : _sessions) {
        // Should an id be held twice, the first one counts, the same one _heldSession() would
        // find.
        if (!held.contains(s.nId)) held.insert(s.nId, s);
      }
      QList<GameSession> next;
      QSet<qint64> listed;
      for (GameSession s : readSessions(objects)) {
        // Noted before the checks below. A session kept as *known has a stamp above start, so the
        // loop over _sessions would otherwise append it a second time.
        listed.insert(s.nId);
        if (_removedAt.value(s.nId, 0) > start) continue;  // abandoned after this list left
        const auto known = held.constFind(s.nId);
        if (known != held.constEnd() && _stampOf(s.nId) > start) {
          next << *known;  // changed after this list left: the newer one stays
          continue;
        }
        // A row may come without participants. They are filled in from memory, then from the box,
        // because the result replaces the held session and is saved below, and both would lose
        // them.
        if (s.participants.isEmpty()) {
          if (known != held.constEnd() && !known->participants.isEmpty()) {
            s = s.withParticipants(known->participants);
          } else if (_database && _database->isInitialized()) {
            if (const std::optional<Json> stored = _database->getGameSession(s.nId)) {
              const QList<GameSession> boxed = readSessions({*stored});
              if (!boxed.isEmpty() && !boxed[0].participants.isEmpty())
                s = s.withParticipants(boxed[0].participants);
            }
          }
        }
        // Stamped with the number the list left with, not with a new one: a refresh that left
        // after the list may still replace the row, one that left earlier may not.
        _changedAt[s.nId] = start;
        next << s;
      }
      // Sessions that came to be after this list left (created, refreshed) are kept.
      for (const GameSession& s : _sessions) {
        // With start 5, a session stamped 6 stays and one stamped 4 drops out, because the answer
        // no longer contains it.
        if (!listed.contains(s.nId) && _stampOf(s.nId) > start) next << s;
      }
      _sessions = next;
      _sessionsListed = true;
      _lastListApplied = start;
      // A removal older than this list has done its work for lists: with removal 4 and list 7
      // applied, a list that left before the removal is now refused by _lastListApplied. Later
      // removals stay marked.
      for (auto it = _removedAt.begin(); it != _removedAt.end();) {
        it = it.value() < start ? _removedAt.erase(it) : std::next(it);
      }
      // The box gets the merged list and not the raw answer, so that moves and participants kept
      // above are not lost there.
      if (_database && _database->isInitialized()) {
        QList<Json> stored;
        for (const GameSession& s : _sessions) stored << s.toJson();
        co_await _database->saveGameSessions(stored);
        if (!self) co_return;
        if (generation != _generation) co_return;
      }
      _error.reset();
    }
  } catch (const std::exception&) {
    // Only stored here, since the object may have gone during the await; the check below comes
    // before members are touched.
    failure = std::current_exception();
  }
  if (!self || generation != _generation) co_return;
  // A failure is shown only when there is no session to show instead; a failed poll over a filled
  // list stays silent.
  if (failure && _sessions.isEmpty()) _error = describeError(failure);
  _isLoading = false;
  notifyListeners();
}

// A session's refreshes follow the rule through the start numbers: a refresh that left before the
// session's last change in memory (a later refresh, a move) is dropped.
ORVIK_LATEST_REQUEST_WINS(kGameRefreshSession, "GameProvider::refreshSession");

QCoro::Task<GameSession> GameProvider::refreshSession(qint64 sessionId) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const qint64 start = ++_counter;
  const Json raw = co_await _api->fetchGameSession(sessionId);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  const GameSession session = GameSession::fromJson(raw);
  // Asked twice, after the fetch and again after the save, because a move or an abandonment can
  // happen during either wait. If refresh 10 meets a move stamped 11, the caller still gets the
  // fetched session but the held one stays.
  auto stale = [this, sessionId, start] {
    return _stampOf(sessionId) > start || _removedAt.value(sessionId, 0) > start;
  };
  if (stale()) co_return session;
  if (_database && _database->isInitialized()) {
    co_await _database->saveGameSession(raw);
    if (!self) throw ObjectGone("GameProvider is gone");
    if (generation != _generation) throw SignedOut();
    if (stale()) co_return session;
  }
  _replaceOrAppend(session, start);
  notifyListeners();
  co_return session;
}

QCoro::Task<MoveResult> GameProvider::submitMove(qint64 sessionId, QString move, QString eventType,
                                                 TimedWait replyPause) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const Json answer = co_await _api->submitGameMove(sessionId, move, eventType);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  const MoveResult result = MoveResult::fromJson(answer);
  // Worked out before replyPause is moved from below, after which it no longer tells whether a
  // wait was given. Without a bot move there is nothing to pause for.
  const bool paused = result.botMove && replyPause;
  // A session that is not held is not added: the result is still returned, but neither memory nor
  // the box changes.
  std::optional<GameSession> held = _heldSession(sessionId);
  if (held) {
    const GameSession afterMove = held->copyWithMoveResult(result);
    // The box holds the position after the bot's reply at once: a window closed during the
    // pause before the reply is shown opens on it, never on the user's turn without the reply.
    const GameSession stored =
        result.botMove ? afterMove.copyWithBotReply(*result.botMove) : afterMove;
    // The number is taken when the answer is applied, not when the move was sent. A list that left
    // as 7 while the move was on its way thus finds stamp 8 and keeps the move.
    _replaceOrAppend(paused ? afterMove : stored, ++_counter);
    if (_database && _database->isInitialized()) {
      const Json json = stored.toJson();
      co_await _database->saveGameSession(json);
      if (!self) throw ObjectGone("GameProvider is gone");
      if (generation != _generation) throw SignedOut();
    }
  }
  // With a pause this announces the user's move alone, and a second notification follows with the
  // reply; without one it is the only notification.
  notifyListeners();
  if (!paused) co_return result;
  const TimedWait pause = std::move(replyPause);
  co_await pause(kBotReplyPause);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  // On top of what is held now: a refresh that came during the pause is kept under the reply.
  held = _heldSession(sessionId);
  // The session may have been abandoned or dropped by a list during the pause; then there is
  // nothing to put the reply on.
  if (held) {
    // A second fresh number, so that a list or refresh that left during the pause cannot take the
    // reply back.
    _replaceOrAppend(held->copyWithBotReply(*result.botMove), ++_counter);
    notifyListeners();
  }
  co_return result;
}

// Returns a copy, which stays valid across a co_await while _sessions is replaced.
std::optional<GameSession> GameProvider::_heldSession(qint64 sessionId) const {
  for (const GameSession& s : _sessions) {
    if (s.nId == sessionId) return s;
  }
  return std::nullopt;
}

QCoro::Task<void> GameProvider::loadInvitations() {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const qint64 start = ++_counter;
  bool fetched = false;
  try {
    const QList<Json> objects = co_await _api->fetchGameInvitations();
    if (!self || generation != _generation) co_return;
    // A newer load has already been applied, so this one ends without touching the list or the
    // box.
    if (start < _lastInvitationsApplied) co_return;
    QList<GameInvitation> read = readInvitations(objects);
    if (_database && _database->isInitialized()) {
      // The box receives the answer unfiltered, answered invitations included, so the fallback
      // below has to filter them again.
      co_await _database->saveGameInvitations(objects);
      if (!self || generation != _generation) co_return;
    }
    // An invitation answered as number 9 is dropped from a load that left as 8. A load that left
    // as 10 may bring the same session id back, since the server listed it after the answer.
    read.removeIf([this, start](const GameInvitation& i) {
      return _answeredAt.value(i.nSessionId, 0) > start;
    });
    _invitations = read;
    _lastInvitationsApplied = start;
    fetched = true;
  } catch (const std::exception& error) {
    ORVIK_DEBUG_LOG(QStringLiteral("⚠️ Game invitations from the box: ") +
                    QString::fromUtf8(error.what()));
  }
  if (!self || generation != _generation) co_return;
  // Reached when the fetch or the save threw. The box then replaces the list in memory, and
  // without an initialized database the list becomes empty.
  if (!fetched) {
    try {
      _invitations = _database && _database->isInitialized()
                         ? readInvitations(_database->getGameInvitations())
                         : QList<GameInvitation>();
    } catch (const std::exception& error) {
      ORVIK_DEBUG_LOG(QStringLiteral("⚠️ Unreadable game invitations in the box: ") +
                      QString::fromUtf8(error.what()));
      _invitations.clear();
    }
    // Box rows carry no start number to compare with, so one answer is enough to hide the
    // invitation here.
    _invitations.removeIf(
        [this](const GameInvitation& i) { return _answeredAt.contains(i.nSessionId); });
  }
  notifyListeners();
}

QCoro::Task<void> GameProvider::respondToInvitation(qint64 sessionId, bool accept) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  co_await _api->respondToGameInvitation(sessionId, accept);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  // Numbered after the server has confirmed, so that loads which left before that cannot show the
  // invitation again.
  _answeredAt[sessionId] = ++_counter;
  _invitations.removeIf([sessionId](const GameInvitation& i) { return i.nSessionId == sessionId; });
  notifyListeners();
  // Forced, so the box does not replace the list in memory while the server is asked.
  co_await loadSessions(true);
}

QCoro::Task<void> GameProvider::abandonSession(qint64 sessionId) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  co_await _api->abandonGameSession(sessionId);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  _sessions.removeIf([sessionId](const GameSession& s) { return s.nId == sessionId; });
  // Must come before the box's delete is awaited: a load during that wait relies on the mark to
  // leave out the row and to refuse an older answer that still contains it.
  _removedAt[sessionId] = ++_counter;
  _changedAt.remove(sessionId);
  if (_database && _database->isInitialized()) {
    co_await _database->deleteGameSession(sessionId);
    if (!self) throw ObjectGone("GameProvider is gone");
  }
  notifyListeners();
}

QCoro::Task<void> GameProvider::submitSetup(qint64 sessionId, Json setup) {
  QPointer<GameProvider> self(this);
  co_await _api->submitGameSetup(sessionId, std::move(setup));
  if (!self) throw ObjectGone("GameProvider is gone");
  // The answer to the setup is not applied here; the reload brings the changed session. If the
  // submission throws, the exception reaches the caller and no reload takes place.
  co_await loadSessions(true);
}

QCoro::Task<GameSession> GameProvider::createSession(Json config, QString gameType,
                                                     QString botDifficulty,
                                                     QList<qint64> opponentIds,
                                                     QList<Json> opponents) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const Json raw = co_await _api->createGameSession(gameType, std::move(config), botDifficulty,
                                                    opponentIds, opponents);
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  const GameSession session = GameSession::fromJson(raw);
  // A list that left before the creation does not contain the session; the fresh number makes
  // loadSessions() keep it all the same.
  _changedAt[session.nId] = ++_counter;
  _sessions << session;
  if (_database && _database->isInitialized()) {
    co_await _database->saveGameSession(raw);
    if (!self) throw ObjectGone("GameProvider is gone");
  }
  notifyListeners();
  co_return session;
}

QCoro::Task<QList<FederationServer>> GameProvider::loadFederationServers() {
  // A copy: handed a member, the task's promise would move it out and empty the cache.
  if (!_federationServers.isEmpty()) co_return QList<FederationServer>(_federationServers);
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const QList<Json> objects = co_await _api->fetchFederationServers();
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  QList<FederationServer> servers;
  for (const Json& object : objects) servers << FederationServer::fromJson(object);
  // Assigned only after every server has been read, so a failure leaves no partial cache and the
  // next call asks again. An empty answer also counts as not cached.
  _federationServers = servers;
  notifyListeners();
  co_return servers;
}

// Keeps nothing in memory: the result goes to the caller only, and not at all if clear() ran
// during the search.
QCoro::Task<QList<Json>> GameProvider::searchFederationPlayers(qint64 serverId, QString search) {
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const QList<Json> found = co_await _api->searchFederationPlayers(serverId, std::move(search));
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  co_return found;
}

QCoro::Task<QList<Json>> GameProvider::loadKnownFederationPlayers() {
  // Whom the user has played with is theirs: an answer for the previous user is not handed on.
  QPointer<GameProvider> self(this);
  const qint64 generation = _generation;
  const QList<Json> known = co_await _api->fetchKnownFederationPlayers();
  if (!self) throw ObjectGone("GameProvider is gone");
  if (generation != _generation) throw SignedOut();
  co_return known;
}

// Does not load at once: the first tick comes after a full interval of 30 s. Calling it again
// restarts that interval, and an existing lifecycle connection is kept.
void GameProvider::startPolling() {
  _polling = true;
  _suspended = false;
  if (!_lifecycle) {
    if (qGuiApp) {
      _lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                           &GameProvider::didChangeAppLifecycleState);
    }
    ++_lifecycleRegistrations;
  }
  _restartTimer();
}

void GameProvider::stopPolling() {
  // Makes a repeated call harmless to _lifecycleRegistrations, which would otherwise be lowered
  // twice; dispose() may follow an earlier stop.
  if (!_polling) return;
  _polling = false;
  _cancelTimer();
  disconnect(_lifecycle);
  // startPolling() connects only when this handle is empty.
  _lifecycle = {};
  --_lifecycleRegistrations;
}

void GameProvider::dispose() {
  stopPolling();
  // Drops every listener of changed, whoever connected it. The object itself lives on and requests
  // under way are not stopped.
  disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

QCoro::Task<void> GameProvider::clear() {
  // Raised first: requests that noted the old number give up at their next check. Everything in
  // memory is then emptied before the first co_await, so no other call sees half of the old state.
  ++_generation;
  ++_counter;
  _sessions.clear();
  _sessionsListed = false;
  _invitations.clear();
  _isLoading = false;
  _error.reset();
  _chatUnread.clear();
  _federationServers.clear();
  _changedAt.clear();
  _removedAt.clear();
  _answeredAt.clear();
  // A push refresh cut off by the new generation returns without removing its id. Left in the set,
  // that id would make later pushes wait for a refresh that no longer runs.
  _pushRefreshing.clear();
  _pushAgain.clear();
  // With _counter at 12, lists numbered up to 12 count as outdated and the next load, 13, is
  // accepted.
  _lastListApplied = _counter;
  _lastInvitationsApplied = _counter;
  notifyListeners();
  emit cleared();
  if (_database && _database->isInitialized()) {
    QPointer<GameProvider> self(this);
    QList<Json> none;
    co_await _database->saveGameSessions(none);
    if (!self) co_return;
    co_await _database->saveGameInvitations(none);
  }
}

QCoro::Task<void> GameProvider::onGamePush(qint64 sessionId) {
  QPointer<GameProvider> self(this);
  if (_pushRefreshing.contains(sessionId)) {
    // The refresh under way fetches once more when it ends.
    _pushAgain.insert(sessionId);
    co_return;
  }
  const qint64 generation = _generation;
  _pushRefreshing.insert(sessionId);
  do {
    // Taken out before the fetch, so that a push arriving during it is noticed afterwards. Three
    // pushes during one refresh lead to one more fetch, not three.
    _pushAgain.remove(sessionId);
    try {
      co_await refreshSession(sessionId);
    } catch (const std::exception& error) {
      ORVIK_DEBUG_LOG(QStringLiteral("⚠️ Game push refresh failed: ") +
                      QString::fromUtf8(error.what()));
    }
    if (!self || generation != _generation) co_return;
  } while (_pushAgain.contains(sessionId));
  // Nothing is awaited between the last look at _pushAgain and this line, so no push can slip in
  // between and be lost.
  _pushRefreshing.remove(sessionId);
  co_await loadInvitations();
}

void GameProvider::incrementChatUnread(qint64 sessionId) {
  // A copy, as a listener may add or remove listeners while the loop runs.
  const QList<std::pair<int, ChatListener>> listeners = _chatPushListeners.value(sessionId);
  if (listeners.isEmpty()) {
    incrementChatUnreadBy(sessionId, 1);
    return;
  }
  for (const auto& [handle, listener] : listeners) listener();
}

void GameProvider::incrementChatUnreadBy(qint64 sessionId, int count) {
  // A session without an entry starts from 0. Unlike incrementChatUnread(), this raises the count
  // even when a view listens, and then calls the listeners too.
  _chatUnread[sessionId] = _chatUnread.value(sessionId) + count;
  notifyListeners();
  // A copy: a listener may remove itself while it runs.
  const QList<std::pair<int, ChatListener>> listeners = _chatPushListeners.value(sessionId);
  for (const auto& [handle, listener] : listeners) listener();
}

void GameProvider::clearChatUnread(qint64 sessionId) {
  _chatUnread.remove(sessionId);
  notifyListeners();
}

int GameProvider::addChatPushListener(qint64 sessionId, ChatListener listener) {
  // Handles are unique across all sessions and are not reused, so an old handle cannot remove
  // someone else's listener.
  const int handle = _nextListenerHandle++;
  _chatPushListeners[sessionId].append({handle, std::move(listener)});
  return handle;
}

// Searches by handle, since positions shift when an earlier listener goes. An unknown session or
// handle changes nothing, and a list left empty counts as no listener.
void GameProvider::removeChatPushListener(qint64 sessionId, int handle) {
  const auto it = _chatPushListeners.find(sessionId);
  if (it == _chatPushListeners.end()) return;
  for (qsizetype i = 0; i < it->size(); ++i) {
    if ((*it)[i].first == handle) {
      it->removeAt(i);
      return;
    }
  }
}

void GameProvider::didChangeAppLifecycleState(Qt::ApplicationState state) {
  if (!_polling) return;
  if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
    _suspended = true;
    _cancelTimer();
    return;
  }
  // The inactive state neither stops nor resumes the poll, and becoming active matters only after
  // a real suspension, so a mere change of focus causes no extra load.
  if (state != Qt::ApplicationActive || !_suspended) return;
  _suspended = false;
  _restartTimer();
  // Loads at once, because the data may be older than one interval; the timer restarted above then
  // gives the next tick its full 30 s.
  _tick();
}

void GameProvider::_restartTimer() {
  _pollTimer.stop();
  _pollTimer.start();
}

void GameProvider::_cancelTimer() { _pollTimer.stop(); }

// Both loads run side by side and nobody waits for them. If a slow one is still under way at the
// next tick, the start numbers decide which answer counts.
void GameProvider::_tick() {
  spawn(loadSessions(), QStringLiteral("GameProvider.loadSessions"), ErrorKind::caught);
  spawn(loadInvitations(), QStringLiteral("GameProvider.loadInvitations"), ErrorKind::caught);
}
