#pragma once
// The polls screen's route below "/home".

#include <QList>

#include "navigation/router.h"

// "polls".
QList<AppRoute> pollsRoutes();
