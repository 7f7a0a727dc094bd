#pragma once
// The chat rooms, unread counts and people of the signed-in user, live over the chat socket while
// someone is signed in.
//
// So far only the connection switch the sign-in lifecycle uses exists: connecting while connected
// keeps the one connection; disconnecting empties the state and notifies. A chat push asks for the
// unread counts again (`pollUnread`), which is only counted until the rooms are fetched.

#include <QCoro/QCoroTask>

#include "utils/change_notifier.h"

class ApiService;
class AuthService;
class ChatSocketService;

class ChatProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  ChatProvider(ApiService* api, AuthService* auth, ChatSocketService* socket,
               QObject* parent = nullptr)
      : ChangeNotifier(parent), _api(api), _auth(auth), _socket(socket) {}

  bool isConnected() const { return _connected; }

  QCoro::Task<void> connect() {
    _connected = true;
    co_return;
  }
  void disconnect() {
    _connected = false;
    notifyListeners();
  }

  // Loads the unread counts of the rooms again.
  QCoro::Task<void> pollUnread() {
    ++_unreadPolls;
    notifyListeners();
    co_return;
  }
  int unreadPolls() const { return _unreadPolls; }

 private:
  ApiService* _api;
  AuthService* _auth;
  ChatSocketService* _socket;
  bool _connected = false;
  int _unreadPolls = 0;
};
