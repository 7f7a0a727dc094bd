#pragma once
// The explorer map's route "/home/games/explorer" (its sub-pages are handed in by the route
// table).

#include <QList>

#include "navigation/router.h"

// "explorer" with `children` below it.
QList<AppRoute> explorerMapRoutes(QList<AppRoute> children);
