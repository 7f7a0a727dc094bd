/*
 * Keeps conversations current from socket events and holds one's own messages in a stored queue
 * until the server echoes them. Connecting loads the queue before it subscribes to the socket; a
 * join then replaces the room's state, strikes queued messages found in the history and sends the
 * rest. Three marks carry this: `_session` drops answers that belong to an earlier sign-in,
 * `_connection` tells on which connection a message went out, and `sentAfterId` tells which
 * history messages can be its delivery. Polls for unread counts and people stop while the
 * application is paused.
 */
#include "providers/chat_provider.h"

#include <QPointer>
#include <QUuid>
#include <algorithm>

#include "config/api_config.h"
#include "config/server_origin.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/error_kind.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"

namespace {

// Queued and confirmed messages are paired by content, as the local id is not among the things
// compared. Two equal texts are therefore indistinguishable here, and callers need the order and
// `sentAfterId` to keep them apart.
bool sameContent(const PendingChatMessage& queued, const ChatMessage2& message) {
  return queued.text == message.text && queued.attachmentId == message.attachmentId;
}

// Connects the socket and then joins the conversation on top, as a resume or a sign-in needs.
QCoro::Task<void> connectChatAndRejoin(QPointer<ChatProvider> provider, ChatSocketService* socket) {
  co_await socket->connect();
  // The provider may have been destroyed or signed out during the await. The open room is read
  // only afterwards, so a conversation opened or closed meanwhile is respected.
  if (!provider || !provider->isConnected()) co_return;
  const std::optional<QString> room = provider->openRoom();
  if (room && socket->status() == ChatSocketStatus::connected) socket->join(*room);
}

}  // namespace

ChatProvider::ChatProvider(ApiService* api, AuthService* auth, ChatSocketService* socket,
                           QObject* parent, AppLifecycleSource* lifecycle)
    : ChangeNotifier(parent),
      _api(api),
      _auth(auth),
      _socket(socket),
      _lifecycle(lifecycle ? lifecycle : &AppLifecycleSource::instance()) {
  // The timers only get their intervals here; they start in `_restartPolls`, once someone is
  // signed in.
  _unreadTimer.setInterval(kUnreadPollInterval);
  _peopleTimer.setInterval(kPeoplePollInterval);
  QObject::connect(&_unreadTimer, &QTimer::timeout, this, [this] {
    spawn(pollUnread(), QStringLiteral("ChatProvider.pollUnread"), ErrorKind::caught);
  });
  QObject::connect(&_peopleTimer, &QTimer::timeout, this, [this] {
    spawn(pollPeople(), QStringLiteral("ChatProvider.pollPeople"), ErrorKind::caught);
  });
}

ChatProvider::~ChatProvider() {
  if (_started) {
    QObject::disconnect(_eventSubscription);
    QObject::disconnect(_lifecycleSubscription);
  }
}

// ---- lifecycle ----

