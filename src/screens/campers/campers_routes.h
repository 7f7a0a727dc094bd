#pragma once
// The routes of the campers area below "/home": the persons list, a person's detail and the karma
// leaderboard.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "persons", "persons/:id" and "karma".
QList<AppRoute> campersRoutes();
// What the pictures and the layout check show of the feature beyond its plain locations.
QList<RenderEntry> campersRenderEntries();
