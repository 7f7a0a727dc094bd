#pragma once
// The route of the dashboard, "/home", the parent of every screen of a signed-in user.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

AppRoute dashboardRoute(QList<AppRoute> children);
// The confirmation its header's sign-out action opens.
QList<RenderEntry> dashboardRenderEntries();
