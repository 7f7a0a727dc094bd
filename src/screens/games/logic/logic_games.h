#pragma once
// The logic puzzles: their pages and render entries.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> logicGames();
QList<RenderEntry> logicGameRenderEntries();
