#pragma once
// The pictures of the ball maze: the level choice, a new game at its start box, a ball rolling
// with the stick, the result.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> bludisteRenderEntries();
