#pragma once
// Who created an event: the filter of the events list and the social feed. Stored in the
// preferences by its value's name ("all", "users", "system"); the order of the values is the menu's
// order.

#include <QString>
#include <optional>

enum class EventOriginFilter { all, users, system };

namespace EventOriginFilterX {

// "all", "users" or "system".
QString name(EventOriginFilter filter);

// The value with exactly that name; any other text (another case included), an empty one or none is
// all.
EventOriginFilter fromName(const std::optional<QString>& name);

// "EventOriginFilter." followed by the name.
QString toText(EventOriginFilter filter);

}  // namespace EventOriginFilterX
