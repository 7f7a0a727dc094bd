#pragma once
// The routes of the diary's built screens below "/home": the changes waiting for the server. (The
// events list, the event detail and the add-event form are still stand-ins in the route table.)

#include <QList>

#include "navigation/router.h"

// "pending".
QList<AppRoute> diaryRoutes();
