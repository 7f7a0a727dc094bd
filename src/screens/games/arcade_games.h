#pragma once
// The single-player games built into this version and their render entries, joined from the
// groups of games (screens/games/<group>/), one line per group.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

const QList<ArcadeGameEntry>& builtInArcadeGames();
QList<RenderEntry> builtInArcadeGameRenderEntries();
