// The chat of the stand-in server: the REST side and the chat socket.
//
//   GET  /api/v2/chat/rooms                 -> {"data": {"rooms": [{sRoom, cCount, sVisibility,
//                                              nCreatorId}]}}, the rooms the user may enter
//   GET  /api/v2/chat/unread                -> {"data": {"rooms": [{sRoom, cUnread}]}}
//   GET  /api/v2/chat/people                -> {"data": {"people": [{nId, sNickname, dtLastSeen,
//                                              dtLastMessage}]}}, everybody but the user
//   GET  /api/v2/chat/rooms/<room>/members  -> {"data": {"members": [{nId, sNickname, bCreator,
//                                              dtLastSeen}]}}; 404 for a room the user may not
//                                              enter
//   POST /api/v2/chat/rooms/create  {room, visibility, inviteeIds?} -> 201; 409 when taken
//   POST /api/v2/chat/rooms/invite  {room, inviteeIds} -> 204; only the creator of a private room
//   POST /api/v2/chat/rooms/kick    {room, personId}  -> 204; the creator removes others, anyone
//                                                       themself; the creator is never removed
//   POST /api/v2/chat/attachment    multipart "room", "file" -> {"data": {attachmentId, fileName}}
//
// The socket takes the access token from its query. Frames: join {room} -> joined {room, members,
// history, receipts} and presence to the others; leave -> left; read -> receipts to the others;
// message {text, attachmentId?} -> message to everybody in the room (the sender's echo included)
// and "delivered" receipts for those who got it. Every route needs a valid access token.

#include <QUrlQuery>
#include <QWebSocket>

#include "devserver/chat_hub.h"
#include "devserver/multipart.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// The newest lines a joined frame holds: as many as the client takes of one.
constexpr int kChatHistoryLimit = 500;

// Always UTC with milliseconds, whatever zone the time came in; no time gives an empty string.
QString chatIsoOf(const std::optional<QDateTime>& time) {
  return time ? time->toUTC().toString(Qt::ISODateWithMs) : QString();
}

// No time becomes JSON null here, not the empty string of chatIsoOf.
Json chatOptionalIso(const std::optional<QDateTime>& time) {
  return time ? Json(chatIsoOf(time).toStdString()) : Json();
}

// Tells "nothing given" from "given wrongly": a missing or null member is an empty list, while a
// value that is no array, or an array with one element that is no integer, is nullopt and makes
// the handlers answer 400. So [3, 7] gives two ids and [3, "7"] gives none at all.
std::optional<QList<qint64>> chatIdList(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return QList<qint64>{};
  if (!it->is_array()) return std::nullopt;
  QList<qint64> ids;
  for (const Json& id : *it) {
    if (!id.is_number_integer()) return std::nullopt;
    ids << id.get<qint64>();
  }
  return ids;
}

// Writes to `a` and `b` only when the name matches. It checks the shape alone: "dm-7-3" passes
// here although dmRoomName would write "dm-3-7", so a caller that cares about the order has to
// compare the two.
bool chatParseDmRoom(const QString& name, qint64* a, qint64* b) {
  static const QRegularExpression pattern(QStringLiteral("^dm-(\\d+)-(\\d+)$"));
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch()) return false;
  *a = match.captured(1).toLongLong();
  *b = match.captured(2).toLongLong();
  return true;
}

}  // namespace

// The hub is a child of the server and dies with it. "general" exists from the start, public and
// without a creator, so everybody may enter it and nobody counts as its owner in the invite and
// kick routes.
ChatHub::ChatHub(DevServer& server) : QObject(&server), _server(server) {
  DevChatRoom general;
  general.name = QStringLiteral("general");
  _rooms.insert(general.name, general);
  QObject::connect(&server, &QAbstractHttpServer::newWebSocketConnection, this, &ChatHub::_accept);
}

// Dereferences without a test, so the hub must have been made before the first call;
// registerChatRoutes does that ahead of adding its routes.
ChatHub& ChatHub::of(DevServer& server) { return *server.findChild<ChatHub*>(); }

