#pragma once
// The routes of the campers area below "/home": the persons list, a person's detail and the karma
// leaderboard.

#include <QList>

#include "navigation/router.h"

// "persons", "persons/:id" and "karma".
QList<AppRoute> campersRoutes();
