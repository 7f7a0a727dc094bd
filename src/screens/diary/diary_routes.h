#pragma once
// The routes of the diary's built screens below "/home": the events list and the changes waiting
// for the server. (The event detail is still a stand-in in the route table.)

#include <QList>

#include "navigation/router.h"

// "events" and "pending".
QList<AppRoute> diaryRoutes();
