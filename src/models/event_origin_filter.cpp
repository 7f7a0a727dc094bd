/*
 * Maps the filter to a name and back, with all as the value left over in both directions when
 * neither of the other two matches.
 */
#include "models/event_origin_filter.h"

namespace EventOriginFilterX {

QString name(EventOriginFilter filter) {
  switch (filter) {
    case EventOriginFilter::users:
      return QStringLiteral("users");
    case EventOriginFilter::system:
      return QStringLiteral("system");
    case EventOriginFilter::all:
      break;
  }
  return QStringLiteral("all");
}

EventOriginFilter fromName(const std::optional<QString>& name) {
  // An absent name equals neither text and so falls through to all.
  if (name == QStringLiteral("users")) return EventOriginFilter::users;
  if (name == QStringLiteral("system")) return EventOriginFilter::system;
  return EventOriginFilter::all;
}

QString toText(EventOriginFilter filter) {
  return QStringLiteral("EventOriginFilter.") + name(filter);
}

}  // namespace EventOriginFilterX
