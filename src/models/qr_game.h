#pragma once
// A QR orienteering game as the game list holds it. So far what the routes and the games catalogue
// read: the id, the name, the mode ("free", "chain" or "team"; any other value counts as free), the
// number of checkpoints and when the game started and ended.

#include <QDateTime>
#include <QString>
#include <optional>

struct QrGame {
  qint64 id = 0;
  QString name;
  QString mode{};
  qint64 checkpoints = 0;
  std::optional<QDateTime> started{};
  std::optional<QDateTime> ended{};
};
