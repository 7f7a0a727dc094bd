// The report-job holder against a scripted server: when the 4-second poll runs and ends, what a
// pass asks and writes, creation, sign-out clearing, and the download's URL.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

#include "models/reports/report_job.h"
#include "platform/url_launcher/fake_url_opener.h"
#include "platform/url_launcher/url_opener.h"
#include "providers/reports_provider.h"
#include "services/api/endpoint_fixture.h"
#include "services/downloads/private_download.h"
#include "services/report_download_service.h"
#include "support/run_task.h"

namespace {

using namespace endpoint_test;
using testing_support::runTask;

// The list is read with GET and a job is created with POST on this same path. A single job is
// asked for at the path followed by its id.
const QString kJobs = QStringLiteral("/api/v2/reports");

// The status is passed as the server's own text and the total is fixed, so job(5, "running", 2) is
// a running job with 2 of 3 done.
Json job(qint64 id, const char* status, int done = 0) {
  return Json{{"nId", id}, {"status", status}, {"done", done}, {"total", 3}};
}

// The holder gets a raw pointer to the base fixture's api, so it is made after the base SetUp and
// destroyed before the base TearDown.
class ReportsProviderTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    provider = std::make_unique<ReportsProvider>(api.get());
  }
  void TearDown() override {
    provider.reset();
    EndpointTest::TearDown();
  }
  // Scripts the list answer and runs the load to its end. A second call in one test replaces both
  // the answer and the held jobs.
  void load(const Json& jobs) {
    server.on("GET", kJobs, reply(200, Json{{"data", jobs}}));
    runTask(provider->loadJobs());
  }
  std::unique_ptr<ReportsProvider> provider;
};

// Finished jobs, whether done or failed, leave the timer off, and one queued job among finished
// ones is enough to start it.
TEST_F(ReportsProviderTest, PollRunsOnlyWhileAJobIsQueuedOrRunning) {
  load(Json{job(1, "done"), job(2, "failed")});
  EXPECT_FALSE(provider->pollTimer().isActive());

  load(Json{job(1, "done"), job(2, "queued")});
  EXPECT_TRUE(provider->pollTimer().isActive());
  EXPECT_EQ(provider->pollTimer().interval(), 4000);

  // A pass asks only for the active job; when it is done the poll ends by itself.
  server.on("GET", QStringLiteral("/api/v2/reports/2"), reply(200, Json{{"data", job(2, "done")}}));
  // The pass is run directly, so the test does not wait four seconds for the timer to fire.
  runTask(provider->pollPass());
  EXPECT_EQ(server.count("GET", QStringLiteral("/api/v2/reports/1")), 0);
  EXPECT_EQ(provider->jobs()[1].status, ReportJobStatus::done);
  EXPECT_FALSE(provider->pollTimer().isActive());
}

// Jobs 5 (running) and 7 (pending) are active, and job 6 is done and stands between them. The pass
// must wait for the answer about 5 before it asks about 7.
TEST_F(ReportsProviderTest, APassAsksOneJobAfterAnotherAndNotifiesOnce) {
  load(Json{job(5, "running", 1), job(6, "done"), job(7, "pending")});
  bool firstAnswered = false;
  bool secondAskedAfterFirst = false;
  server.on("GET", QStringLiteral("/api/v2/reports/5"), [&](const RecordedRequest&) {
    ScriptedReply r = reply(200, Json{{"data", job(5, "running", 2)}});
    r.delayMs = 50;
    // Used for its side effect: the assignment yields true, so it does not hold the answer back,
    // and it records that the answer is due. The 50 ms delay gives a pass that asked for both jobs
    // at once time to reach job 7 while the flag is still false.
    r.readyWhen = [&] { return firstAnswered = true; };
    return r;
  });
  server.on("GET", QStringLiteral("/api/v2/reports/7"), [&](const RecordedRequest&) {
    secondAskedAfterFirst = firstAnswered;
    return reply(500, Json::object());  // one failed job stays as it was
  });
  QSignalSpy notified(provider.get(), &ChangeNotifier::changed);
  runTask(provider->pollPass());
  EXPECT_TRUE(secondAskedAfterFirst);
  // Two answers, one of them a failure, end in a single notification for the whole pass.
  EXPECT_EQ(notified.count(), 1);
  EXPECT_EQ(provider->jobs()[0].done, 2);
  EXPECT_EQ(provider->jobs()[2].status, ReportJobStatus::pending);
  // Job 5 is still running and job 7 still pending, so the poll has to go on.
  EXPECT_TRUE(provider->pollTimer().isActive());
}

