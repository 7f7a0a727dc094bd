#pragma once
// The logic puzzles: their pages.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> logicGames();
