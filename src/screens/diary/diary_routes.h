#pragma once
// The routes of the diary's built screens below "/home": the events list and the changes waiting
// for the server. (The event detail is still a stand-in in the route table.)

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "events" and "pending".
QList<AppRoute> diaryRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> diaryRenderEntries();
