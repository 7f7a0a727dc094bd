#pragma once
// The render entries of the wish box: how the screens tool and the layout check show them (the
// shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// What the pictures and the layout check show of the feature beyond its plain location.
QList<RenderEntry> wishBoxRenderEntries();
