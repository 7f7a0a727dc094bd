#pragma once
// The settings page below "/home".

#include "navigation/router.h"

// "settings".
AppRoute settingsRoute();
