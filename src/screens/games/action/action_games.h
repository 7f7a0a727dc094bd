#pragma once
// The action games (they move on their own or against the clock): their pages and render entries.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> actionGames();
QList<RenderEntry> actionGameRenderEntries();
