#pragma once
// The routes of the diary's screens below "/home": the events list, an event's detail and the
// changes waiting for the server.

#include <QList>

#include "navigation/router.h"

// "events/:id", "events" and "pending".
QList<AppRoute> diaryRoutes();
