#pragma once
// The route of the attachment gallery below "/home".

#include <QList>

#include "navigation/router.h"

// "attachments".
QList<AppRoute> attachmentsRoutes();
