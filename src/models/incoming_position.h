#pragma once
// A position another person shares with the user, as the explorer last fetched it.
//
// So far only the fields the compass reads: the coordinates (either may be missing) and the names.

#include <QString>
#include <optional>

struct IncomingPosition {
  std::optional<double> lat;
  std::optional<double> lng;
  QString nickname;
  QString name;
  QString surname;

  // The nickname when there is one, else the name and surname.
  QString displayName() const {
    if (!nickname.isEmpty()) return nickname;
    return (name + QLatin1Char(' ') + surname).trimmed();
  }
};
