#pragma once
// The pictures of the wheel morph: the variant choice, a new game waiting for its start tap, a ride
// with a drawn wheel, its match badge and a coming terrain, the drawing pad, the crash.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> vedaVozedaRenderEntries();
