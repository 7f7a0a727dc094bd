#pragma once
// The render entries of every single-player game built into this version, joined from the groups of
// games: how the screens tool and the layout check show them (the shipped client links none of
// them).

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> builtInArcadeGameRenderEntries();
