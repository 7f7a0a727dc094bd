#pragma once
// The texts of the explorer's statistics bar that are numbers: the explored area and the steps.

#include <QString>

// Square kilometres: from 1 km² (or for a value that is not a number) two decimals and " km²",
// below it whole square metres and " m²".
QString formatWorldExplorerArea(double km2);
// The map hands the bar no step count, so the hidden steps item would read "0".
QString formatWorldExplorerSteps(int steps = 0);
// The region part of the place label: what comes before the first " · " (all of it without one).
QString worldExplorerShortRegion(const QString& regionValue);
