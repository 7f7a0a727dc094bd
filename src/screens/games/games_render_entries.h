#pragma once
// The render entries of the games catalogue's games: how the screens tool and the layout check show
// them (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

// The games' render entries: each game built into this version part-way through a seeded game.
QList<RenderEntry> gamesRenderEntries();
