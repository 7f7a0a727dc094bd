// The stopwatch's shared rules: how a time reads, the summary by camper, and which campers the
// pickers offer in which order.

#include <gtest/gtest.h>

#include "models/stopwatch/stopwatch_logic.h"

namespace {

// Builds campers with just the fields that the picker and the initial need, while ids() reduces a
// list to its ids so that content and order are checked in one comparison. The tests call free
// functions on in-memory values, with no store behind them. They cover formatting and lap
// arithmetic, then the ranking, then the pickers.
Camper camper(qint64 id, const char* group, const char* name, const char* surname,
              const char* nickname = "", qint64 disabled = 0) {
  Camper c;
  c.nId = id;
  c.sGroupName = QString::fromUtf8(group);
  c.sName = QString::fromUtf8(name);
  c.sSurname = QString::fromUtf8(surname);
  c.sNickname = QString::fromUtf8(nickname);
  c.bDisabled = disabled;
  return c;
}

QList<qint64> ids(const QList<Camper>& campers) {
  QList<qint64> out;
  for (const Camper& c : campers) out << c.nId;
  return out;
}

TEST(StopwatchLogic, TimesReadAsMinutesUntilTheFirstHour) {
  // Input is in microseconds and hundredths are cut, not rounded: 9'999 is just under one
  // hundredth and shows .00, and 3'599'999'999 stays at 59:59.99 instead of turning into an hour.
  const struct {
    qint64 microseconds;
    const char* text;
  } cases[] = {
      {0, "00:00.00"},
      {9'999, "00:00.00"},
      {60'000'000, "01:00.00"},
      {5 * 60'000'000LL, "05:00.00"},
      {3'599'999'999, "59:59.99"},
      // 62 minutes must never read faster than five.
      {3'723'456'789, "1:02:03.45"},
      {36'000'000'000, "10:00:00.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatStopwatchElapsed(c.microseconds), QString::fromLatin1(c.text))
        << c.microseconds;
  }
  // Laps come in as running totals and go out as differences: 150'500 - 60'000 = 90'500.
  EXPECT_EQ(stopwatchLapDurations({60'000, 150'500, 190'000}),
            (QList<qint64>{60'000, 90'500, 39'500}));
}

TEST(StopwatchLogic, TheSummaryRanksCampersByTheirBest) {
  const auto result = [](qint64 camperId, qint64 ms) {
    return std::make_shared<StopwatchResult>(QStringLiteral("1"), camperId, QString(), ms,
                                             QDateTime());
  };
  // The bests are 3000 for camper 7, 4000 for 9 and 4500 for 11, which gives the order. The
  // repeated 3000 still counts as an attempt, and 5000, though first in the input, ends up last
  // because attempts are sorted too.
  const QList<StopwatchCamperResults> summary = summarizeStopwatchResults(
      {result(7, 5000), result(9, 4000), result(7, 3000), result(7, 3000), result(11, 4500)});
  ASSERT_EQ(summary.size(), 3);
  EXPECT_EQ(summary[0].best->camperId, 7);
  EXPECT_EQ(summary[0].attempts.size(), 3);
  EXPECT_EQ(summary[0].attempts.last()->elapsedMilliseconds, 5000);
  EXPECT_EQ(summary[1].best->camperId, 9);
  EXPECT_EQ(summary[2].best->camperId, 11);
  EXPECT_TRUE(summarizeStopwatchResults({}).isEmpty());
}

TEST(StopwatchLogic, PickersOfferTheEnabledCampersByGroupAndSurname) {
  const QList<Camper> campers = {
      camper(1, "Vlci", "Jan", "Žák"),
      camper(2, "Vlci", "Eva", "Zelená"),
      camper(3, "Lišky", "Petr", "Novák"),
      camper(4, "Vlci", "Ota", "Adam", "", 1),
      camper(5, "Lišky", "Ema", "Malá", "Bublina"),
      camper(6, "", "Bez", "Skupiny"),
  };
  // Disabled never; groups, then surnames, by code point: "" first, "Ž" after "Z".
  EXPECT_EQ(ids(filterStopwatchCamperPickerOptions(campers, QString())),
            (QList<qint64>{6, 5, 3, 2, 1}));
  EXPECT_EQ(ids(filterStopwatchCamperPickerOptions(campers, QStringLiteral(" "))),
            (QList<qint64>{6, 5, 3, 2, 1}))
      << "every full name holds a blank";
  // Matches the nickname "Bublina" regardless of case.
  EXPECT_EQ(ids(filterStopwatchCamperPickerOptions(campers, QStringLiteral("BUBL"))),
            QList<qint64>{5});
  // The search text may span first name and surname.
  EXPECT_EQ(ids(filterStopwatchCamperPickerOptions(campers, QStringLiteral("eva z"))),
            QList<qint64>{2});
  // Adam exists but is disabled, so searching by name doesn't bring him back.
  EXPECT_TRUE(filterStopwatchCamperPickerOptions(campers, QStringLiteral("adam")).isEmpty());
  EXPECT_TRUE(filterStopwatchCamperPickerOptions(campers, QStringLiteral(" jan")).isEmpty())
      << "the search is not trimmed";

  EXPECT_EQ(stopwatchCamperInitial(campers[0]), QStringLiteral("J"));
  // Without a first name the result is "?", not the surname's initial.
  EXPECT_EQ(stopwatchCamperInitial(camper(9, "", "", "Novák")), QStringLiteral("?"));
  // Participants keep the list's order; ids without a camper give nothing.
  EXPECT_EQ(ids(selectStopwatchRaceParticipants(campers, {5, 1, 99})), (QList<qint64>{1, 5}));
  // An empty selection means nobody, not everybody.
  EXPECT_TRUE(selectStopwatchRaceParticipants(campers, {}).isEmpty());
}

}  // namespace
