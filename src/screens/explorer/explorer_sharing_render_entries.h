#pragma once
// The render entries of the explorer settings' section of location sharing and its two sheets: how
// the screens tool and the layout check show them (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The pictures of the section (a share and two rules) and of its two sheets.
QList<RenderEntry> explorerSharingRenderEntries();
