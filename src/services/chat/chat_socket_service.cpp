/*
 * Runs the chat's WebSocket as a small state machine. connect reads the token, opens a channel and
 * then suspends in _waiters until _endAttempt resumes it, on opening, closing or disconnect. A
 * drop leads through _scheduleReconnect and the timer to _reconnect, which calls connect again and
 * rejoins the remembered room. _generation tells a coroutine after a wait that a later call
 * overtook it, and the socket pointer lets the open and close handlers ignore a channel that is no
 * longer current. Incoming frames and status changes leave through _post.
 */
#include "services/chat/chat_socket_service.h"

#include <QDebug>
#include <QUrl>

#include "config/api_config.h"
#include "models/chat/chat_records.h"
#include "models/record_fields.h"
#include "platform/network/network_module_loader.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/debug_log.h"
#include "utils/error_kind.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"

QString chatSocketStatusText(ChatSocketStatus status) {
  switch (status) {
    case ChatSocketStatus::connecting:
      return QStringLiteral("ChatSocketStatus.connecting");
    case ChatSocketStatus::connected:
      return QStringLiteral("ChatSocketStatus.connected");
    case ChatSocketStatus::reconnecting:
      return QStringLiteral("ChatSocketStatus.reconnecting");
    case ChatSocketStatus::disconnected:
      // Leaving the switch here gives the function a return value for every input, and having no
      // default lets the compiler warn about a new status without a case.
      break;
  }
  return QStringLiteral("ChatSocketStatus.disconnected");
}

ChatSocketService::ChatSocketService(AuthService* auth, ApiService* api, QObject* parent)
    : QObject(parent), _auth(auth), _api(api) {
  _reconnectTimer.setSingleShot(true);
  QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
    // The generation is read when the timer fires, so the reconnect is overtaken only by calls
    // made after that moment.
    spawn(_reconnect(_generation), QStringLiteral("ChatSocketService.reconnect"),
          ErrorKind::caught);
  });
}

ChatSocketService::~ChatSocketService() {
  _closedForGood = true;
  ++_generation;
  _dropChannel();
  // A connect still waiting ends here (it touches nothing of this object after its wait).
  _endAttempt();
}

QCoro::Task<void> ChatSocketService::connect() {
  QPointer<ChatSocketService> self(this);
  if (_channel) {
    // One connection: a second caller waits for the attempt under way, if any.
    if (_status == ChatSocketStatus::connecting) {
      // The channel exists but is not open yet, so this caller joins _waiters and is resumed
      // together with the first one.
      AttemptWait wait{this};
      co_await wait;
    }
    co_return;
  }
  _closedForGood = false;
  _reconnectTimer.stop();
  // While an earlier call still reads the token there is no channel, so a new call gets this far;
  // the new number makes the earlier one stop at its check.
  const quint64 generation = ++_generation;
  _setStatus(ChatSocketStatus::connecting);

  const std::optional<QString> token = co_await _auth->getAccessToken();
  // self must be tested first: it is null once the object has been destroyed during the wait, and
  // reading _generation would then touch freed memory.
  if (!self || generation != _generation) co_return;
  if (!token || token->isEmpty()) {
    // Without a token no reconnect is scheduled; the status stays disconnected until connect is
    // called again.
    _setStatus(ChatSocketStatus::disconnected);
    _endAttempt();
    co_return;
  }

  // The events name the connection they belong to: a later one replaces it.
  auto socket = std::make_shared<const net::WebSocket*>(nullptr);
  net::WebSocket::Events events;
  // The socket's address is known only after createWebSocket has taken these handlers, so they
  // share a slot filled afterwards. Until then it holds null, which _onOpened and _onDisconnected
  // ignore.
  events.opened = [this, socket] { _onOpened(*socket); };
  events.closed = [this, socket] { _onDisconnected(*socket); };
  // Binary frames are not the chat's: nothing listens to them.
  events.text = [this](const QString& text) { _onData(text); };
  events.mostIncomingBytes = outside_bounds::kChatFrameBytes;
  try {
    _channel = networkModule().createWebSocket(std::move(events));
  } catch (const std::exception&) {
    // Without the network module there is no chat; the user has been told why.
    _setStatus(ChatSocketStatus::disconnected);
    _endAttempt();
    co_return;
  }
  *socket = _channel.get();
  _channel->open(QUrl(ApiConfig::chatWsUrlWithToken(*token)));
  // If the socket opened or closed while open was still running, _endAttempt has already run and
  // might not come again for this coroutine. It therefore waits only while the attempt is still
  // undecided.
  if (_channel && _channel.get() == *socket && _status == ChatSocketStatus::connecting) {
    AttemptWait wait{this};
    co_await wait;
  }
}

void ChatSocketService::disconnect(bool permanent) {
  if (permanent) {
    _closedForGood = true;
    // A disconnect that is not permanent keeps the room, so a reconnect after a later connection
    // drops can join it again.
    _room.reset();
  }
  // Ends a connect or _reconnect that is still waiting for the token or the unread request.
  ++_generation;
  _reconnectTimer.stop();
  _dropChannel();
  _setStatus(ChatSocketStatus::disconnected);
  // Comes last because the waiting callers run inside this call and should find the channel and
  // status settled.
  _endAttempt();
}

