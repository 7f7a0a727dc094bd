#pragma once
// The render entries of the dashboard pages: how the screens tool and the layout check show them
// (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The confirmation its header's sign-out action opens.
QList<RenderEntry> dashboardRenderEntries();
