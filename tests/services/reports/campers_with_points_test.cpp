// Which campers have points in a report period: personal points against the event's, the day
// range's whole last day, and undated events only for all years.

#include <gtest/gtest.h>

#include "models/diary/event.h"
#include "services/reports/campers_with_points.h"

namespace {

std::shared_ptr<Event> pointsEvent(qint64 primary, const char* points, const char* date,
                                   QList<EventPerson> persons = {}) {
  auto e = std::make_shared<Event>();
  e->nId = primary * 100;
  e->personId = primary;
  e->points = QString::fromLatin1(points);
  if (date) e->dtTimeStamp = EventTimestamp{QString::fromLatin1(date)};
  if (!persons.isEmpty()) e->aPersons = persons;
  return e;
}

EventPerson pointsPerson(qint64 id, std::optional<double> points) {
  EventPerson p;
  p.personId = id;
  p.points = points;
  return p;
}

QList<qint64> sortedIds(const QSet<qint64>& set) {
  QList<qint64> list(set.cbegin(), set.cend());
  std::sort(list.begin(), list.end());
  return list;
}

TEST(CampersWithPointsTest, PersonalPointsOverrideTheEventsPoints) {
  // Event of 5 points: camper 2 listed with 0 of his own, camper 3 without a value of his own.
  const QList<std::shared_ptr<Event>> events = {
      pointsEvent(1, "5", "2024-07-03T10:00:00",
                  {pointsPerson(2, 0.0), pointsPerson(3, std::nullopt)}),
      pointsEvent(4, "0", "2024-07-03T10:00:00"),                           // only 0 points
      pointsEvent(5, "0", "2024-07-04T10:00:00", {pointsPerson(5, -2.0)}),  // negative counts
      pointsEvent(6, "abc", "2024-07-04T10:00:00"),                         // unreadable: 0
  };
  EXPECT_EQ(sortedIds(personsWithPoints(events, {2024, std::nullopt})), (QList<qint64>{1, 3, 5}));
  EXPECT_TRUE(personsWithPoints(events, {2023, std::nullopt}).isEmpty());
}

TEST(CampersWithPointsTest, PeriodsKeepWholeDaysAndUndatedEventsOnlyForAllYears) {
  const QList<std::shared_ptr<Event>> events = {
      pointsEvent(1, "1", "2024-07-15T23:59:59"),  // local time, last second of the range
      pointsEvent(2, "1", "2024-07-16T00:00:00"),  // the day after
      pointsEvent(3, "1", "2024-06-30T23:59:59"),  // the day before
      pointsEvent(4, "1", nullptr),                // undated
      pointsEvent(5, "1", "2024-07-01T00:00:00"),
  };
  const ReportPeriod range{std::nullopt, std::make_pair(QDate(2024, 7, 1), QDate(2024, 7, 15))};
  EXPECT_EQ(sortedIds(personsWithPoints(events, range)), (QList<qint64>{1, 5}));
  EXPECT_EQ(sortedIds(personsWithPoints(events, {})), (QList<qint64>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sortedIds(personsWithPoints(events, {2024, std::nullopt})),
            (QList<qint64>{1, 2, 3, 5}));
}

}  // namespace
