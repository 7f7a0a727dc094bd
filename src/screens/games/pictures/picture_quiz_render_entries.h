#pragma once
// Render entries of the picture quizzes (mosaic, pixel reveal, odd one out): each game seeded in
// the middle of a round over the stand-in server's pictures.

#include <QList>

#include "navigation/render_entry.h"

QList<RenderEntry> pictureQuizRenderEntries();
