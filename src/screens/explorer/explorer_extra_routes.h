#pragma once
// The explorer's pages of results: "competition" (the territory competition map) and "stats" (the
// user's score, the leaderboard and the regions), below "/home/games/explorer".

#include <QList>

#include "navigation/router.h"

AppRoute explorerCompetitionRoute();
AppRoute explorerStatsRoute();
