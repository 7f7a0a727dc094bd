#pragma once
// A position another person shares with the user, as the explorer last fetched it (one element of
// "positions" of the incoming-shares answer). Read by IncomingPosition::fromJson in
// models/explorer/explorer_models.cpp; the compass reads the coordinates and the names.

#include <QDateTime>
#include <QString>
#include <optional>

#include "utils/json.h"

// How the explorer names another user: the nickname when there is one, else the name and surname.
inline QString nicknameOrFullName(const std::optional<QString>& nickname, const QString& name,
                                  const QString& surname) {
  if (nickname && !nickname->isEmpty()) return *nickname;
  return name + u' ' + surname;
}

struct IncomingPosition {
  QString name;                     // "sName", required
  std::optional<QString> nickname;  // "sNickname"
  QString surname;                  // "sSurname", required
  QString h3Index;                  // "sH3Index", required: the owner's last cell
  // "dtLastExplorerSync": when the owner last synced, in UTC; none when missing or unreadable.
  std::optional<QDateTime> lastSync;
  // "fLat", "fLng": present when the owner shares the precise position.
  std::optional<double> lat;
  std::optional<double> lng;

  // The nickname when there is one, else the name and surname.
  QString displayName() const { return nicknameOrFullName(nickname, name, surname); }

  // Also requires "nOwnerId" (a number), "sShareMode" (a text) and a readable "dtExploredAt",
  // none of them kept; RecordTypeError otherwise.
  static IncomingPosition fromJson(const Json& json);
};
