#pragma once
// The noticeboard's route below "/home".

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

// "feed".
QList<AppRoute> feedRoutes();
// Its action button's speed dial, opened.
QList<RenderEntry> feedRenderEntries();
