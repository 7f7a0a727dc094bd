/*
 * Turns a time into Czech text by falling through ever larger units, each cut down from a smaller
 * one, with the clock read once per call.
 */
#include "utils/date_formatter.h"

#include "utils/clock.h"

QString formatRelativeTime(const QDateTime& time) {
  const qint64 elapsedMs = time.msecsTo(Clock::instance().now());
  const qint64 minutes = elapsedMs / 60'000;  // truncates towards zero
  if (elapsedMs < 0 || minutes < 1) return QStringLiteral("právě teď");
  if (minutes < 60) return QStringLiteral("před %1 min").arg(minutes);
  const qint64 hours = minutes / 60;
  if (hours < 24) return QStringLiteral("před %1 h").arg(hours);
  const qint64 days = hours / 24;
  if (days < 7) {
    return days == 1 ? QStringLiteral("před 1 dnem") : QStringLiteral("před %1 dny").arg(days);
  }
  if (days < 30) {
    // Days 7 to 29 give 1 to 4 weeks, so 13 days still read as one week.
    const qint64 weeks = days / 7;
    return weeks == 1 ? QStringLiteral("před 1 týdnem")
                      : QStringLiteral("před %1 týdny").arg(weeks);
  }
  // Years are tested before months: 364 days give 12 months (364 / 30), while 365 give one year.
  if (days >= 365) {
    const qint64 years = days / 365;
    return years == 1 ? QStringLiteral("před 1 rokem") : QStringLiteral("před %1 lety").arg(years);
  }
  const qint64 months = days / 30;
  return months == 1 ? QStringLiteral("před 1 měsícem")
                     : QStringLiteral("před %1 měsíci").arg(months);
}

QString formatAbsoluteTime(const QDateTime& time) {
  const QDate today = Clock::instance().now().toLocalTime().date();
  if (time.date() == today) return time.toString(QStringLiteral("HH:mm"));
  return time.toString(QStringLiteral("d.M.yyyy HH:mm"));
}
