// The done line of a report job: count, format, local creation time and the job's days.

#include <gtest/gtest.h>

#include "models/reports/report_job.h"
#include "services/reports/report_job_text.h"
#include "support/prague_time_zone.h"

namespace {

TEST(ReportJobTextTest, DoneSummary) {
  testing_support::PragueTimeZone prague;
  ReportJob job;
  job.total = 12;
  job.createdAt = QStringLiteral("2024-07-03T09:05:00Z");
  job.dateFrom = QStringLiteral("2024-07-01");
  job.dateTo = QStringLiteral("2024-07-15");
  EXPECT_EQ(
      reportJobDoneSummary(job),
      QStringLiteral("12 vysvědčení • ZIP (samostatná PDF) • 3.7. 11:05 • 1.7.2024 – 15.7.2024"));

  job.format = QStringLiteral("pdf");
  job.createdAt = QStringLiteral("not a time");
  job.dateTo.reset();
  EXPECT_EQ(reportJobDoneSummary(job), QStringLiteral("12 vysvědčení • Jedno sloučené PDF • "));
}

}  // namespace
