// The karma records read the server's replies strictly: numbers as numbers, texts as texts, also
// under keys they do not keep; missing and null values read as zero, empty or none.

#include "models/karma_models.h"

#include <gtest/gtest.h>

// An absent key and a null give the same default, so the surname is empty whether it is null or
// not sent.
TEST(KarmaModelsTest, LeaderboardRowsTakeDefaultsForMissingAndNullValues) {
  const KarmaLeaderboardEntry row = KarmaLeaderboardEntry::fromJson(
      {{"nId", 7.9}, {"sName", "Eva"}, {"sSurname", nullptr}, {"fKarma", 81}, {"fGiven", 3.5}});
  // A whole-number field cuts the fraction: 7.9 gives 7.
  EXPECT_EQ(row.nId, 7);
  EXPECT_EQ(row.sName, QStringLiteral("Eva"));
  EXPECT_TRUE(row.sSurname.isEmpty());
  EXPECT_EQ(row.fKarma, 81.0);
  // The row always has a status; when none is sent it holds an empty label and no gold.
  EXPECT_TRUE(row.status.label.isEmpty());
  EXPECT_FALSE(row.status.gold);

  const KarmaLeaderboardEntry gold = KarmaLeaderboardEntry::fromJson(
      {{"nId", 1}, {"status", {{"label", "Slušňák"}, {"gold", true}, {"icon", "x"}}}});
  EXPECT_EQ(gold.status.label, QStringLiteral("Slušňák"));
  EXPECT_TRUE(gold.status.gold);
}

// Nothing is converted between kinds: "1" is no number, true is no number, 1 is no flag and an
// array is no object. One such value fails the whole reply.
TEST(KarmaModelsTest, AValueOfAnotherKindFailsTheReplyAlsoUnderKeysNotKept) {
  const std::pair<const char*, Json> bad[] = {
      {"fKarma", "12.5"},        {"nId", "1"},         {"sName", 5},
      {"fReceived", "1"},        {"fSelfKarma", true}, {"status", "ok"},
      {"status", Json::array()},
  };
  for (const auto& [key, value] : bad) {
    // Each round starts from a new valid row, so the value put in next is the only one that can
    // make it fail.
    Json row = {{"nId", 1}};
    row[key] = value;
    EXPECT_THROW(KarmaLeaderboardEntry::fromJson(row), RecordTypeError) << key;
  }
  EXPECT_THROW(KarmaStatus::fromJson({{"class", 3}}), RecordTypeError);
  EXPECT_THROW(KarmaStatus::fromJson({{"gold", 1}}), RecordTypeError);
  EXPECT_THROW(KarmaPersonDetail::fromJson({{"nYear", "2025"}}), RecordTypeError);
  EXPECT_THROW(KarmaHistory::fromJson({{"count", "2"}}), RecordTypeError);
  EXPECT_THROW(KarmaGivenData::fromJson({{"sEmoji", 1}}), RecordTypeError);
  EXPECT_THROW(KarmaDashboardData::fromJson({{"topKat", "x"}}), RecordTypeError);
  EXPECT_THROW(KarmaDashboardData::fromJson({{"quote", Json::array()}}), RecordTypeError);
  EXPECT_THROW(KarmaLeaderboardEntry::fromJson(Json::array()), RecordTypeError);
}

TEST(KarmaModelsTest, AnIntegerOutsideSixtyFourBitsFailsLikeANonFiniteOne) {
  // A signed 64-bit integer ends near 9.22e18, so 1e19 does not fit. 18446744073709551615 is 2^64
  // - 1 and fits only an unsigned one; the last number fits neither. Should its parsing fail, the
  // null put in its place would read as 0 without an error, and the check below would report it.
  const Json beyond[] = {Json(1e19), Json(-1e19), Json(18446744073709551615ULL),
                         json::parse(QByteArrayLiteral("99999999999999999999")).value_or(Json())};
  for (const Json& value : beyond) {
    EXPECT_THROW(KarmaLeaderboardEntry::fromJson({{"nId", value}}), RecordTypeError) << value;
    EXPECT_THROW(KarmaTodayStats::fromJson({{"eventsCount", value}}), RecordTypeError) << value;
  }
  // 9.2e18 is just inside the range and must come through exactly.
  EXPECT_EQ(KarmaLeaderboardEntry::fromJson({{"nId", 9.2e18}}).nId, 9200000000000000000LL);
  // The cut goes towards zero: -7.9 gives -7 and not -8.
  EXPECT_EQ(KarmaLeaderboardEntry::fromJson({{"nId", -7.9}}).nId, -7);
}

