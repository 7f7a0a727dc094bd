#pragma once
// The event queries every view of the diary shares: which events belong to a camp year or to a
// range of days, the order of events shown from the local copy instead of the server, and whether
// an event concerns a camper.
//
// They work on lists of events by value (QList<Event>, as a server page holds them) and on lists of
// stored events (QList<std::shared_ptr<Event>>, as the data provider holds them); a list of stored
// events keeps the same records, so the results share them. Every function returns a new list and
// leaves its input alone. An empty pointer in a list counts as an event without a time stamp that
// concerns nobody.

#include <QDateTime>
#include <QList>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "models/diary/event.h"

namespace event_filters_detail {

inline const Event* eventOf(const Event& event) { return &event; }
inline const Event* eventOf(const std::shared_ptr<Event>& event) { return event.get(); }
inline const Event* eventOf(const std::shared_ptr<const Event>& event) { return event.get(); }

// The event's time, none when it has no time stamp.
std::optional<QDateTime> timeOf(const Event* event);
bool inYear(const Event* event, int year);
bool inRange(const Event* event, const QDateTime& start, const QDateTime& end);
bool concerns(const Event* event, qint64 personId);
// Local midnight at the start of `from`'s day and of the day after `to`'s day.
std::pair<QDateTime, QDateTime> dayRange(const QDateTime& from, const QDateTime& to);
// Negative when `a` comes first, newest first and events without a time last.
int compareTimesNewestFirst(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b);

template <class List, class Keep>
List keepIf(const List& events, Keep keep) {
  List out;
  for (const auto& item : events) {
    if (keep(eventOf(item))) out.append(item);
  }
  return out;
}

}  // namespace event_filters_detail

// All events when `year` is none; otherwise those with a time stamp whose time falls in that
// calendar year, read in the zone the time was parsed in (local time for a text without a zone
// suffix, UTC for one with Z or an offset). Events without a time stamp are dropped when a year is
// given.
template <class List>
List filterEventsByYear(const List& events, std::optional<int> year) {
  if (!year) return events;
  return event_filters_detail::keepIf(
      events, [y = *year](const Event* e) { return event_filters_detail::inYear(e, y); });
}

// The events with a time stamp from local midnight at the start of `from`'s day up to, not
// including, local midnight at the start of the day after `to`'s day: both whole days.
template <class List>
List filterEventsByDateRange(const List& events, const QDateTime& from, const QDateTime& to) {
  const auto [start, end] = event_filters_detail::dayRange(from, to);
  return event_filters_detail::keepIf(events, [&start = start, &end = end](const Event* e) {
    return event_filters_detail::inRange(e, start, end);
  });
}

// Newest first, events without a time stamp after all dated ones. Each event's time is taken once,
// so a time stamp that does not parse (it reads as "now") cannot upset the order while sorting.
template <class List>
List sortEventsForOfflineFallback(const List& events) {
  std::vector<std::pair<std::optional<QDateTime>, qsizetype>> keys;
  keys.reserve(static_cast<size_t>(events.size()));
  for (qsizetype i = 0; i < events.size(); ++i) {
    keys.emplace_back(event_filters_detail::timeOf(event_filters_detail::eventOf(events[i])), i);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return event_filters_detail::compareTimesNewestFirst(a.first, b.first) < 0;
  });
  List out;
  out.reserve(events.size());
  for (const auto& key : keys) out.append(events[key.second]);
  return out;
}

// The order of sortEventsForOfflineFallback for two events: negative when `a` comes first, positive
// when `b` does, 0 when both lack a time stamp or have the same time.
int compareEventsNewestFirst(const Event& a, const Event& b);

// True when `personId` is the event's primary person or any of its persons.
bool eventMatchesPerson(const Event& event, qint64 personId);
