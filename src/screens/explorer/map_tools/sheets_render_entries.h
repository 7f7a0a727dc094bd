#pragma once
// The render entries of the explorer map's sheets: a cell's, the waypoint dialog, a waypoint's and
// a parcel's, each opened by a click or a press on the map at a point, as the user makes them.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> explorerSheetRenderEntries();
