/*
 * Turns the text dates of the multiplayer records into a QDateTime plus the microseconds it cannot
 * hold, and back. parse checks the form first and the ranges after, and gives nothing rather than
 * a corrected date when either fails; toText writes a form that parse reads again.
 */
#include "models/multiplayer/multiplayer_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "utils/clock.h"

MultiplayerTime MultiplayerTime::now() { return MultiplayerTime{Clock::instance().now(), 0}; }

std::optional<MultiplayerTime> MultiplayerTime::parse(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)(?:[T ](\d\d)(?::(\d\d)(?::(\d\d)(?:[.,](\d+))?)?)?)"
                     R"((?:([zZ])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  // The fraction is padded on the right to six digits, so .5 becomes 500000, which is 500 ms with
  // 0 left over, while .1234567 gives 123 ms and 456.
  QString fraction = m.captured(7).left(6);
  while (fraction.size() < 6) fraction.append(u'0');
  const int micros = fraction.toInt();
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                   micros / 1000);
  if (!time.isValid()) return std::nullopt;
  MultiplayerTime out;
  out.microsecond = micros % 1000;
  if (!m.captured(8).isEmpty()) {
    out.at = QDateTime(date, time, Qt::UTC);
  } else if (!m.captured(9).isEmpty()) {
    const int hours = m.captured(10).toInt();
    const int minutes = m.captured(11).toInt();
    if (hours > 23 || minutes > 59) return std::nullopt;
    const int offset = (hours * 3600 + minutes * 60) * (m.captured(9) == u'-' ? -1 : 1);
    // Local time is UTC plus the offset, so the offset is taken away: 12:00+02:30 has an offset of
    // 9000 seconds and is kept as 09:30 UTC.
    out.at = QDateTime(date, time, Qt::UTC).addSecs(-offset);
  } else {
    out.at = QDateTime(date, time);
  }
  if (!out.at.isValid()) return std::nullopt;
  return out;
}

QString MultiplayerTime::toText() const {
  const bool utc = at.timeSpec() == Qt::UTC;
  QString out = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (microsecond != 0) out += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
  if (utc) out += u'Z';
  return out;
}
