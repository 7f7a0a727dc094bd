#pragma once
// The stand-in server's chat: rooms (public, private with members, direct "dm-<a>-<b>" rooms of
// their two people), their messages, receipts and unread counts, in memory, and the chat socket
// on the server's own HTTP port (ws://127.0.0.1:<port>/?token=<access token>).
//
// Test hooks: a log of every frame received, and a drop of a connection right after its n-th
// frame, either before the frame is applied or after it is stored (its answers then never reach
// that connection).

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "devserver/dev_store.h"

class QWebSocket;

namespace devserver {

class DevServer;

struct DevChatMessage {
  qint64 id = 0;
  qint64 personId = 0;
  QString name;
  QString text;
  std::optional<qint64> attachmentId;
  std::optional<QString> attachmentFile;
  qint64 ts = 0;
};

struct DevChatRoom {
  QString name;
  QString visibility = QStringLiteral("public");
  std::optional<qint64> creatorId;
  QList<qint64> members;  // in joining order
  QList<DevChatMessage> messages;
  QHash<qint64, qint64> lastDelivered;
  QHash<qint64, qint64> lastRead;
};

struct DevChatFrame {
  qint64 userId = 0;
  QString text;
};

class ChatHub : public QObject {
  Q_OBJECT
 public:
  explicit ChatHub(DevServer& server);
  // The records of connections still open; their sockets are children of the hub.
  ~ChatHub() override;

  // The hub of a server (made with it).
  static ChatHub& of(DevServer& server);
  static QString dmRoomName(qint64 a, qint64 b);

  DevChatRoom* room(const QString& name);
  // Creates a room; false when the name is taken or empty.
  bool createRoom(const QString& name, const QString& visibility, qint64 creatorId,
                  const QList<qint64>& invitees);
  bool mayEnter(const DevChatRoom& room, qint64 userId) const;
  // The room of that name the user may enter, a direct room made on demand; nullptr otherwise.
  DevChatRoom* enterable(const QString& name, qint64 userId);
  QList<const DevChatRoom*> visibleRooms(qint64 userId) const;
  qint64 unreadFor(const DevChatRoom& room, qint64 userId) const;
  // Stores a message as sent by `userId` and hands it to every connection in the room.
  const DevChatMessage& post(DevChatRoom& room, const DevUser& user, const QString& text,
                             std::optional<qint64> attachmentId);
  // An uploaded image's id and stored file name.
  std::pair<qint64, QString> addAttachment(const QString& fileName);
  std::optional<QDateTime> lastSeen(qint64 userId) const;
  std::optional<QDateTime> lastDirectMessage(qint64 a, qint64 b) const;

  // ---- test hooks ----
  const QList<DevChatFrame>& frames() const { return _frames; }
  void clearFrames() { _frames.clear(); }
  // Every connection opened from now on is dropped right after its n-th frame (counted from 1),
  // once; `stored`: the frame is applied first.
  void dropAfterFrame(int n, bool stored);
  int openConnections() const { return static_cast<int>(_connections.size()); }
  // The next join is answered with this frame's text instead of its joined frame, once (a hostile
  // server's answer).
  void answerNextJoinWith(QString frame) { _nextJoinAnswer = std::move(frame); }
  // Closes every open connection as a failing server does.
  void dropAll();

 signals:
  void frameReceived(qint64 userId, const QString& text);

 private:
  struct Connection {
    QWebSocket* socket = nullptr;
    qint64 userId = 0;
    std::optional<QString> room;
    int frames = 0;
    std::optional<std::pair<int, bool>> dropAt;
    bool muted = false;  // being dropped: nothing more goes to it
  };

  void _accept();
  void _onFrame(Connection* connection, const QString& text);
  void _apply(Connection& connection, const Json& frame);
  void _join(Connection& connection, const QString& name);
  void _leave(Connection& connection);
  void _markRead(Connection& connection);
  void _send(Connection& connection, const Json& frame);
  void _sendToRoom(const QString& room, const Json& frame, const Connection* except = nullptr);
  void _close(Connection* connection);
  Json _messageJson(const QString& room, const DevChatMessage& message) const;
  Json _receiptsJson(const DevChatRoom& room) const;
  QString _nameOf(qint64 userId) const;

  DevServer& _server;
  QHash<QString, DevChatRoom> _rooms;
  QList<Connection*> _connections;
  QList<DevChatFrame> _frames;
  std::optional<QString> _nextJoinAnswer;
  QHash<qint64, QDateTime> _lastSeen;
  std::optional<std::pair<int, bool>> _dropAt;
  qint64 _lastMessageId = 0;
  qint64 _lastAttachmentId = 0;
};

}  // namespace devserver