QCoro::Task<void> ChatProvider::connect() {
  // The sign-in lifecycle calls this at every notification while signed in: once is enough.
  if (_started) co_return;
  // Set before the first await, so a second call during the loading below returns at once instead
  // of loading the queue twice.
  _started = true;
  const quint64 session = ++_session;
  QPointer<ChatProvider> self(this);
  // Must be asked after every await: a `disconnect` meanwhile raises `_session`, and going on
  // would fill the cleared state with the former account's data. For example, a call that began as
  // session 3 stops once the counter reads 4.
  const auto stillOurs = [&] { return self && _session == session; };

  const std::optional<QString> userId = co_await _auth->getUserId();
  if (!stillOurs()) co_return;
  // Without an id that parses as a number this stays empty: no stored message is taken over, and
  // no incoming message counts as one's own.
  _myPersonId.reset();
  if (userId) {
    bool ok = false;
    const qint64 id = userId->toLongLong(&ok);
    if (ok) _myPersonId = id;
  }
  _myName = co_await _auth->getUserName();
  if (!stillOurs()) co_return;
  // Two servers may know different people under one id: a message is also its server's. One
  // queued before messages kept their server is the last owner's server's.
  const QString here = serverOriginKey(ApiConfig::currentBaseUrl());
  const QString storedOrigin = (co_await _auth->getLastSessionOrigin()).value_or(here);
  if (!stillOurs()) co_return;

  QList<PendingChatMessage> stored;
  bool loadFailed = false;
  try {
    stored = co_await loadPendingMessages();
  } catch (const std::exception& error) {
    // A queue that cannot be read does not stop the chat: the socket and the polls below start all
    // the same, just without the stored messages.
    loadFailed = true;
    ORVIK_DEBUG_LOG(QStringLiteral("❌ Chat queue not loaded: ") + QString::fromUtf8(error.what()));
  }
  if (!stillOurs()) co_return;
  if (!loadFailed) {
    // The keys are random: the writing time gives the order. Only the signed-in writer's go.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const PendingChatMessage& a, const PendingChatMessage& b) {
                       return a.createdAt < b.createdAt;
                     });
    for (const PendingChatMessage& message : stored) {
      // Records of another person or server are skipped, not deleted, so they are still there when
      // their writer signs in.
      if (!_myPersonId || message.personId != _myPersonId ||
          message.ownerOrigin.value_or(storedOrigin) != here)
        continue;
      _pendingByRoom[message.room].append(message);
    }
    for (auto it = _pendingByRoom.cbegin(); it != _pendingByRoom.cend(); ++it) {
      emit roomChanged(it.key());
    }
  }

  // Subscribed only after the queue is in memory, because a join compares the queue with the
  // history at once. Loaded later, messages already delivered would miss that comparison.
  _eventSubscription =
      QObject::connect(_socket, &ChatSocketService::event, this, &ChatProvider::_onSocketEvent);
  _lifecycleSubscription = QObject::connect(_lifecycle, &AppLifecycleSource::stateChanged, this,
                                            &ChatProvider::onLifecycleChanged);
  _isForeground = true;
  spawn(connectChatAndRejoin(self, _socket), QStringLiteral("ChatSocketService.connect"),
        ErrorKind::caught);
  _restartPolls();
  notifyListeners();
}

void ChatProvider::disconnect() {
  if (!_started) return;
  _started = false;
  // Makes every await still running in `connect`, in a send or in a poll give up when it resumes.
  ++_session;
  // The subscriptions go before the socket is closed, so the status change this may cause no
  // longer reaches `_onStatusChanged`.
  QObject::disconnect(_eventSubscription);
  QObject::disconnect(_lifecycleSubscription);
  _socket->disconnect(true);
  _stopPolls();
  // The names are collected before the maps are cleared, and the signals follow after, so a
  // listener that reads a room on `roomChanged` finds it empty. Only memory is cleared; the stored
  // queue stays for the next `connect`.
  QStringList rooms = _roomStates.keys() + _pendingByRoom.keys();
  _roomStates.clear();
  _messageIds.clear();
  _pendingByRoom.clear();
  _sentOnConnection.clear();
  _unreadByRoom.clear();
  _people.clear();
  _openRooms.clear();
  _joined.reset();
  rooms.removeDuplicates();
  for (const QString& room : rooms) emit roomChanged(room);
  notifyListeners();
}

void ChatProvider::onLifecycleChanged(AppLifecycleState state) {
  if (!_started) return;
  if (state == AppLifecycleState::resumed) {
    _isForeground = true;
    _restartPolls();
    spawn(connectChatAndRejoin(QPointer<ChatProvider>(this), _socket),
          QStringLiteral("ChatSocketService.connect"), ErrorKind::caught);
  } else if (state == AppLifecycleState::paused) {
    // `_started` and the subscriptions stay, unlike at a sign-out, so the resume only has to
    // reconnect and poll again.
    _isForeground = false;
    _stopPolls();
    _socket->disconnect(false);
  }
}

// ---- reading ----

ChatRoomState ChatProvider::roomState(const QString& room) const {
  const auto it = _roomStates.constFind(room);
  if (it != _roomStates.constEnd()) return *it;
  ChatRoomState empty;
  empty.room = room;
  return empty;
}

