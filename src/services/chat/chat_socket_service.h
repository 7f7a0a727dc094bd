#pragma once
// The chat's one WebSocket per signed-in user. It opens the socket with the user's access token,
// keeps the status the screens show, remembers the one room the connection has joined, reconnects
// 3 s after a drop (no back-off, no limit) and turns every incoming frame into an event.
//
// It keeps no queue: a frame that cannot go out at once (status other than connected) is dropped;
// the chat holder keeps the unsent messages. Events reach listeners in a later turn of the event
// loop, in the order they arose.
//
// `connect` while a connection is open or being opened keeps that one: afterwards there is one
// connection, whoever asked. A disconnect, permanent or not, never leads to a reconnect by itself;
// only a drop of the server's does, while not closed for good.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "models/chat/chat_frames.h"

class ApiService;
class AuthService;
namespace net {
class WebSocket;
}  // namespace net

enum class ChatSocketStatus { connecting, connected, reconnecting, disconnected };
// "ChatSocketStatus.<name>".
QString chatSocketStatusText(ChatSocketStatus status);

class ChatSocketService : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kReconnectDelay{3000};

  ChatSocketService(AuthService* auth, ApiService* api, QObject* parent = nullptr);
  ~ChatSocketService() override;

  ChatSocketStatus status() const { return _status; }
  // The room a reconnect joins again; none after leave or a permanent disconnect.
  const std::optional<QString>& room() const { return _room; }

  // Completes when the attempt has ended: connected, refused for want of a token, or failed (a
  // failure has scheduled the next attempt). Joins no room by itself.
  QCoro::Task<void> connect();
  void disconnect(bool permanent = true);
  void join(const QString& room);
  void leave();
  void sendRead();
  void sendMessage(const QString& text, std::optional<qint64> attachmentId = std::nullopt);

  // Tests shorten the wait before a reconnect.
  void setReconnectDelay(std::chrono::milliseconds delay) { _reconnectDelay = delay; }

 signals:
  void event(const ChatSocketEvent& event);
  // The status changed (at once, before its event is delivered).
  void statusChanged(ChatSocketStatus status);

 private:
  void _send(const QByteArray& frame);
  void _setStatus(ChatSocketStatus status);
  void _post(ChatSocketEvent event);
  void _onOpened(const net::WebSocket* socket);
  void _onDisconnected(const net::WebSocket* socket);
  void _onData(const QString& text);
  void _scheduleReconnect();
  QCoro::Task<void> _reconnect(quint64 generation);
  void _dropChannel();
  // Resumes every `connect` waiting for the attempt under way (at once, also from the destructor,
  // so that no wait outlives the socket).
  void _endAttempt();
  struct AttemptWait {
    ChatSocketService* socket;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { socket->_waiters.push_back(waiter); }
    void await_resume() const noexcept {}
  };
  std::vector<std::coroutine_handle<>> _waiters;

  AuthService* _auth;
  ApiService* _api;
  std::unique_ptr<net::WebSocket> _channel;
  QTimer _reconnectTimer;
  std::optional<QString> _room;
  bool _closedForGood = true;
  ChatSocketStatus _status = ChatSocketStatus::disconnected;
  std::chrono::milliseconds _reconnectDelay = kReconnectDelay;
  // Moves on at every connect and disconnect, so a wait that another call overtook ends quietly.
  quint64 _generation = 0;
};
