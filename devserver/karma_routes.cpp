// Karma, as the stand-in computes it from the diary (see DiaryStore): read only.
//
//   GET /api/v2/karma?nYear                -> {"data": {"leaderboard": [...]}}
//   GET /api/v2/karma/dashboard?nYear      -> {"data": {"rocket", "blackhole", "influencer",
//                                              "topKat", "todayStats", "quote"}}
//   GET /api/v2/karma/<personId>?nYear     -> {"data": {"nPersonId", "fKarma", "status", "profile",
//                                              "nYear"}}; 404 for an unknown person
//   GET /api/v2/karma/history/<personId>   -> {"data": {"nPersonId", "nYear", "history", "count"}}
//   GET /api/v2/karma/given/<personId>     -> {"data": {"nPersonId", "nYear", "fReward",
//                                              "fPunishment", "sEmoji", "sText"}}
//
// Every route needs a valid access token (401 otherwise).

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

using PersonView = Json (DiaryStore::*)(qint64, std::optional<int>) const;

QHttpServerResponse personRoute(DevServer& server, const DevRequest& request, PersonView view) {
  if (!server.authorizedUser(request)) return unauthorized();
  bool bad = false;
  const std::optional<int> year = yearParam(request, &bad);
  if (bad) return badYear();
  const std::optional<qint64> id = idArg(request);
  const DiaryStore& diary = server.store().diary();
  if (!id || !diary.camper(*id)) return errorResponse(404, QStringLiteral("Person not found"));
  return jsonResponse({{"data", (diary.*view)(*id, year)}});
}

}  // namespace

void registerKarmaRoutes(DevServer& server) {
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/karma"), [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        bool bad = false;
        const std::optional<int> year = yearParam(request, &bad);
        if (bad) return badYear();
        return jsonResponse(
            {{"data", {{"leaderboard", server.store().diary().karmaLeaderboardJson(year)}}}});
      });
  // Before "/api/v2/karma/<arg>", which would take "dashboard" for a person id.
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/karma/dashboard"), [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        bool bad = false;
        const std::optional<int> year = yearParam(request, &bad);
        if (bad) return badYear();
        return jsonResponse({{"data", server.store().diary().karmaDashboardJson(year)}});
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/karma/<arg>"),
                  [&server](const DevRequest& request) {
                    return personRoute(server, request, &DiaryStore::karmaPersonJson);
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/karma/history/<arg>"),
                  [&server](const DevRequest& request) {
                    return personRoute(server, request, &DiaryStore::karmaHistoryJson);
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/karma/given/<arg>"),
                  [&server](const DevRequest& request) {
                    return personRoute(server, request, &DiaryStore::karmaGivenJson);
                  });
}

}  // namespace devserver
