/*
 * Checks the filters and the sort order applied to lists of diary events, both for plain events
 * and for shared pointers that may be null. The fixture pins the process to Prague time and to a
 * fixed clock, because the results depend on the local zone and on what counts as now. Most tests
 * build events from an id and a time stamp text, run one function and compare the ids that come
 * back, order included.
 */
#include "services/diary/event_filters.h"

#include <gtest/gtest.h>

#include <ctime>

#include "utils/clock.h"

namespace {

// Without a date the time stamp stays unset, which is not the same as a text that fails to parse:
// the sort puts the first last and the second among the newest.
Event filterEvent(qint64 id, std::optional<QString> date = std::nullopt) {
  Event e;
  e.nId = id;
  if (date) e.dtTimeStamp = EventTimestamp::fromText(*date);
  return e;
}

template <class List>
QList<qint64> ids(const List& events) {
  QList<qint64> out;
  for (const auto& e : events) out << event_filters_detail::eventOf(e)->nId;
  return out;
}

// Local time is Prague's (CET/CEST), so local and UTC calendar days differ near midnight.
class EventFiltersTest : public ::testing::Test {
 protected:
  // The C library caches the zone, so changing TZ takes effect reliably only after tzset(). The
  // old value is saved first so that TearDown can put it back for the other tests of the process.
  void SetUp() override {
    _oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Prague");
    tzset();
    Clock::install(&clock);
  }
  void TearDown() override {
    Clock::install(nullptr);
    // A null array means TZ was not set at all, while an empty one means it was set to nothing;
    // the two have to be restored differently.
    if (_oldTz.isNull()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", _oldTz);
    }
    tzset();
  }

  static QDateTime local(int y, int m, int d, int h = 12, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
  }

  // Later than the dates used in the tests, so an event whose time stamp reads as now sorts before
  // the dated ones.
  FixedClock clock{QDateTime(QDate(2030, 1, 1), QTime(8, 0))};

