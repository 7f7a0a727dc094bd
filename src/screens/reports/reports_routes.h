#pragma once
// The report cards' route below "/home".

#include <QList>

#include "navigation/router.h"

// "reports".
QList<AppRoute> reportsRoutes();
