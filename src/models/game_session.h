#pragma once
// One multiplayer game as the games list and the game screen show it. A least form until the
// multiplayer games land: the id and the status ("setup" while the players still place pieces).

#include <QString>
#include <QtGlobal>

#include "utils/json.h"

struct GameSession {
  qint64 id = 0;
  QString status = {};

  // "nId" (a number or a decimal text; 0 otherwise) and "sStatus" (empty when absent).
  static GameSession fromJson(const Json& object) {
    GameSession session;
    session.id = json::readInt(object, {"nId"}).value_or(0);
    session.status = json::readString(object, {"sStatus"}).value_or(QString());
    return session;
  }
};
