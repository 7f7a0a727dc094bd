#pragma once
// Which campers earned points in a report period: the reports screen marks the others and
// preselects these.
//
// A camper has points when at least one event of the period that concerns the camper (as the
// primary person or among the event's persons) gives the camper points other than 0: the
// camper's own points in the event when the person entry has them, else the event's points.

#include <QDate>
#include <QList>
#include <QSet>
#include <memory>
#include <optional>

struct Event;

// The period of a report request: a range of whole local days when given, else a camp year
// (none: all years, undated events included).
struct ReportPeriod {
  std::optional<int> year;
  std::optional<std::pair<QDate, QDate>> range;

  bool operator==(const ReportPeriod& other) const = default;
};

// The ids of the persons with points, one pass over the events.
QSet<qint64> personsWithPoints(const QList<std::shared_ptr<Event>>& events,
                               const ReportPeriod& period);
