#pragma once
// The multiplayer game's page, "/home/games/multiplayer/:id" under the sessions list: the game
// screen when the navigation carries the session, the sessions list otherwise.

#include <QList>

#include "navigation/render_entry.h"
#include "navigation/router.h"

AppRoute multiplayerGameRoute();
QList<RenderEntry> multiplayerRenderEntries();
