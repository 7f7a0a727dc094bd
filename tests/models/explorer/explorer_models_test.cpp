// The explorer's server records: required keys, the fallbacks of optional ones, numbers cut to
// integers, and the three date-time readings.

#include <gtest/gtest.h>

#include "models/explorer/explorer_models.h"
#include "models/record_fields.h"
#include "support/prague_time_zone.h"

namespace {

// A score with gaps: revisitSteps is null, there is no totalStepsAllTime, and byMode has no "run".
Json scoreJson() {
  return Json::parse(R"({"totalPoints": 12.7, "totalSteps": 1200, "revisitSteps": null,
      "byMode": {"walk": {"cells": 3, "points": 30}, "vehicle": {"cells": 2, "points": 2}}})");
}

// The nickname is empty and the times carry no zone; tests change a copy of this to reach the
// other cases.
Json incomingJson() {
  return Json::parse(R"({"nOwnerId": 9, "sShareMode": "precise", "sName": "Jana",
      "sNickname": "", "sSurname": "Nováková", "sH3Index": "8a1e35b6e6dffff",
      "dtExploredAt": "2024-07-01 10:00:00", "dtLastExplorerSync": "2024-07-01 10:15:00",
      "fLat": 50.1, "fLng": 14.4})");
}

Json cellDetailJson() {
  return Json::parse(R"({"h3Index": "8a1e35b6e6dffff", "travelMode": "walk",
      "exploredAt": "2024-07-01 10:15:00", "stepsToDiscover": null, "revisitCount": 2,
      "revisitSteps": null, "totalSteps": 140, "lastVisitedAt": "2024-07-02 08:00:00"})");
}

TEST(ExplorerModels, ScoreFallbacksAndModes) {
  const ExplorerScore score = ExplorerScore::fromJson(scoreJson());
  // 12.7 points are cut to 12, not rounded to 13.
  EXPECT_EQ(score.totalPoints, 12);
  EXPECT_EQ(score.totalSteps, 1200);
  EXPECT_EQ(score.revisitSteps, 0);
  // Without an all-time count the score reuses totalSteps, 1200. When the server sends one, as
  // with 5000 below, that one is used.
  EXPECT_EQ(score.totalStepsAllTime, 1200);
  EXPECT_EQ(score.run.cells, 0);
  EXPECT_EQ(score.run.points, 0);
  EXPECT_EQ(score.walk.points, 30);
  // The cells are summed over the modes: 3 walked, 2 by vehicle and 0 for the missing run.
  EXPECT_EQ(score.cells(), 5);

  Json later = scoreJson();
  later["totalStepsAllTime"] = 5000;
  EXPECT_EQ(ExplorerScore::fromJson(later).totalStepsAllTime, 5000);
}

TEST(ExplorerModels, MissingOrMistypedRequiredValuesFail) {
  // make builds the broken JSON and read picks the reader, so one loop can serve three record
  // types.
  struct Case {
    const char* name;
    std::function<Json()> make;
    std::function<void(const Json&)> read;
  };
  // Both helpers take the JSON by value and return the changed copy, so each case spoils a fresh
  // sample in one place.
  const auto withOut = [](Json json, const char* key) {
    json.erase(key);
    return json;
  };
  const auto withValue = [](Json json, const char* key, Json value) {
    json[key] = std::move(value);
    return json;
  };
  const auto score = [](const Json& j) { ExplorerScore::fromJson(j); };
  const auto incoming = [](const Json& j) { IncomingPosition::fromJson(j); };
  const auto detail = [](const Json& j) { CellDetail::fromJson(j); };
  // A mode may be missing, but one that is sent needs its points, as the "run" case shows.
  // dtExploredAt is refused both when unreadable and when it ends in Z; the optional
  // dtLastExplorerSync is treated more gently in the next test.
  const std::vector<Case> cases = {
      {"score without byMode", [&] { return withOut(scoreJson(), "byMode"); }, score},
      {"score with a text byMode", [&] { return withValue(scoreJson(), "byMode", "x"); }, score},
      {"mode without points",
       [&] { return withValue(scoreJson(), "byMode", Json::parse(R"({"run": {"cells": 1}})")); },
       score},
      {"points past 64 bits",
       [&] { return withValue(scoreJson(), "totalPoints", Json::parse("1e30")); }, score},
      {"points as text", [&] { return withValue(scoreJson(), "totalPoints", "12"); }, score},
      {"incoming without owner", [&] { return withOut(incomingJson(), "nOwnerId"); }, incoming},
      {"incoming without cell", [&] { return withOut(incomingJson(), "sH3Index"); }, incoming},
      {"incoming with unreadable dtExploredAt",
       [&] { return withValue(incomingJson(), "dtExploredAt", "včera"); }, incoming},
      {"incoming with a zoned dtExploredAt",
       [&] { return withValue(incomingJson(), "dtExploredAt", "2024-07-01 10:00:00Z"); }, incoming},
      {"detail without lastVisitedAt", [&] { return withOut(cellDetailJson(), "lastVisitedAt"); },
       detail},
      {"detail with unreadable exploredAt",
       [&] { return withValue(cellDetailJson(), "exploredAt", "1. 7. 2024"); }, detail},
      {"detail without h3Index", [&] { return withOut(cellDetailJson(), "h3Index"); }, detail},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.read(c.make()), RecordTypeError) << c.name;
  }
}

