#pragma once
// The noticeboard's route below "/home".

#include <QList>

#include "navigation/router.h"

// "feed".
QList<AppRoute> feedRoutes();
