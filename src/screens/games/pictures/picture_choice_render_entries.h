#pragma once
// The render entries of shadow match, swipe sort and vanished: each game seeded over the stand-in
// server's pictures in the middle of a round (shadow match also with an answer showing).

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> pictureChoiceRenderEntries();