void ChatSocketService::_dropChannel() {
  // Its events end with it, so closing is never taken for a drop.
  _channel.reset();
}

void ChatSocketService::_endAttempt() {
  std::vector<std::coroutine_handle<>> waiting;
  // Swapped out before resuming: a resumed coroutine may call connect and add to _waiters, which
  // would upset a loop running over that same vector.
  waiting.swap(_waiters);
  for (std::coroutine_handle<> waiter : waiting) waiter.resume();
}

void ChatSocketService::join(const QString& room) {
  // Remembered even when _send drops the frame, so _reconnect can join the room once a connection
  // is up.
  _room = room;
  _send(chatJoinFrame(room));
}

void ChatSocketService::leave() {
  _room.reset();
  _send(chatLeaveFrame());
}

void ChatSocketService::sendRead() { _send(chatReadFrame()); }

void ChatSocketService::sendMessage(const QString& text, std::optional<qint64> attachmentId) {
  _send(chatMessageFrame(text, attachmentId));
}

void ChatSocketService::_send(const QByteArray& frame) {
  if (!_channel || _status != ChatSocketStatus::connected) return;
  _channel->sendText(QString::fromUtf8(frame));
}

void ChatSocketService::_setStatus(ChatSocketStatus status) {
  if (status == _status) return;
  // Stored before the signal, so a slot that calls status() sees the new value. Setting the same
  // status again emits nothing.
  _status = status;
  emit statusChanged(status);
  _post(ChatStatusChangedEvent{});
}

void ChatSocketService::_post(ChatSocketEvent event) {
  // Held by pointer: GCC 12 takes the variant moved into the call's capture for uninitialised.
  auto held = std::make_shared<const ChatSocketEvent>(std::move(event));
  // Queued, so listeners run after the current handler has returned and cannot re-enter it. With
  // this object as the context, events still queued when it is destroyed are discarded.
  QMetaObject::invokeMethod(
      this, [this, held] { emit this->event(*held); }, Qt::QueuedConnection);
}

void ChatSocketService::_onOpened(const net::WebSocket* socket) {
  if (!socket || socket != _channel.get()) return;
  _setStatus(ChatSocketStatus::connected);
  _endAttempt();
}

void ChatSocketService::_onDisconnected(const net::WebSocket* socket) {
  if (!socket || socket != _channel.get()) return;
  _channel.reset();
  if (_closedForGood) {
    _setStatus(ChatSocketStatus::disconnected);
  } else {
    _scheduleReconnect();
  }
  // A close before the socket ever opened comes here too; the waiting connect then returns with
  // the next try already scheduled.
  _endAttempt();
}

void ChatSocketService::_onData(const QString& text) {
  try {
    // A frame may yield no event, and then nothing is posted.
    if (std::optional<ChatSocketEvent> event = readChatFrame(text)) _post(std::move(*event));
  } catch (const ChatFrameTooLong& error) {
    qWarning().noquote() << QStringLiteral("Chat frame refused: ") +
                                QString::fromUtf8(error.what());
  } catch (const RecordTypeError& error) {
    // A mistyped frame is lost alone; the connection and the next frames go on.
    ORVIK_DEBUG_LOG(QStringLiteral("Chat frame dropped: ") + QString::fromUtf8(error.what()));
  }
}

void ChatSocketService::_scheduleReconnect() {
  _setStatus(ChatSocketStatus::reconnecting);
  _reconnectTimer.stop();
  _reconnectTimer.start(_reconnectDelay);
}

// Decides whether another try is worthwhile. A successful unread request is enough; if it throws,
// for example with the server out of reach, a non-empty stored token will do. With neither, the
// status becomes disconnected and the retries end.
QCoro::Task<void> ChatSocketService::_reconnect(quint64 generation) {
  QPointer<ChatSocketService> self(this);
  if (_closedForGood) co_return;
  // The unread request renews an expired access token on its way.
  bool usable = false;
  bool askStore = false;
  try {
    co_await _api->fetchChatUnread();
    usable = true;
  } catch (const std::exception&) {
    // The store is asked after the handler, since co_await is not allowed inside it.
    askStore = true;
  }
  if (!self || generation != _generation) co_return;
  if (askStore) {
    const std::optional<QString> token = co_await _auth->getAccessToken();
    if (!self || generation != _generation) co_return;
    usable = token && !token->isEmpty();
  }
  if (_closedForGood) co_return;
  if (!usable) {
    _setStatus(ChatSocketStatus::disconnected);
    co_return;
  }
  co_await connect();
  if (!self) co_return;
  // If this try failed, its close has already scheduled the next one, so the room is joined only
  // on a live connection.
  if (_room && _status == ChatSocketStatus::connected) join(*_room);
}
