#pragma once
// The pictures of the balance ride: a ride on the course, a new ride behind its start overlay, and
// the results of a fall and of a finish.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> rovnovahaRenderEntries();
