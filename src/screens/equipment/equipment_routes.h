#pragma once
// The equipment inventory's routes below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "equipment" and "barcode" (optional query parameter "code").
QList<AppRoute> equipmentRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> equipmentRenderEntries();
