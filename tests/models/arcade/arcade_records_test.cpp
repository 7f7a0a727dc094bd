// The arcade records: their box bytes and what damaged bytes do, the upload body's time and copy,
// and the leaderboard row's defaults and type failures.

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "../record_box_support.h"
#include "models/arcade/arcade_records.h"

namespace {

using qorm::Value;
using record_box::Pair;
using record_box::readHandMade;
using record_box::roundTrip;

// The 120 milliseconds are there so that a time cut to whole seconds on its way through the bytes
// fails the comparison.
const QDateTime kPlayed(QDate(2025, 7, 14), QTime(14, 5, 3, 120));

// The fields of a game result as index and value, with each pair's position equal to its index;
// the damaged records below rely on that when they change or erase by position. The time is stored
// in microseconds, hence the milliseconds times 1000.
std::vector<Pair> resultPairs() {
  qorm::ValueMap metadata;
  metadata.set(Value(std::string("won")), Value(true));
  return {{0, Value(std::string("lights_out"))},
          {1, Value(std::string("medium"))},
          {2, Value(std::int64_t(90))},
          {3, Value(std::int64_t(60))},
          {4, Value(qorm::DateTime::local(kPlayed.toMSecsSinceEpoch() * 1000))},
          {5, Value(false)},
          {6, Value(std::move(metadata))}};
}

TEST(ArcadeRecords, RoundTripsAndTheirBytes) {
  const ArcadeGameResult result(QStringLiteral("2048"), QStringLiteral("4x4"), 2048, 187, kPlayed,
                                true, Json{{"bestTile", 256}, {"board", {{"a", 1}}}});
  // Writes the record to bytes and reads it again, so the checks below see only what survived the
  // box format.
  const auto back = roundTrip(result);
  EXPECT_EQ(back->game, result.game);
  EXPECT_EQ(back->variant, result.variant);
  EXPECT_EQ(back->score, 2048);
  EXPECT_EQ(back->playTimeSeconds, 187);
  EXPECT_EQ(back->playedAt, kPlayed);
  EXPECT_TRUE(back->synced);
  EXPECT_EQ(back->metadata, result.metadata);
  // The type byte, then the count 7, index 0 and the game's text.
  const auto bytes = record_box::encode(Value(std::make_shared<ArcadeGameResult>(result)));
  // Stops the test before the bytes are indexed if the encoding is too short.
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes[1], 7);
  EXPECT_EQ(bytes[2], 0);

  const ArcadeSavedGame saved(QStringLiteral("2048"), QStringLiteral("4x4"), QStringLiteral("{}"),
                              120, 45, kPlayed);
  const auto savedBack = roundTrip(saved);
  EXPECT_EQ(savedBack->stateJson, QStringLiteral("{}"));
  EXPECT_EQ(savedBack->score, 120);
  EXPECT_EQ(savedBack->elapsedSeconds, 45);
  EXPECT_EQ(savedBack->savedAt, kPlayed);
  // Not a stored field but put together from two of them: "2048" and "4x4" joined by an
  // underscore.
  EXPECT_EQ(savedBack->storageKey(), QStringLiteral("2048_4x4"));
  // The saved game has six fields, so its count byte is 6 where the result's is 7.
  EXPECT_EQ(record_box::encode(Value(std::make_shared<ArcadeSavedGame>(saved)))[1], 6);
}

