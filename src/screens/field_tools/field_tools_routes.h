#pragma once
// The field tools' routes below "/home": the screen light, the compass and the noise meter.

#include <QList>

#include "navigation/router.h"

// "flashlight", "noise-meter", "compass" and "compass/settings".
QList<AppRoute> fieldToolsRoutes();
