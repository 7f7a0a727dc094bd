#pragma once
// The pictures of bowling: the difficulty choice, a resumed game aiming and timing, a roll's
// result and the end of a game.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> kuzelkyRenderEntries();
