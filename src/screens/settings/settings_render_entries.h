#pragma once
// The render entries of the settings pages: how the screens tool and the layout check show them
// (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The confirmations its data maintenance and server cards open.
QList<RenderEntry> settingsRenderEntries();