 private:
  QByteArray _oldTz;
};

TEST_F(EventFiltersTest, YearIsReadInTheZoneTheTimeWasWrittenIn) {
  const QList<Event> events{
      filterEvent(1, QStringLiteral("2025-12-31 23:30:00")),   // local: 2025
      filterEvent(2, QStringLiteral("2025-12-31T23:30:00Z")),  // UTC 2025, locally already 2026
      filterEvent(3, QStringLiteral("2026-01-01T00:30:00+02:00")),  // 2025-12-31 22:30 UTC
      filterEvent(4, QStringLiteral("2026-01-01 00:10:00")),       filterEvent(5),
      filterEvent(6, QStringLiteral("2024-07-01T10:00:00")),
  };
  struct Row {
    std::optional<int> year;
    QList<qint64> expected;
  };
  // Without a year nothing is filtered out, not even the undated event 5; with a year that event
  // is dropped. Event 3 says 2026 on its own wall clock but counts as 2025, since its offset is
  // converted to UTC first.
  const Row rows[] = {
      {std::nullopt, {1, 2, 3, 4, 5, 6}}, {2025, {1, 2, 3}}, {2026, {4}}, {2024, {6}}, {2023, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ids(filterEventsByYear(events, row.year)), row.expected) << row.year.value_or(0);
  }
}

TEST_F(EventFiltersTest, DateRangeCoversBothWholeLocalDays) {
  const QList<Event> events{
      filterEvent(1, QStringLiteral("2025-07-10 00:00:00")),
      filterEvent(2, QStringLiteral("2025-07-10T23:59:59.999")),
      filterEvent(3, QStringLiteral("2025-07-11 00:00:00")),
      filterEvent(4, QStringLiteral("2025-07-09 23:59:59")),
      filterEvent(5),
      filterEvent(6, QStringLiteral("2025-07-10T21:59:00Z")),  // 23:59 in Prague
      filterEvent(7, QStringLiteral("2025-07-10T22:00:00Z")),  // midnight in Prague
      filterEvent(8, QStringLiteral("2025-07-31 23:00:00")),
      filterEvent(9, QStringLiteral("2025-08-01 00:00:00")),
      filterEvent(10, QStringLiteral("2025-07-30 00:00:00")),
  };
  // Both ends are the same moment, 15:00, yet the whole day matches: only the calendar days of the
  // bounds count, not their times.
  const QDateTime tenth = local(2025, 7, 10, 15);
  EXPECT_EQ(ids(filterEventsByDateRange(events, tenth, tenth)), QList<qint64>({1, 2, 6}));
  // The day after the 31st is the 1st of the next month.
  EXPECT_EQ(ids(filterEventsByDateRange(events, local(2025, 7, 30), local(2025, 7, 31, 8))),
            QList<qint64>({8, 10}));
  EXPECT_EQ(ids(filterEventsByDateRange(events, local(2025, 7, 12), local(2025, 7, 20))),
            QList<qint64>());
}

TEST_F(EventFiltersTest, OfflineOrderIsNewestFirstWithUndatedLast) {
  const QList<Event> events{
      filterEvent(1),
      filterEvent(2, QStringLiteral("2025-07-01 10:00:00")),
      filterEvent(3, QStringLiteral("2025-07-03 10:00:00")),
  };
  EXPECT_EQ(ids(sortEventsForOfflineFallback(events)), QList<qint64>({3, 2, 1}));
  EXPECT_EQ(ids(events), QList<qint64>({1, 2, 3}));  // the input keeps its order

  // A time stamp that does not parse reads as now, so it sorts among the newest.
  const QList<Event> withBadDate{filterEvent(1),
                                 filterEvent(2, QStringLiteral("2025-07-01 10:00:00")),
                                 filterEvent(3, QStringLiteral("včera večer"))};
  EXPECT_EQ(ids(sortEventsForOfflineFallback(withBadDate)), QList<qint64>({3, 2, 1}));

  // Negative means the first argument comes first: July 3 goes before July 1. Two undated events
  // compare equal, even with different ids.
  EXPECT_LT(compareEventsNewestFirst(events[2], events[1]), 0);
  EXPECT_GT(compareEventsNewestFirst(events[0], events[1]), 0);
  EXPECT_EQ(compareEventsNewestFirst(events[0], filterEvent(9)), 0);
}

TEST_F(EventFiltersTest, StoredEventListsKeepTheirRecords) {
  QList<std::shared_ptr<Event>> stored{
      std::make_shared<Event>(filterEvent(1, QStringLiteral("2025-07-01 10:00:00"))),
      nullptr,
      std::make_shared<Event>(filterEvent(2, QStringLiteral("2025-07-02 10:00:00"))),
  };
  // A null entry is kept and sorts last, like an undated event, so the size stays 3.
  const auto sorted = sortEventsForOfflineFallback(stored);
  ASSERT_EQ(sorted.size(), 3);
  EXPECT_EQ(sorted[0], stored[2]);
  EXPECT_EQ(sorted[1], stored[0]);
  EXPECT_EQ(sorted[2], nullptr);
  // The year filter, unlike the sort, drops the null entry. What remains points to the same
  // records in their original order.
  const auto of2025 = filterEventsByYear(stored, 2025);
  ASSERT_EQ(of2025.size(), 2);
  EXPECT_EQ(of2025[0], stored[0]);
}

TEST(EventMatchesPerson, PrimaryOrListedPersons) {
  auto withPersons = [](qint64 primary, QList<qint64> listed) {
    Event e;
    e.personId = primary;
    QList<EventPerson> persons;
    for (qint64 id : listed) {
      EventPerson p;
      p.personId = id;
      persons << p;
    }
    e.aPersons = persons;
    return e;
  };
  // Here aPersons is left unset rather than empty, so only the primary person can match.
  Event noList;
  noList.personId = 4;
  EXPECT_TRUE(eventMatchesPerson(withPersons(1, {1, 7}), 7));  // listed only in aPersons
  EXPECT_TRUE(eventMatchesPerson(withPersons(7, {}), 7));      // primary, empty list
  EXPECT_FALSE(eventMatchesPerson(withPersons(1, {2, 3}), 7));
  EXPECT_TRUE(eventMatchesPerson(noList, 4));
  EXPECT_FALSE(eventMatchesPerson(noList, 7));
}

}  // namespace
