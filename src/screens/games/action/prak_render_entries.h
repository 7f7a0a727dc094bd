#pragma once
// The pictures of the slingshot: a pull with its aiming dots, a ball in flight with the camera
// following, the overlay after a shot, and a cleared level's result.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> prakRenderEntries();
