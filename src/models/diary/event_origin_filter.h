#pragma once
// Who created an event: the filter of the events list and the social feed. Stored in the
// preferences by its value's name ("all", "users", "system"); the order of the values is the menu's
// order.

#include <QString>
#include <functional>
#include <optional>

struct Event;

enum class EventOriginFilter { all, users, system };

namespace EventOriginFilterX {

// "all", "users" or "system".
QString name(EventOriginFilter filter);

// The value with exactly that name; any other text (another case included), an empty one or none is
// all.
EventOriginFilter fromName(const std::optional<QString>& name);

// "EventOriginFilter." followed by the name.
QString toText(EventOriginFilter filter);

// Whether the filter shows `event`: all shows every event, users those whose nOriginatorId is not
// 0, system those whose nOriginatorId is 0 (also an originator that could not be read).
bool matches(EventOriginFilter filter, const Event& event);

// The same test as a predicate over events.
std::function<bool(const Event&)> matches(EventOriginFilter filter);

}  // namespace EventOriginFilterX
