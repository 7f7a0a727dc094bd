#pragma once
// The route of the notifications screen below "/home".

#include <QList>

#include "navigation/router.h"

// "notifications".
QList<AppRoute> notificationsRoutes();