ChatMessage2 ChatProvider::queuedAsMessage(const PendingChatMessage& queued) const {
  ChatMessage2 m;
  m.room = queued.room;
  // Queued messages have no server id yet, so they all share -1; it cannot serve to tell them
  // apart.
  m.id = -1;
  m.personId = _myPersonId.value_or(0);
  m.name = _myName.value_or(QString());
  m.text = queued.text;
  m.attachmentId = queued.attachmentId;
  m.ts = queued.createdAt.toMSecsSinceEpoch();
  return m;
}

QList<ChatMessage2> ChatProvider::displayMessages(const QString& room) const {
  QList<ChatMessage2> out = roomState(room).messages;
  for (const PendingChatMessage& queued : _pendingByRoom.value(room)) {
    out.append(queuedAsMessage(queued));
  }
  return out;
}

int ChatProvider::confirmedCount(const QString& room) const {
  const auto it = _roomStates.constFind(room);
  return it == _roomStates.constEnd() ? 0 : static_cast<int>(it->messages.size());
}

// The pointer leads into the room's own list and is good only until that list changes: a new
// message may move the storage and a join replaces it. Use it at once and do not keep it across an
// await.
const ChatMessage2* ChatProvider::confirmedAt(const QString& room, int index) const {
  const auto it = _roomStates.constFind(room);
  if (it == _roomStates.constEnd() || index < 0 || index >= it->messages.size()) return nullptr;
  return &it->messages.at(index);
}

QString ChatProvider::checkmarkFor(const QString& room, qint64 messageId) const {
  const auto it = _roomStates.constFind(room);
  // A room without any state has no receipts to judge by, so the lowest claim is made.
  if (it == _roomStates.constEnd()) return QStringLiteral("sent");
  return it->checkmarkFor(messageId, _myPersonId.value_or(0));
}

int ChatProvider::queuedCount(const QString& room) const {
  const auto it = _pendingByRoom.constFind(room);
  return it == _pendingByRoom.constEnd() ? 0 : static_cast<int>(it->size());
}

qint64 ChatProvider::totalUnread() const {
  qint64 total = 0;
  for (const qint64 count : _unreadByRoom) total += count;
  return total;
}

QList<ChatPerson> ChatProvider::dmContacts() const {
  QList<ChatPerson> contacts;
  for (const ChatPerson& person : _people) {
    // This filter is what allows the comparison below to dereference the date unchecked. The sort
    // is stable and newest first, so people with the same date keep the order of the server's
    // list.
    if (person.dtLastMessage) contacts.append(person);
  }
  std::stable_sort(contacts.begin(), contacts.end(), [](const ChatPerson& a, const ChatPerson& b) {
    return *a.dtLastMessage > *b.dtLastMessage;
  });
  return contacts;
}

// ---- conversation ----

void ChatProvider::openRoom(const QString& room) {
  // `_openRooms` is a stack whose last entry is the conversation on top. The same room may be in
  // it twice, once for each screen that shows it.
  _openRooms.append(room);
  // Until the server confirms the new room nothing may be sent directly; messages written
  // meanwhile are queued and go out at the join.
  _joined.reset();
  _socket->join(room);
  _notifyAfterFrame();
}

void ChatProvider::closeRoom(const QString& room) {
  // The last occurrence is removed, so closing one of two screens on a room leaves the other's
  // entry. With A and then B open, closing B rejoins A, while closing A first leaves the socket in
  // B.
  const qsizetype at = _openRooms.lastIndexOf(room);
  if (at < 0) return;
  const bool wasTop = at == _openRooms.size() - 1;
  _openRooms.removeAt(at);
  if (wasTop) {
    _joined.reset();
    // The socket has one room: the conversation below gets it back.
    if (_openRooms.isEmpty()) {
      _socket->leave();
    } else {
      _socket->join(_openRooms.last());
    }
  }
  _notifyAfterFrame();
}

QCoro::Task<void> ChatProvider::sendMessage(QString room, QString text) {
  co_await _queueAndSend(std::move(room), std::move(text), std::nullopt);
}

QCoro::Task<void> ChatProvider::uploadAndSendAttachment(QString room, QString filePath) {
  // A failed upload throws to the caller before anything is queued, so no message without its
  // attachment is left behind.
  const ChatAttachmentUpload upload = co_await _api->uploadChatAttachment(room, filePath);
  co_await _queueAndSend(std::move(room), QString(), upload.attachmentId);
}

