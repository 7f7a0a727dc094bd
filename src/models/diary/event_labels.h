#pragma once
// The texts every event row writes about an event's people.

#include <QString>

struct Event;

// The persons' display names joined by ", " ("Neznámý" for an empty one) when the event lists
// persons; else its sPersonName, "Neznámý" when that is missing.
QString buildEventPersonsLabel(const Event& event);
