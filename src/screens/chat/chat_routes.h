#pragma once
// The chat's routes below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "chat" (the rooms) and its child ":room" (a conversation; the extra map's "title" is shown).
QList<AppRoute> chatRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> chatRenderEntries();
