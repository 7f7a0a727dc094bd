#pragma once
// The world explorer's routes below "/home/games": "explorer" and its pages.

#include <QList>

#include "navigation/router.h"

// "explorer" with "settings", "stats", "trails", "trail-detail" and "competition".
AppRoute explorerRoute();
