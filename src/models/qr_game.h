#pragma once
// A QR orienteering game as the game list holds it. So far only what the routes need: the id a
// route names and the name shown.

#include <QString>

struct QrGame {
  qint64 id = 0;
  QString name;
};
