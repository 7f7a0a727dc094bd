// The chat's records: defaults for what is missing, type errors for what is mistyped, receipts
// merged so that nothing goes down, the tick rule, the online window and the direct-room names.

#include <gtest/gtest.h>

#include "models/chat/chat_frames.h"
#include "models/chat/chat_records.h"
#include "models/record_fields.h"
#include "utils/clock.h"

namespace {

// 10:30 UTC on 15 July 2024. Both the default message time and the online window are measured from
// this moment.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1721039400000, Qt::UTC);

// Puts a fixed clock in place of the real one for each test, so that results depending on the
// current time can be compared exactly.
class ChatRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  // The installed clock is a member of this fixture, so it has to be withdrawn before the fixture
  // is destroyed, or the global pointer would dangle.
  void TearDown() override { Clock::install(nullptr); }
  FixedClock clock{kNow};
};

TEST_F(ChatRecordsTest, AMessageWithNothingButItsTypeTakesTheDefaults) {
  const ChatMessage2 m = ChatMessage2::fromJson(Json::parse(R"({"type":"message"})"));
  // The last value is the message time: without a "ts" it is the current time of the installed
  // clock, in milliseconds.
  EXPECT_EQ(m,
            (ChatMessage2{"", 0, 0, "", "", std::nullopt, std::nullopt, kNow.toMSecsSinceEpoch()}));
  // Fractions are cut, not rounded, so 1500.9 gives 1500. Null counts as absent: the optional
  // attachmentId stays empty and the name takes its empty default.
  const ChatMessage2 cut = ChatMessage2::fromJson(
      Json::parse(R"({"id":3.7,"ts":1500.9,"attachmentId":null,"name":null})"));
  EXPECT_EQ(cut.id, 3);
  EXPECT_EQ(cut.ts, 1500);
  EXPECT_EQ(cut.attachmentId, std::nullopt);
  EXPECT_EQ(cut.name, QString());
}

TEST_F(ChatRecordsTest, MistypedFieldsAreTypeErrors) {
  // Only real numbers are cut to integers. The text "5" is not converted, and a number outside the
  // signed 64-bit range is refused instead of wrapped.
  const char* bad[] = {
      R"({"id":"5"})",
      R"({"text":5})",
      R"({"id":1e30})",                  // beyond 64 bits: no integer to cut it to
      R"({"id":18446744073709551615})",  // an unsigned number beyond the signed range
      R"({"attachmentId":true})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ChatMessage2::fromJson(Json::parse(text)), RecordTypeError);
  }
  // A list entry that is not an object is skipped alone; the list itself must be one.
  EXPECT_TRUE(ChatJoinedPayload::fromJson(Json::parse(R"({"members":[1]})")).members.isEmpty());
  EXPECT_THROW(ChatJoinedPayload::fromJson(Json::parse(R"({"history":{}})")), RecordTypeError);
  EXPECT_THROW(ChatRoomMember::fromJson(Json::parse(R"({"bCreator":1})")), RecordTypeError);
}

