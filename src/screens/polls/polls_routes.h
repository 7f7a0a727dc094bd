#pragma once
// The polls screen's route below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "polls".
QList<AppRoute> pollsRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> pollsRenderEntries();