bool ChatProvider::_canSendInto(const QString& room) const {
  // A message frame names no room: it lands in the connection's joined room, so only that one.
  return _socket->status() == ChatSocketStatus::connected && _joined == room &&
         _socket->room() == room;
}

QCoro::Task<void> ChatProvider::_queueAndSend(QString room, QString text,
                                              std::optional<qint64> attachmentId) {
  QPointer<ChatProvider> self(this);
  // Remembered to notice a sign-out during the write. The message then stays in the store only and
  // is loaded when its writer connects again.
  const quint64 session = _session;
  PendingChatMessage message;
  message.localId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  message.room = room;
  message.text = text;
  message.attachmentId = attachmentId;
  message.createdAt = Clock::instance().now();
  message.personId = _myPersonId;
  message.ownerOrigin = serverOriginKey(ApiConfig::currentBaseUrl());
  // Written as going out when it can at once, so the usual path writes once; the mark is taken
  // back below when the chance went while the write waited.
  const quint64 connection = _connection;
  if (_canSendInto(room)) message.sentAfterId = _newestConfirmedId(room);
  // Stored before it is shown or sent, so a crash after sending cannot lose it. A write that
  // throws goes to the caller, and the message is neither shown nor sent.
  co_await savePendingMessage(message);
  if (!self || _session != session || !_started) co_return;
  const bool sendNow = _canSendInto(room) && _connection == connection;
  if (message.sentAfterId && !sendNow) {
    // The message did not go out after all. With the mark left in place, a later join could take
    // an equal message from the history for this one and drop it undelivered.
    message.sentAfterId.reset();
    _persistQueued(message);
  }
  _pendingByRoom[room].append(message);
  emit queuedAppended(room);
  notifyListeners();
  if (sendNow) {
    // Noted before sending, so a further join on this same connection does not send the message
    // again.
    _sentOnConnection.insert(message.localId, _connection);
    _socket->sendMessage(text, attachmentId);
  }
}

// ---- socket events ----

void ChatProvider::_onSocketEvent(const ChatSocketEvent& event) {
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ChatStatusChangedEvent>) {
          _onStatusChanged();
        } else if constexpr (std::is_same_v<E, ChatErrorEvent>) {
          notifyListeners();
        } else if constexpr (std::is_same_v<E, ChatJoinedEvent>) {
          _onJoined(e.payload);
        } else if constexpr (std::is_same_v<E, ChatMessageEvent>) {
          _onMessage(e.message);
        } else if constexpr (std::is_same_v<E, ChatPresenceEventWrapper>) {
          _onPresence(e.event);
        } else if constexpr (std::is_same_v<E, ChatReceiptEvent>) {
          _onReceipt(e.receipt);
        }
        // A left frame changes nothing.
      },
      event);
}

void ChatProvider::_onStatusChanged() {
  if (_socket->status() == ChatSocketStatus::connected) {
    // Counted up at each connected status, which makes every entry in `_sentOnConnection`
    // outdated: what went out on connection 3 without an echo is sent again on connection 4.
    ++_connection;
  } else {
    _joined.reset();
  }
  notifyListeners();
}

void ChatProvider::_store(const QString& room, ChatRoomState state) {
  // The id set mirrors the room's messages and is rebuilt with them; duplicates and the newest id
  // are looked up there, so replacing one without the other would break both.
  QSet<qint64>& ids = _messageIds[room];
  ids.clear();
  for (const ChatMessage2& m : state.messages) ids.insert(m.id);
  _roomStates.insert(room, std::move(state));
}

