#pragma once
// The race stopwatch's routes below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "stopwatch", its child ":eventId" (the timing) and that one's child "results".
QList<AppRoute> stopwatchRoutes();
// The disciplines, a timing, a race and the results, with some times stored first, and the dialog
// and sheets opened from their main buttons.
QList<RenderEntry> stopwatchRenderEntries();
