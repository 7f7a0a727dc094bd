#pragma once
// The render entries of the explorer map's points of interest: the categories sheet opened from
// the menu, and a point's detail opened by a tap on its marker.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> explorerPoiRenderEntries();