// Looks up only: it checks no rights and creates nothing. The pointer goes into the hash, so do
// not keep it across a call that may insert a room, such as createRoom or enterable.
DevChatRoom* ChatHub::room(const QString& name) {
  auto it = _rooms.find(name);
  return it == _rooms.end() ? nullptr : &*it;
}

bool ChatHub::createRoom(const QString& name, const QString& visibility, qint64 creatorId,
                         const QList<qint64>& invitees) {
  if (name.trimmed().isEmpty() || _rooms.contains(name)) return false;
  qint64 a = 0, b = 0;
  // Names of the form "dm-3-7" are kept for direct rooms, whose entry rights come from the name
  // itself; those rooms are made by enterable.
  if (chatParseDmRoom(name, &a, &b)) return false;
  DevChatRoom created;
  created.name = name;
  // Anything other than "private" becomes public, so the stored value is one of these two words.
  created.visibility =
      visibility == u"private" ? QStringLiteral("private") : QStringLiteral("public");
  created.creatorId = creatorId;
  created.members << creatorId;
  // Invitees matter only in a private room, as a public one is open without a list. Duplicates,
  // the creator's own id and ids without a user are passed over silently.
  if (created.visibility == u"private") {
    for (const qint64 id : invitees) {
      if (!created.members.contains(id) && _server.store().user(id)) created.members << id;
    }
  }
  _rooms.insert(name, created);
  return true;
}

// For a direct room the two ids in the name decide and the member list is not asked. For a private
// room membership decides; any other room is open.
bool ChatHub::mayEnter(const DevChatRoom& room, qint64 userId) const {
  qint64 a = 0, b = 0;
  if (chatParseDmRoom(room.name, &a, &b)) return userId == a || userId == b;
  if (room.visibility == u"private") return room.members.contains(userId);
  return true;
}

DevChatRoom* ChatHub::enterable(const QString& name, qint64 userId) {
  // A room that exists is settled by mayEnter alone; the steps below are only for a direct room
  // that has not been made yet.
  if (DevChatRoom* found = room(name)) return mayEnter(*found, userId) ? found : nullptr;
  qint64 a = 0, b = 0;
  if (!chatParseDmRoom(name, &a, &b) || a == b || (userId != a && userId != b)) return nullptr;
  // Accepts just the one spelling dmRoomName produces, so two people cannot end up with two rooms.
  // For users 3 and 7, "dm-7-3" and "dm-03-7" both parse but differ from "dm-3-7" and are refused.
  if (dmRoomName(a, b) != name) return nullptr;
  if (!_server.store().user(a) || !_server.store().user(b)) return nullptr;
  DevChatRoom direct;
  direct.name = name;
  direct.visibility = QStringLiteral("private");
  direct.members = {a, b};
  // The insert may move other rooms in the hash, so a room pointer taken earlier must not be used
  // after this.
  return &*_rooms.insert(name, direct);
}

// The smaller id goes first, so both people get the same name whoever asks: (7, 3) and (3, 7) both
// give "dm-3-7".
QString ChatHub::dmRoomName(qint64 a, qint64 b) {
  return QStringLiteral("dm-%1-%2").arg(std::min(a, b)).arg(std::max(a, b));
}

// Leaves direct rooms out, even the user's own; chatUnread adds those itself. The sort gives a
// steady order, which the hash does not have.
QList<const DevChatRoom*> ChatHub::visibleRooms(qint64 userId) const {
  QList<const DevChatRoom*> out;
  qint64 a = 0, b = 0;
  for (const DevChatRoom& r : _rooms) {
    if (!chatParseDmRoom(r.name, &a, &b) && mayEnter(r, userId)) out << &r;
  }
  std::sort(out.begin(), out.end(),
            [](const DevChatRoom* x, const DevChatRoom* y) { return x->name < y->name; });
  return out;
}

// Walks back from the newest message and stops at the first one already read, which works because
// ids grow in the order of storing. The user's own messages do not count: with ids 4, 5 and 6,
// read up to 4 and 5 written by the user, the result is 1.
qint64 ChatHub::unreadFor(const DevChatRoom& room, qint64 userId) const {
  const qint64 read = room.lastRead.value(userId, 0);
  qint64 count = 0;
  for (auto it = room.messages.crbegin(); it != room.messages.crend() && it->id > read; ++it) {
    if (it->personId != userId) ++count;
  }
  return count;
}