void ChatProvider::_onJoined(const ChatJoinedPayload& payload) {
  const QString& room = payload.room;
  ChatReceiptMap receipts;
  for (const ChatReceipt& receipt : payload.receipts) {
    // Several receipts of one person are merged into one, as the map has a single place for each
    // person.
    receipts.insert(receipt.personId, receipts.value(receipt.personId).mergedWith(receipt));
  }
  ChatRoomState state;
  state.room = room;
  state.messages = payload.history;
  state.members = payload.members;
  state.receipts = std::move(receipts);
  state.joined = true;
  _store(room, std::move(state));
  // A confirmation may arrive late, after the user has moved to another room. Its history is still
  // stored, but direct sending is not opened for it.
  if (_socket->room() == room) _joined = room;
  emit roomChanged(room);
  notifyListeners();

  // A queued message that went out before (its echo lost in a drop) may be in the history: one of
  // one's own with the same content, newer than the room's newest confirmed message when it first
  // went out; one history message each. One that never went out cannot be there, however alike.
  if (_myPersonId && _pendingByRoom.contains(room)) {
    // Works on a copy, because `_dropQueued` changes the real queue. Say two queued "ok" both
    // carry mark 40 and the history holds one "ok" with id 41: the first takes it, the second
    // finds it taken and stays. `_usedUp` then raises the second's mark to 41, and the flush sends
    // it again.
    const QList<PendingChatMessage> queued = _pendingByRoom.value(room);
    QSet<qsizetype> matched;
    QList<int> delivered;
    for (qsizetype q = 0; q < queued.size(); ++q) {
      if (!queued[q].sentAfterId) continue;
      for (qsizetype h = 0; h < payload.history.size(); ++h) {
        const ChatMessage2& m = payload.history[h];
        if (!matched.contains(h) && m.personId == *_myPersonId && sameContent(queued[q], m) &&
            m.id > *queued[q].sentAfterId) {
          matched.insert(h);
          delivered.append(static_cast<int>(q));
          break;
        }
      }
    }
    // From the back, so the indices given to the lists stay right.
    for (auto it = delivered.crbegin(); it != delivered.crend(); ++it) _dropQueued(room, *it);
    for (const qsizetype h : std::as_const(matched)) _usedUp(room, payload.history[h]);
  }
  // Comes after the matching, or delivered messages would be sent twice, and after `_store`, whose
  // ids supply the marks for messages going out for the first time.
  _flushQueue(room);
  if (_isForeground && openRoom() == room) _socket->sendRead();
}

void ChatProvider::_flushQueue(const QString& room) {
  // A message goes to whichever room the socket is in, so the queue of any other room has to wait
  // for its own join.
  if (_socket->room() != room) return;
  const auto it = _pendingByRoom.find(room);
  if (it == _pendingByRoom.end()) return;
  const qint64 newest = _newestConfirmedId(room);
  for (PendingChatMessage& message : *it) {
    // Already sent on this connection: its echo is on its way.
    const auto sent = _sentOnConnection.constFind(message.localId);
    if (sent != _sentOnConnection.constEnd() && *sent == _connection) continue;
    // The first going out sets the mark; a later one keeps it, as the first may have arrived.
    if (!message.sentAfterId) {
      message.sentAfterId = newest;
      _persistQueued(message);
    }
    _sentOnConnection.insert(message.localId, _connection);
    _socket->sendMessage(message.text, message.attachmentId);
  }
}

qint64 ChatProvider::_newestConfirmedId(const QString& room) const {
  // A room without confirmed messages gives 0, which is still a set mark: the message counts as
  // sent, and any history id above 0 as newer.
  qint64 newest = 0;
  for (const qint64 id : _messageIds.value(room)) newest = std::max(newest, id);
  return newest;
}

void ChatProvider::_usedUp(const QString& room, const ChatMessage2& delivered) {
  // This confirmed message now stands for one queued message: no other with the same content may
  // take it for its own at a later join (after a restart as well).
  const auto it = _pendingByRoom.find(room);
  if (it == _pendingByRoom.end()) return;
  for (PendingChatMessage& message : *it) {
    if (message.sentAfterId && *message.sentAfterId < delivered.id &&
        sameContent(message, delivered)) {
      message.sentAfterId = delivered.id;
      _persistQueued(message);
    }
  }
}

void ChatProvider::_persistQueued(const PendingChatMessage& message) {
  // The box writes before this returns, so a delete that follows cannot be overtaken by it. A
  // failed write keeps the older mark, which can only make a later join send it once more.
  spawn(savePendingMessage(message), QStringLiteral("ChatProvider.savePendingMessage"),
        ErrorKind::caught);
}

