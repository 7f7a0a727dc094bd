#pragma once
// The field tools' routes below "/home": the screen light, the compass and the noise meter.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "flashlight", "noise-meter", "compass" and "compass/settings".
QList<AppRoute> fieldToolsRoutes();
// The light on, the Morse tab sending and receiving; the noise meter in each mode, stopped,
// without permission and without a microphone.
QList<RenderEntry> fieldToolsRenderEntries();