// The input names the easter egg first, yet the own title leads the list, so the order does not
// come from the reply. The null title leaves no gap.
TEST(KarmaModelsTest, TitlesComeInTheirFixedOrderSkippingAbsentOnes) {
  const KarmaPersonDetail detail = KarmaPersonDetail::fromJson(
      {{"fKarma", 55.5},
       {"profile",
        {{"easterEgg", {{"emoji", "🥚"}, {"title", "Vajíčko"}}},
         {"karmaTitle", nullptr},
         {"selfTitle", {{"emoji", "🪞"}, {"title", "Sám sobě"}, {"description", nullptr}}}}}});
  const QList<KarmaTitle> titles = detail.profile.allTitles();
  // The size is asserted because the lines below index the list.
  ASSERT_EQ(titles.size(), 2);
  EXPECT_EQ(titles[0].title, QStringLiteral("Sám sobě"));
  EXPECT_TRUE(titles[0].description.isEmpty());
  EXPECT_EQ(titles[1].emoji, QStringLiteral("🥚"));
  EXPECT_TRUE(KarmaPersonDetail::fromJson(Json::object()).profile.allTitles().isEmpty());
  // Only null or absence skips a title. A value of another kind still fails.
  EXPECT_THROW(KarmaPersonDetail::fromJson({{"profile", {{"leaderTitle", "x"}}}}), RecordTypeError);
}

TEST(KarmaModelsTest, HistoryGivenAndDashboardReadTheirParts) {
  // The second entry has no date and is kept all the same.
  const KarmaHistory history = KarmaHistory::fromJson(
      {{"history", {{{"date", "2025-07-01"}, {"karma", 50}}, {{"karma", 52.5}}}}});
  ASSERT_EQ(history.history.size(), 2);
  EXPECT_EQ(history.history[1].karma, 52.5);
  EXPECT_TRUE(KarmaHistory::fromJson({{"history", nullptr}}).history.isEmpty());
  // A single entry that is not an object fails the whole history and is not skipped.
  EXPECT_THROW(KarmaHistory::fromJson({{"history", {1}}}), RecordTypeError);

  const KarmaGivenData given =
      KarmaGivenData::fromJson({{"fReward", 10}, {"fPunishment", 2.5}, {"sText", nullptr}});
  EXPECT_EQ(given.fReward, 10.0);
  EXPECT_EQ(given.fPunishment, 2.5);
  EXPECT_TRUE(given.sText.isEmpty());

  // Each part of the dashboard is optional by itself: the null "blackhole" and the absent
  // "influencer" both read as none, while the others are filled.
  const KarmaDashboardData dashboard = KarmaDashboardData::fromJson(
      {{"rocket", {{"nId", 1}, {"sName", "Eva"}, {"fTotal", 12}}},
       {"blackhole", nullptr},
       {"topKat", {{"sName", "Mňau"}}},
       {"todayStats", {{"eventsCount", 4.0}, {"fRewards", 12}, {"fPunishments", 3}}},
       {"quote", {{"sNote", "Ha!"}, {"sPersonName", "Jan"}, {"hahaCount", 2}}}});
  ASSERT_TRUE(dashboard.rocket);
  EXPECT_EQ(dashboard.rocket->sName, QStringLiteral("Eva"));
  EXPECT_FALSE(dashboard.blackhole);
  EXPECT_FALSE(dashboard.influencer);
  ASSERT_TRUE(dashboard.todayStats);
  // A count sent as 4.0 is still a number and reads as 4.
  EXPECT_EQ(dashboard.todayStats->eventsCount, 4);
  ASSERT_TRUE(dashboard.quote);
  EXPECT_EQ(dashboard.quote->sNote, QStringLiteral("Ha!"));
  // An empty reply is valid and leaves the day's statistics unset, which differs from statistics
  // full of zeros.
  EXPECT_FALSE(KarmaDashboardData::fromJson(Json::object()).todayStats);
}
