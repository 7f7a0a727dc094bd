#pragma once
// The multiplayer games of the signed-in user, refreshed periodically while someone is signed in.
//
// So far only the polling switch the sign-in lifecycle uses exists. Starting again while polling
// restarts the one refresh; stopping a stopped provider does nothing.
//
// Push messages reach it too: a session update asks for that session (and the invitations) again,
// which is only noted here until the invitations can be fetched; a game-chat message adds one
// unread message to its session.

#include <QHash>
#include <QList>

#include "utils/change_notifier.h"

class ApiService;
class DatabaseService;

class GameProvider : public ChangeNotifier {
  Q_OBJECT
 public:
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

 private:
  ApiService* _api;
  DatabaseService* _database;
  bool _polling = false;
  QList<qint64> _refreshRequests;
  QHash<qint64, int> _chatUnread;
};
