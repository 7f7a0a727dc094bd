#pragma once
// The date-times of the multiplayer records: the server writes microseconds, which QDateTime does
// not keep, so the three digits below the millisecond travel beside it.
//
// Reading takes an ISO-8601 text: a date, optionally a time ("T" or a blank before it) with
// minutes, seconds and a fraction of any length (digits beyond the sixth are dropped), and after a
// time an optional "Z" or numeric offset (±hh, ±hhmm, ±hh:mm). A time with a zone is kept in UTC;
// one without is local time. Writing gives YYYY-MM-DDTHH:MM:SS.mmm, three more digits when the
// microseconds are not zero, and "Z" for a UTC time.

#include <QDateTime>
#include <QString>
#include <optional>

struct MultiplayerTime {
  QDateTime at;         // to the millisecond; UTC or local
  int microsecond = 0;  // 0..999, below the millisecond

  static MultiplayerTime now();
  static std::optional<MultiplayerTime> parse(const QString& text);
  QString toText() const;

  bool operator==(const MultiplayerTime& other) const {
    return at == other.at && at.timeSpec() == other.at.timeSpec() &&
           microsecond == other.microsecond;
  }
};