// The records are assembled pair by pair, so they can hold what the normal writer would not
// produce.
TEST(ArcadeRecords, HandMadeAndDamagedRecords) {
  // A count of 8 with an extra index 7 reads as the normal record.
  std::vector<Pair> extra = resultPairs();
  extra.push_back({7, Value(std::string("later field"))});
  const auto read = readHandMade<ArcadeGameResult>(ArcadeGameResultAdapter::kTypeId, extra);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->game, QStringLiteral("lights_out"));
  EXPECT_EQ(read->metadata, (Json{{"won", true}}));

  std::vector<Pair> noSynced = resultPairs();
  // Takes out the synced flag. Six pairs are left and the metadata keeps index 6, so the refusal
  // comes from the missing field and not from a shift of the later ones.
  noSynced.erase(noSynced.begin() + 5);
  EXPECT_THROW(readHandMade<ArcadeGameResult>(ArcadeGameResultAdapter::kTypeId, noSynced),
               RecordTypeError)
      << "a missing synced flag is not false";

  std::vector<Pair> huge = resultPairs();
  // A signed 64-bit number ends near 9.2e18, so this double cannot become a score and has to be
  // refused, not cast.
  huge[2].value = Value(1e20);  // beyond 64 bits
  EXPECT_THROW(readHandMade<ArcadeGameResult>(ArcadeGameResultAdapter::kTypeId, huge),
               RecordTypeError);

  std::vector<Pair> fraction = resultPairs();
  fraction[2].value = Value(12.9);
  // A double within range is cut towards zero: 12.9 gives 12, not 13.
  EXPECT_EQ(readHandMade<ArcadeGameResult>(ArcadeGameResultAdapter::kTypeId, fraction)->score, 12);

  // The count promises more pairs than there are.
  try {
    // The last argument is the count written into the data. After the single pair the reader still
    // expects five more and runs out of bytes.
    readHandMade<ArcadeSavedGame>(ArcadeSavedGameAdapter::kTypeId,
                                  {{0, Value(std::string("2048"))}}, 6);
    FAIL() << "short data read";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unexpected end of data.");
  }
}

TEST(ArcadeRecords, TheUploadBodyIsInUtcAndACopy) {
  const QByteArray previous = qgetenv("TZ");
  // The sign in the Etc names is reversed, so GMT-2 is UTC+2 and 14:05:03.120 local time becomes
  // 12:05:03.120Z in the body.
  qputenv("TZ", "Etc/GMT-2");  // two hours east of UTC
  // Makes the C library read TZ again; changing the environment alone need not affect a zone it
  // has already loaded.
  tzset();
  ArcadeGameResult result(QStringLiteral("2048"), QStringLiteral("4x4"), 5, 6,
                          QDateTime(QDate(2025, 7, 14), QTime(14, 5, 3, 120)), false,
                          Json{{"moves", 1}});
  // Built while the changed zone is still in force. The zone is put back before the first check,
  // so a failure cannot leak it into other tests.
  Json body = result.toApiJson();
  if (previous.isEmpty()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", previous);
  }
  tzset();
  // The text fixes the order of the keys as well, and shows that the synced flag is not uploaded.
  EXPECT_EQ(body.dump(), R"({"game":"2048","variant":"4x4","score":5,"playTimeSeconds":6,)"
                         R"("playedAt":"2025-07-14T12:05:03.120Z","metadata":{"moves":1}})");
  body["metadata"]["moves"] = 2;
  EXPECT_EQ(result.metadata, (Json{{"moves", 1}}));
}

// Missing or null keys get defaults, and a fractional score is cut to 12. A wrong type is not
// smoothed over: the text "12" is no score, and an array is no metadata object.
TEST(ArcadeRecords, LeaderboardRows) {
  const auto row = ArcadeLeaderboardEntry::fromJson(
      Json{{"displayName", nullptr}, {"score", 12.9}, {"playedAt", "2025-07-14T12:05:00Z"}});
  EXPECT_EQ(row.displayName, QString());
  EXPECT_EQ(row.score, 12);
  EXPECT_EQ(row.playTimeSeconds, 0);
  EXPECT_EQ(row.metadata, Json::object());
  EXPECT_THROW(ArcadeLeaderboardEntry::fromJson(Json{{"score", "12"}}), RecordTypeError);
  EXPECT_THROW(ArcadeLeaderboardEntry::fromJson(Json{{"metadata", Json::array()}}),
               RecordTypeError);
}

}  // namespace
