// The competition holder against the stand-in server: one fetch per level and what it sends, the
// metric that changes without a fetch, what a failure or an answer without "data" leaves, the
// loading flag while the server answers, the console lines and the cache of one account only.

#include "providers/explorer/explorer_competition_provider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrlQuery>

#include "models/explorer/explorer_models.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "support/served_client.h"
#include "support/wait_until.h"

namespace explorer_competition_provider_test {

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kPath = QStringLiteral("/api/v2/explorer/competition");

// A Qt message handler is a plain function and cannot capture a local variable, so the list it
// fills is reached through this pointer. While it is null nothing is recorded.
QStringList* capturedLines = nullptr;
void captureCompetitionLines(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedLines && message.startsWith(u"[Competition] ")) capturedLines->append(message);
}

class CompetitionProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three explored cells of the signed-in leader, so that every level has leaders.
    QList<Json> cells;
    const char* indexes[] = {"8a1e32a5a6a7fff", "8a1e32a5a617fff", "8a1e32a5a6f7fff"};
    for (const char* index : indexes) {
      cells << Json{{"h3Index", index},     {"exploredAt", "2024-07-01T10:00:00.000Z"},
                    {"travelMode", "walk"}, {"steps", 40},
                    {"lat", 48.775},        {"lng", 14.027}};
    }
    // The cells go in through the client's own sync call. If the server did not accept all three,
    // the later counts of units would be meaningless, so the set-up stops here.
    const ExplorerSyncCounts counts = runTask(client.api->syncExplorerCells(cells));
    ASSERT_EQ(counts.accepted, 3);
    // The owner is read from the member at each call, so a test changes the account by assigning
    // to it.
    holder.setOwner([this] { return owner; });
    // Forgets the sync request, so that a test starts with an empty request log.
    client.server.clearRequests();
  }

  // The competition requests' queries since the last look.
  QList<QUrlQuery> takeFetches() {
    QList<QUrlQuery> queries;
    for (const auto& request : client.server.requests()) {
      if (request.path == kPath) queries << QUrlQuery(request.query);
    }
    // Clears the whole log, not just the competition requests, so a second call reports only what
    // came after the first.
    client.server.clearRequests();
    return queries;
  }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  ExplorerCompetitionProvider holder{client.api.get()};
  std::optional<DataOwner> owner = DataOwner{QStringLiteral("served"), QStringLiteral("7")};
};

TEST_F(CompetitionProviderTest, EachLevelIsFetchedOnceAndTheCellsAreRankedBySteps) {
  EXPECT_EQ(holder.level(), QStringLiteral("okres"));
  EXPECT_EQ(holder.metric(), QStringLiteral("steps"));
  EXPECT_EQ(holder.data(), nullptr);

  // This level is already the current one, but nothing is cached for it yet, so choosing it still
  // fetches.
  runTask(holder.setLevel(QStringLiteral("okres")));
  QList<QUrlQuery> fetches = takeFetches();
  ASSERT_EQ(fetches.size(), 1);
  EXPECT_EQ(fetches[0].queryItemValue(QStringLiteral("level")), QStringLiteral("okres"));
  EXPECT_FALSE(fetches[0].hasQueryItem(QStringLiteral("limit")));
  ASSERT_NE(holder.data(), nullptr);
  EXPECT_FALSE(holder.data()->units.isEmpty());
  EXPECT_FALSE(holder.isLoading());

  // The cached current level again: nothing at all.
  QSignalSpy notified(&holder, &ChangeNotifier::changed);
  runTask(holder.setLevel(QStringLiteral("okres")));
  EXPECT_EQ(notified.count(), 0);
  EXPECT_TRUE(takeFetches().isEmpty());

  // The metric is moved off "steps" first, so that the next check proves that choosing the cell
  // level sets it back.
  holder.setMetric(QStringLiteral("cells"));
  runTask(holder.setLevel(QStringLiteral("cell")));
  EXPECT_EQ(holder.metric(), QStringLiteral("steps"));
  fetches = takeFetches();
  ASSERT_EQ(fetches.size(), 1);
  EXPECT_EQ(fetches[0].queryItemValue(QStringLiteral("level")), QStringLiteral("cell"));
  EXPECT_EQ(fetches[0].queryItemValue(QStringLiteral("limit")), QStringLiteral("2000"));
  ASSERT_NE(holder.data(), nullptr);
  EXPECT_EQ(holder.data()->level, QStringLiteral("cell"));
  // One hexagon for each of the three cells synced in SetUp.
  ASSERT_EQ(holder.data()->units.size(), 3);
  EXPECT_EQ(holder.data()->units[0].shape, QStringLiteral("hex"));

  // Back to a cached level: no fetch, and the metric stays "steps".
  runTask(holder.setLevel(QStringLiteral("okres")));
  EXPECT_TRUE(takeFetches().isEmpty());
  EXPECT_EQ(holder.metric(), QStringLiteral("steps"));
  EXPECT_EQ(holder.data()->level, QStringLiteral("okres"));

  // Refresh drops only the current level.
  runTask(holder.refresh());
  fetches = takeFetches();
  ASSERT_EQ(fetches.size(), 1);
  EXPECT_EQ(fetches[0].queryItemValue(QStringLiteral("level")), QStringLiteral("okres"));
  // Still cached from before the refresh, so no request goes out.
  runTask(holder.setLevel(QStringLiteral("cell")));
  EXPECT_TRUE(takeFetches().isEmpty());
}

