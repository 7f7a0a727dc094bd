#include "utils/date_formatter.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimeZone>

#include "utils/clock.h"

namespace {

class DateFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  void TearDown() override { Clock::install(nullptr); }

  const QDateTime now{QDate(2026, 5, 20), QTime(15, 30, 0)};
  FixedClock clock{now};
};

TEST_F(DateFormatterTest, RelativeTimesInCzech) {
  constexpr qint64 s = 1, min = 60, h = 3600, day = 86400;
  const std::pair<qint64, const char*> cases[] = {
      {-h, "právě teď"},
      {0, "právě teď"},
      {59 * s, "právě teď"},
      {61 * s, "před 1 min"},
      {59 * min + 59 * s, "před 59 min"},
      {60 * min, "před 1 h"},
      {23 * h + 59 * min, "před 23 h"},
      {day, "před 1 dnem"},
      {2 * day - s, "před 1 dnem"},
      {2 * day, "před 2 dny"},
      {6 * day, "před 6 dny"},
      {7 * day, "před 1 týdnem"},
      {13 * day, "před 1 týdnem"},
      {14 * day, "před 2 týdny"},
      {29 * day, "před 4 týdny"},
      {30 * day, "před 1 měsícem"},
      {59 * day, "před 1 měsícem"},
      {60 * day, "před 2 měsíci"},
      {364 * day, "před 12 měsíci"},
      {365 * day, "před 1 rokem"},
      {729 * day, "před 1 rokem"},
      {730 * day, "před 2 lety"},
      {3650 * day, "před 10 lety"},
  };
  for (const auto& [ago, text] : cases) {
    EXPECT_EQ(formatRelativeTime(now.addSecs(-ago)), QString::fromUtf8(text)) << ago << " s ago";
  }
}

TEST_F(DateFormatterTest, DaysArePeriodsOf24HoursNotCalendarDays) {
  // Yesterday evening, 20 hours ago, is still hours.
  EXPECT_EQ(formatRelativeTime(QDateTime(QDate(2026, 5, 19), QTime(19, 30))),
            QStringLiteral("před 20 h"));
  // The same instant in another zone reads the same.
  const QDateTime utc = now.addSecs(-3 * 86400).toUTC();
  EXPECT_EQ(formatRelativeTime(utc), QStringLiteral("před 3 dny"));
}

TEST_F(DateFormatterTest, AbsoluteTimeIsShortForToday) {
  EXPECT_EQ(formatAbsoluteTime(QDateTime(QDate(2026, 5, 20), QTime(8, 5))),
            QStringLiteral("08:05"));
  EXPECT_EQ(formatAbsoluteTime(QDateTime(QDate(2026, 5, 19), QTime(23, 59))),
            QStringLiteral("19.5.2026 23:59"));
  EXPECT_EQ(formatAbsoluteTime(QDateTime(QDate(2025, 12, 1), QTime(7, 0))),
            QStringLiteral("1.12.2025 07:00"));
  // A time keeps its own zone: 23:30 UTC on the 19th is written as such even where it is already
  // the 20th locally.
  const QDateTime utc(QDate(2026, 5, 19), QTime(23, 30), Qt::UTC);
  EXPECT_EQ(formatAbsoluteTime(utc), QStringLiteral("19.5.2026 23:30"));
}

}  // namespace

// The test main pins the zone as the application's main does: local times must still be the
// machine's own zone, as the file /etc/localtime names it.
TEST(PinnedLocalTimeZone, LocalTimesAreTheMachinesZone) {
  const QFileInfo file(QStringLiteral("/etc/localtime"));
  const QString target = file.symLinkTarget();
  const qsizetype at = target.indexOf(QStringLiteral("zoneinfo/"));
  if (qgetenv("TZ") != ":/etc/localtime" || at < 0) {
    GTEST_SKIP() << "TZ was set by the caller, or /etc/localtime names no zone";
  }
  const QByteArray id = target.mid(at + 9).toUtf8();
  EXPECT_EQ(QTimeZone::systemTimeZoneId(), id);
  const QTimeZone zone(id);
  for (const QDate day : {QDate(2026, 1, 15), QDate(2026, 7, 15)}) {
    const QDateTime local(day, QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(local.offsetFromUtc(), zone.offsetFromUtc(local)) << day.toString().toStdString();
  }
}
