#pragma once
// One multiplayer game as the games list and the game screen show it. A least form until the
// multiplayer games land.

#include <QtGlobal>

struct GameSession {
  qint64 id = 0;
};
