#pragma once
// The race stopwatch's routes below "/home".

#include <QList>

#include "navigation/router.h"

// "stopwatch", its child ":eventId" (the timing) and that one's child "results".
QList<AppRoute> stopwatchRoutes();
