#pragma once
// The wish box's route below "/home".

#include <QList>

#include "navigation/router.h"

// "wish-box".
QList<AppRoute> wishBoxRoutes();
