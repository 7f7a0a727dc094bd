/*
 * Turns one JSON object from the server into a ReportJob. Two local readers look up each member,
 * give none when it is missing or null, and throw RecordTypeError for another kind; fromJson then
 * puts the defaults in place of none. Nothing here catches the error, so a caller gets a complete
 * job or an exception.
 */
#include "models/reports/report_job.h"

#include "models/record_fields.h"

namespace {

constexpr const char* kReportJobRecord = "ReportJob";

[[noreturn]] void reportJobTypeError(const char* key, const char* kind) {
  throw RecordTypeError(std::string(kReportJobRecord) + ": \"" + key + "\" must be " + kind + ".");
}

// A whole JSON integer or null; a fractional number, a text or anything else fails.
std::optional<qint64> reportJobInt(const Json& json, const char* key) {
  const Json* value = record_json::member(json, key);
  if (!value) return std::nullopt;
  // Stricter than the number readers of record_json, which cut a fraction off: 2.5 fails here
  // instead of becoming 2.
  if (!value->is_number_integer()) reportJobTypeError(key, "an integer or null");
  return value->get<qint64>();
}

std::optional<QString> reportJobText(const Json& json, const char* key) {
  const Json* value = record_json::member(json, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) reportJobTypeError(key, "a text or null");
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace

ReportJob ReportJob::fromJson(const Json& json) {
  record_json::requireObject(json, kReportJobRecord);
  ReportJob job;
  const std::optional<qint64> id = reportJobInt(json, "nId");
  const std::optional<qint64> jobId = reportJobInt(json, "jobId");
  // Presence decides, not the value: an "nId" of 0 beside a "jobId" of 7 gives 0, and "jobId"
  // alone gives 7. Both were read above, so a mistyped "jobId" fails even when "nId" is used.
  job.nId = id ? *id : jobId.value_or(0);
  const std::optional<QString> status = reportJobText(json, "status");
  // A status of none equals no text, so it passes every branch and keeps the struct's default,
  // pending.
  if (status == QLatin1String("running")) {
    job.status = ReportJobStatus::running;
  } else if (status == QLatin1String("done")) {
    job.status = ReportJobStatus::done;
  } else if (status == QLatin1String("failed")) {
    job.status = ReportJobStatus::failed;
  }
  job.done = reportJobInt(json, "done").value_or(0);
  job.total = reportJobInt(json, "total").value_or(0);
  job.format = reportJobText(json, "format").value_or(QStringLiteral("zip"));
  job.dateFrom = reportJobText(json, "dateFrom");
  job.dateTo = reportJobText(json, "dateTo");
  job.error = reportJobText(json, "error");
  job.createdAt = reportJobText(json, "createdAt");

  // Checked for their kind, then dropped.
  if (const Json* onlyUsers = record_json::member(json, "onlyUsers");
      onlyUsers && !onlyUsers->is_boolean()) {
    reportJobTypeError("onlyUsers", "a boolean or null");
  }
  // Called only for the exception a wrong kind raises; the results are dropped on purpose.
  reportJobInt(json, "year");
  for (const char* key : {"startedAt", "finishedAt", "downloadUrl"}) reportJobText(json, key);
  return job;
}
