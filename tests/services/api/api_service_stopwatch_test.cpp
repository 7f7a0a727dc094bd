// The stopwatch's endpoint against the stand-in server: a result is taken (201) and kept for the
// user who sent it; a body without one of its four keys is refused with 422.

#include "e2e/auth_test_env.h"
#include "models/stopwatch/stopwatch_records.h"
#include "services/api/api_endpoint_helpers.h"

namespace {

using auth_test::kCamper;
using auth_test::kLeader;
using testing_support::runTask;

class StopwatchEndpointTest : public auth_test::AuthTestEnv {};

TEST_F(StopwatchEndpointTest, ResultsAreKeptPerUserAndIncompleteBodiesRefused) {
  signIn(kLeader);
  // The last argument ties the result to the leader, which matters below when someone else sends
  // it.
  const StopwatchResult result(QStringLiteral("1782907530250"), 20, QStringLiteral("Eva Nová"),
                               62500, QDateTime(QDate(2026, 7, 1), QTime(14, 5, 30, 250)), false,
                               {30000}, kLeader.id);
  runTask(api->postStopwatchResult(result));
  EXPECT_EQ(server.requests().last().routeStatus, 201);
  signIn(kCamper);
  // The camper sends the leader's result twice. It is filed under the camper, so the signed-in
  // user decides and not the id inside the result, and the repeat is kept as a second entry.
  runTask(api->postStopwatchResult(result));
  runTask(api->postStopwatchResult(result));
  ASSERT_EQ(server.stopwatchResults(kLeader.id).size(), 1);
  EXPECT_EQ(server.stopwatchResults(kCamper.id).size(), 2);
  // What the server kept equals the client's JSON form, so no key was lost or changed on the way.
  EXPECT_EQ(server.stopwatchResults(kLeader.id).first(), result.toApiJson());

  for (const char* key : {"eventId", "camperId", "elapsedMilliseconds", "recordedAt"}) {
    SCOPED_TRACE(key);
    // A fresh copy for each pass, so exactly one key is missing at a time.
    Json body = result.toApiJson();
    body.erase(key);
    try {
      // Sent by hand, because postStopwatchResult takes a whole result and cannot leave a key out.
      runTask(api->send(api_endpoints::jsonRequest(
          "POST", QStringLiteral("/api/v2/stopwatch/results"), std::move(body))));
      ADD_FAILURE() << "taken without " << key;
    } catch (const http::RequestFailure& failure) {
      EXPECT_EQ(failure.statusCode(), 422);
    }
  }
  // The four refused bodies left nothing behind.
  EXPECT_EQ(server.stopwatchResults(kCamper.id).size(), 2);
}

}  // namespace
