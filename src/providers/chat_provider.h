#pragma once
// The one state holder of the live chat: the rooms as the chat socket shows them (messages,
// members, receipts), the unread counts and people it polls (every 20 s and 30 s while the
// application is in the foreground), the room list and room operations the screens start, and
// the queue of messages not yet confirmed by the server.
//
// Every message written is stored in the box first, shown at once with id -1, sent when the
// socket has joined its room, sent again at each later join of that room, and removed when the
// server's echo comes back. A queued message keeps its writer: only the signed-in person's own are
// loaded and sent. At a join, a queued message that went out before and that the history holds as
// one's own (same text and attachment, with an id above the room's newest confirmed id when it
// first went out, one for one) counts as delivered; no clock is compared. One sent on this very
// connection is not sent twice.
//
// The socket has one joined room per connection; conversations may stack, so the open rooms are a
// stack: closing the top one joins the one below again.
//
// `connect` and `disconnect` are safe to repeat: a second connect while started does nothing.
// Besides `changed`, fine-grained signals tell a message list which rows changed.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

#include "models/chat/chat_records.h"
#include "models/diary/pending_changes.h"
#include "services/chat/chat_queue_store.h"
#include "services/chat/chat_socket_service.h"
#include "utils/change_notifier.h"

class ApiService;
class AuthService;
class AppLifecycleSource;
enum class AppLifecycleState;

class ChatProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kUnreadPollInterval{20000};
  static constexpr std::chrono::milliseconds kPeoplePollInterval{30000};

  // `lifecycle` null: the installed application lifecycle source.
  ChatProvider(ApiService* api, AuthService* auth, ChatSocketService* socket,
               QObject* parent = nullptr, AppLifecycleSource* lifecycle = nullptr);
  ~ChatProvider() override;

  // Tests shorten the two poll periods.
  void setPollIntervals(std::chrono::milliseconds unread, std::chrono::milliseconds people) {
    _unreadTimer.setInterval(unread);
    _peopleTimer.setInterval(people);
  }

  // ---- lifecycle ----
  // Started for the signed-in user (a repeat while started does nothing).
  bool isConnected() const { return _started; }
  QCoro::Task<void> connect();
  void disconnect();
  void onLifecycleChanged(AppLifecycleState state);

  // ---- reading ----
  ChatSocketStatus status() const { return _socket->status(); }
  std::optional<qint64> myPersonId() const { return _myPersonId; }
  ChatRoomState roomState(const QString& room) const;
  // Confirmed messages, then the queued ones (id -1, the writer's id and name, ts = writing time).
  QList<ChatMessage2> displayMessages(const QString& room) const;
  int confirmedCount(const QString& room) const;
  // The confirmed message at `index` of `room`, read in place; null outside the list.
  const ChatMessage2* confirmedAt(const QString& room, int index) const;
  // The tick of one's own confirmed message (roomState(room).checkmarkFor, without a copy).
  QString checkmarkFor(const QString& room, qint64 messageId) const;
  int queuedCount(const QString& room) const;
  ChatMessage2 queuedAsMessage(const PendingChatMessage& queued) const;
  const QList<PendingChatMessage> queued(const QString& room) const {
    return _pendingByRoom.value(room);
  }
  qint64 unreadFor(const QString& room) const { return _unreadByRoom.value(room, 0); }
  qint64 totalUnread() const;
  QList<ChatPerson> people() const { return _people; }
  QList<ChatRoomSummary> roomSummaries() const { return _roomSummaries; }
  QList<ChatPerson> dmContacts() const;
  bool isLoadingRooms() const { return _isLoadingRooms; }
  std::optional<QString> roomsError() const { return _roomsError; }
  std::optional<QString> openRoom() const {
    return _openRooms.isEmpty() ? std::nullopt : std::optional<QString>(_openRooms.last());
  }

  // ---- conversation ----
  void openRoom(const QString& room);
  // Closes one conversation of `room` (the top one when it is stacked more than once); the room
  // below, if any, is joined again.
  void closeRoom(const QString& room);
  QCoro::Task<void> sendMessage(QString room, QString text);
  QCoro::Task<void> uploadAndSendAttachment(QString room, QString filePath);

  // ---- rooms and members ----
  QCoro::Task<void> loadRooms();
  QCoro::Task<void> createRoom(QList<qint64> inviteeIds, QString room, QString visibility);
  QCoro::Task<void> inviteToRoom(QList<qint64> personIds, QString room);
  QCoro::Task<void> kickFromRoom(qint64 personId, QString room);
  QCoro::Task<QList<ChatRoomMember>> fetchRoomMembers(QString room);
  // Never fail; a failure keeps the last values.
  QCoro::Task<void> pollUnread();
  QCoro::Task<void> pollPeople();

  // ---- queue storage ----
  QCoro::Task<void> savePendingMessage(PendingChatMessage message);
  QCoro::Task<QList<PendingChatMessage>> loadPendingMessages();
  QCoro::Task<void> deletePendingMessage(QString localId);

 signals:
  // For message lists: a confirmed message was appended to `room` (its index among the confirmed).
  void confirmedAppended(const QString& room, int index);
  // A message was queued at the end of `room`'s queue, or the queued one at `index` left it.
  void queuedAppended(const QString& room);
  void queuedRemoved(const QString& room, int index);
  // The receipts or members of `room` changed: ticks may differ, no message did.
  void ticksChanged(const QString& room);
  // Anything else of `room` changed (a join's history, a reload, a sign-out).
  void roomChanged(const QString& room);

 private:
  QCoro::Task<void> _queueAndSend(QString room, QString text, std::optional<qint64> attachmentId);
  void _onSocketEvent(const ChatSocketEvent& event);
  void _onJoined(const ChatJoinedPayload& payload);
  void _onMessage(const ChatMessage2& message);
  void _onPresence(const ChatPresenceEvent& presence);
  void _onReceipt(const ChatReceipt& receipt);
  void _onStatusChanged();
  void _flushQueue(const QString& room);
  // Drops the queued message at `index` of `room` from memory and the box.
  void _dropQueued(const QString& room, int index);
  qint64 _newestConfirmedId(const QString& room) const;
  // `delivered` was taken as the delivery of a queued message: the others step over it.
  void _usedUp(const QString& room, const ChatMessage2& delivered);
  void _persistQueued(const PendingChatMessage& message);
  void _restartPolls();
  void _stopPolls();
  void _notifyAfterFrame();
  bool _canSendInto(const QString& room) const;
  void _store(const QString& room, ChatRoomState state);

  ApiService* _api;
  AuthService* _auth;
  ChatSocketService* _socket;
  AppLifecycleSource* _lifecycle;
  ChatQueueStore _queue;

  QHash<QString, ChatRoomState> _roomStates;
  QHash<QString, QSet<qint64>> _messageIds;  // the ids in each room's messages
  QHash<QString, QList<PendingChatMessage>> _pendingByRoom;
  // The connection each queued message last went out on (by local id).
  QHash<QString, quint64> _sentOnConnection;
  QHash<QString, qint64> _unreadByRoom;
  QList<ChatPerson> _people;
  QList<ChatRoomSummary> _roomSummaries;
  bool _isLoadingRooms = false;
  std::optional<QString> _roomsError;
  QStringList _openRooms;  // the conversations on screen, the top one last
  std::optional<qint64> _myPersonId;
  std::optional<QString> _myName;
  bool _isForeground = true;
  bool _started = false;
  quint64 _session = 0;            // moves on at every connect and disconnect
  quint64 _connection = 0;         // moves on at every connection the socket makes
  std::optional<QString> _joined;  // the room joined on the current connection
  QMetaObject::Connection _eventSubscription;
  QMetaObject::Connection _lifecycleSubscription;
  QTimer _unreadTimer;
  QTimer _peopleTimer;
};
