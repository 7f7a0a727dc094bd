// The explorer's records: their box bytes (hand-made older and damaged ones), the owner stamp, the
// server form of cells and revisits and the server's cell rows.

#include <gtest/gtest.h>

#include "../record_box_support.h"
#include "models/explorer/explorer_records.h"
#include "support/prague_time_zone.h"

namespace {

using qorm::Value;
using record_box::readHandMade;
using record_box::roundTrip;

// The 123 milliseconds make the round trips notice a time cut to whole seconds. No zone is given,
// so this is local time.
const QDateTime kEnteredAt(QDate(2024, 7, 1), QTime(10, 15, 0, 123));
const std::string kCellText = "8a1e35b6e6dffff";

// Builds the time value a hand-made box holds. The factor 1000 turns milliseconds since the epoch
// into microseconds, so the 123 ms of kEnteredAt end up as 123000 µs.
Value storedLocalTime(const QDateTime& time) {
  return Value(qorm::DateTime::local(time.toMSecsSinceEpoch() * 1000));
}

// Encodes the record and reads its second byte, where the number of stored fields stands. The int
// return type makes a failed comparison print a number and not a character.
int storedFieldCount(const Value& record) { return record_box::encode(record)[1]; }

// The equality checks show that values survive. The field counts show what was written, which a
// round trip alone cannot tell: an owner stored as empty and an owner not stored would both read
// back as none.
TEST(ExplorerRecords, RoundTripWithTheirFieldCountsAndOwner) {
  ExploredCell cell(QString::fromStdString(kCellText), kEnteredAt, QStringLiteral("run"), true, 12);
  const auto cellBack = roundTrip(cell);
  EXPECT_EQ(cellBack->h3Index, cell.h3Index);
  EXPECT_EQ(cellBack->exploredAt, kEnteredAt);
  EXPECT_EQ(cellBack->travelMode, u"run");
  EXPECT_TRUE(cellBack->synced);
  EXPECT_EQ(cellBack->steps, 12);
  EXPECT_EQ(cellBack->ownerOrigin, std::nullopt);
  // Index, time, travel mode, synced flag and steps make five. The unset owner adds nothing to the
  // count.
  EXPECT_EQ(storedFieldCount(Value(std::make_shared<ExploredCell>(cell))), 5);

  // Origin and user id are two separate fields, so setting both raises the count from 5 to 7.
  cell.ownerOrigin = QStringLiteral("https://camp.example.org");
  cell.ownerUserId = QStringLiteral("7");
  const auto owned = roundTrip(cell);
  EXPECT_EQ(owned->ownerOrigin, cell.ownerOrigin);
  EXPECT_EQ(owned->ownerUserId, cell.ownerUserId);
  EXPECT_EQ(storedFieldCount(Value(std::make_shared<ExploredCell>(cell))), 7);

  // The last two constructor arguments are left to their defaults: not synced and no steps.
  CellRevisit revisit(QString::fromStdString(kCellText), kEnteredAt, QStringLiteral("walk"));
  const auto revisitBack = roundTrip(revisit);
  EXPECT_EQ(revisitBack->visitedAt, kEnteredAt);
  EXPECT_FALSE(revisitBack->synced);
  EXPECT_EQ(revisitBack->steps, std::nullopt);
  // There are no steps here, yet the count is still five: an empty steps field is written, unlike
  // an empty owner.
  EXPECT_EQ(storedFieldCount(Value(std::make_shared<CellRevisit>(revisit))), 5);

  ExplorerWaypoint waypoint;
  waypoint.id = QStringLiteral("server_41");
  waypoint.lat = 50.0875;
  waypoint.lng = 14.4213;
  waypoint.name = QStringLiteral("Studánka");
  waypoint.icon = QStringLiteral("pin");
  waypoint.createdAt = kEnteredAt;
  waypoint.visibility = QStringLiteral("camp");
  waypoint.synced = true;
  waypoint.authorName = QStringLiteral("Eva");
  waypoint.serverId = 41;
  const auto back = roundTrip(waypoint);
  EXPECT_EQ(back->lat, 50.0875);
  EXPECT_EQ(back->lng, 14.4213);
  EXPECT_EQ(back->name, waypoint.name);
  // The flag is an optional in this record, so a plain truth check would also pass for a stored
  // false. Comparing with true checks the value itself.
  EXPECT_EQ(back->synced, true);
  EXPECT_EQ(back->serverId, 41);
  EXPECT_TRUE(back->isCamp());
  // The ten fields are the ones filled in above, from the id to the server id. The owner adds two
  // more below, which gives 12.
  EXPECT_EQ(storedFieldCount(Value(std::make_shared<ExplorerWaypoint>(waypoint))), 10);
  waypoint.ownerOrigin = QStringLiteral("https://camp.example.org");
  waypoint.ownerUserId = QStringLiteral("7");
  EXPECT_EQ(roundTrip(waypoint)->ownerUserId, waypoint.ownerUserId);
  EXPECT_EQ(storedFieldCount(Value(std::make_shared<ExplorerWaypoint>(waypoint))), 12);
}

// A field is found by its index and not by its place in the box, and an unknown index is skipped.
// Numbers are converted to the kind the field keeps, and an optional field that is absent reads as
// none.
TEST(ExplorerRecords, StoredFieldsReadByTheirRules) {
  // An index this build does not know, pairs out of order and a fraction for the steps.
  const auto cell = readHandMade<ExploredCell>(ExploredCellAdapter::kTypeId,
                                               {{3, Value(false)},
                                                {2, Value(std::string("walk"))},
                                                {0, Value(kCellText)},
                                                {1, storedLocalTime(kEnteredAt)},
                                                {4, Value(12.7)},
                                                {17, Value(std::string("later field"))}});
  // The result is a pointer, so the test has to stop here if it is null, before the lines below
  // use it.
  ASSERT_TRUE(cell);
  // The fraction is cut off and not rounded: 12.7 gives 12, where rounding would give 13.
  EXPECT_EQ(cell->steps, 12);
  EXPECT_EQ(cell->exploredAt, kEnteredAt);

  // Integers where the coordinates are doubles; no visibility, flag, author or server id.
  const auto waypoint = readHandMade<ExplorerWaypoint>(ExplorerWaypointAdapter::kTypeId,
                                                       {{0, Value(std::string("1719821700123"))},
                                                        {1, Value(std::int64_t(50))},
                                                        {2, Value(std::int64_t(14))},
                                                        {3, Value(std::string("Tábor"))},
                                                        {4, Value(std::string("tent"))},
                                                        {5, storedLocalTime(kEnteredAt)},
                                                        {9, Value(3.9)}});
  ASSERT_TRUE(waypoint);
  EXPECT_EQ(waypoint->lat, 50.0);
  EXPECT_EQ(waypoint->lng, 14.0);
  // An absent field stays none and is not turned into "private" or false, so a reader of the
  // record can still tell that it was not stored.
  EXPECT_EQ(waypoint->visibility, std::nullopt);
  EXPECT_EQ(waypoint->synced, std::nullopt);
  // The server id loses its fraction as the steps do: 3.9 gives 3.
  EXPECT_EQ(waypoint->serverId, 3);
  EXPECT_FALSE(waypoint->isCamp()) << "no visibility is private";
}

// The index, time, travel mode and synced flag must be present with the right kind. No text is
// turned into a flag or a time, and no number into a text.
TEST(ExplorerRecords, MissingOrMistypedRequiredFieldsFail) {
  // The four fields that cells and revisits have in common, under the same indices. Each case
  // below changes exactly one of these pairs.
  const std::vector<record_box::Pair> full = {{0, Value(kCellText)},
                                              {1, storedLocalTime(kEnteredAt)},
                                              {2, Value(std::string("walk"))},
                                              {3, Value(true)}};
  // One change to the full list: the pair with this index is either replaced or dropped.
  struct Case {
    const char* name;
    int index;
    std::optional<Value> replacement;  // none: the field is left out
  };
  const Case cases[] = {
      {"no index", 0, std::nullopt},
      {"no travel mode", 2, std::nullopt},
      {"a text for the synced flag", 3, Value(std::string("true"))},
      {"a number for the index", 0, Value(std::int64_t(5))},
      {"a text for the time", 1, Value(std::string("2024-07-01"))},
  };
  // Copies the full list pair by pair and changes only the one with the case's index. For index 2
  // without a replacement the pairs 0, 1 and 3 remain; for index 0 with the number 5 all four
  // remain, the first of them mistyped.
  for (const Case& c : cases) {
    std::vector<record_box::Pair> pairs;
    for (const auto& pair : full) {
      if (pair.index != c.index) {
        pairs.push_back(pair);
      } else if (c.replacement) {
        pairs.push_back({pair.index, *c.replacement});
      }
    }
    // The same pairs go through both adapters, as a cell and a revisit keep these fields under the
    // same indices. A change to one layout alone would show up here.
    EXPECT_THROW(readHandMade<ExploredCell>(ExploredCellAdapter::kTypeId, pairs), RecordTypeError)
        << c.name;
    EXPECT_THROW(readHandMade<CellRevisit>(CellRevisitAdapter::kTypeId, pairs), RecordTypeError)
        << c.name;
  }
  EXPECT_THROW(readHandMade<ExplorerWaypoint>(ExplorerWaypointAdapter::kTypeId,
                                              {{0, Value(std::string("1"))},
                                               {1, Value(50.0)},
                                               {2, Value(14.0)},
                                               {3, Value(std::string("Tábor"))},
                                               {5, storedLocalTime(kEnteredAt)}}),
               RecordTypeError)
      << "no icon";

  // The count promises more pairs than there are.
  try {
    // The last argument is the count written into the box: 5, while only two pairs follow. The
    // reader runs out of bytes when it looks for the third pair.
    readHandMade<ExploredCell>(ExploredCellAdapter::kTypeId, {full[0], full[1]}, 5);
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test.
    FAIL() << "short data read";
  } catch (const std::exception& e) {
    // The handler takes every std::exception, so it is the text that tells running out of data
    // from another read error.
    EXPECT_STREQ(e.what(), "Unexpected end of data.");
  }
}

// Both records turn local time into UTC and always write milliseconds. The last check uses a
// winter date, when Prague is one hour ahead: 03:04:05 becomes 02:04:05.000Z.
TEST(ExplorerRecords, TheServerFormIsInUtcWithStepsOnlyWhenCounted) {
  testing_support::PragueTimeZone prague;  // two hours east of UTC in July
  // Made after the zone is set, so that 10:15 means Prague time and gives 08:15 UTC. kEnteredAt
  // will not do here: it is built before the test runs, under the machine's own zone.
  const QDateTime at(QDate(2024, 7, 1), QTime(10, 15, 0, 123));
  struct Case {
    std::optional<qint64> steps;
    const char* cell;
    const char* revisit;
  };
  // No steps and 0 steps give the same text without a "steps" key; only 12 adds one. The two forms
  // differ in the name of the time key, "exploredAt" for a cell and "visitedAt" for a revisit.
  const Case cases[] = {
      {std::nullopt,
       R"({"h3Index":"8a1e35b6e6dffff","exploredAt":"2024-07-01T08:15:00.123Z","travelMode":"walk"})",
       R"({"h3Index":"8a1e35b6e6dffff","visitedAt":"2024-07-01T08:15:00.123Z","travelMode":"walk"})"},
      {0,
       R"({"h3Index":"8a1e35b6e6dffff","exploredAt":"2024-07-01T08:15:00.123Z","travelMode":"walk"})",
       R"({"h3Index":"8a1e35b6e6dffff","visitedAt":"2024-07-01T08:15:00.123Z","travelMode":"walk"})"},
      {12,
       R"({"h3Index":"8a1e35b6e6dffff","exploredAt":"2024-07-01T08:15:00.123Z","travelMode":"walk","steps":12})",
       R"({"h3Index":"8a1e35b6e6dffff","visitedAt":"2024-07-01T08:15:00.123Z","travelMode":"walk","steps":12})"},
  };
  // The dumped texts are compared whole, so the order of the keys is checked along with their
  // values.
  for (const Case& c : cases) {
    EXPECT_EQ(
        ExploredCell(QString::fromStdString(kCellText), at, QStringLiteral("walk"), false, c.steps)
            .toApiJson()
            .dump(),
        c.cell);
    EXPECT_EQ(
        CellRevisit(QString::fromStdString(kCellText), at, QStringLiteral("walk"), false, c.steps)
            .toApiJson()
            .dump(),
        c.revisit);
  }
  // Whole seconds still carry their three digits.
  EXPECT_EQ(ExploredCell(QString::fromStdString(kCellText),
                         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QStringLiteral("run"))
                .toApiJson()["exploredAt"],
            "2024-01-02T02:04:05.000Z");
}

// A time without a zone is taken as local and one with a Z as UTC. A row that lacks a key or holds
// a wrong value throws and gives no half-filled cell.
TEST(ExplorerRecords, ServerRowsReadTheirTimesAndRefuseMissingKeys) {
  testing_support::PragueTimeZone prague;
  const auto local = ExploredCell::fromServerJson(
      Json{{"h3Index", kCellText}, {"exploredAt", "2024-07-01 10:15:00"}, {"travelMode", "run"}});
  EXPECT_EQ(local.h3Index, QString::fromStdString(kCellText));
  EXPECT_EQ(local.exploredAt, QDateTime(QDate(2024, 7, 1), QTime(10, 15)));
  // Comparing wall times alone could hide a wrong zone. The instant settles it: 10:15 in Prague in
  // July is 08:15 UTC.
  EXPECT_EQ(local.exploredAt.toUTC().time(), QTime(8, 15)) << "read as local time";
  EXPECT_EQ(local.travelMode, u"run");
  // The row has no such key: a cell that comes from the server counts as synced already.
  EXPECT_TRUE(local.synced);
  EXPECT_EQ(local.steps, std::nullopt);

  const auto utc = ExploredCell::fromServerJson(
      Json{{"h3Index", kCellText}, {"exploredAt", "2024-07-01T10:15:00Z"}, {"travelMode", "walk"}});
  // The Z fixes the instant at 10:15 UTC, which is 12:15 on a Prague clock, so the comparison is
  // made in UTC.
  EXPECT_EQ(utc.exploredAt.toUTC(), QDateTime(QDate(2024, 7, 1), QTime(10, 15), Qt::UTC));

  const Json good = {
      {"h3Index", kCellText}, {"exploredAt", "2024-07-01 10:15:00"}, {"travelMode", "run"}};
  struct Case {
    const char* name;
    Json row;
  };
  std::vector<Case> cases = {{"not an object", Json::array()}};
  for (const char* key : {"h3Index", "exploredAt", "travelMode"}) {
    // Each case starts from a fresh copy of the good row, so the erased key is the only thing
    // wrong with it.
    Json missing = good;
    missing.erase(key);
    cases.push_back({key, missing});
  }
  Json number = good;
  // An index must arrive as text; a number is refused and not converted.
  number["h3Index"] = 622236750694711295LL;
  cases.push_back({"a number for the index", number});
  Json badTime = good;
  badTime["exploredAt"] = "yesterday";
  cases.push_back({"a time that is none", badTime});
  for (const Case& c : cases) {
    EXPECT_THROW(ExploredCell::fromServerJson(c.row), RecordTypeError) << c.name;
  }
}

// The match is exact and minds the case, so "Camp" is not camp. No visibility and a null string
// both count as private.
TEST(ExplorerRecords, OnlyCampVisibilityIsCamp) {
  const std::pair<std::optional<QString>, bool> cases[] = {
      {std::nullopt, false},
      {QString(), false},
      {QStringLiteral("private"), false},
      {QStringLiteral("camp"), true},
      {QStringLiteral("Camp"), false},
  };
  for (const auto& [visibility, camp] : cases) {
    ExplorerWaypoint waypoint;
    waypoint.visibility = visibility;
    EXPECT_EQ(waypoint.isCamp(), camp)
        << visibility.value_or(QStringLiteral("<none>")).toStdString();
  }
}

}  // namespace
