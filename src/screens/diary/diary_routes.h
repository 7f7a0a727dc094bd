#pragma once
// The routes of the diary's screens below "/home": the events list, an event's detail and the
// changes waiting for the server.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "events/:id", "events" and "pending".
QList<AppRoute> diaryRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> diaryRenderEntries();
