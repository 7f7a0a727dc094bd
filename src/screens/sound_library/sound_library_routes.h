#pragma once
// The route of the sound library below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "sound-library"; "?tab=moderation" asks for the moderation tab.
QList<AppRoute> soundLibraryRoutes();
// The sheets its add and propose actions open.
QList<RenderEntry> soundLibraryRenderEntries();