TEST_F(CompetitionProviderTest, TheMetricChangesWithoutAFetch) {
  runTask(holder.setLevel(QStringLiteral("kraj")));
  takeFetches();
  QSignalSpy notified(&holder, &ChangeNotifier::changed);
  holder.setMetric(QStringLiteral("cells"));
  // The second call sets the value already held and must stay silent, hence one notification for
  // two calls.
  holder.setMetric(QStringLiteral("cells"));
  EXPECT_EQ(notified.count(), 1);
  EXPECT_EQ(holder.metric(), QStringLiteral("cells"));
  EXPECT_TRUE(takeFetches().isEmpty());
}

TEST_F(CompetitionProviderTest, AFailureKeepsTheCacheAndAnAnswerWithoutDataIsNoError) {
  runTask(holder.setLevel(QStringLiteral("okres")));
  // Remembered to show below that a failure on another level leaves this cached one untouched.
  const qsizetype okresUnits = holder.data()->units.size();

  struct Case {
    const char* label;
    ScriptedAnswer answer;
  };
  // The first case fails by its HTTP status. The other two answer 200 with a body that cannot be
  // read as a competition, which must end in an error just the same.
  const Case failures[] = {
      {"server error", ScriptedAnswer{.status = 500, .body = R"({"error":"boom"})"}},
      {"units missing", ScriptedAnswer{.status = 200, .body = R"({"data":{"level":"kraj"}})"}},
      {"a unit without a centre",
       ScriptedAnswer{.status = 200, .body = R"({"data":{"units":[{"shape":"circle"}]}})"}},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.label);
    // The scripted answer serves one request. A failed level is not cached, so each round asks for
    // "kraj" again and meets its own script.
    client.server.scriptNext(Method::Get, kPath, c.answer);
    runTask(holder.setLevel(QStringLiteral("kraj")));
    EXPECT_TRUE(holder.error().has_value());
    EXPECT_FALSE(holder.error()->isEmpty());
    EXPECT_EQ(holder.data(), nullptr);
    EXPECT_FALSE(holder.isLoading());
    // The other level is still there, and choosing it clears the error.
    runTask(holder.setLevel(QStringLiteral("okres")));
    EXPECT_FALSE(holder.error().has_value());
    ASSERT_NE(holder.data(), nullptr);
    EXPECT_EQ(holder.data()->units.size(), okresUnits);
  }
  takeFetches();

  // A 200 answer without "data" is neither an error nor a result, so both error() and data() stay
  // empty.
  client.server.scriptNext(Method::Get, kPath, ScriptedAnswer{.status = 200, .body = "{}"});
  runTask(holder.setLevel(QStringLiteral("stat")));
  EXPECT_FALSE(holder.error().has_value());
  EXPECT_EQ(holder.data(), nullptr);
  // Nothing was cached, so the level is fetched again on the next choice.
  runTask(holder.setLevel(QStringLiteral("stat")));
  // Two requests: the scripted empty answer, then the server's own answer, which fills data().
  EXPECT_EQ(takeFetches().size(), 2);
  ASSERT_NE(holder.data(), nullptr);
}

TEST_F(CompetitionProviderTest, LoadingLastsWhileTheServerAnswers) {
  client.server.holdAnswers(kPath);
  QSignalSpy notified(&holder, &ChangeNotifier::changed);
  auto fetch = holder.setLevel(QStringLiteral("obec"));
  // Waiting until the server holds the request makes sure the fetch is really under way when the
  // flag is checked.
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  EXPECT_TRUE(holder.isLoading());
  EXPECT_EQ(holder.level(), QStringLiteral("obec"));
  client.server.releaseHeld();
  runTask(std::move(fetch));
  EXPECT_FALSE(holder.isLoading());
  ASSERT_NE(holder.data(), nullptr);
  // At least one notification for the start of loading and one for its end; more are allowed.
  EXPECT_GE(notified.count(), 2);
}

