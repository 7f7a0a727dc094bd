#pragma once
// The reaction games: their pages.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> reactionGames();
