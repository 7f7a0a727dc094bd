#pragma once
// The single-player games built into this version, joined from the groups of games
// (screens/games/<group>/), one line per group.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

const QList<ArcadeGameEntry>& builtInArcadeGames();
// Whether "/home/games/<catalogueId>" opens a game of this version (a plug-in on the game page or a
// page of the game's own) rather than the stand-in.
bool hasArcadeGame(const QString& catalogueId);
