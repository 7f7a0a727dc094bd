#pragma once
// The settings page below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "settings".
AppRoute settingsRoute();
// The confirmations its data maintenance and server cards open.
QList<RenderEntry> settingsRenderEntries();
