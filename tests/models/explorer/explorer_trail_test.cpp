// The recorded trail's box bytes: its own round trip, trails stored before the per-point lists, and
// the fields a read cannot do without.

#include <gtest/gtest.h>

#include "../record_box_support.h"
#include "models/explorer/explorer_trail.h"

namespace {

using qorm::Value;
using record_box::readHandMade;
using record_box::roundTrip;

// The milliseconds are there so that a start stored in whole seconds would not compare equal.
const QDateTime kTrailStart(QDate(2024, 7, 1), QTime(10, 15, 0, 123));

// The stored time counts microseconds, hence the factor 1000 on the milliseconds.
Value trailStoredTime(const QDateTime& time) {
  return Value(qorm::DateTime::local(time.toMSecsSinceEpoch() * 1000));
}

// Encodes a copy of the trail, so the caller's stays as it is, and reads the field count from the
// second byte.
int trailFieldCount(const ExplorerTrail& trail) {
  return record_box::encode(Value(std::make_shared<ExplorerTrail>(trail)))[1];
}

TEST(ExplorerTrailRecord, RoundTripsWithItsFieldCountAndOwner) {
  ExplorerTrail trail(QStringLiteral("1719821700123"), kTrailStart, {49.1, 49.2, 49.3},
                      {16.1, 16.2, 16.3}, kTrailStart.addSecs(61), true);
  trail.timestamps = QList<qint64>{1, 2, 3};
  // The values that mean "none", an altitude of 0 and a -1 for accuracy or heading, are stored
  // like any other. Leaving them out would shift the later values to the wrong points.
  trail.altitudes = QList<double>{0, 230.5, 231};
  trail.accuracies = QList<double>{-1, 4.5, 9};
  trail.headings = QList<qint64>{-1, 0, 360};
  const auto back = roundTrip(trail);
  EXPECT_EQ(back->id, trail.id);
  EXPECT_EQ(back->startedAt, kTrailStart);
  EXPECT_EQ(back->endedAt, kTrailStart.addSecs(61));
  EXPECT_EQ(back->lats, trail.lats);
  EXPECT_EQ(back->lngs, trail.lngs);
  EXPECT_TRUE(back->synced);
  EXPECT_EQ(back->timestamps, trail.timestamps);
  EXPECT_EQ(back->altitudes, trail.altitudes);
  EXPECT_EQ(back->accuracies, trail.accuracies);
  EXPECT_EQ(back->headings, trail.headings);
  EXPECT_EQ(back->pointCount(), 3);
  EXPECT_EQ(back->durationMs(), 61000);
  // Id, start, end, two coordinate lists, synced flag and four per-point lists make ten. The two
  // owner fields are written only once set, which gives 12 below.
  EXPECT_EQ(trailFieldCount(trail), 10);

  trail.ownerOrigin = QStringLiteral("https://camp.example.org");
  trail.ownerUserId = QStringLiteral("7");
  const auto owned = roundTrip(trail);
  EXPECT_EQ(owned->ownerOrigin, trail.ownerOrigin);
  EXPECT_EQ(owned->ownerUserId, trail.ownerUserId);
  EXPECT_EQ(trailFieldCount(trail), 12);

  // A trail may have no points and no end. Without an end there is no duration either, rather than
  // one of 0.
  const ExplorerTrail open(QStringLiteral("1"), kTrailStart, {}, {});
  EXPECT_EQ(roundTrip(open)->endedAt, std::nullopt);
  EXPECT_EQ(open.durationMs(), std::nullopt);
}

// An end stored as null reads like an absent one. Coordinates may come as a mixed list or as a
// list of doubles, and both become the same kind of list.
TEST(ExplorerTrailRecord, AnOlderTrailReadsWithoutItsLaterLists) {
  // Only the six first fields, the synced flag left out, whole numbers among the coordinates.
  const auto trail = readHandMade<ExplorerTrail>(
      ExplorerTrailAdapter::kTypeId, {{0, Value(std::string("1719821700123"))},
                                      {1, trailStoredTime(kTrailStart)},
                                      {2, Value()},
                                      {3, Value(qorm::List{Value(49.5), Value(std::int64_t(50))})},
                                      {4, Value(qorm::DoubleList{16.5, 16.6})}});
  ASSERT_TRUE(trail);
  EXPECT_EQ(trail->lats, (QList<double>{49.5, 50.0}));
  EXPECT_EQ(trail->lngs, (QList<double>{16.5, 16.6}));
  // An absent flag reads as false, so such a trail counts as not yet synced. The absent per-point
  // lists stay none and do not become empty lists.
  EXPECT_FALSE(trail->synced);
  EXPECT_EQ(trail->endedAt, std::nullopt);
  EXPECT_EQ(trail->timestamps, std::nullopt);
  EXPECT_EQ(trail->headings, std::nullopt);
}

TEST(ExplorerTrailRecord, MissingOrMistypedFieldsFail) {
  // The end (2) and the synced flag (5) are not in the list, as a trail can be read without them.
  const std::vector<record_box::Pair> full = {{0, Value(std::string("1"))},
                                              {1, trailStoredTime(kTrailStart)},
                                              {3, Value(qorm::DoubleList{1.0})},
                                              {4, Value(qorm::DoubleList{2.0})}};
  struct Case {
    const char* name;
    int index;
    std::optional<Value> replacement;  // none: the field is left out
  };
  const Case cases[] = {
      {"no id", 0, std::nullopt},
      {"no start", 1, std::nullopt},
      {"no latitudes", 3, std::nullopt},
      {"a text for the longitudes", 4, Value(std::string("16.5"))},
      {"a text among the latitudes", 3, Value(qorm::List{Value(std::string("49"))})},
  };
  // Each round drops or replaces one pair. One wrong element inside a list is enough to fail the
  // whole trail, as the text among the latitudes shows.
  for (const Case& c : cases) {
    std::vector<record_box::Pair> pairs;
    for (const auto& pair : full) {
      if (pair.index != c.index) {
        pairs.push_back(pair);
      } else if (c.replacement) {
        pairs.push_back({pair.index, *c.replacement});
      }
    }
    EXPECT_THROW(readHandMade<ExplorerTrail>(ExplorerTrailAdapter::kTypeId, pairs), RecordTypeError)
        << c.name;
  }
  // A point the writer cannot keep is refused, never stored as something else.
  ExplorerTrail broken(QStringLiteral("1"), kTrailStart, {std::nan("")}, {1.0});
  EXPECT_THROW(roundTrip(broken), RecordTypeError);
}

}  // namespace