TEST_F(ChatRecordsTest, JoinedReceiptsGiveDeliveredThenRead) {
  // One entry yields up to two receipts, delivered first. An id that is absent or null yields
  // none, so the last entry gives an empty list even though it names no person.
  const struct {
    const char* entry;
    QList<ChatReceipt> receipts;
  } cases[] = {
      {R"({"personId":5})", {}},
      {R"({"personId":5,"lastReadId":9})", {{"r", 5, 9, "read"}}},
      {R"({"personId":5,"lastDeliveredId":12,"lastReadId":9})",
       {{"r", 5, 12, "delivered"}, {"r", 5, 9, "read"}}},
      {R"({"lastDeliveredId":null})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(ChatReceipt::fromJoinedEntry(QStringLiteral("r"), Json::parse(c.entry)), c.receipts);
  }
  // The entries are flattened into one list, and each receipt takes the room of the payload. No
  // room is sent here, so the receipts carry an empty one.
  const ChatJoinedPayload payload = ChatJoinedPayload::fromJson(Json::parse(
      R"({"receipts":[{"personId":1,"lastReadId":2},{"personId":3,"lastDeliveredId":4}]})"));
  EXPECT_EQ(payload.room, QString());
  ASSERT_EQ(payload.receipts.size(), 2);
  EXPECT_EQ(payload.receipts[1], (ChatReceipt{"", 3, 4, "delivered"}));
}

TEST_F(ChatRecordsTest, MergingNeverLowersAnId) {
  // States are written as delivered id, then read id. A read receipt raises both, since what was
  // read was also delivered: an empty state with read 7 becomes 7 and 7, while delivered 12 with
  // read 10 stays at 12. A delivered receipt leaves the read id alone, and an unknown status such
  // as "seen" changes nothing, however high its id.
  const struct {
    ChatPersonReceiptState before;
    ChatReceipt receipt;
    ChatPersonReceiptState after;
  } cases[] = {
      {{12, std::nullopt}, {"r", 1, 10, "read"}, {12, 10}},
      {{12, 10}, {"r", 1, 4, "delivered"}, {12, 10}},
      {{12, 10}, {"r", 1, 50, "seen"}, {12, 10}},
      {{}, {"r", 1, 7, "read"}, {7, 7}},
      {{}, {"r", 1, 7, "delivered"}, {7, std::nullopt}},
      {{3, 3}, {"r", 1, 8, "read"}, {8, 8}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.before.mergedWith(c.receipt), c.after);
}

TEST_F(ChatRecordsTest, CheckmarksFollowTheOtherPresentMembers) {
  ChatRoomState room;
  room.room = QStringLiteral("r");
  room.members = {{1, QStringLiteral("me")}};
  EXPECT_EQ(room.checkmarkFor(10, 1), u"sent") << "nobody else present";
  // Being present is not enough for "delivered": a member without a stored receipt has confirmed
  // nothing.
  room.members += {{2, std::nullopt}, {3, std::nullopt}};
  EXPECT_EQ(room.checkmarkFor(10, 1), u"sent") << "no receipts";
  room.receipts.insert(2, {10, 10});
  // Both others have received message 10, but member 3 has no read id, which holds the tick at
  // "delivered".
  room.receipts.insert(3, {10, std::nullopt});
  EXPECT_EQ(room.checkmarkFor(10, 1), u"delivered");
  room.receipts.insert(3, {11, 11});
  EXPECT_EQ(room.checkmarkFor(10, 1), u"read");
  // Member 2 has stopped at 10 and only member 3 has reached 11. One other member is enough for
  // "delivered", while "read" needs all the others who are present.
  EXPECT_EQ(room.checkmarkFor(11, 1), u"delivered");
  // Receipts of someone no longer present count for nothing.
  room.members.removeLast();
  // Member 3 has just been removed from the room. If this empty receipt still counted, the tick
  // would fall back to "delivered".
  room.receipts.insert(3, {});
  EXPECT_EQ(room.checkmarkFor(10, 1), u"read");
}

TEST_F(ChatRecordsTest, OnlineMeansSeenWithinFortyFiveSecondsInclusive) {
  const struct {
    std::optional<qint64> agoMs;
    bool online;
  } cases[] = {{std::nullopt, false}, {45000, true}, {45001, false}, {0, true}, {-60000, true}};
  for (const auto& c : cases) {
    ChatPerson person;
    if (c.agoMs) person.dtLastSeen = kNow.addMSecs(-*c.agoMs);
    EXPECT_EQ(person.online(), c.online) << (c.agoMs ? *c.agoMs : -1);
    ChatRoomMember member;
    member.dtLastSeen = person.dtLastSeen;
    EXPECT_EQ(member.online(), c.online);
  }
}

TEST_F(ChatRecordsTest, RestRecordsReadTheirDefaultsAndDates) {
  const ChatRoomSummary plain = ChatRoomSummary::fromJson(Json::parse(R"({"sRoom":"a"})"));
  EXPECT_EQ(plain.sVisibility, u"public");
  EXPECT_FALSE(plain.isPrivate());
  // Visibility is compared with its exact lower-case text, so "PRIVATE" does not make a room
  // private.
  EXPECT_FALSE(ChatRoomSummary::fromJson(Json::parse(R"({"sVisibility":"PRIVATE"})")).isPrivate());
  EXPECT_TRUE(ChatRoomSummary::fromJson(Json::parse(R"({"sVisibility":"private"})")).isPrivate());

  // A time ending in Z is read as UTC, and one without a zone as local time. The second expected
  // value is also built in local time, so the case holds in whatever zone the test runs.
  const struct {
    const char* json;
    std::optional<QDateTime> seen;
  } dates[] = {
      {R"({"dtLastSeen":"2024-07-15T10:30:00Z"})",
       QDateTime(QDate(2024, 7, 15), QTime(10, 30), Qt::UTC)},
      {R"({"dtLastSeen":"2024-07-15T10:30:00"})", QDateTime(QDate(2024, 7, 15), QTime(10, 30))},
      {R"({"dtLastSeen":""})", std::nullopt},
      {R"({"dtLastSeen":"yesterday"})", std::nullopt},
      {R"({"dtLastSeen":null})", std::nullopt},
  };
  for (const auto& d : dates) {
    SCOPED_TRACE(d.json);
    EXPECT_EQ(ChatPerson::fromJson(Json::parse(d.json)).dtLastSeen, d.seen);
  }
  // Text that cannot be read leaves the time empty, but a value that is neither text nor null is
  // an error.
  EXPECT_THROW(ChatPerson::fromJson(Json::parse(R"({"dtLastSeen":5})")), RecordTypeError);
  const ChatUnreadEntry unread = ChatUnreadEntry::fromJson(Json::parse(R"({"cUnread":2.9})"));
  EXPECT_EQ(unread.cUnread, 2);
  EXPECT_EQ(unread.sRoom, QString());
}

TEST_F(ChatRecordsTest, DirectRoomNames) {
  // The ids are put in ascending order, so both people arrive at the same room whichever of them
  // opens it.
  EXPECT_EQ(dmRoomId(7, 3), u"dm-3-7");
  EXPECT_EQ(dmRoomId(3, 7), u"dm-3-7");
  // The whole name must match, in lower case and with exactly two numbers. Their order is not
  // checked: dm-12-3 passes, though dmRoomId would not produce it.
  const struct {
    const char* room;
    bool dm;
  } cases[] = {{"dm-12-3", true},   {"dm-3-x", false},  {"DM-3-7", false},
               {"dm-3-7-1", false}, {"xdm-3-7", false}, {"dm--7", false}};
  for (const auto& c : cases) EXPECT_EQ(isDmRoom(QString::fromLatin1(c.room)), c.dm) << c.room;
}

TEST_F(ChatRecordsTest, FramesOutAreByteExact) {
  // The expected bytes fix the key order and show that the slash and the accented letter go out
  // unescaped, as plain UTF-8.
  EXPECT_EQ(chatJoinFrame(QStringLiteral("a b/č")),
            QByteArray(R"({"type":"join","room":"a b/č"})"));
  EXPECT_EQ(chatLeaveFrame(), QByteArray(R"({"type":"leave"})"));
  EXPECT_EQ(chatReadFrame(), QByteArray(R"({"type":"read"})"));
  EXPECT_EQ(chatMessageFrame(QStringLiteral("hi"), std::nullopt),
            QByteArray(R"({"type":"message","text":"hi"})"));
  // An empty text is still written, whereas a missing attachment id leaves its key out, as in the
  // frame before.
  EXPECT_EQ(chatMessageFrame(QString(), 7),
            QByteArray(R"({"type":"message","text":"","attachmentId":7})"));
}

TEST_F(ChatRecordsTest, FramesInBecomeTheirEventOrNothing) {
  // The numbers are positions in the ChatSocketEvent variant, so reordering its alternatives
  // breaks these cases. A frame that is not valid JSON, is not an object, or has no known type in
  // exact letter case gives no event and does not throw.
  const struct {
    const char* frame;
    std::optional<std::size_t> event;  // the variant's index
  } cases[] = {
      {R"({"type":"joined","room":"r"})", 6},
      {R"({"type":"message"})", 5},
      {R"({"type":"presence","event":"join"})", 4},
      {R"({"type":"receipt"})", 3},
      {R"({"type":"left"})", 2},
      {R"({"type":"error"})", 1},
      {R"({"type":"Joined"})", std::nullopt},
      {R"({"type":"other"})", std::nullopt},
      {R"({"room":"r"})", std::nullopt},
      {R"([{"type":"message"}])", std::nullopt},
      {R"("message")", std::nullopt},
      {"not json", std::nullopt},
      {R"({"type":7})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::optional<ChatSocketEvent> event = readChatFrame(QString::fromUtf8(c.frame));
    // Once both sides agree on having a value, the expected index can be dereferenced whenever
    // there is an event.
    ASSERT_EQ(event.has_value(), c.event.has_value());
    if (event) {
      EXPECT_EQ(event->index(), *c.event);
    }
  }
  const auto error = readChatFrame(QStringLiteral(R"({"type":"error"})"));
  EXPECT_EQ(std::get<ChatErrorEvent>(*error).error, QString());
  // A known type with a mistyped field throws instead of giving nothing, so a caller has to handle
  // both outcomes.
  EXPECT_THROW(readChatFrame(QStringLiteral(R"({"type":"receipt","personId":"5"})")),
               RecordTypeError);
}

}  // namespace
