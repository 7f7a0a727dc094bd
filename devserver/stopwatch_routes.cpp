// The race stopwatch: measured times, kept per user in the order they arrived.
//
//   POST /api/v2/stopwatch/results {"eventId" text, "camperId" integer, "elapsedMilliseconds"
//        integer, "recordedAt" text} -> 201 {"data": {"saved": true}}; 422 when one of the four
//        is missing or of another kind; 401 without a valid access token

#include <QHash>
#include <memory>

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

struct StopwatchState {
  QHash<qint64, QList<Json>> resultsByUser;
};

QHttpServerResponse postStopwatchResult(DevServer& server, StopwatchState& state,
                                        const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !textMember(*body, "eventId") || !intMember(*body, "camperId") ||
      !intMember(*body, "elapsedMilliseconds") || !textMember(*body, "recordedAt")) {
    return errorResponse(
        422, QStringLiteral("eventId, camperId, elapsedMilliseconds and recordedAt are required"));
  }
  state.resultsByUser[user->id] << *body;
  return jsonResponse({{"data", {{"saved", true}}}}, 201);
}

}  // namespace

void registerStopwatchRoutes(DevServer& server) {
  auto state = std::make_shared<StopwatchState>();
  server.addRoute(Method::Post, QStringLiteral("/api/v2/stopwatch/results"),
                  [&server, state](const DevRequest& request) {
                    return postStopwatchResult(server, *state, request);
                  });
  server.stopwatchResults = [state](qint64 userId) { return state->resultsByUser.value(userId); };
}

}  // namespace devserver