// All five loaded jobs are finished, so the poll can only have been started by the creation.
TEST_F(ReportsProviderTest, CreationPutsTheJobFirstAndStartsThePoll) {
  load(Json{job(1, "done"), job(2, "done"), job(3, "done"), job(4, "done"), job(5, "done")});
  // The creation answer calls the id jobId where the list says nId, and has no done or total. The
  // job made from it must still carry 9 in nId.
  server.on("POST", kJobs, reply(200, Json{{"data", {{"jobId", 9}, {"status", "queued"}}}}));
  const std::optional<ReportJob> created = runTask(
      provider->createReport({1}, true, QStringLiteral("zip"), 2024, std::nullopt, std::nullopt));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->nId, 9);
  ASSERT_EQ(provider->jobs().size(), 6);  // not cut back to five
  EXPECT_EQ(provider->jobs()[0].nId, 9);
  EXPECT_TRUE(provider->pollTimer().isActive());
  EXPECT_FALSE(provider->isCreating());

  // A refused creation comes back as an empty optional, not as an exception. The reason goes to
  // error() and the six jobs stay.
  server.on("POST", kJobs, reply(500, Json{{"message", "Nope"}}));
  EXPECT_FALSE(runTask(provider->createReport({1}, true, QStringLiteral("zip"), std::nullopt,
                                              std::nullopt, std::nullopt)));
  EXPECT_TRUE(provider->error().has_value());
  EXPECT_EQ(provider->jobs().size(), 6);

  // A failed reload keeps the held jobs too, instead of emptying the list.
  server.on("GET", kJobs, reply(500, Json::object()));
  runTask(provider->loadJobs());
  EXPECT_TRUE(provider->error().has_value());
  EXPECT_EQ(provider->jobs().size(), 6);
}

TEST_F(ReportsProviderTest, SignOutStopsThePollAndForgetsTheJobs) {
  load(Json{job(2, "running")});
  ASSERT_TRUE(provider->pollTimer().isActive());
  // A pass on its way when the user signs out writes nothing into the cleared holder.
  ScriptedReply slow = reply(200, Json{{"data", job(2, "running", 2)}});
  slow.delayMs = 50;
  server.on("GET", QStringLiteral("/api/v2/reports/2"), slow);
  // A QCoro task starts at the call and runs to its first wait, so the pass is already under way
  // when clear() empties the holder. It resumes afterwards and must neither put job 2 back nor
  // start the timer again.
  auto pass = provider->pollPass();
  provider->clear();
  runTask(std::move(pass));
  EXPECT_TRUE(provider->jobs().isEmpty());
  EXPECT_FALSE(provider->pollTimer().isActive());
}

// Replaces the global URL opener with a fake that records what it is asked to open. The fake is a
// member of the fixture, so it is uninstalled in TearDown, before it is destroyed.
class ReportDownloadTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    UrlOpener::install(&opener);
  }
  void TearDown() override {
    UrlOpener::install(nullptr);
    EndpointTest::TearDown();
  }
  FakeUrlOpener opener;
  ReportDownloadService downloads{&auth};
};

TEST_F(ReportDownloadTest, FetchesWithTheHeaderAndOpensOnlyTheLocalFile) {
  const QString path = QStringLiteral("/api/v2/reports/12/download");
  ScriptedReply file = ScriptedReply::text(200, "%PDF-1.4\n", "application/pdf");
  // The offered name climbs out of its directory and ends in sh. The saved file must lie directly
  // in privateDownloadDir() as x.pdf: the directories are dropped and the extension is replaced.
  file.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition",
                                                        "attachment; filename=\"../../../x.sh\""));
  server.on("GET", path, file);
  ReportJob done;
  done.nId = 12;
  done.format = QStringLiteral("pdf");
  // A space and an ampersand would have to be escaped in a URL. The token must arrive unchanged in
  // the header, and the request target must stay the bare path with no query.
  store.values().insert(QStringLiteral("access_token"), QStringLiteral("a b&c"));
  runTask(downloads.downloadAndOpen(done));
  ASSERT_EQ(server.count("GET", path), 1);
  EXPECT_EQ(server.requestsTo("GET", path).first().target, path);
  EXPECT_EQ(server.requestsTo("GET", path).first().header("authorization"), "Bearer a b&c");
  ASSERT_EQ(opener.opened.size(), 1);
  const QUrl opened = opener.opened.first();
  ASSERT_TRUE(opened.isLocalFile());
  EXPECT_EQ(QFileInfo(opened.toLocalFile()).absolutePath(), privateDownloadDir());
  EXPECT_EQ(QFileInfo(opened.toLocalFile()).fileName(), QStringLiteral("x.pdf"));

  // Without a token the request goes without the header.
  store.values().insert(QStringLiteral("access_token"), QString());
  runTask(downloads.downloadAndOpen(done));
  EXPECT_FALSE(server.requestsTo("GET", path).last().header("authorization"));
}

// Both ways to fail throw ReportDownloadFailure, told apart by the message. After the 409 the
// opener must not have been called at all.
TEST_F(ReportDownloadTest, AFileThatDoesNotArriveOrIsRefusedFails) {
  const QString path = QStringLiteral("/api/v2/reports/12/download");
  ReportJob done;
  done.nId = 12;
  server.on("GET", path, ScriptedReply::json(409, Json{{"error", "not ready"}}));
  try {
    runTask(downloads.downloadAndOpen(done));
    ADD_FAILURE() << "a download that did not arrive must fail";
  } catch (const ReportDownloadFailure& failure) {
    EXPECT_STREQ(failure.what(), "Stažení vysvědčení se nezdařilo");
  }
  EXPECT_TRUE(opener.opened.isEmpty());

  // The file arrives this time, so the failure can come only from the opener.
  server.on("GET", path, ScriptedReply::text(200, "PK", "application/zip"));
  opener.succeeds = false;
  try {
    runTask(downloads.downloadAndOpen(done));
    ADD_FAILURE() << "a refused opener must fail";
  } catch (const ReportDownloadFailure& failure) {
    EXPECT_STREQ(failure.what(), "Nepodařilo se otevřít stažení vysvědčení");
  }
}

}  // namespace
