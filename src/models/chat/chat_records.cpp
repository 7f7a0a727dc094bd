/*
 * Reads the chat's JSON records and holds the rules for receipts, checkmarks, presence and
 * direct-message room names. The parsers share a few small readers that put a default in place of
 * an absent field and throw on a wrong kind. In a joined payload the lists go through one bounded
 * reader, which catches such an error per entry; elsewhere it reaches the caller. Receipts are
 * merged into per-person marks, and a room's checkmarks are worked out from those marks and its
 * member list.
 */
#include "models/chat/chat_records.h"

#include <QRegularExpression>
#include <algorithm>

#include <QDebug>

#include "models/record_fields.h"
#include "utils/clock.h"
#include "utils/outside_bounds.h"

namespace {

using record_json::member;

QString textOr(const Json& json, const char* key, const char* record, const QString& fallback) {
  return record_json::optionalString(json, key, record).value_or(fallback);
}

qint64 intOr(const Json& json, const char* key, const char* record, qint64 fallback = 0) {
  return record_json::optionalNumberAsInt(json, key, record).value_or(fallback);
}

// The fallback covers only an absent value; a number or text in its place throws.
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

// The list under `key` (missing or null gives none), at most `most` entries of it: the first ones,
// or with `newest` the last ones (in their order). An entry that is not an object or does not read
// is skipped alone with a line in the log, so one bad line does not lose the frame; so are the
// entries past `most`.
template <class T, class Read>
QList<T> objectList(const Json& json, const char* key, const char* record, qsizetype most,
                    Read read, bool newest = false) {
  QList<T> out;
  const Json* list = member(json, key);
  if (!list) return out;
  if (!list->is_array()) {
    throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be a list.");
  }
  const qsizetype size = static_cast<qsizetype>(list->size());
  // Reserves no more than the bound, so the length of a received list cannot set the size of the
  // allocation.
  out.reserve(std::min(size, most));
  qsizetype taken = 0;
  // The bound counts entries that were read, not entries looked at. With most = 3 and five entries
  // of which the second is bad, the first, third and fourth are taken.
  for (qsizetype i = 0; i < size && taken < most; ++i) {
    // With `newest` the walk starts at the end: for five entries the indexes are 4, 3, 2 and so
    // on, so the bound cuts off the oldest ones.
    const Json& entry = (*list)[static_cast<std::size_t>(newest ? size - 1 - i : i)];
    try {
      record_json::requireObject(entry, std::string(record) + " \"" + key + "\" entry");
      // The reader must finish parsing before it appends; an entry that throws halfway then leaves
      // nothing in the list and does not count as taken.
      read(out, entry);
      ++taken;
    } catch (const RecordTypeError& error) {
      qWarning().noquote() << QStringLiteral("%1 \"%2\": an entry skipped: %3")
                                  .arg(QLatin1String(record), QLatin1String(key),
                                       QString::fromUtf8(error.what()));
    }
  }
  if (taken == most && size > most) {
    qWarning().noquote() << QStringLiteral("%1 \"%2\": %3 entries, %4 taken")
                                .arg(QLatin1String(record), QLatin1String(key))
                                .arg(size)
                                .arg(most);
  }
  // The backward walk collected the entries last to first, for example 4, 3, 2; reversing gives 2,
  // 3, 4, the order they were received in.
  if (newest) std::reverse(out.begin(), out.end());
  return out;
}

// A chat line's text, refused past a message's length.
QString chatText(const Json& json, const char* key, const char* record) {
  // The length is counted in UTF-16 units, and a text exactly at the limit is accepted. A longer
  // one throws rather than being cut, which loses one line inside a history list but the whole
  // record when it is read on its own.
  const QString text = textOr(json, key, record, {});
  if (text.size() <= outside_bounds::kChatTextLength) return text;
  throw RecordTypeError(std::string(record) + ": \"" + key + "\" is longer than a message.");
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
  m.name = record_json::boundedName(textOr(json, "name", r, {}), "name", r);
  m.text = chatText(json, "text", r);
  m.attachmentId = record_json::optionalNumberAsInt(json, "attachmentId", r);
  m.attachmentFile = record_json::optionalString(json, "attachmentFile", r);
  const std::optional<qint64> ts = record_json::optionalNumberAsInt(json, "ts", r);
  // A message without a time is stamped with the local clock in milliseconds, so reading the same
  // JSON twice can give different values.
  m.ts = ts ? *ts : Clock::instance().nowMs();
  return m;
}

ChatMember ChatMember::fromJson(const Json& json) {
  constexpr const char* r = "ChatMember";
  requireChatObject(json, r);
  return {intOr(json, "personId", r),
          record_json::boundedName(record_json::optionalString(json, "name", r), "name", r)};
}

ChatReceipt ChatReceipt::fromJson(const Json& json) {
  constexpr const char* r = "ChatReceipt";
  requireChatObject(json, r);
  return {textOr(json, "room", r, {}), intOr(json, "personId", r), intOr(json, "upToMessageId", r),
          textOr(json, "state", r, {})};
}

// Splits one person's two marks into separate receipts, the form mergedWith takes. An entry with
// lastDeliveredId 12 and lastReadId 9 gives "delivered" up to 12 and "read" up to 9; an entry with
// neither gives an empty list. The room comes from the caller because it is read from the payload,
// not from the entry.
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

// One shared instance that lives until the program ends, so the reference can be kept.
const ChatPersonReceiptState& ChatPersonReceiptState::empty() {
  static const ChatPersonReceiptState none;
  return none;
}

// Returns a new state whose marks can only rise, so a late or repeated receipt changes nothing.
// Reading implies delivery, hence "read" raises both marks: delivered 12 and read 5 merged with a
// read up to 15 gives 15 and 15, while a read up to 10 gives 12 and 10. An unknown state text
// leaves the marks as they are.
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
  p.members = objectList<ChatMember>(
      json, "members", r, outside_bounds::kChatMembers,
      [](QList<ChatMember>& out, const Json& e) { out.append(ChatMember::fromJson(e)); });
  // The newest lines: the conversation ends with them.
  p.history = objectList<ChatMessage2>(
      json, "history", r, outside_bounds::kChatHistoryLines,
      [](QList<ChatMessage2>& out, const Json& e) { out.append(ChatMessage2::fromJson(e)); }, true);
  const QString room = p.room;
  // One entry per person, read into up to two receipts.
  p.receipts = objectList<ChatReceipt>(json, "receipts", r, outside_bounds::kChatMembers,
                                       [&room](QList<ChatReceipt>& out, const Json& e) {
                                         // The bound counts people, so the result can hold up to
                                         // twice as many receipts as entries taken.
                                         out.append(ChatReceipt::fromJoinedEntry(room, e));
                                       });
  return p;
}

