// The QR game records read strictly (numbers as numbers, texts as texts, a wrong kind fails the
// whole record) and write back every key in order, so the caches read back what they stored.

#include "models/qr_game_models.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

namespace {

// Collects the keys by walking the object in its own order, so comparing the result with a list
// checks the order as well as the names. Json must keep keys as they were inserted: the writer
// tests expect "sName" ahead of "sDescription", which an object sorted by key would not give.
std::vector<std::string> qrRecordKeys(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Twenty nines are about 1.0e20, above the unsigned 64-bit limit of about 1.8e19. The number is
// parsed from text because no standard C++ integer literal can hold it.
Json qrBeyond64Bits() {
  return json::parse(QByteArrayLiteral("99999999999999999999")).value_or(Json());
}

}  // namespace

// Covers what a game accepts: missing members take defaults, a fractional id is cut and an
// unreadable date becomes no date. The values that make the whole record fail are in the next
// test.
TEST(QrGameModelsTest, GameReadsNumbersModesAndDatesByTheirRules) {
  // 7.9 is cut to 7, not rounded to 8. The record has no other member, so the mode checked next is
  // the default one.
  const QrGame bare = QrGame::fromJson({{"nId", 7.9}});
  EXPECT_EQ(bare.nId, 7);
  EXPECT_EQ(bare.sMode, QStringLiteral("free"));
  EXPECT_FALSE(bare.isChain());
  EXPECT_FALSE(bare.isTeam());
  // The mode is matched with its exact case: "Chain" is read without an error but does not make a
  // chain game.
  EXPECT_FALSE(QrGame::fromJson({{"sMode", "Chain"}}).isChain());
  EXPECT_TRUE(QrGame::fromJson({{"sMode", "chain"}}).isChain());
  EXPECT_TRUE(QrGame::fromJson({{"sMode", "team"}}).isTeam());
  // A name given as a number is turned into its text, while the same kind of value for sMode makes
  // the record fail, as the table of bad values in the next test shows.
  EXPECT_EQ(QrGame::fromJson({{"sName", 12}}).sName, QStringLiteral("12"));

  // An empty expected value means that the date is dropped and the game still reads. No row in
  // this table should throw.
  struct DateCase {
    const char* what;
    Json value;
    std::optional<QDateTime> expected;
  };
  const QDateTime tenLocal(QDate(2025, 7, 1), QTime(10, 0));
  const QDateTime tenUtc(QDate(2025, 7, 1), QTime(10, 0), Qt::UTC);
  // The object names the zone "UTC" and still reads as 10:00 local time, so its zone members do
  // not move the clock time. A text with Z or an offset is an instant kept in UTC: 12:00 at +02:00
  // becomes 10:00 UTC. A plain number, even one that looks like a time stamp, gives no date.
  const DateCase dates[] = {
      {"object",
       {{"date", "2025-07-01 10:00:00.000000"}, {"timezone_type", 3}, {"timezone", "UTC"}},
       tenLocal},
      {"local text", "2025-07-01T10:00:00", tenLocal},
      {"Z", "2025-07-01T10:00:00.000Z", tenUtc},
      {"offset", "2025-07-01T12:00:00+02:00", tenUtc},
      {"no date", "včera", std::nullopt},
      {"number", 1751364000000, std::nullopt},
      {"object without date", {{"timezone", "UTC"}}, std::nullopt},
  };
  for (const DateCase& c : dates) {
    const QrGame game = QrGame::fromJson({{"dtStarted", c.value}});
    EXPECT_EQ(game.dtStarted, c.expected) << c.what;
    if (c.expected) {
      // QDateTime compares instants, so on a machine whose local zone is UTC a local 10:00 equals
      // a UTC 10:00. The time spec and the clock time are compared as well to tell the two apart.
      EXPECT_EQ(game.dtStarted->timeSpec(), c.expected->timeSpec()) << c.what;
      EXPECT_EQ(game.dtStarted->time(), c.expected->time()) << c.what;
    }
  }
}

TEST(QrGameModelsTest, AValueOfAnotherKindFailsTheRecordAndItsList) {
  // One row names a record type, the key to spoil and the value to put there. The type is a text
  // because read below picks the matching fromJson by it.
  struct Bad {
    const char* record;
    const char* key;
    Json value;
  };
  // A text holding digits is not a number, true is not 1, and a number beyond 64 bits fails
  // instead of being cut. The date object with a number under "date" also fails, though a date
  // object lacking that key only gives no date.
  const Bad bad[] = {
      {"game", "nId", "7"},
      {"game", "nId", true},
      {"game", "nId", qrBeyond64Bits()},
      {"game", "nCheckpoints", Json::array()},
      {"game", "sMode", 1},
      {"game", "dtEnded", {{"date", 5}}},
      {"checkpoint", "nOrder", "2"},
      {"checkpoint", "fLat", "49.1"},
      {"checkpoint", "sCode", 17},
      {"progress", "nScanPoints", "3"},
      {"scan", "sReason", false},
      {"score", "nTotalPoints", "10"},
      {"team row", "nTeamId", "5"},
      {"sticker", "nBatch", "1"},
  };
  for (const Bad& b : bad) {
    // The row starts with a good id, and the assignment adds the bad member or replaces the id
    // when the key is "nId". The spoiled member is therefore the one wrong value in the row.
    Json row = {{"nId", 1}};
    row[b.key] = b.value;
    const std::string record = b.record;
    // Casting each result to void gives all the returns the same type. A record name that matches
    // none of the tests falls through to QrSticker, so a new kind of record in the table needs its
    // own branch here, or it would be read as a sticker.
    const auto read = [&] {
      if (record == "game") return (void)QrGame::fromJson(row);
      if (record == "checkpoint") return (void)QrCheckpoint::fromJson(row);
      if (record == "progress") return (void)QrProgressEntry::fromJson(row);
      if (record == "scan") return (void)QrScanResult::fromJson(row);
      if (record == "score") return (void)QrScoreEntry::fromJson(row);
      if (record == "team row") return (void)QrTeamScoreEntry::fromJson(row);
      (void)QrSticker::fromJson(row);
    };
    EXPECT_THROW(read(), RecordTypeError) << b.record << " " << b.key;
  }
  // A bad row of the standings is left out; the others keep their places.
  const QrScoreboardResponse standings = QrScoreboardResponse::fromJson(
      {{"scoreboard",
        Json::array({{{"nPersonId", 1}}, {{"nPersonId", "2"}}, 3, {{"nPersonId", 4}}})}});
  // Of the four rows, the one with a text id and the bare 3 are dropped, which leaves ids 1 and 4.
  // The assertion stops the test before the indexing below if the size is wrong.
  ASSERT_EQ(standings.scoreboard.size(), 2);
  EXPECT_EQ(standings.scoreboard[0].nPersonId, 1);
  EXPECT_EQ(standings.scoreboard[1].nPersonId, 4);
  // Leaving out bad rows applies inside the list only. When "scoreboard" is not a list at all, the
  // whole response fails.
  EXPECT_THROW(QrScoreboardResponse::fromJson({{"scoreboard", "none"}}), RecordTypeError);
  EXPECT_THROW(QrGame::fromJson(Json::array()), RecordTypeError);
}

TEST(QrGameModelsTest, FlagsTakeOnlyTheirOwnForms) {
  // Each value is tried against two rules. They differ just for the number 1, which the looser
  // rule takes as true and the stricter one does not.
  struct FlagCase {
    Json value;
    bool disabled;  // the true-or-1 rule
    bool accepted;  // the true-only rule
  };
  // 1.0 counts as 1, but the text "1" does not. A value of an unfit kind reads as false here and
  // throws nothing, unlike the numbers and texts of the same records.
  const FlagCase flags[] = {
      {true, true, true}, {1, true, false},      {1.0, true, false},      {"1", false, false},
      {0, false, false},  {false, false, false}, {nullptr, false, false},
  };
  for (const FlagCase& f : flags) {
    // bDisabled and bUsed follow the looser rule, bAccepted and isLive the stricter one. A scan is
    // therefore accepted on a real true and not on a 1.
    EXPECT_EQ(QrCheckpoint::fromJson({{"bDisabled", f.value}}).bDisabled, f.disabled) << f.value;
    EXPECT_EQ(QrSticker::fromJson({{"bUsed", f.value}}).bUsed, f.disabled) << f.value;
    EXPECT_EQ(QrScanResult::fromJson({{"bAccepted", f.value}}).bAccepted, f.accepted) << f.value;
    EXPECT_EQ(QrScoreboardResponse::fromJson({{"isLive", f.value}}).isLive, f.accepted) << f.value;
  }
}

TEST(QrGameModelsTest, WritersEmitEveryKeyInOrderAndReadBackEqual) {
  QrGame game;
  game.nId = 3;
  game.sName = QStringLiteral("Les");
  game.sMode = QStringLiteral("chain");
  // One date is in UTC and the other in local time, so that both written forms are covered. The
  // description and the remaining dates stay unset to show how absent values are written.
  game.dtStarted = QDateTime(QDate(2025, 7, 1), QTime(8, 30), Qt::UTC);
  game.dtCreated = QDateTime(QDate(2025, 6, 30), QTime(20, 0));
  const Json written = game.toJson();
  EXPECT_EQ(qrRecordKeys(written),
            (std::vector<std::string>{"nId", "sName", "sDescription", "sMode", "dtStarted",
                                      "dtEnded", "dtScheduledEnd", "nCheckpoints", "nCreatedBy",
                                      "sCreatorName", "sCreatorSurname", "dtCreated"}));
  // An absent value is written as null under its key instead of being left out, which is why the
  // key list above is complete for a partly filled game.
  EXPECT_TRUE(written["sDescription"].is_null());
  // The trailing Z marks a UTC time and its absence a local one. The reader relies on that mark to
  // restore the time spec, so dropping it would shift the start time on a machine outside UTC.
  EXPECT_EQ(written["dtStarted"], "2025-07-01T08:30:00.000Z");
  EXPECT_EQ(written["dtCreated"], "2025-06-30T20:00:00.000");
  // The record goes through dumped text and back, as it would in a cache, so the test covers the
  // text form as well as the Json tree.
  const QrGame back = QrGame::fromJson(json::parse(json::dump(written)).value());
  EXPECT_EQ(back, game);
  // Equal instants do not prove equal time specs, so these are checked apart from the comparison
  // of the games.
  EXPECT_EQ(back.dtStarted->timeSpec(), Qt::UTC);
  EXPECT_EQ(back.dtCreated->timeSpec(), Qt::LocalTime);

  QrCheckpoint checkpoint;
  checkpoint.nId = 4;
  checkpoint.nGameId = 3;
  checkpoint.sCode = QStringLiteral("AB");
  checkpoint.fLat = 49.5;
  checkpoint.fMaxDistance = 25;
  checkpoint.bDisabled = true;
  const Json cp = checkpoint.toJson();
  EXPECT_EQ(qrRecordKeys(cp), (std::vector<std::string>{
                                  "nId", "nGameId", "sCode", "nOrder", "sLabel", "nPoints", "sHint",
                                  "fLat", "fLng", "fMaxDistance", "sImageUrl", "bDisabled"}));
  // The latitude is set and the longitude is not, and each is written on its own: 49.5 beside
  // null.
  EXPECT_TRUE(cp["fLng"].is_null());
  EXPECT_EQ(cp["bDisabled"], true);
  EXPECT_EQ(QrCheckpoint::fromJson(cp), checkpoint);

  QrProgressEntry entry{.nId = 4, .bScanned = true};
  const Json pe = entry.toJson();
  EXPECT_EQ(qrRecordKeys(pe),
            (std::vector<std::string>{"nId", "bScanned", "dtScannedAt", "nScanPoints"}));
  EXPECT_TRUE(pe["nScanPoints"].is_null());
  // The entry has no scan time and no points. Both are written as null and must read back as
  // absent, not as zero, for the two entries to be equal.
  EXPECT_EQ(QrProgressEntry::fromJson(pe), entry);
}

TEST(QrGameModelsTest, StandingsRowsFollowTheMode) {
  // The first row has no team id and the second no person id. Each still reads as either kind of
  // row because missing ids are allowed, so the mode alone decides which list gets filled.
  const Json rows = Json::array({{{"nPersonId", 1}, {"sName", "Eva"}, {"sSurname", "Malá"}},
                                 {{"nTeamId", 2}, {"sName", "Lišky"}, {"nScans", 3}}});
  const QrScoreboardResponse team =
      QrScoreboardResponse::fromJson({{"mode", "team"}, {"scoreboard", rows}});
  EXPECT_TRUE(team.isTeamMode());
  EXPECT_TRUE(team.scoreboard.isEmpty());
  ASSERT_EQ(team.teamScoreboard.size(), 2);
  // The row carries no colour and takes this grey by default.
  EXPECT_EQ(team.teamScoreboard[0].sColor, QStringLiteral("#888888"));
  EXPECT_EQ(team.teamScoreboard[1].nScans, 3);
  // A null mode behaves like "free": the rows go to the personal list and the team list stays
  // empty.
  for (const Json& mode : {Json("free"), Json(nullptr)}) {
    const QrScoreboardResponse free =
        QrScoreboardResponse::fromJson({{"mode", mode}, {"scoreboard", rows}});
    EXPECT_EQ(free.scoreboard.size(), 2);
    EXPECT_TRUE(free.teamScoreboard.isEmpty());
  }
  EXPECT_EQ(QrScoreboardResponse::fromJson(Json::object()), QrScoreboardResponse::empty());

  QrScoreEntry row{.sName = QStringLiteral("Eva"), .sSurname = QStringLiteral("Malá")};
  EXPECT_EQ(row.displayName(), QStringLiteral("Eva Malá"));
  // An empty nickname counts as none, so no pair of empty quotes appears between the names.
  row.sNickname = QString();
  EXPECT_EQ(row.displayName(), QStringLiteral("Eva Malá"));
  row.sNickname = QStringLiteral("Veverka");
  EXPECT_EQ(row.displayName(), QStringLiteral("Eva \"Veverka\" Malá"));
}

TEST(QrGameModelsTest, ATeamTakesItsOwnMembersInListOrder) {
  // One list holds the members of several teams, and each team picks its own by id. The 5.0
  // matches team 5 because the ids are compared as numbers.
  const Json members = Json::array({{{"nTeamId", 5}, {"nPersonId", 10}},
                                    {{"nTeamId", 6}, {"nPersonId", 11}},
                                    {{"nTeamId", 5.0}, {"nPersonId", 12}},
                                    {{"nPersonId", 13}}});
  const QrTeam five = QrTeam::fromJson({{"nId", 5}, {"sName", "Lišky"}}, members);
  ASSERT_EQ(five.members.size(), 2);
  EXPECT_EQ(five.members[0].nPersonId, 10);
  EXPECT_EQ(five.members[1].nPersonId, 12);
  EXPECT_EQ(five.sColor, QStringLiteral("#888888"));
  // Without an id a team gathers the members without one.
  const QrTeam none = QrTeam::fromJson({{"sName", "?"}}, members);
  ASSERT_EQ(none.members.size(), 1);
  EXPECT_EQ(none.members[0].nPersonId, 13);
  EXPECT_THROW(QrTeam::fromJson({{"nId", 5}, {"nGameId", "1"}}, members), RecordTypeError);
  // A member whose team id is a text is not passed over as belonging elsewhere: it fails the whole
  // team. This is stricter than the standings, where a bad row is just left out.
  EXPECT_THROW(QrTeam::fromJson({{"nId", 5}}, Json::array({{{"nTeamId", "5"}}})), RecordTypeError);
  EXPECT_THROW(QrTeam::fromJson({{"nId", 5}}, Json::array({{{"nTeamId", 5}, {"sSurname", 1}}})),
               RecordTypeError);
}

TEST(QrGameModelsTest, RefusalReasonsHaveTheirMessages) {
  // The locale is set by a static call and stays in force, so each message below depends on the
  // latest call. The test ends with Czech selected.
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(qrScanReasonMessage(QStringLiteral("out_of_range")),
            QStringLiteral("You're too far from the checkpoint. Move closer."));
  // A reason without a message of its own gets the general refusal, and so does a missing reason
  // in the last check.
  EXPECT_EQ(qrScanReasonMessage(QStringLiteral("elsewhere")),
            QStringLiteral("Scan was not accepted."));
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_EQ(qrScanReasonMessage(QStringLiteral("duplicate")),
            QStringLiteral("Toto stanoviště jsi už naskenoval/a."));
  EXPECT_EQ(qrScanReasonMessage(std::nullopt), QStringLiteral("Sken nebyl přijat."));
}
