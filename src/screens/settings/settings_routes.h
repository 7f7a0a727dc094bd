#pragma once
// The settings page below "/home".

#include <QList>

#include "navigation/router.h"

// "settings".
AppRoute settingsRoute();
