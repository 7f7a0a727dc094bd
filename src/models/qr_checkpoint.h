#pragma once
// A checkpoint of a QR orienteering game, as far as its printed label needs it.
//
// So far only the four fields the checkpoint label prints; the games' own records read the rest.

#include <QString>
#include <optional>

struct QrCheckpoint {
  QString sCode;  // empty when the server sent none
  std::optional<QString> sLabel;
  qint64 nOrder = 0;
  qint64 nPoints = 0;  // 0 when the server sent none
};
