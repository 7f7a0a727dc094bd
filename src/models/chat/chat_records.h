#pragma once
// The live chat's values: what the chat socket's frames and the chat endpoints' bodies read into,
// the per-room state the chat holder keeps, the tick rule of one's own messages and the names of
// direct-message rooms.
//
// Readers take one decoded JSON object and never fail on a missing key: missing and null give the
// same default. Numbers of any JSON kind are cut to integers (3.7 gives 3); a number beyond the
// 64-bit range, a text where a number belongs (or the other way round), a name or a line's text
// past its bound (utils/outside_bounds.h) are type errors (RecordTypeError), for the caller to
// decide on. A list element of a joined frame that is not an object or does not read is skipped
// alone with a line in the log, and a list is read up to its bound (the history's newest lines).
// Date texts that do not read give none; a text without a zone is local time.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "utils/json.h"

struct ChatMessage2 {
  QString room;
  qint64 id = 0;  // the server's id; -1 for a queued message the server has not confirmed
  qint64 personId = 0;
  QString name;
  QString text;
  std::optional<qint64> attachmentId;
  std::optional<QString> attachmentFile;
  qint64 ts = 0;  // milliseconds since the epoch

  static ChatMessage2 fromJson(const Json& json);
  QDateTime createdAt() const { return QDateTime::fromMSecsSinceEpoch(ts); }
  bool operator==(const ChatMessage2&) const = default;
};

struct ChatMember {
  qint64 personId = 0;
  std::optional<QString> name;

  static ChatMember fromJson(const Json& json);
  bool operator==(const ChatMember&) const = default;
};

struct ChatReceipt {
  QString room;
  qint64 personId = 0;
  qint64 upToMessageId = 0;
  QString state;  // "delivered" or "read"; anything else changes nothing

  static ChatReceipt fromJson(const Json& json);
  // One entry of a joined frame's "receipts": "delivered" for lastDeliveredId, then "read" for
  // lastReadId, each only when present.
  static QList<ChatReceipt> fromJoinedEntry(const QString& room, const Json& entry);
  bool operator==(const ChatReceipt&) const = default;
};

struct ChatPersonReceiptState {
  std::optional<qint64> lastDeliveredId;
  std::optional<qint64> lastReadId;

  static const ChatPersonReceiptState& empty();
  // No id ever goes down; reading implies delivery.
  ChatPersonReceiptState mergedWith(const ChatReceipt& receipt) const;
  bool operator==(const ChatPersonReceiptState&) const = default;
};

struct ChatJoinedPayload {
  QString room;
  QList<ChatMember> members;
  QList<ChatMessage2> history;
  QList<ChatReceipt> receipts;

  static ChatJoinedPayload fromJson(const Json& json);
};

struct ChatPresenceEvent {
  QString room;
  qint64 personId = 0;
  QString name;
  QString event;

  static ChatPresenceEvent fromJson(const Json& json);
  bool isJoin() const { return event == u"join"; }
  bool isLeave() const { return event == u"leave"; }
};

using ChatReceiptMap = QHash<qint64, ChatPersonReceiptState>;

struct ChatRoomState {
  QString room;
  QList<ChatMessage2> messages;  // confirmed, in arrival order (the history first)
  QList<ChatMember> members;
  ChatReceiptMap receipts;
  bool joined = false;

  // `room` and `joined` are always kept.
  ChatRoomState copyWith(std::optional<QList<ChatMessage2>> newMessages = {},
                         std::optional<QList<ChatMember>> newMembers = {},
                         std::optional<ChatReceiptMap> newReceipts = {}) const;
  // "read" when every other present member has read the message, "delivered" when one of them
  // has received it, else "sent" (also when nobody else is present).
  QString checkmarkFor(qint64 messageId, qint64 senderId) const;
};

struct ChatRoomSummary {
  QString sRoom;
  qint64 cCount = 0;
  QString sVisibility = QStringLiteral("public");
  std::optional<qint64> nCreatorId;

  static ChatRoomSummary fromJson(const Json& json);
  bool isPrivate() const { return sVisibility == u"private"; }
};

struct ChatRoomMember {
  qint64 nId = 0;
  QString sNickname;
  bool bCreator = false;
  std::optional<QDateTime> dtLastSeen;

  static ChatRoomMember fromJson(const Json& json);
  bool online() const;
};

struct ChatPerson {
  qint64 nId = 0;
  QString sNickname;
  std::optional<QDateTime> dtLastSeen;
  std::optional<QDateTime> dtLastMessage;

  static ChatPerson fromJson(const Json& json);
  bool online() const;
};

struct ChatUnreadEntry {
  QString sRoom;
  qint64 cUnread = 0;

  static ChatUnreadEntry fromJson(const Json& json);
};

// Seen within the last 45 seconds (inclusive) by the installed clock; a time ahead counts too.
bool chatSeenRecently(const std::optional<QDateTime>& lastSeen);

// "dm-<smaller id>-<larger id>".
QString dmRoomId(qint64 a, qint64 b);
// The whole name is "dm-<digits>-<digits>".
bool isDmRoom(const QString& room);
