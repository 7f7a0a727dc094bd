#pragma once
// The render entries of the feed pages: how the screens tool and the layout check show them (the
// shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// Its action button's speed dial, opened.
QList<RenderEntry> feedRenderEntries();