TEST(ExplorerModels, IncomingPositionNamesAndSharingTimes) {
  const IncomingPosition plain = IncomingPosition::fromJson(incomingJson());
  // With an empty nickname the name is built from the first name and surname.
  EXPECT_EQ(plain.displayName(), QStringLiteral("Jana Nováková"));
  ASSERT_TRUE(plain.lastSync);
  // The time is sent without a zone and taken as UTC. The ASSERT above guards the dereference.
  EXPECT_EQ(*plain.lastSync, QDateTime(QDate(2024, 7, 1), QTime(10, 15), Qt::UTC));
  EXPECT_EQ(plain.lat, 50.1);
  EXPECT_EQ(plain.h3Index, QStringLiteral("8a1e35b6e6dffff"));

  Json nick = incomingJson();
  nick["sNickname"] = "Jája";
  // The trailing Z makes the text unreadable for this reader. Since the last sync is optional, it
  // becomes unset and the position is still read, whereas the same ending in dtExploredAt fails
  // the record.
  nick["dtLastExplorerSync"] = "2024-07-01 10:15:00Z";
  nick.erase("fLat");
  const IncomingPosition named = IncomingPosition::fromJson(nick);
  EXPECT_EQ(named.displayName(), QStringLiteral("Jája"));
  EXPECT_EQ(named.lastSync, std::nullopt);
  EXPECT_EQ(named.lat, std::nullopt);

  nick.erase("dtLastExplorerSync");
  EXPECT_EQ(IncomingPosition::fromJson(nick).lastSync, std::nullopt);
}

TEST(ExplorerModels, CellDetailTimesAreLocal) {
  // In July, Prague is two hours ahead of UTC, so a reader that took 10:15 as UTC would give
  // another instant and fail below. With a local zone equal to UTC the two readings could not be
  // told apart by their instant.
  testing_support::PragueTimeZone prague;
  const CellDetail detail = CellDetail::fromJson(cellDetailJson());
  EXPECT_EQ(detail.exploredAt.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(detail.exploredAt, QDateTime(QDate(2024, 7, 1), QTime(10, 15)));
  // The two nulls are read differently: stepsToDiscover stays unset, but revisitSteps becomes 0.
  EXPECT_EQ(detail.stepsToDiscover, std::nullopt);
  EXPECT_EQ(detail.revisitCount, 2);
  EXPECT_EQ(detail.revisitSteps, 0);
  EXPECT_EQ(detail.totalSteps, 140);
}

TEST(ExplorerModels, RegionsLeaderboardScopesAndShares) {
  const ExplorerRegionProgress region = ExplorerRegionProgress::fromJson(Json::parse(
      R"({"nId": 1, "sName": "Lipno", "sType": "camp", "totalCells": 40, "exploredCells": 10,
          "percent": 25})"));
  EXPECT_EQ(region.code, std::nullopt);
  EXPECT_DOUBLE_EQ(region.percent, 25.0);
  // The same region without nId is refused, while the missing code above only leaves that field
  // unset.
  EXPECT_THROW(ExplorerRegionProgress::fromJson(Json::parse(
                   R"({"sName": "Lipno", "sType": "camp", "totalCells": 40, "exploredCells": 10,
                       "percent": 25})")),
               RecordTypeError);

  const ExplorerLeaderboardEntry entry = ExplorerLeaderboardEntry::fromJson(Json::parse(
      R"({"rank": 1, "nPersonId": 7.0, "sName": "Eva", "sSurname": "Malá", "nCells": 3,
          "nPoints": 3.0})"));
  // Whole numbers sent as 7.0 are accepted for integer fields.
  EXPECT_EQ(entry.personId, 7);
  EXPECT_EQ(entry.nickname, std::nullopt);

  const ExplorerShareScope all = ExplorerShareScope::fromJson(
      Json::parse(R"({"sScope": "all", "sShareMode": "lastCell", "dtCreated": null})"));
  EXPECT_EQ(all.targetGroupId, std::nullopt);
  // The target is the scope's own word unless a group is meant; then it is the group's id as text,
  // "5" below.
  EXPECT_EQ(all.targetText(), QStringLiteral("all"));
  const ExplorerShareScope group = ExplorerShareScope::fromJson(
      Json::parse(R"({"sScope": "group", "nTargetGroupId": 5, "sShareMode": "precise"})"));
  EXPECT_EQ(group.targetText(), QStringLiteral("5"));
  // An optional date may be missing or null, as dtCreated is above, but a number in its place
  // fails the read.
  EXPECT_THROW(ExplorerShareScope::fromJson(
                   Json::parse(R"({"sScope": "all", "sShareMode": "precise", "dtUpdated": 3})")),
               RecordTypeError);

  const LocationShareEntry share = LocationShareEntry::fromJson(Json::parse(
      R"({"nViewerId": 12, "sShareMode": "precise", "sName": "Petr", "sNickname": "Péťa",
          "sSurname": "Dlouhý"})"));
  EXPECT_EQ(share.viewerId, 12);
  // The nickname is preferred to the full name here too, as with incoming positions.
  EXPECT_EQ(share.displayName(), QStringLiteral("Péťa"));
}

}  // namespace
