#pragma once
// The drawing games' route below "/home" and what their pictures show beyond the plain location.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "drawing": the hub.
QList<AppRoute> drawingRoutes();
QList<RenderEntry> drawingRenderEntries();
