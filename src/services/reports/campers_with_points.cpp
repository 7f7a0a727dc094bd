/*
 * Narrows the events to the report period, then walks them once and collects person ids in a set,
 * so a camper with points in several events appears once.
 */
#include "services/reports/campers_with_points.h"

#include <QDateTime>

#include "models/diary/event.h"
#include "services/diary/event_filters.h"

namespace {

// A range wins over the year, which is then ignored. Both bounds are passed as the midnight that
// starts their day.
QList<std::shared_ptr<Event>> eventsOfPeriod(const QList<std::shared_ptr<Event>>& events,
                                             const ReportPeriod& period) {
  if (period.range) {
    return filterEventsByDateRange(events, QDateTime(period.range->first, QTime(0, 0)),
                                   QDateTime(period.range->second, QTime(0, 0)));
  }
  return filterEventsByYear(events, period.year);
}

}  // namespace

QSet<qint64> personsWithPoints(const QList<std::shared_ptr<Event>>& events,
                               const ReportPeriod& period) {
  QSet<qint64> withPoints;
  for (const std::shared_ptr<Event>& event : eventsOfPeriod(events, period)) {
    if (!event) continue;
    const double eventPoints = event->pointsValue();
    bool primaryListed = false;
    if (event->aPersons) {
      QSet<qint64> seen;  // a person listed twice counts by the first entry
      for (const EventPerson& person : *event->aPersons) {
        if (seen.contains(person.personId)) continue;
        seen.insert(person.personId);
        // Set even when the entry gives 0 points, so the fallback after the loop cannot hand the
        // event's points to a primary person whose own entry says 0.
        primaryListed = primaryListed || person.personId == event->personId;
        // An entry's 0 is a value, not a gap: in an event worth 5, an entry of 0 earns nothing and
        // an entry without points earns 5.
        const double points = person.points ? *person.points : eventPoints;
        if (points != 0) withPoints.insert(person.personId);
      }
    }
    // The primary person without an entry of its own earns the event's points.
    if (!primaryListed && event->personId != 0 && eventPoints != 0) {
      withPoints.insert(event->personId);
    }
  }
  return withPoints;
}