TEST_F(CompetitionProviderTest, TheFetchIsNarratedOnTheConsole) {
  QStringList lines;
  // The pointer is set before the handler is installed and cleared after the old handler is back,
  // so the handler never writes to a list that is gone.
  capturedLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(captureCompetitionLines);
  runTask(holder.setLevel(QStringLiteral("okres")));
  // Three levels give three outcomes: "okres" gets a real answer, "kraj" one without data and
  // "stat" a server error, each with its own console line below.
  client.server.scriptNext(Method::Get, kPath, ScriptedAnswer{.status = 200, .body = "{}"});
  runTask(holder.setLevel(QStringLiteral("kraj")));
  client.server.scriptNext(Method::Get, kPath, ScriptedAnswer{.status = 500, .body = "{}"});
  runTask(holder.setLevel(QStringLiteral("stat")));
  qInstallMessageHandler(previous);
  capturedLines = nullptr;

  const auto has = [&lines](const QString& start) {
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&start](const QString& line) { return line.startsWith(start); });
  };
  EXPECT_TRUE(has(QStringLiteral("[Competition] _fetch level=okres")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(has(QStringLiteral("[Competition] raw=")));
  EXPECT_TRUE(has(QStringLiteral("[Competition] parsed level=okres units=")));
  EXPECT_TRUE(
      has(QStringLiteral("[Competition] first unit: shape=polygon name=Rajnochovice "
                         "metrics=[cells, steps] winner(steps)=jana")));
  EXPECT_TRUE(has(QStringLiteral("[Competition] raw was null!")));
  EXPECT_TRUE(has(QStringLiteral("[Competition] ERROR: ")));
}

TEST_F(CompetitionProviderTest, ALevelCachedForOneAccountIsNotShownToAnother) {
  runTask(holder.setLevel(QStringLiteral("okres")));
  takeFetches();
  // Same server, different user id: that alone must make the cached level unusable, so the choice
  // below fetches again.
  owner = DataOwner{QStringLiteral("served"), QStringLiteral("8")};
  runTask(holder.setLevel(QStringLiteral("okres")));
  EXPECT_EQ(takeFetches().size(), 1);

  // A reply on its way when the account changes is thrown away.
  client.server.holdAnswers(kPath);
  // This refresh of "okres" belongs to user 8. While its reply is held the account becomes user 9,
  // who asks for "kraj", so two replies are waiting when both are released.
  auto old = holder.refresh();
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 1; }));
  owner = DataOwner{QStringLiteral("served"), QStringLiteral("9")};
  auto fresh = holder.setLevel(QStringLiteral("kraj"));
  ASSERT_TRUE(waitUntil([&] { return client.server.heldCount() == 2; }));
  client.server.releaseHeld();
  runTask(std::move(old));
  runTask(std::move(fresh));
  EXPECT_FALSE(holder.isLoading());
  ASSERT_NE(holder.data(), nullptr);
  EXPECT_EQ(holder.data()->level, QStringLiteral("kraj"));
  takeFetches();
  runTask(holder.setLevel(QStringLiteral("okres")));
  // Had the late reply for "okres" been stored under the new account, this choice would come from
  // the cache and the count would be 0.
  EXPECT_EQ(takeFetches().size(), 1);
}

TEST_F(CompetitionProviderTest, TheStandInAnswersEveryLevelFromItsExplorerData) {
  const std::optional<Json> cells =
      runTask(client.api->fetchExplorerCompetition(QStringLiteral("cell"), 2));
  ASSERT_TRUE(cells.has_value());
  ASSERT_EQ((*cells)["units"].size(), 2u);  // the limit holds
  EXPECT_EQ((*cells)["units"][0]["shape"], "hex");
  EXPECT_EQ((*cells)["units"][0]["h3"], "8a1e32a5a6a7fff");
  // The 40 steps given to each cell in SetUp.
  EXPECT_EQ((*cells)["units"][0]["steps"]["top"][0]["n"], 40);

  for (const char* level : {"obec", "okres", "kraj", "stat"}) {
    SCOPED_TRACE(level);
    const std::optional<Json> data =
        runTask(client.api->fetchExplorerCompetition(QString::fromLatin1(level)));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ((*data)["level"], level);
    // Each comparison adds 0 or 1. Every level must offer one circle, one unit without a shape and
    // one without step leaders, so that these special cases occur in its data.
    int circles = 0, withoutShape = 0, emptySteps = 0;
    for (const Json& unit : (*data)["units"]) {
      // Both keys are checked before unit["steps"] is read further down; a failure prints the
      // whole unit.
      ASSERT_TRUE(unit.contains("cells") && unit.contains("steps")) << unit.dump();
      circles += unit.value("shape", "") == "circle";
      withoutShape += !unit.contains("shape");
      emptySteps += unit["steps"]["top"].empty();
    }
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(withoutShape, 1);
    EXPECT_EQ(emptySteps, 1);
    // Readable as the client reads it.
    EXPECT_EQ(CompetitionResponse::fromJson(*data).units.size(), (*data)["units"].size());
  }
}

}  // namespace explorer_competition_provider_test
