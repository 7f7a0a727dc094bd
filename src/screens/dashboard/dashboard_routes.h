#pragma once
// The route of the dashboard, "/home", the parent of every screen of a signed-in user.

#include <QList>

#include "navigation/router.h"

AppRoute dashboardRoute(QList<AppRoute> children);
