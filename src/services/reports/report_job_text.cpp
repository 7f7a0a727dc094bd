/*
 * Builds the text of a report job's tile from the job's raw fields. The helpers parse the stored
 * date texts and yield an empty text or none for what they cannot read, so a bad date never stops
 * the summary.
 */
#include "services/reports/report_job_text.h"

#include <QDate>
#include <QDateTime>

#include "l10n/app_localizations.h"
#include "models/reports/report_job.h"

namespace {

QString reportCreatedText(const std::optional<QString>& createdAt) {
  if (!createdAt) return QString();
  QDateTime time = QDateTime::fromString(*createdAt, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(*createdAt, Qt::ISODate);
  if (!time.isValid()) return QString();
  // A stamp with an offset moves to the device's zone: "2024-05-03T07:05:00Z" at UTC+2 gives "3.5.
  // 09:05". One without an offset is already read as local time and stays as it is.
  const QDateTime local = time.toLocalTime();
  return QStringLiteral("%1.%2. %3")
      .arg(local.date().day())
      .arg(local.date().month())
      .arg(local.time().toString(QStringLiteral("HH:mm")));
}

std::optional<QDate> reportDay(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QDate day = QDate::fromString(*text, Qt::ISODate);
  // Also accepts a full timestamp and takes its date as written, without a move to local time:
  // "2024-07-01T23:30:00Z" stays 1 July in every zone.
  if (!day.isValid()) day = QDateTime::fromString(*text, Qt::ISODate).date();
  if (!day.isValid()) return std::nullopt;
  return day;
}

// Day and month get no leading zeros: 2024-07-01 becomes "1.7.2024".
QString reportDayText(QDate day) {
  return QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
}

}  // namespace

QString reportFormatLabel(const QString& format) {
  return format == u"pdf" ? AppLocalizations::pair(QStringLiteral("Jedno sloučené PDF"),
                                                   QStringLiteral("Single merged PDF"))
                          : AppLocalizations::pair(QStringLiteral("ZIP (samostatná PDF)"),
                                                   QStringLiteral("ZIP (separate PDFs)"));
}

QString reportJobDoneSummary(const ReportJob& job) {
  const QString sep = QStringLiteral(" • ");
  QString text =
      AppLocalizations::pair(QStringLiteral("%1 vysvědčení"), QStringLiteral("%1 report cards"))
          .arg(job.total) +
      sep + reportFormatLabel(job.format) + sep + reportCreatedText(job.createdAt);
  // The two days are read independently, but the range is added only when both are valid; one
  // alone adds nothing.
  const std::optional<QDate> from = reportDay(job.dateFrom);
  const std::optional<QDate> to = reportDay(job.dateTo);
  if (from && to) text += sep + reportDayText(*from) + QStringLiteral(" – ") + reportDayText(*to);
  return text;
}
