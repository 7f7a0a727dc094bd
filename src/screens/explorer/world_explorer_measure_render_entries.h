#pragma once
// The render entries of the map's measuring, elevation and place search tools.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> explorerMeasureRenderEntries();
