#pragma once
// The field tools' routes below "/home": the screen light and the compass.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "flashlight", "compass" and "compass/settings".
QList<AppRoute> fieldToolsRoutes();
// The light on, the Morse tab sending and receiving.
QList<RenderEntry> fieldToolsRenderEntries();
