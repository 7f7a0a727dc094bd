#pragma once
// The chat's WebSocket connection. It starts disconnected, with automatic reconnection off until it
// is first asked to connect; the connection itself comes with the chat.

#include <QObject>

class ApiService;
class AuthService;

class ChatSocketService : public QObject {
  Q_OBJECT
 public:
  ChatSocketService(AuthService* auth, ApiService* api, QObject* parent = nullptr)
      : QObject(parent), _auth(auth), _api(api) {}

 private:
  AuthService* _auth;
  ApiService* _api;
};
