#pragma once
// The logic puzzles: sudoku, minesweeper, lights out and 2048, their pages and render entries.

#include <QList>

#include "navigation/render_entry.h"
#include "screens/games/arcade_game_plugin.h"

QList<ArcadeGameEntry> puzzlesGames();
QList<RenderEntry> puzzlesGameRenderEntries();
