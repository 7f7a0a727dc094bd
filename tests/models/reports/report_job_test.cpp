// The report job reader: the id's fallback, the status names, the defaults and the values that
// make a job unreadable.

#include <gtest/gtest.h>

#include "models/record_fields.h"
#include "models/reports/report_job.h"

namespace {

// Both tests feed small JSON objects to ReportJob::fromJson. The first covers what the reader
// accepts, from an empty object to a filled one, and the second what makes it throw. Together they
// draw the line between a missing or null value, which falls back, and one of the wrong type,
// which is refused.
TEST(ReportJobTest, ReadsIdStatusAndDefaults) {
  const ReportJob bare = ReportJob::fromJson(Json::object());
  EXPECT_EQ(bare.nId, 0);
  EXPECT_EQ(bare.status, ReportJobStatus::pending);
  EXPECT_EQ(bare.done, 0);
  EXPECT_EQ(bare.total, 0);
  EXPECT_EQ(bare.format, QStringLiteral("zip"));
  EXPECT_FALSE(bare.createdAt.has_value());

  EXPECT_EQ(ReportJob::fromJson(Json{{"jobId", 8}}).nId, 8);
  // A null nId counts as missing, so jobId steps in; when both hold numbers, nId wins.
  EXPECT_EQ(ReportJob::fromJson(Json{{"nId", nullptr}, {"jobId", 8}}).nId, 8);
  EXPECT_EQ(ReportJob::fromJson(Json{{"nId", 3}, {"jobId", 8}}).nId, 3);

  // An unknown name such as "queued" and a null both read as pending instead of failing.
  const std::pair<Json, ReportJobStatus> statuses[] = {
      {"running", ReportJobStatus::running}, {"done", ReportJobStatus::done},
      {"failed", ReportJobStatus::failed},   {"queued", ReportJobStatus::pending},
      {"pending", ReportJobStatus::pending}, {nullptr, ReportJobStatus::pending},
  };
  for (const auto& [status, expected] : statuses) {
    SCOPED_TRACE(status.dump());
    const ReportJob job = ReportJob::fromJson(Json{{"nId", 1}, {"status", status}});
    EXPECT_EQ(job.status, expected);
  }
  // "queued" is active because it has already become pending.
  EXPECT_TRUE(ReportJob::fromJson(Json{{"status", "queued"}}).isActive());
  EXPECT_FALSE(ReportJob::fromJson(Json{{"status", "failed"}}).isActive());

  const ReportJob full = ReportJob::fromJson(Json{{"nId", 4},
                                                  {"status", "done"},
                                                  {"done", 12},
                                                  {"total", 12},
                                                  {"format", "pdf"},
                                                  {"onlyUsers", true},
                                                  {"year", 2024},
                                                  {"dateFrom", "2024-07-01"},
                                                  {"dateTo", "2024-07-15"},
                                                  {"createdAt", "2024-07-03T09:05:00Z"},
                                                  {"downloadUrl", nullptr}});
  EXPECT_EQ(full.done, 12);
  EXPECT_EQ(full.format, QStringLiteral("pdf"));
  EXPECT_EQ(full.dateTo, QStringLiteral("2024-07-15"));
}

TEST(ReportJobTest, AValueOfTheWrongKindFails) {
  // Each object breaks a single field; the last entry isn't an object at all. Numbers aren't cut
  // to fit (1.5 fails as an id) and text isn't parsed ("3" fails as a total).
  const Json bad[] = {
      Json{{"nId", 1.5}},     Json{{"done", 2.5}},    Json{{"total", "3"}},
      Json{{"status", 1}},    Json{{"format", 1}},    Json{{"onlyUsers", "yes"}},
      Json{{"year", "2024"}}, Json{{"startedAt", 5}}, Json{{"downloadUrl", false}},
      Json{{"jobId", "4"}},   Json::array(),
  };
  for (const Json& json : bad) {
    SCOPED_TRACE(json.dump());
    EXPECT_THROW(ReportJob::fromJson(json), RecordTypeError);
  }
}

}  // namespace
