#pragma once
// The render entries of the stopwatch: how the screens tool and the layout check show them (the
// shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The disciplines, a timing, a race and the results, with some times stored first, and the dialog
// and sheets opened from their main buttons.
QList<RenderEntry> stopwatchRenderEntries();