// The caller must have checked that the user may write here. The returned reference points into
// the room's list and holds until the next message is added.
const DevChatMessage& ChatHub::post(DevChatRoom& room, const DevUser& user, const QString& text,
                                    std::optional<qint64> attachmentId) {
  DevChatMessage message;
  message.id = ++_lastMessageId;
  message.personId = user.id;
  message.name = user.shownName();
  message.text = text;
  message.attachmentId = attachmentId;
  // Must follow the same pattern as addAttachment, since the file name is built again from the id
  // and not looked up.
  if (attachmentId) message.attachmentFile = QStringLiteral("chat_%1.jpg").arg(*attachmentId);
  message.ts = QDateTime::currentMSecsSinceEpoch();
  room.messages << message;
  const Json frame = _messageJson(room.name, message);
  // A set of people, not of connections: somebody connected twice gets the message twice but
  // causes one receipt.
  QSet<qint64> reached;
  for (Connection* c : _connections) {
    // A muted connection is skipped as a receiver, so it does not cause a "delivered" receipt for
    // a message it never got.
    if (c->room != room.name || c->muted) continue;
    _send(*c, frame);
    // The sender's own echo is no delivery, also when it goes to another connection of the same
    // person.
    if (c->userId != user.id) reached << c->userId;
  }
  // Starts only after the loop above has sent the message to everyone, so no client gets a receipt
  // for a message id it has not seen. The receipts go to the whole room, the sender included.
  for (const qint64 id : reached) {
    room.lastDelivered[id] = message.id;
    _sendToRoom(room.name, Json{{"type", "receipt"},
                                {"room", room.name.toStdString()},
                                {"personId", id},
                                {"upToMessageId", message.id},
                                {"state", "delivered"}});
  }
  return room.messages.last();
}

// Only hands out the number and the name, such as "chat_3.jpg" for the third upload. The name the
// client gave is not used, so two uploads of the same name stay apart; the bytes are stored by
// chatAttachment.
std::pair<qint64, QString> ChatHub::addAttachment(const QString& fileName) {
  const qint64 id = ++_lastAttachmentId;
  Q_UNUSED(fileName);
  return {id, QStringLiteral("chat_%1.jpg").arg(id)};
}

// Somebody with an open connection is seen "now"; otherwise it is the time _close noted for their
// last closed connection, or nullopt if they had none.
std::optional<QDateTime> ChatHub::lastSeen(qint64 userId) const {
  for (const Connection* c : _connections) {
    if (c->userId == userId) return QDateTime::currentDateTimeUtc();
  }
  const auto it = _lastSeen.constFind(userId);
  if (it == _lastSeen.cend()) return std::nullopt;
  return *it;
}

// Looks the room up without making it, so asking about two people who never wrote leaves no empty
// room behind.
std::optional<QDateTime> ChatHub::lastDirectMessage(qint64 a, qint64 b) const {
  const auto it = _rooms.constFind(dmRoomName(a, b));
  if (it == _rooms.cend() || it->messages.isEmpty()) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(it->messages.last().ts, Qt::UTC);
}

// Kept until _accept hands it to a connection. It is moved out there, so the next accepted
// connection takes it and later ones do not.
void ChatHub::dropAfterFrame(int n, bool stored) { _dropAt = std::make_pair(n, stored); }

void ChatHub::dropAll() {
  // Works on a copy, because _close removes each connection from `_connections` during the loop.
  const QList<Connection*> open = _connections;
  for (Connection* c : open) _close(c);
}