void ChatProvider::_dropQueued(const QString& room, int index) {
  auto it = _pendingByRoom.find(room);
  if (it == _pendingByRoom.end() || index < 0 || index >= it->size()) return;
  // Copied before the removal, since the id is still needed for the two deletions below.
  const QString localId = it->at(index).localId;
  it->removeAt(index);
  // An emptied room leaves the map altogether, so `_pendingByRoom` lists only rooms with something
  // waiting.
  if (it->isEmpty()) _pendingByRoom.erase(it);
  _sentOnConnection.remove(localId);
  // The index is the position held before the removal; a view that mirrors the queue removes the
  // same row, which is why several removals have to run from the back.
  emit queuedRemoved(room, index);
  // A failed delete leaves a record whose echo has come: a later join finds it in the history.
  spawn(deletePendingMessage(localId), QStringLiteral("ChatProvider.deletePendingMessage"),
        ErrorKind::caught);
}

void ChatProvider::_onMessage(const ChatMessage2& message) {
  const QString& room = message.room;
  if (_myPersonId && message.personId == *_myPersonId) {
    // Of several equal queued messages the oldest is taken as delivered and only that one, so each
    // echo removes a single entry. `_usedUp` then keeps the remaining ones from claiming the same
    // message at a later join.
    const QList<PendingChatMessage> queued = _pendingByRoom.value(room);
    for (qsizetype i = 0; i < queued.size(); ++i) {
      if (sameContent(queued[i], message)) {
        _dropQueued(room, static_cast<int>(i));
        _usedUp(room, message);
        break;
      }
    }
  }
  QSet<qint64>& ids = _messageIds[room];
  // A message the join's history already brought is not added a second time.
  if (ids.contains(message.id)) return;
  auto it = _roomStates.find(room);
  if (it == _roomStates.end()) {
    // A message can come before any join has stored the room; it then starts a state that holds
    // just this message, until a join replaces it with the full history.
    ChatRoomState fresh;
    fresh.room = room;
    it = _roomStates.insert(room, std::move(fresh));
  }
  it->messages.append(message);
  ids.insert(message.id);
  emit confirmedAppended(room, static_cast<int>(it->messages.size() - 1));
  notifyListeners();
  if (_isForeground && openRoom() == room) _socket->sendRead();
}

void ChatProvider::_onPresence(const ChatPresenceEvent& presence) {
  auto it = _roomStates.find(presence.room);
  if (it == _roomStates.end()) return;
  QList<ChatMember> members = it->members;
  if (presence.isJoin()) {
    // A repeated join of the same person must not list them twice, for instance when the member
    // list of the join already had them.
    const bool present = std::any_of(members.begin(), members.end(), [&](const ChatMember& m) {
      return m.personId == presence.personId;
    });
    if (!present) members.append({presence.personId, presence.name});
  } else if (presence.isLeave()) {
    members.removeIf([&](const ChatMember& m) { return m.personId == presence.personId; });
  }
  it->members = std::move(members);
  emit ticksChanged(presence.room);
  notifyListeners();
}

void ChatProvider::_onReceipt(const ChatReceipt& receipt) {
  auto it = _roomStates.find(receipt.room);
  if (it == _roomStates.end()) return;
  // Merged with what is known instead of replacing it; for a person's first receipt the known one
  // is a default value.
  it->receipts.insert(receipt.personId, it->receipts.value(receipt.personId).mergedWith(receipt));
  emit ticksChanged(receipt.room);
  notifyListeners();
}

// ---- rooms, members, polls ----

void ChatProvider::_notifyAfterFrame() {
  // Runs at the next turn of the event loop, so a screen that opens or closes a room while it is
  // being built is not notified in the middle of it. With `this` as context, the call is dropped
  // if the provider is destroyed first.
  QTimer::singleShot(0, this, [this] { notifyListeners(); });
}

