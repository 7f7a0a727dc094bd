#include "models/chat/chat_records.h"

#include <QRegularExpression>
#include <algorithm>

#include "models/record_fields.h"
#include "utils/clock.h"

namespace {

using record_json::member;

QString textOr(const Json& json, const char* key, const char* record, const QString& fallback) {
  return record_json::optionalString(json, key, record).value_or(fallback);
}

qint64 intOr(const Json& json, const char* key, const char* record, qint64 fallback = 0) {
  return record_json::optionalNumberAsInt(json, key, record).value_or(fallback);
}

bool boolOr(const Json& json, const char* key, const char* record, bool fallback) {
  const Json* value = member(json, key);
  if (!value) return fallback;
  if (!value->is_boolean()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a boolean.");
  }
  return value->get<bool>();
}

// An ISO 8601 text; none when missing, null, empty or unreadable. A wrong JSON kind is an error.
std::optional<QDateTime> chatDateOf(const Json& json, const char* key, const char* record) {
  const std::optional<QString> text = record_json::optionalString(json, key, record);
  if (!text || text->isEmpty()) return std::nullopt;
  QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

// The list under `key` (missing or null gives none); every element must be an object.
template <class T, class Read>
QList<T> objectList(const Json& json, const char* key, const char* record, Read read) {
  QList<T> out;
  const Json* list = member(json, key);
  if (!list) return out;
  if (!list->is_array()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a list.");
  }
  out.reserve(static_cast<qsizetype>(list->size()));
  for (const Json& entry : *list) {
    record_json::requireObject(entry, std::string(record) + " \"" + key + "\" entry");
    read(out, entry);
  }
  return out;
}

void requireChatObject(const Json& json, const char* record) {
  record_json::requireObject(json, record);
}

}  // namespace

ChatMessage2 ChatMessage2::fromJson(const Json& json) {
  constexpr const char* r = "ChatMessage2";
  requireChatObject(json, r);
  ChatMessage2 m;
  m.room = textOr(json, "room", r, {});
  m.id = intOr(json, "id", r);
  m.personId = intOr(json, "personId", r);
  m.name = textOr(json, "name", r, {});
  m.text = textOr(json, "text", r, {});
  m.attachmentId = record_json::optionalNumberAsInt(json, "attachmentId", r);
  m.attachmentFile = record_json::optionalString(json, "attachmentFile", r);
  const std::optional<qint64> ts = record_json::optionalNumberAsInt(json, "ts", r);
  m.ts = ts ? *ts : Clock::instance().nowMs();
  return m;
}

ChatMember ChatMember::fromJson(const Json& json) {
  constexpr const char* r = "ChatMember";
  requireChatObject(json, r);
  return {intOr(json, "personId", r), record_json::optionalString(json, "name", r)};
}

ChatReceipt ChatReceipt::fromJson(const Json& json) {
  constexpr const char* r = "ChatReceipt";
  requireChatObject(json, r);
  return {textOr(json, "room", r, {}), intOr(json, "personId", r), intOr(json, "upToMessageId", r),
          textOr(json, "state", r, {})};
}

QList<ChatReceipt> ChatReceipt::fromJoinedEntry(const QString& room, const Json& entry) {
  constexpr const char* r = "ChatReceipt";
  requireChatObject(entry, r);
  const qint64 personId = intOr(entry, "personId", r);
  QList<ChatReceipt> out;
  if (const auto delivered = record_json::optionalNumberAsInt(entry, "lastDeliveredId", r)) {
    out.append({room, personId, *delivered, QStringLiteral("delivered")});
  }
  if (const auto read = record_json::optionalNumberAsInt(entry, "lastReadId", r)) {
    out.append({room, personId, *read, QStringLiteral("read")});
  }
  return out;
}

const ChatPersonReceiptState& ChatPersonReceiptState::empty() {
  static const ChatPersonReceiptState none;
  return none;
}

ChatPersonReceiptState ChatPersonReceiptState::mergedWith(const ChatReceipt& receipt) const {
  const auto raised = [&receipt](const std::optional<qint64>& old) {
    return old ? std::max(*old, receipt.upToMessageId) : receipt.upToMessageId;
  };
  if (receipt.state == u"read") return {raised(lastDeliveredId), raised(lastReadId)};
  if (receipt.state == u"delivered") return {raised(lastDeliveredId), lastReadId};
  return *this;
}

ChatJoinedPayload ChatJoinedPayload::fromJson(const Json& json) {
  constexpr const char* r = "ChatJoinedPayload";
  requireChatObject(json, r);
  ChatJoinedPayload p;
  p.room = textOr(json, "room", r, {});
  p.members = objectList<ChatMember>(json, "members", r, [](QList<ChatMember>& out, const Json& e) {
    out.append(ChatMember::fromJson(e));
  });
  p.history = objectList<ChatMessage2>(
      json, "history", r,
      [](QList<ChatMessage2>& out, const Json& e) { out.append(ChatMessage2::fromJson(e)); });
  const QString room = p.room;
  p.receipts =
      objectList<ChatReceipt>(json, "receipts", r, [&room](QList<ChatReceipt>& out, const Json& e) {
        out.append(ChatReceipt::fromJoinedEntry(room, e));
      });
  return p;
}

ChatPresenceEvent ChatPresenceEvent::fromJson(const Json& json) {
  constexpr const char* r = "ChatPresenceEvent";
  requireChatObject(json, r);
  return {textOr(json, "room", r, {}), intOr(json, "personId", r), textOr(json, "name", r, {}),
          textOr(json, "event", r, {})};
}

ChatRoomState ChatRoomState::copyWith(std::optional<QList<ChatMessage2>> newMessages,
                                      std::optional<QList<ChatMember>> newMembers,
                                      std::optional<ChatReceiptMap> newReceipts) const {
  ChatRoomState next;
  next.room = room;
  next.joined = joined;
  next.messages = newMessages ? std::move(*newMessages) : messages;
  next.members = newMembers ? std::move(*newMembers) : members;
  next.receipts = newReceipts ? std::move(*newReceipts) : receipts;
  return next;
}

QString ChatRoomState::checkmarkFor(qint64 messageId, qint64 senderId) const {
  bool anyOther = false;
  bool allRead = true;
  bool anyDelivered = false;
  for (const ChatMember& member : members) {
    if (member.personId == senderId) continue;
    anyOther = true;
    const ChatPersonReceiptState state = receipts.value(member.personId);
    if (state.lastReadId.value_or(-1) < messageId) allRead = false;
    if (state.lastDeliveredId.value_or(-1) >= messageId) anyDelivered = true;
  }
  if (!anyOther) return QStringLiteral("sent");
  if (allRead) return QStringLiteral("read");
  if (anyDelivered) return QStringLiteral("delivered");
  return QStringLiteral("sent");
}

ChatRoomSummary ChatRoomSummary::fromJson(const Json& json) {
  constexpr const char* r = "ChatRoomSummary";
  requireChatObject(json, r);
  return {textOr(json, "sRoom", r, {}), intOr(json, "cCount", r),
          textOr(json, "sVisibility", r, QStringLiteral("public")),
          record_json::optionalNumberAsInt(json, "nCreatorId", r)};
}

ChatRoomMember ChatRoomMember::fromJson(const Json& json) {
  constexpr const char* r = "ChatRoomMember";
  requireChatObject(json, r);
  return {intOr(json, "nId", r), textOr(json, "sNickname", r, {}),
          boolOr(json, "bCreator", r, false), chatDateOf(json, "dtLastSeen", r)};
}

bool ChatRoomMember::online() const { return chatSeenRecently(dtLastSeen); }

ChatPerson ChatPerson::fromJson(const Json& json) {
  constexpr const char* r = "ChatPerson";
  requireChatObject(json, r);
  return {intOr(json, "nId", r), textOr(json, "sNickname", r, {}),
          chatDateOf(json, "dtLastSeen", r), chatDateOf(json, "dtLastMessage", r)};
}

bool ChatPerson::online() const { return chatSeenRecently(dtLastSeen); }

ChatUnreadEntry ChatUnreadEntry::fromJson(const Json& json) {
  constexpr const char* r = "ChatUnreadEntry";
  requireChatObject(json, r);
  return {textOr(json, "sRoom", r, {}), intOr(json, "cUnread", r)};
}

bool chatSeenRecently(const std::optional<QDateTime>& lastSeen) {
  if (!lastSeen) return false;
  return lastSeen->msecsTo(Clock::instance().now()) <= 45'000;
}

QString dmRoomId(qint64 a, qint64 b) {
  return QStringLiteral("dm-%1-%2").arg(std::min(a, b)).arg(std::max(a, b));
}

bool isDmRoom(const QString& room) {
  static const QRegularExpression pattern(QStringLiteral("^dm-\\d+-\\d+$"));
  return pattern.match(room).hasMatch();
}