void ChatHub::_accept() {
  while (_server.hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = _server.nextPendingWebSocketConnection();
    if (!socket) continue;
    // Fully decoded, so a token with percent-encoded characters compares equal to the stored one.
    const QString token =
        QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const std::optional<qint64> userId = _server.store().userForAccessToken(token);
    QWebSocket* raw = socket.release();
    // From here the hub owns the socket as its parent, which also covers a refused one until its
    // deleteLater runs.
    raw->setParent(this);
    // A socket can only be refused after it has been accepted, so the client sees an opened
    // connection that closes with a policy violation.
    if (!userId) {
      raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
      raw->deleteLater();
      continue;
    }
    // std::exchange takes the pending drop and clears it in one step. As this comes after the
    // token check, a refused socket does not use it up.
    auto* connection = new Connection{raw, *userId, std::nullopt, 0, std::exchange(_dropAt, {})};
    _connections << connection;
    QObject::connect(raw, &QWebSocket::textMessageReceived, this,
                     [this, connection](const QString& text) { _onFrame(connection, text); });
    QObject::connect(raw, &QWebSocket::disconnected, this, [this, connection] {
      // The list is the test of whether the record still lives: the pointer is compared before
      // anything behind it is read.
      if (_connections.contains(connection)) _close(connection);
    });
  }
}

void ChatHub::_onFrame(Connection* connection, const QString& text) {
  if (!_connections.contains(connection) || connection->muted) return;
  // Logged and signalled before anything can drop or refuse it, so tests see broken frames and the
  // frame that triggers a drop as well.
  _frames << DevChatFrame{connection->userId, text};
  emit frameReceived(connection->userId, text);
  ++connection->frames;
  // Frames count from 1. With {2, false} the second frame is logged but has no effect; with {2,
  // true} it is applied and then the connection goes.
  const bool dropNow = connection->dropAt && connection->dropAt->first == connection->frames;
  if (dropNow && !connection->dropAt->second) {
    _close(connection);
    return;
  }
  // Muted before the frame is applied: the others in the room get the message, while the echo to
  // this connection is held back, as if the line had broken right after sending.
  if (dropNow) connection->muted = true;
  const QByteArray bytes = text.toUtf8();
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is no
  // object and so ends in the error frame below.
  const Json frame = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (frame.is_object()) {
    _apply(*connection, frame);
  } else {
    _send(*connection, Json{{"type", "error"}, {"error", "frame is not a JSON object"}});
  }
  if (dropNow) _close(connection);
}

void ChatHub::_apply(Connection& connection, const Json& frame) {
  // A missing or non-text type is nullopt, equals none of the names below and falls through to
  // "unknown frame".
  const std::optional<QString> type = textMember(frame, "type");
  if (type == u"join") {
    const std::optional<QString> name = textMember(frame, "room");
    if (!name) {
      _send(connection, Json{{"type", "error"}, {"error", "join needs a room"}});
      return;
    }
    _join(connection, *name);
  } else if (type == u"leave") {
    _leave(connection);
    _send(connection, Json{{"type", "left"}});
  } else if (type == u"read") {
    _markRead(connection);
  } else if (type == u"message") {
    const std::optional<QString> text = textMember(frame, "text");
    // An attachment id that is given but cannot be read as a number refuses the whole message,
    // instead of posting it without its picture.
    const bool badAttachment = !absent(frame, "attachmentId") && !intMember(frame, "attachmentId");
    // The message goes to the room this connection has joined; a room named in the frame is not
    // looked at. Without a join there is no target and the message is refused.
    DevChatRoom* target = connection.room ? room(*connection.room) : nullptr;
    const DevUser* user = _server.store().user(connection.userId);
    if (!text || badAttachment || !target || !user) {
      _send(connection, Json{{"type", "error"}, {"error", "message refused"}});
      return;
    }
    post(*target, *user, *text, intMember(frame, "attachmentId"));
  } else {
    _send(connection, Json{{"type", "error"}, {"error", "unknown frame"}});
  }
}

