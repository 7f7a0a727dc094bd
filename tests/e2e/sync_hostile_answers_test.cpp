// Answers a broken or hostile server gives the sync run: none empties what is stored, none holds a
// run for ever, none takes the client down, and the next run goes on.

#include <gtest/gtest.h>

#include "e2e/sync_test_env.h"
#include "models/diary/camper.h"
#include "models/diary/group.h"
#include "support/scripted_server.h"

using namespace std::chrono_literals;
using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;

namespace {

class SyncHostileAnswersTest : public sync_test::SyncTestEnv {};

// The content type defaults to JSON, so an empty or broken body still claims to be JSON unless a
// row says otherwise.
ScriptedAnswer hostileAnswer(int status, QByteArray body,
                             QByteArray contentType = "application/json") {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.contentType = std::move(contentType);
  return answer;
}

struct NoListRow {
  const char* label;
  ScriptedAnswer answer;
};

// Every row has a success status, so the status alone cannot give the answer away; the run has to
// notice that the body holds no list.
QList<NoListRow> noListRows() {
  return {
      {"empty 200", hostileAnswer(200, {})},
      {"204", hostileAnswer(204, {})},
      {"html", hostileAnswer(200, "<html><body>Údržba</body></html>", "text/html")},
  };
}

TEST_F(SyncHostileAnswersTest, CampersAndGroupsSurviveAnAnswerThatIsNoList) {
  ASSERT_EQ(runSync().status, SyncStatus::success);
  const qsizetype campers = database.getCampers().size();
  const qsizetype groups = database.getGroups().size();
  // The counts must be above zero here, or the later comparisons could not show a loss.
  ASSERT_EQ(campers, 4);
  ASSERT_EQ(groups, 2);
  // Two paths with three rows make six failing runs with no good run between them, so a loss in
  // one could not be refilled before the next check.
  for (const QString& path : {QStringLiteral("/data/groups"), QStringLiteral("/data/camper/")}) {
    for (const NoListRow& row : noListRows()) {
      SCOPED_TRACE(path.toStdString() + ": " + row.label);
      server.scriptNext(Method::Get, path, row.answer);
      const SyncResult result = runSync();
      EXPECT_EQ(result.status, SyncStatus::error);
      EXPECT_EQ(database.getCampers().size(), campers);
      EXPECT_EQ(database.getGroups().size(), groups);
    }
  }
  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_EQ(database.getCampers().size(), campers);
}

TEST_F(SyncHostileAnswersTest, AHugeOrEndlesslyNestedAnswerFailsTheRunWithItsTextAndIsReported) {
  // About 200 kB in all, far less than the 33 MB row, so this body tests depth and not sheer size.
  const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
  const struct {
    const char* label;
    ScriptedAnswer answer;
    QString text;
    int reports;  // the same text as an earlier report is not reported again
  } rows[] = {
      {"deep 200", hostileAnswer(200, deep), QStringLiteral("příliš velká"), 1},
      {"deep 500", hostileAnswer(500, deep), QStringLiteral("HTTP 500"), 1},
      {"33 MB", hostileAnswer(200, QByteArray(33 * 1024 * 1024, ' ')),
       QStringLiteral("příliš velká"), 0},
  };
  // The order of the rows matters: the 33 MB row expects no report because the first row already
  // filed one with the same text.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Limits the report count below to this row's run.
    server.clearRequests();
    server.scriptNext(Method::Get, QStringLiteral("/data/groups"), row.answer);
    const SyncResult result = runSync();
    EXPECT_EQ(result.status, SyncStatus::error);
    EXPECT_TRUE(result.message.value_or(QString()).contains(row.text))
        << result.message.value_or(QString()).toStdString();
    // The run's error report went out whole, as JSON the server reads.
    int reports = 0;
    for (const auto& request : server.requests()) {
      if (request.path == QLatin1String("/api/v2/errors") && request.json()) ++reports;
    }
    EXPECT_EQ(reports, row.reports);
  }
  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_EQ(database.getGroups().size(), 2);
}

TEST_F(SyncHostileAnswersTest, AQueuedEventWhoseAnswerIsRefusedOrNoObjectStaysQueuedWithItsError) {
  // The first two rows are refused by status. The other four claim the event was created but carry
  // no usable object, and the client must not take the status as proof.
  const struct {
    const char* label;
    ScriptedAnswer answer;
  } rows[] = {
      {"500", hostileAnswer(500, R"({"message":"chyba"})")},
      {"422", hostileAnswer(422, R"({"message":"neplatné"})")},
      {"201 broken", hostileAnswer(201, R"({"data":{"nId":)")},
      {"201 empty", hostileAnswer(201, {})},
      {"201 list", hostileAnswer(201, "[]")},
      {"201 html", hostileAnswer(201, "<html><body>Údržba</body></html>", "text/html")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Each pass ends with an empty queue, so the single event found after the run is the one
    // queued here.
    const auto queued = queueEvent(QStringLiteral("Úklid"), {sync_test::kEva});
    server.scriptNext(Method::Post, QStringLiteral("/api/v2/event"), row.answer);
    runSync();
    const RecordList<PendingEvent> events = database.getPendingEvents();
    ASSERT_EQ(events.size(), 1);
    // The same local id shows that the original record was kept, not replaced by a new one.
    EXPECT_EQ(events[0]->localId, queued->localId);
    EXPECT_EQ(events[0]->statusIndex, kPendingStatusError);
    EXPECT_FALSE(events[0]->errorMessage.value_or(QString()).isEmpty());
    // The next run sends it again, and a good answer takes it off the queue.
    EXPECT_EQ(runSync().status, SyncStatus::success);
    EXPECT_TRUE(database.getPendingEvents().isEmpty());
  }
}

TEST_F(SyncHostileAnswersTest, AnAnswerThatDripsEndsTheRunAtTheDeadlineAndTheNextRunGoesOn) {
  // A server that sends the groups one byte at a time, far inside the receive time-out.
  testing_support::ScriptedServer drip;
  // The padding alone is 60 bytes, which at one byte per 100 ms takes about 6 seconds, well past
  // the 1500 ms deadline set below.
  testing_support::ScriptedReply slow = testing_support::ScriptedReply::json(
      200, Json{{"data", {{"groups", Json::array()}}}, {"pad", std::string(60, ' ')}});
  slow.chunkBytes = 1;
  slow.chunkIntervalMs = 100;
  drip.on("GET", "/data/groups", slow);
  auto dripping = std::make_shared<bool>(true);
  const QString dripUrl = drip.baseUrl() + QStringLiteral("/data/groups");
  api->client().addRequestInterceptor(
      [dripping, dripUrl](http::RequestOptions& options) -> QCoro::Task<void> {
        if (*dripping && options.path == QLatin1String("/data/groups")) options.path = dripUrl;
        co_return;
      });
  // The size limit is passed back unchanged, so only the time allowed for a whole answer gets
  // shorter.
  api->client().setAnswerLimits(1500ms, api->client().options().maxAnswerBytes);

  const SyncResult held = runSync();
  EXPECT_EQ(held.status, SyncStatus::error);
  EXPECT_TRUE(held.message.value_or(QString()).contains(QStringLiteral("timeout")))
      << held.message.value_or(QString()).toStdString();
  // One request means the run did not try the slow answer again after the deadline.
  EXPECT_EQ(drip.count("GET", "/data/groups"), 1);
  EXPECT_EQ(database.getGroups().size(), 0) << "nothing of the drip was stored";

  *dripping = false;
  // The short deadline still applies here, and a normal answer has to fit inside it.
  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_EQ(database.getGroups().size(), 2);
}

}  // namespace
