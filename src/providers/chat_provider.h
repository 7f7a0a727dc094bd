#pragma once
// The chat rooms, unread counts and people of the signed-in user, live over the chat socket while
// someone is signed in.
//
// So far only the connection switch the sign-in lifecycle uses exists: connecting while connected
// keeps the one connection; disconnecting empties the state and notifies.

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

 private:
  ApiService* _api;
  AuthService* _auth;
  ChatSocketService* _socket;
  bool _connected = false;
};