void ChatHub::_join(Connection& connection, const QString& name) {
  DevChatRoom* target = enterable(name, connection.userId);
  if (!target) {
    _send(connection, Json{{"type", "error"}, {"error", "no such room"}});
    return;
  }
  // After the check above, so a refused join leaves the connection in its old room. Joining the
  // same room again also passes through here, and the others see a leave and then a join.
  if (connection.room) _leave(connection);
  connection.room = name;
  // Entering a public room makes the person a lasting member; _leave does not undo it. In a
  // private room they are on the list already, or mayEnter would have refused them.
  if (!target->members.contains(connection.userId)) target->members << connection.userId;
  // What the history shows counts as delivered. Set before the receipts are built below, so the
  // joined frame already holds this person's new mark.
  if (!target->messages.isEmpty()) {
    target->lastDelivered[connection.userId] = target->messages.last().id;
  }
  Json members = Json::array();
  QSet<qint64> present;
  // The connection's room is set by now, so the joining person is in the list too. Somebody with
  // two connections in the room is listed once.
  for (const Connection* c : _connections) {
    if (c->room == name && !present.contains(c->userId)) {
      present << c->userId;
      members.push_back({{"personId", c->userId}, {"name", _nameOf(c->userId).toStdString()}});
    }
  }
  // Sent straight to the socket, since the text need not be JSON as _send expects; hence the
  // separate test for muted. The connection is in the room by then, but the others get no presence
  // frame.
  if (_nextJoinAnswer) {
    if (!connection.muted) connection.socket->sendTextMessage(*_nextJoinAnswer);
    _nextJoinAnswer.reset();
    return;
  }
  Json history = Json::array();
  // The newest messages, oldest of them first: with 730 stored, `from` is 230 and the last 500 go
  // out; with 20 stored it is 0 and all of them do.
  const qsizetype from = std::max<qsizetype>(0, target->messages.size() - kChatHistoryLimit);
  for (qsizetype i = from; i < target->messages.size(); ++i) {
    history.push_back(_messageJson(name, target->messages[i]));
  }
  _send(connection, Json{{"type", "joined"},
                         {"room", name.toStdString()},
                         {"members", members},
                         {"history", history},
                         {"receipts", _receiptsJson(*target)}});
  _sendToRoom(name,
              Json{{"type", "presence"},
                   {"room", name.toStdString()},
                   {"personId", connection.userId},
                   {"name", _nameOf(connection.userId).toStdString()},
                   {"event", "join"}},
              &connection);
}

void ChatHub::_leave(Connection& connection) {
  if (!connection.room) return;
  // The room is cleared before the others are told, so this connection does not get its own leave
  // frame. The name has to be moved out first for the same reason.
  const QString name = *std::exchange(connection.room, std::nullopt);
  _sendToRoom(name, Json{{"type", "presence"},
                         {"room", name.toStdString()},
                         {"personId", connection.userId},
                         {"name", _nameOf(connection.userId).toStdString()},
                         {"event", "leave"}});
}

// The client names no message: everything up to the newest one stored counts as read. An empty
// room has nothing to mark and sends no receipt.
void ChatHub::_markRead(Connection& connection) {
  DevChatRoom* target = connection.room ? room(*connection.room) : nullptr;
  if (!target || target->messages.isEmpty()) return;
  const qint64 last = target->messages.last().id;
  target->lastRead[connection.userId] = last;
  // Moved along with the read mark, so a message cannot be read and yet undelivered.
  target->lastDelivered[connection.userId] = last;
  // Leaves out this connection only; another connection of the same person gets the receipt and
  // can clear its own unread mark.
  _sendToRoom(target->name,
              Json{{"type", "receipt"},
                   {"room", target->name.toStdString()},
                   {"personId", connection.userId},
                   {"upToMessageId", last},
                   {"state", "read"}},
              &connection);
}

