#pragma once
// The render entries of the explorer's settings page and of its unsent-records page: the page in
// full, each further section as a wide page shows it (chosen by its row), a download running
// against the stand-in's tiles, the administrator's section, and the unsent-records page with
// records queued and without.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> explorerSettingsRenderEntries();
