#pragma once
// The wish box's route below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "wish-box".
QList<AppRoute> wishBoxRoutes();
// What the pictures and the layout check show of the feature beyond its plain location.
QList<RenderEntry> wishBoxRenderEntries();
