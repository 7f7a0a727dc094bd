#pragma once
// The pictures of match-3: the tile-set and variant choice, a game in play, the result.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> match3RenderEntries();
