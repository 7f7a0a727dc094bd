/*
 * Maps the origin filter to and from its stored name and applies it to events by nOriginatorId,
 * where 0 stands for the system.
 */
#include "models/diary/event_origin_filter.h"

#include "models/diary/event.h"

namespace EventOriginFilterX {

QString name(EventOriginFilter filter) {
  switch (filter) {
    case EventOriginFilter::users:
      return QStringLiteral("users");
    case EventOriginFilter::system:
      return QStringLiteral("system");
    case EventOriginFilter::all:
      // Leaves the switch for the shared return below, which also answers for a value outside the
      // enum.
      break;
  }
  return QStringLiteral("all");
}

EventOriginFilter fromName(const std::optional<QString>& name) {
  // An optional without a value equals no text, so none passes both tests and ends as all.
  if (name == QStringLiteral("users")) return EventOriginFilter::users;
  if (name == QStringLiteral("system")) return EventOriginFilter::system;
  return EventOriginFilter::all;
}

QString toText(EventOriginFilter filter) {
  return QStringLiteral("EventOriginFilter.") + name(filter);
}

bool matches(EventOriginFilter filter, const Event& event) {
  switch (filter) {
    case EventOriginFilter::users:
      return event.nOriginatorId != 0;
    case EventOriginFilter::system:
      return event.nOriginatorId == 0;
    case EventOriginFilter::all:
      break;
  }
  return true;
}

std::function<bool(const Event&)> matches(EventOriginFilter filter) {
  // The filter is captured by value, so the predicate may outlive this call.
  return [filter](const Event& event) { return matches(filter, event); };
}

}  // namespace EventOriginFilterX
