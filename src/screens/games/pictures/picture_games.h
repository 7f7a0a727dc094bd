#pragma once
// The picture and memory games: their pages.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> pictureGames();
