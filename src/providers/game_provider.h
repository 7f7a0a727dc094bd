#pragma once
// The multiplayer games of the signed-in user, refreshed periodically while someone is signed in.
//
// So far the polling switch the sign-in lifecycle uses and the refresh of one session that a
// tapped game notification needs. Starting again while polling restarts the one refresh; stopping a
// stopped provider does nothing.
//
// The session is fetched through a fetcher that the multiplayer endpoints provide; until they exist
// there is none and every refresh fails, so nothing is opened.
//
// Push messages reach it too: a session update asks for that session (and the invitations) again,
// which is only noted here until the invitations can be fetched; a game-chat message adds one
// unread message to its session.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <stdexcept>

#include "models/game_session.h"
#include "services/storage/database_service.h"
#include "utils/change_notifier.h"
#include "utils/json.h"
#include "utils/object_gone.h"

class ApiService;

class GameProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  // Answers the server's raw record of one session; fails with the request's failure.
  using SessionFetcher = std::function<QCoro::Task<Json>(qint64 sessionId)>;

  GameProvider(ApiService* api, DatabaseService* database, QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _database(database) {}

  bool isPolling() const { return _polling; }

  void startPolling() { _polling = true; }
  void stopPolling() {
    if (!_polling) return;
    _polling = false;
  }

  // A push about the session: it and the invitations are to be loaded again.
  void onGamePush(qint64 sessionId) {
    _refreshRequests.append(sessionId);
    notifyListeners();
  }
  // The sessions asked for again by pushes, oldest first.
  const QList<qint64>& refreshRequests() const { return _refreshRequests; }

  // One more unread game-chat message for the session.
  void incrementChatUnread(qint64 sessionId) {
    ++_chatUnread[sessionId];
    notifyListeners();
  }
  int chatUnread(qint64 sessionId) const { return _chatUnread.value(sessionId); }

  void setSessionFetcher(SessionFetcher fetcher) { _fetchSession = std::move(fetcher); }
  const QList<GameSession>& sessions() const { return _sessions; }

  // Fetches the session, keeps its raw record in the local session cache, replaces the session of
  // that id in the list (or appends it), notifies and answers it. Failures reach the caller.
  QCoro::Task<GameSession> refreshSession(qint64 sessionId) {
    if (!_fetchSession) throw std::runtime_error("Multiplayer sessions cannot be fetched");
    QPointer<GameProvider> self(this);
    const SessionFetcher fetch = _fetchSession;
    const Json raw = co_await fetch(sessionId);
    if (!self) throw ObjectGone("GameProvider is gone");
    const GameSession session = GameSession::fromJson(raw);
    if (_database && _database->isInitialized()) co_await _database->saveGameSession(raw);
    if (!self) throw ObjectGone("GameProvider is gone");
    bool replaced = false;
    for (GameSession& held : _sessions) {
      if (held.nId == session.nId) {
        held = session;
        replaced = true;
        break;
      }
    }
    if (!replaced) _sessions << session;
    notifyListeners();
    co_return session;
  }

 private:
  ApiService* _api;
  DatabaseService* _database;
  bool _polling = false;
  SessionFetcher _fetchSession;
  QList<GameSession> _sessions;
  QList<qint64> _refreshRequests;
  QHash<qint64, int> _chatUnread;
};
