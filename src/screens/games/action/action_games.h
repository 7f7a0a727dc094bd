#pragma once
// The action games (they move on their own: snake, the vehicles, balls and blocks): their pages.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> actionGames();
