#pragma once
// The render entries of the sound library: how the screens tool and the layout check show them (the
// shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The sheets its add and propose actions open.
QList<RenderEntry> soundLibraryRenderEntries();
