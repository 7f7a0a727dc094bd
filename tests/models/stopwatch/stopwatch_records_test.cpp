// The stopwatch records: their box bytes, the defaults of fields older files lack, damaged bytes,
// and the upload body's time and keys.

#include <gtest/gtest.h>

#include "../record_box_support.h"
#include "models/stopwatch/stopwatch_records.h"
#include "support/prague_time_zone.h"

namespace {

using qorm::Value;
using record_box::Pair;
using record_box::readHandMade;
using record_box::roundTrip;

const QDateTime kAt(QDate(2026, 7, 1), QTime(14, 5, 30, 250));

Value localTime(const QDateTime& time) {
  return Value(qorm::DateTime::local(time.toMSecsSinceEpoch() * 1000));
}

TEST(StopwatchRecords, RoundTripsWithTheirFieldCounts) {
  const StopwatchEvent event(QStringLiteral("1782907530250"), QStringLiteral("Překážky"), kAt, true,
                             false, {7, 9});
  const auto eventBack = roundTrip(event);
  EXPECT_EQ(eventBack->id, event.id);
  EXPECT_EQ(eventBack->name, event.name);
  EXPECT_EQ(eventBack->createdAt, kAt);
  EXPECT_TRUE(eventBack->isRaceMode);
  EXPECT_EQ(eventBack->participantIds, (QList<qint64>{7, 9}));
  EXPECT_EQ(record_box::encode(Value(std::make_shared<StopwatchEvent>(event)))[1], 6);

  const StopwatchResult result(QStringLiteral("1782907530250"), 7, QStringLiteral("Eva Malá"),
                               3723456, kAt, true, {60000, 150500}, 12);
  const auto back = roundTrip(result);
  EXPECT_EQ(back->eventId, result.eventId);
  EXPECT_EQ(back->camperId, 7);
  EXPECT_EQ(back->camperName, result.camperName);
  EXPECT_EQ(back->elapsedMilliseconds, 3723456);
  EXPECT_EQ(back->recordedAt, kAt);
  EXPECT_TRUE(back->synced);
  EXPECT_EQ(back->lapTimes, (QList<qint64>{60000, 150500}));
  EXPECT_EQ(back->measuredBy, 12);
  // Seven fields of the shared layout and the measuring account at index 7.
  EXPECT_EQ(record_box::encode(Value(std::make_shared<StopwatchResult>(result)))[1], 8);
}

TEST(StopwatchRecords, OlderRecordsReadWithTheirDefaults) {
  const auto event = readHandMade<StopwatchEvent>(
      StopwatchEventAdapter::kTypeId,
      {{0, Value(std::string("1"))}, {1, Value(std::string("Sprint"))}, {2, localTime(kAt)}});
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->synced);
  EXPECT_FALSE(event->isRaceMode);
  EXPECT_TRUE(event->participantIds.isEmpty());

  // Pairs in another order, a fraction where an integer belongs, an index this build does not
  // know, and no 5, 6 or 7.
  const auto result = readHandMade<StopwatchResult>(StopwatchResultAdapter::kTypeId,
                                                    {{4, localTime(kAt)},
                                                     {3, Value(61234.9)},
                                                     {0, Value(std::string("1"))},
                                                     {2, Value(std::string("Jan Novák"))},
                                                     {1, Value(std::int64_t(9))},
                                                     {11, Value(std::string("later field"))}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->elapsedMilliseconds, 61234);
  EXPECT_FALSE(result->synced);
  EXPECT_TRUE(result->lapTimes.isEmpty());
  EXPECT_EQ(result->measuredBy, std::nullopt);

  // A missing name is no default.
  EXPECT_THROW(readHandMade<StopwatchEvent>(StopwatchEventAdapter::kTypeId,
                                            {{0, Value(std::string("1"))}, {2, localTime(kAt)}}),
               RecordTypeError);
  // The count promises more pairs than there are.
  try {
    readHandMade<StopwatchResult>(StopwatchResultAdapter::kTypeId,
                                  {{0, Value(std::string("1"))}, {1, Value(std::int64_t(9))}}, 7);
    FAIL() << "short data read";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unexpected end of data.");
  }
}

TEST(StopwatchRecords, TheUploadBodyIsInUtcWithoutTheLocalFields) {
  testing_support::PragueTimeZone prague;  // two hours east of UTC in July
  const StopwatchResult result(QStringLiteral("1782907530250"), 7, QStringLiteral("Eva Malá"),
                               62500, kAt, false, {30000}, 12);
  EXPECT_EQ(result.toApiJson().dump(),
            R"({"eventId":"1782907530250","camperId":7,"elapsedMilliseconds":62500,)"
            R"("recordedAt":"2026-07-01T12:05:30.250Z"})");
}

}  // namespace
