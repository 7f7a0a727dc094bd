#pragma once
// A report-card generation job of the server: queued, running with a count of finished report
// cards, done (downloadable) or failed.

#include <QString>
#include <optional>

#include "utils/json.h"

enum class ReportJobStatus { pending, running, done, failed };

struct ReportJob {
  qint64 nId = 0;
  ReportJobStatus status = ReportJobStatus::pending;
  qint64 done = 0;   // report cards finished so far
  qint64 total = 0;  // report cards in the job
  QString format = QStringLiteral("zip");
  std::optional<QString> dateFrom;
  std::optional<QString> dateTo;
  std::optional<QString> error;
  std::optional<QString> createdAt;

  // The id from "nId", else "jobId" (0 without either); "running", "done" and "failed" name those
  // states, any other status text is pending. Integers must be whole JSON integers and texts
  // texts (null allowed everywhere); "onlyUsers", "year", "startedAt", "finishedAt" and
  // "downloadUrl" are checked the same way and dropped. A value of another kind fails with
  // RecordTypeError.
  static ReportJob fromJson(const Json& json);

  // Queued or running: the job poll asks for it again.
  bool isActive() const {
    return status == ReportJobStatus::pending || status == ReportJobStatus::running;
  }
};