void ChatHub::_send(Connection& connection, const Json& frame) {
  // The one place that keeps the rule for muted connections, so frames should go through here and
  // not to the socket directly.
  if (connection.muted) return;
  // The replace handler swaps invalid UTF-8 for a replacement character, where the default one
  // would throw.
  connection.socket->sendTextMessage(
      QString::fromStdString(frame.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// A connection that is in no room matches no name. `except` is compared as a pointer, so it leaves
// out one connection and not all those of its user.
void ChatHub::_sendToRoom(const QString& name, const Json& frame, const Connection* except) {
  for (Connection* c : _connections) {
    if (c != except && c->room == name) _send(*c, frame);
  }
}

ChatHub::~ChatHub() { qDeleteAll(_connections); }

// Takes the connection out of service in a fixed order: off the list, signals cut, the others
// told, the socket ended and the record freed last. `connection` is dangling afterwards, so a
// caller must not touch it again.
void ChatHub::_close(Connection* connection) {
  // A second call for the same connection stops here. Being off the list also keeps the presence
  // frame below from going to the closing socket.
  if (!_connections.removeOne(connection)) return;
  _lastSeen.insert(connection->userId, QDateTime::currentDateTimeUtc());
  QWebSocket* socket = connection->socket;
  // Must come before abort(), whose disconnected signal would otherwise lead back into the hub.
  QObject::disconnect(socket, nullptr, this, nullptr);
  if (connection->room) {
    const QString name = *connection->room;
    connection->room.reset();
    _sendToRoom(name, Json{{"type", "presence"},
                           {"room", name.toStdString()},
                           {"personId", connection->userId},
                           {"name", _nameOf(connection->userId).toStdString()},
                           {"event", "leave"}});
  }
  // Ends the connection without a closing handshake, so the client sees a broken line.
  socket->abort();
  // Not deleted at once, because this may run inside a signal of that very socket.
  socket->deleteLater();
  delete connection;
}

// Used for live messages and for the history alike, so a client reads both in the same way. The
// two attachment members are present as null when there is no picture.
Json ChatHub::_messageJson(const QString& room, const DevChatMessage& message) const {
  Json out{{"type", "message"},
           {"room", room.toStdString()},
           {"id", message.id},
           {"personId", message.personId},
           {"name", message.name.toStdString()},
           {"text", message.text.toStdString()},
           {"attachmentId", nullptr},
           {"attachmentFile", nullptr},
           {"ts", message.ts}};
  if (message.attachmentId) out["attachmentId"] = *message.attachmentId;
  if (message.attachmentFile) out["attachmentFile"] = message.attachmentFile->toStdString();
  return out;
}

Json ChatHub::_receiptsJson(const DevChatRoom& room) const {
  Json out = Json::array();
  // Somebody may have only one of the two marks, so the people are gathered from both tables; the
  // mark that is missing goes out as null.
  QSet<qint64> people;
  for (auto it = room.lastDelivered.cbegin(); it != room.lastDelivered.cend(); ++it)
    people << it.key();
  for (auto it = room.lastRead.cbegin(); it != room.lastRead.cend(); ++it) people << it.key();
  // Sorted by id, because the order of a hash is not fixed.
  QList<qint64> sorted(people.begin(), people.end());
  std::sort(sorted.begin(), sorted.end());
  for (const qint64 id : sorted) {
    Json entry{{"personId", id}};
    entry["lastDeliveredId"] =
        room.lastDelivered.contains(id) ? Json(room.lastDelivered[id]) : Json();
    entry["lastReadId"] = room.lastRead.contains(id) ? Json(room.lastRead[id]) : Json();
    out.push_back(entry);
  }
  return out;
}

// Empty for an id without a user, so the frames that carry a name can still be built.
QString ChatHub::_nameOf(qint64 userId) const {
  const DevUser* user = _server.store().user(userId);
  return user ? user->shownName() : QString();
}

namespace {

QHttpServerResponse chatRooms(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Json rooms = Json::array();
  for (const DevChatRoom* r : ChatHub::of(server).visibleRooms(user->id)) {
    // A room without a creator, such as "general", has null in "nCreatorId".
    rooms.push_back({{"sRoom", r->name.toStdString()},
                     {"cCount", r->messages.size()},
                     {"sVisibility", r->visibility.toStdString()},
                     {"nCreatorId", r->creatorId ? Json(*r->creatorId) : Json()}});
  }
  return jsonResponse({{"data", {{"rooms", rooms}}}});
}

QHttpServerResponse chatUnread(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  ChatHub& hub = ChatHub::of(server);
  Json rooms = Json::array();
  // Direct rooms are not in this list and are added below, one possible partner at a time.
  QList<const DevChatRoom*> all = hub.visibleRooms(user->id);
  for (const DevUser& other : server.store().users()) {
    if (other.id == user->id) continue;
    // Uses room() and not enterable(), which would make a direct room with every other user just
    // by asking for counts. Pairs that have no room yet are left out of the answer.
    if (const DevChatRoom* dm = hub.room(ChatHub::dmRoomName(user->id, other.id))) all << dm;
  }
  for (const DevChatRoom* r : all) {
    rooms.push_back({{"sRoom", r->name.toStdString()}, {"cUnread", hub.unreadFor(*r, user->id)}});
  }
  return jsonResponse({{"data", {{"rooms", rooms}}}});
}

QHttpServerResponse chatPeople(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  ChatHub& hub = ChatHub::of(server);
  QList<DevUser> users = server.store().users();
  // Sorted by id, so the order does not depend on how the store keeps its users.
  std::sort(users.begin(), users.end(),
            [](const DevUser& a, const DevUser& b) { return a.id < b.id; });
  Json people = Json::array();
  for (const DevUser& other : users) {
    if (other.id == user->id) continue;
    people.push_back(
        {{"nId", other.id},
         {"sNickname", other.shownName().toStdString()},
         {"dtLastSeen", chatOptionalIso(hub.lastSeen(other.id))},
         {"dtLastMessage", chatOptionalIso(hub.lastDirectMessage(user->id, other.id))}});
  }
  return jsonResponse({{"data", {{"people", people}}}});
}

QHttpServerResponse chatMembers(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  ChatHub& hub = ChatHub::of(server);
  // The path comes partly decoded: a "/" inside the name is still %2F.
  const QString name = QUrl::fromPercentEncoding(request.args.value(0).toUtf8());
  // May make the room: asking for the members of "dm-3-7" as user 3 creates it when both users
  // exist, and the answer lists the two of them.
  const DevChatRoom* r = hub.enterable(name, user->id);
  // A room that does not exist and one the user may not enter look the same, so a private room's
  // name is not given away.
  if (!r) return errorResponse(404, QStringLiteral("Room not found"));
  Json members = Json::array();
  for (const qint64 id : r->members) {
    const DevUser* member = server.store().user(id);
    if (!member) continue;
    members.push_back({{"nId", id},
                       {"sNickname", member->shownName().toStdString()},
                       {"bCreator", r->creatorId == id},
                       {"dtLastSeen", chatOptionalIso(hub.lastSeen(id))}});
  }
  return jsonResponse({{"data", {{"members", members}}}});
}

QHttpServerResponse chatCreate(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> name = body ? textMember(*body, "room") : std::nullopt;
  const std::optional<QString> visibility = body ? textMember(*body, "visibility") : std::nullopt;
  // Without a body this is nullopt, whereas a body that leaves "inviteeIds" out gives an empty
  // list and is accepted.
  const std::optional<QList<qint64>> invitees =
      body ? chatIdList(*body, "inviteeIds") : std::optional<QList<qint64>>();
  if (!name || !visibility || !invitees) {
    return errorResponse(400, QStringLiteral("room, visibility and inviteeIds are needed"));
  }
  // createRoom also returns false for a blank name and for one shaped like a direct room, so these
  // are answered with 409 as well. The name is trimmed here because createRoom stores it as given.
  if (!ChatHub::of(server).createRoom(name->trimmed(), *visibility, user->id, *invitees)) {
    return errorResponse(409, QStringLiteral("That room name is taken"));
  }
  return jsonResponse({{"data", {{"room", name->trimmed().toStdString()}}}}, 201);
}

QHttpServerResponse chatInvite(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> name = body ? textMember(*body, "room") : std::nullopt;
  const std::optional<QList<qint64>> invitees =
      body ? chatIdList(*body, "inviteeIds") : std::optional<QList<qint64>>();
  if (!name || !invitees)
    return errorResponse(400, QStringLiteral("room and inviteeIds are needed"));
  // Looks up without creating, so an invitation to an unknown room is a 404 and leaves nothing
  // behind.
  DevChatRoom* r = ChatHub::of(server).room(*name);
  if (!r) return errorResponse(404, QStringLiteral("Room not found"));
  // A direct room is private but has no creator, so it is refused here and stays with its two
  // people.
  if (r->visibility != u"private" || r->creatorId != user->id) {
    return errorResponse(403, QStringLiteral("Only the creator invites"));
  }
  // People already in the room and ids without a user are skipped, so repeating an invitation
  // changes nothing and still gives 204.
  for (const qint64 id : *invitees) {
    if (!r->members.contains(id) && server.store().user(id)) r->members << id;
  }
  return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
}

QHttpServerResponse chatKick(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> name = body ? textMember(*body, "room") : std::nullopt;
  const std::optional<qint64> personId = body ? intMember(*body, "personId") : std::nullopt;
  if (!name || !personId) return errorResponse(400, QStringLiteral("room and personId are needed"));
  DevChatRoom* r = ChatHub::of(server).room(*name);
  if (!r || !r->members.contains(*personId)) {
    return errorResponse(404, QStringLiteral("Not a member"));
  }
  // Comes before the check of who is asking, so the creator cannot leave by removing themself
  // either; the room keeps somebody who can invite and remove.
  if (r->creatorId == *personId) return errorResponse(403, QStringLiteral("The creator stays"));
  // With creator 3 and members 3, 7 and 9, user 7 may remove 7 but not 9, while user 3 may remove
  // both. In a room without a creator people can remove only themselves.
  if (*personId != user->id && r->creatorId != user->id) {
    return errorResponse(403, QStringLiteral("Only the creator removes others"));
  }
  r->members.removeAll(*personId);
  return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
}

QHttpServerResponse chatAttachment(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<MultipartBody> form =
      parseMultipart(request.header("Content-Type"), request.http.body());
  const MultipartPart* file = form ? form->part(QStringLiteral("file")) : nullptr;
  const std::optional<QString> room = form ? form->field(QStringLiteral("room")) : std::nullopt;
  // A part without a file name is a plain form field and not an upload, and an empty file would
  // leave a picture with nothing to show.
  if (!file || !file->fileName || file->body.isEmpty() || !room) {
    return errorResponse(400, QStringLiteral("\"room\" and a file under \"file\" are required"));
  }
  ChatHub& hub = ChatHub::of(server);
  // The room serves only to check that the user may enter it. The upload itself posts nothing: the
  // client then sends the returned id in a message frame.
  if (!hub.enterable(*room, user->id)) return errorResponse(404, QStringLiteral("Room not found"));
  // The name the client sent does not reach the address; `stored` is built from the new id.
  const auto [id, stored] = hub.addAttachment(safeFileName(*file->fileName));
  const DevMedia media{file->body, file->contentType};
  // Where the clients ask for it: they end both addresses with "=#", whose "=" is part of the path
  // and whose "#" only starts an empty fragment.
  for (const QString& path : {QStringLiteral("/media/small/") + stored + u'=',
                              QStringLiteral("/media/") + stored + u'='}) {
    // Both addresses get the same bytes: the small picture is not scaled down.
    server.store().diary().putMedia(path, media);
  }
  return jsonResponse({{"data", {{"attachmentId", id}, {"fileName", stored.toStdString()}}}});
}

}  // namespace

void registerChatRoutes(DevServer& server) {
  // Not leaked: the hub makes itself a child of the server. It has to exist before a request comes
  // in, because the handlers reach it through ChatHub::of, which does not test for a missing hub.
  new ChatHub(server);
  const auto route = [&server](Method method, const char* path,
                               QHttpServerResponse (*handler)(DevServer&, const DevRequest&)) {
    server.addRoute(method, QString::fromLatin1(path),
                    [&server, handler](const DevRequest& r) { return handler(server, r); });
  };
  route(Method::Get, "/api/v2/chat/rooms", chatRooms);
  route(Method::Get, "/api/v2/chat/unread", chatUnread);
  route(Method::Get, "/api/v2/chat/people", chatPeople);
  route(Method::Get, "/api/v2/chat/rooms/<arg>/members", chatMembers);
  route(Method::Post, "/api/v2/chat/rooms/create", chatCreate);
  route(Method::Post, "/api/v2/chat/rooms/invite", chatInvite);
  route(Method::Post, "/api/v2/chat/rooms/kick", chatKick);
  route(Method::Post, "/api/v2/chat/attachment", chatAttachment);
}

}  // namespace devserver
