// The in-app notification on the wire: the reader's tolerance, the writer's keys, and the derived
// category, event id and look.

#include <gtest/gtest.h>

#include "models/app_notification.h"
#include "support/json_with.h"
#include "utils/clock.h"

namespace {

// A short record that the reader accepts. Tests change or add one key at a time with with(), so a
// difference in the result comes from that key.
Json base() { return Json{{"nId", 1}, {"sType", "event_new"}, {"sTitle", "T"}}; }

using testing_support::with;

// Only the type passes through the reader. The reference and the link are set on the finished
// record, so the derived getters are tested apart from the conversions; left out, both stay empty.
AppNotification ofType(const QString& type, std::optional<qint64> ref = {},
                       std::optional<QString> url = {}) {
  AppNotification n = AppNotification::fromJson(with(base(), "sType", json::str(type)));
  n.nRefId = ref;
  n.sUrl = std::move(url);
  return n;
}

// One record with several loose forms at once: an id as text, a flag as "TRUE" in capitals, a null
// person that becomes 0, and a time wrapped in an object with a "date" key.
TEST(AppNotificationJson, ReadsLooseTypesAsTheServerSendsThem) {
  const AppNotification n = AppNotification::fromJson(Json::parse(R"({
    "nId": "12", "sType": "event_new", "nPersonId": null, "sTitle": "T", "bRead": "TRUE",
    "dtCreated": {"date": "2024-07-01 10:00:00"}})"));
  EXPECT_EQ(n.nId, 12);
  EXPECT_EQ(n.nPersonId, 0);
  EXPECT_TRUE(n.bRead);
  EXPECT_EQ(n.dtCreated, QStringLiteral("2024-07-01 10:00:00"));
  // The expected value is built in local time, so a text without a zone has to be read as local
  // time too.
  EXPECT_EQ(n.createdAt(), QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
  // Keys that were not sent must stay empty, not turn into 0 or an empty text; one filled optional
  // is enough to fail this.
  EXPECT_FALSE(n.sBody || n.sUrl || n.nRefId || n.dtRead || n.nOriginatorId);
}

// Each row changes one key of base() and still lists all five results, so a conversion that
// disturbs another field shows up as well.
TEST(AppNotificationJson, IdFlagAndTimeConversions) {
  struct Case {
    const char* label;
    const char* key;
    Json value;
    // Optional because absent and 0 are different results: "abc" reads as 0, while rows that do
    // not send nRefId expect nullopt.
    std::optional<qint64> ref;
    qint64 id;
    bool read;
    QString created;
    std::optional<QString> readAt;
  };
  // For the flag the JSON type counts, not just the value: the integer 2 and the text "1" are
  // true, but the double 1.0 and the text "yes" are false. In the last two columns, {} means an
  // empty creation text and no read time.
  const std::vector<Case> cases = {
      {"ref as a word gives 0, not null", "nRefId", "abc", 0, 1, false, {}, {}},
      {"ref as a double is truncated", "nRefId", 7.9, 7, 1, false, {}, {}},
      {"ref as a negative double towards zero", "nRefId", -7.9, -7, 1, false, {}, {}},
      {"ref as a boolean gives 0", "nRefId", true, 0, 1, false, {}, {}},
      {"id as a word gives 0", "nId", "x1", std::nullopt, 0, false, {}, {}},
      {"id as a double", "nId", 3.99, std::nullopt, 3, false, {}, {}},
      {"read as 2", "bRead", 2, std::nullopt, 1, true, {}, {}},
      {"read as 0", "bRead", 0, std::nullopt, 1, false, {}, {}},
      {"read as the text 1", "bRead", "1", std::nullopt, 1, true, {}, {}},
      {"read as the text yes", "bRead", "yes", std::nullopt, 1, false, {}, {}},
      {"read as a double", "bRead", 1.0, std::nullopt, 1, false, {}, {}},
      {"created as a number gives its text",
       "dtCreated",
       1720000000,
       std::nullopt,
       1,
       false,
       QStringLiteral("1720000000"),
       {}},
      {"created as an object without date",
       "dtCreated",
       Json::object(),
       std::nullopt,
       1,
       false,
       QString(),
       {}},
      {"read time as an object", "dtRead", Json{{"date", "2024-07-02"}}, std::nullopt, 1, false,
       QString(), QStringLiteral("2024-07-02")},
      {"read time null stays null", "dtRead", nullptr, std::nullopt, 1, false, QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const AppNotification n = AppNotification::fromJson(with(base(), c.key, c.value));
    EXPECT_EQ(n.nRefId, c.ref);
    EXPECT_EQ(n.nId, c.id);
    EXPECT_EQ(n.bRead, c.read);
    EXPECT_EQ(n.dtCreated, c.created);
    EXPECT_EQ(n.dtRead, c.readAt);
  }
  // The reader also takes the person from "personId" when nPersonId is missing, as it is in
  // base().
  EXPECT_EQ(AppNotification::fromJson(with(base(), "personId", 9)).nPersonId, 9);
}

// The title and the body are not converted from numbers, although dtCreated is: 5 as a title
// throws, while 1720000000 as a creation time is kept as text. A record that is an array is
// refused as a whole.
TEST(AppNotificationJson, RefusesRecordsWithoutTypeOrTitleText) {
  // A missing type needs erase(), while with() below supplies the null one; the reader has to
  // refuse both.
  Json noType = base();
  noType.erase("sType");
  for (const Json& json : {noType, with(base(), "sTitle", 5), with(base(), "sType", nullptr),
                           with(base(), "sBody", 3), Json::array()}) {
    EXPECT_THROW(AppNotification::fromJson(json), RecordTypeError) << json.dump();
  }
}

TEST(AppNotificationJson, WritesTheTwelveKeysInOrderAndReadsBack) {
  AppNotification n = AppNotification::fromJson(
      Json::parse(R"({"nId":5,"sType":"comment_new","nPersonId":2,"nOriginatorId":3,"sTitle":"A",
        "sBody":"B","sUrl":"/event/show/9","nRefId":9,"bRead":true,"dtCreated":"2024-01-01",
        "dtRead":"2024-01-02","sOriginatorName":"Eva"})"));
  const Json out = n.toJson();
  // Collected in the order in which Json iterates, so this check also relies on Json keeping the
  // order of writing instead of sorting its keys.
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  // The extra parentheses keep the macro from taking the commas inside the braces as separators of
  // its own arguments.
  EXPECT_EQ(keys, (std::vector<std::string>{"nId", "sType", "nPersonId", "nOriginatorId", "sTitle",
                                            "sBody", "sUrl", "nRefId", "bRead", "dtCreated",
                                            "dtRead", "sOriginatorName"}));
  EXPECT_EQ(AppNotification::fromJson(out), n);
  EXPECT_TRUE(AppNotification::fromJson(base()).toJson()["sBody"].is_null());
}

// A link with an event path wins over the reference: 42 is found behind the /api prefix and before
// the query, although the reference is 5. Without such a path, event_new falls back to 5 and
// chat_message gives nothing. No URL at all gives nothing even with a reference. The path is
// case-sensitive, so /EVENT/SHOW/8 gives 5, not 8.
TEST(AppNotificationDerived, EventIdPrefersTheLinkAndNeedsAUrl) {
  EXPECT_EQ(ofType("event_new", 5).eventId(), std::nullopt);
  EXPECT_EQ(ofType("event_new", 5, QStringLiteral("/api/event/show/42?x=1")).eventId(), 42);
  EXPECT_EQ(ofType("event_new", 5, QStringLiteral("/other")).eventId(), 5);
  EXPECT_EQ(ofType("chat_message", 5, QStringLiteral("/other")).eventId(), std::nullopt);
  EXPECT_EQ(ofType("chat_message", 5, QStringLiteral("/event/show/8")).eventId(), 8);
  EXPECT_EQ(ofType("event_new", 5, QStringLiteral("/EVENT/SHOW/8")).eventId(), 5);
}

TEST(AppNotificationDerived, CategoriesIdsAndLookByType) {
  struct Case {
    const char* type;
    NotificationCategory category;
    const char* icon;
    // In 0xAARRGGBB form; the leading FF is full opacity and takes part in the comparison, as
    // rgba() returns the alpha too.
    QRgb color;
  };
  // Category and look are decided separately. "securityX" and "game_unknown" get their category
  // from how they begin but the default bell and grey, while "event_newer" falls to other, so a
  // known beginning is not enough for every category.
  const std::vector<Case> cases = {
      {"security", NotificationCategory::security, "notifications", 0xFF9E9E9E},
      {"security_new_device", NotificationCategory::security, "shield", 0xFF9C27B0},
      {"securityX", NotificationCategory::security, "notifications", 0xFF9E9E9E},
      {"chat_message", NotificationCategory::chat, "forum", 0xFF00BCD4},
      {"game_chat", NotificationCategory::games, "chat", 0xFF009688},
      {"game_unknown", NotificationCategory::games, "notifications", 0xFF9E9E9E},
      {"creative_game_turn", NotificationCategory::games, "edit", 0xFFE91E63},
      {"qr_completed", NotificationCategory::games, "qr_code", 0xFF3F51B5},
      {"reaction_added", NotificationCategory::events, "favorite", 0xFFE91E63},
      {"wish_new", NotificationCategory::other, "star", 0xFFFFC107},
      {"event_newer", NotificationCategory::other, "notifications", 0xFF9E9E9E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const AppNotification n = ofType(QString::fromLatin1(c.type), 4);
    EXPECT_EQ(n.category(), c.category);
    EXPECT_EQ(n.iconData(), QLatin1String(c.icon));
    EXPECT_EQ(n.iconColor().rgba(), c.color);
  }
  // The same reference 4 is offered to each getter, which answers only for its own kind:
  // creative_game_turn is in the games category, yet it gives a creative game id and no session
  // id.
  EXPECT_EQ(ofType("game_move", 4).gameSessionId(), 4);
  EXPECT_EQ(ofType("creative_game_turn", 4).gameSessionId(), std::nullopt);
  EXPECT_EQ(ofType("creative_game_turn", 4).creativeGameId(), 4);
  EXPECT_EQ(ofType("qr_completed", 4).qrGameId(), 4);
  EXPECT_EQ(ofType("game_move", 4).qrGameId(), std::nullopt);
  EXPECT_TRUE(ofType("login_approval").isInfoOnlyNotification());
  EXPECT_TRUE(ofType("sound_reviewed").isSoundLibraryNotification());
  EXPECT_TRUE(ofType("report_failed").isReportNotification());
}

TEST(AppNotificationDerived, UnreadableCreationTimeIsNow) {
  const QDateTime now(QDate(2025, 3, 4), QTime(5, 6, 7));
  // Installed by address, so it has to outlive its use. The checks below are EXPECTs because a
  // failing ASSERT would return before the clock is taken out and leave a pointer to a dead local.
  FixedClock clock(now);
  Clock::install(&clock);
  // Both ways to lack a time are covered: here dtCreated is missing, and on the next line it holds
  // a text that is no date.
  EXPECT_EQ(ofType("test").createdAt(), now);
  EXPECT_EQ(AppNotification::fromJson(with(base(), "dtCreated", "soon")).createdAt(), now);
  Clock::install(nullptr);
}

}  // namespace
