#pragma once
// The report cards' route below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "reports".
QList<AppRoute> reportsRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> reportsRenderEntries();
