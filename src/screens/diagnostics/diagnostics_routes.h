#pragma once
// The routes of the diagnostic screens below "/home": the problem report (with a log handed along
// as the extra value) and the watch log.

#include <QList>

#include "navigation/router.h"

// "report-problem" and "wear-debug".
QList<AppRoute> diagnosticsRoutes();
