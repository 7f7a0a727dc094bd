/*
 * Decides, one event at a time, whether it passes a year, range or person test, and which of two
 * events comes first. The time tests start at timeOf, which turns a null event or a missing time
 * stamp into none, so such events fail the year and range tests and sort last. The list templates
 * in the header call these functions for the elements they go through; nothing here keeps state.
 */
#include "services/diary/event_filters.h"

namespace event_filters_detail {

std::optional<QDateTime> timeOf(const Event* event) {
  if (!event || !event->dtTimeStamp) return std::nullopt;
  return event->dtTimeStamp->dateTime();
}

bool inYear(const Event* event, int year) {
  const std::optional<QDateTime> time = timeOf(event);
  return time && time->date().year() == year;
}

bool inRange(const Event* event, const QDateTime& start, const QDateTime& end) {
  const std::optional<QDateTime> time = timeOf(event);
  // `end` itself is outside, so an event at exactly midnight counts only for the day it begins.
  return time && *time >= start && *time < end;
}

bool concerns(const Event* event, qint64 personId) {
  return event && eventMatchesPerson(*event, personId);
}

std::pair<QDateTime, QDateTime> dayRange(const QDateTime& from, const QDateTime& to) {
  // The calendar days as `from` and `to` read them; the bounds are local midnights (a midnight
  // skipped by a clock change becomes the first time of that day).
  return {QDateTime(from.date(), QTime(0, 0), Qt::LocalTime),
          QDateTime(to.date().addDays(1), QTime(0, 0), Qt::LocalTime)};
}

int compareTimesNewestFirst(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  if (!a && !b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  // Equal times fall through to 0, which lets the stable sort keep such events in their incoming
  // order.
  if (*b < *a) return -1;
  if (*a < *b) return 1;
  return 0;
}

}  // namespace event_filters_detail

int compareEventsNewestFirst(const Event& a, const Event& b) {
  return event_filters_detail::compareTimesNewestFirst(event_filters_detail::timeOf(&a),
                                                       event_filters_detail::timeOf(&b));
}

bool eventMatchesPerson(const Event& event, qint64 personId) {
  if (event.personId == personId) return true;
  if (!event.aPersons) return false;
  return std::any_of(event.aPersons->cbegin(), event.aPersons->cend(),
                     [personId](const EventPerson& person) { return person.personId == personId; });
}
