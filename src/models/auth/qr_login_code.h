#pragma once
// One player's personal QR login code, as the organisers' code list shows it.
//
// Immutable: a change is a new record. The key of an entry is the person id; a player without a
// code is listed too, with no code.

#include <QDateTime>
#include <QString>
#include <optional>

#include "utils/json.h"

struct QrLoginCode {
  qint64 nPersonId = 0;
  std::optional<QString> sName;
  std::optional<QString> sNickname;
  // The code itself, which is also the QR payload; none when the player has no code.
  std::optional<QString> sCode;
  bool bEnabled = false;
  // Kept as received: a time given in UTC stays UTC, so it is shown as the server wrote it.
  std::optional<QDateTime> dtLastUsed;

  // "nPersonId" must be a number (cut to an integer); "sName", "sNickname" and "sCode" texts or
  // null; "bEnabled" a boolean or null (null and absent: false); "dtLastUsed" a text or null, read
  // leniently as ISO-8601 (an unreadable text gives none). Anything else fails with
  // RecordTypeError.
  static QrLoginCode fromJson(const Json& json);

  // `sName`, or "#<nPersonId>" when the name is absent.
  QString displayName() const;

  bool operator==(const QrLoginCode&) const = default;
};
