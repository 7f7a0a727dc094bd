#pragma once
// The drawing games' route below "/home" and what their pictures show beyond the plain location.

#include <QList>

#include "navigation/router.h"

// "drawing": the hub.
QList<AppRoute> drawingRoutes();
