#pragma once
// The action games, which move on their own: their pages and render entries.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> actionGames();
QList<RenderEntry> actionGameRenderEntries();
