#pragma once
// The logic puzzles: sudoku, minesweeper, lights out and 2048, their pages.

#include <QList>

#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> puzzlesGames();
