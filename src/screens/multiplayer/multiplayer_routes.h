#pragma once
// The correspondence games' pages: the sessions list "/home/games/multiplayer", a session's setup
// ":id/setup" and its game page ":id" (the game screen when the navigation carries the session,
// the sessions list otherwise).

#include <QList>

#include "navigation/router.h"

AppRoute multiplayerGameRoute();
// "multiplayer" with the setup route and the game route below it.
AppRoute multiplayerSessionsRoute();