QCoro::Task<void> ChatProvider::loadRooms() {
  QPointer<ChatProvider> self(this);
  _isLoadingRooms = true;
  _roomsError.reset();
  _notifyAfterFrame();
  std::optional<QString> error;
  QList<ChatRoomSummary> rooms;
  try {
    rooms = co_await _api->fetchChatRooms();
  } catch (const std::exception&) {
    error = describeError(std::current_exception());
  }
  if (!self) co_return;
  if (error) {
    // The earlier list stays in place beside the error, so a failed reload does not empty the
    // screen.
    _roomsError = error;
  } else {
    _roomSummaries = std::move(rooms);
  }
  _isLoadingRooms = false;
  notifyListeners();
}

QCoro::Task<void> ChatProvider::createRoom(QList<qint64> inviteeIds, QString room,
                                           QString visibility) {
  QPointer<ChatProvider> self(this);
  // A refusal throws to the caller and the list is not reloaded; a failure of the reload itself
  // ends in `_roomsError` instead.
  co_await _api->createChatRoom(std::move(inviteeIds), std::move(room), std::move(visibility));
  if (!self) co_return;
  co_await loadRooms();
}

QCoro::Task<void> ChatProvider::inviteToRoom(QList<qint64> personIds, QString room) {
  co_await _api->inviteToChatRoom(std::move(personIds), std::move(room));
}

QCoro::Task<void> ChatProvider::kickFromRoom(qint64 personId, QString room) {
  co_await _api->kickFromChatRoom(personId, std::move(room));
}

QCoro::Task<QList<ChatRoomMember>> ChatProvider::fetchRoomMembers(QString room) {
  co_return co_await _api->fetchChatRoomMembers(std::move(room));
}

QCoro::Task<void> ChatProvider::pollUnread() {
  QPointer<ChatProvider> self(this);
  const quint64 session = _session;
  QList<ChatUnreadEntry> entries;
  bool failed = false;
  try {
    entries = co_await _api->fetchChatUnread();
  } catch (const std::exception& error) {
    failed = true;
    ORVIK_DEBUG_LOG(QStringLiteral("Chat unread poll failed: ") + QString::fromUtf8(error.what()));
  }
  // A failed poll keeps the last counts and shows no error, as the timer tries again. An answer
  // from an earlier session is dropped, since it counts another sign-in's messages.
  if (!self || failed || _session != session) co_return;
  QHash<QString, qint64> counts;
  for (const ChatUnreadEntry& entry : entries) counts.insert(entry.sRoom, entry.cUnread);
  // The answer replaces all counts, so a room it no longer names falls out of `totalUnread`.
  _unreadByRoom = std::move(counts);
  notifyListeners();
}

QCoro::Task<void> ChatProvider::pollPeople() {
  QPointer<ChatProvider> self(this);
  const quint64 session = _session;
  QList<ChatPerson> people;
  bool failed = false;
  try {
    people = co_await _api->fetchChatPeople();
  } catch (const std::exception& error) {
    failed = true;
    ORVIK_DEBUG_LOG(QStringLiteral("Chat people poll failed: ") + QString::fromUtf8(error.what()));
  }
  if (!self || failed || _session != session) co_return;
  _people = std::move(people);
  notifyListeners();
}

void ChatProvider::_restartPolls() {
  _stopPolls();
  // Polled at once because a timer first fires after a full interval, which would leave old
  // numbers on screen after a resume.
  spawn(pollUnread(), QStringLiteral("ChatProvider.pollUnread"), ErrorKind::caught);
  spawn(pollPeople(), QStringLiteral("ChatProvider.pollPeople"), ErrorKind::caught);
  _unreadTimer.start();
  _peopleTimer.start();
}

void ChatProvider::_stopPolls() {
  // Only future polls are stopped; a request already on its way still stores its answer unless the
  // session has changed.
  _unreadTimer.stop();
  _peopleTimer.stop();
}

// ---- queue storage ----

QCoro::Task<void> ChatProvider::savePendingMessage(PendingChatMessage message) {
  co_await _queue.save(std::move(message));
}

QCoro::Task<QList<PendingChatMessage>> ChatProvider::loadPendingMessages() {
  co_return co_await _queue.loadAll();
}

QCoro::Task<void> ChatProvider::deletePendingMessage(QString localId) {
  co_await _queue.remove(std::move(localId));
}