ChatPresenceEvent ChatPresenceEvent::fromJson(const Json& json) {
  constexpr const char* r = "ChatPresenceEvent";
  requireChatObject(json, r);
  return {textOr(json, "room", r, {}), intOr(json, "personId", r),
          record_json::boundedName(textOr(json, "name", r, {}), "name", r),
          textOr(json, "event", r, {})};
}

// An argument that is not given keeps the current list, while an empty list that is given replaces
// it. The room and its joined flag are carried over, and this state itself is left unchanged.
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

// "read" needs all members other than the sender to have read the message, but "delivered" needs
// just one of them to have received it. For message 10, with one member read up to 12 and another
// delivered up to 10 but read up to 8, the answer is "delivered".
QString ChatRoomState::checkmarkFor(qint64 messageId, qint64 senderId) const {
  bool anyOther = false;
  bool allRead = true;
  bool anyDelivered = false;
  for (const ChatMember& member : members) {
    if (member.personId == senderId) continue;
    anyOther = true;
    const ChatPersonReceiptState state = receipts.value(member.personId);
    // A missing mark counts as -1, below any id from 0 up, so a member without receipts keeps the
    // message from showing as read.
    if (state.lastReadId.value_or(-1) < messageId) allRead = false;
    if (state.lastDeliveredId.value_or(-1) >= messageId) anyDelivered = true;
  }
  // Must come before the allRead test: with no other member the loop never clears allRead, and the
  // message would show as read by nobody.
  if (!anyOther) return QStringLiteral("sent");
  if (allRead) return QStringLiteral("read");
  if (anyDelivered) return QStringLiteral("delivered");
  return QStringLiteral("sent");
}

ChatRoomSummary ChatRoomSummary::fromJson(const Json& json) {
  constexpr const char* r = "ChatRoomSummary";
  requireChatObject(json, r);
  // A room that comes without a visibility is taken as public.
  return {textOr(json, "sRoom", r, {}), intOr(json, "cCount", r),
          textOr(json, "sVisibility", r, QStringLiteral("public")),
          record_json::optionalNumberAsInt(json, "nCreatorId", r)};
}

ChatRoomMember ChatRoomMember::fromJson(const Json& json) {
  constexpr const char* r = "ChatRoomMember";
  requireChatObject(json, r);
  return {intOr(json, "nId", r),
          record_json::boundedName(textOr(json, "sNickname", r, {}), "sNickname", r),
          boolOr(json, "bCreator", r, false), chatDateOf(json, "dtLastSeen", r)};
}

// Worked out against the clock at each call, so the answer can change while the record stays the
// same.
bool ChatRoomMember::online() const { return chatSeenRecently(dtLastSeen); }

ChatPerson ChatPerson::fromJson(const Json& json) {
  constexpr const char* r = "ChatPerson";
  requireChatObject(json, r);
  return {intOr(json, "nId", r),
          record_json::boundedName(textOr(json, "sNickname", r, {}), "sNickname", r),
          chatDateOf(json, "dtLastSeen", r), chatDateOf(json, "dtLastMessage", r)};
}

bool ChatPerson::online() const { return chatSeenRecently(dtLastSeen); }

ChatUnreadEntry ChatUnreadEntry::fromJson(const Json& json) {
  constexpr const char* r = "ChatUnreadEntry";
  requireChatObject(json, r);
  return {textOr(json, "sRoom", r, {}), intOr(json, "cUnread", r)};
}

// The limit is 45 seconds, inclusive. A time ahead of the local clock gives a negative distance
// and so counts as recent; no time at all counts as not seen.
bool chatSeenRecently(const std::optional<QDateTime>& lastSeen) {
  if (!lastSeen) return false;
  return lastSeen->msecsTo(Clock::instance().now()) <= 45'000;
}

// Sorting the two ids gives both people the same room whoever opens it: (9, 4) and (4, 9) both
// give "dm-4-9".
QString dmRoomId(qint64 a, qint64 b) {
  return QStringLiteral("dm-%1-%2").arg(std::min(a, b)).arg(std::max(a, b));
}

// Checks the shape alone, not the order of the ids, so "dm-9-4" matches too although dmRoomId
// never builds it. The anchors keep out names that merely contain such a part.
bool isDmRoom(const QString& room) {
  static const QRegularExpression pattern(QStringLiteral("^dm-\\d+-\\d+$"));
  return pattern.match(room).hasMatch();
}
