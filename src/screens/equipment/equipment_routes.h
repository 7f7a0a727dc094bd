#pragma once
// The equipment inventory's routes below "/home".

#include <QList>

#include "navigation/router.h"

// "equipment" and "barcode" (optional query parameter "code").
QList<AppRoute> equipmentRoutes();
