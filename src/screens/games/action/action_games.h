#pragma once
// The action games (they move on their own: snake, the vehicles, balls and blocks): their pages and
// render entries.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> actionGames();
QList<RenderEntry> actionGameRenderEntries();
