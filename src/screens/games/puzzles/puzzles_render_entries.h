#pragma once
// The render entries of sudoku, minesweeper, lights out and 2048: how the screens tool and the
// layout check show them (the shipped client links none of them).

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> puzzlesGameRenderEntries();
