// The explorer's endpoints against a scripted server: what each answer yields or why it fails, the
// queries sent only when asked for, the DELETE with a body and the competition's own time-out.

#include <chrono>

#include "endpoint_fixture.h"
#include "models/explorer/explorer_models.h"

namespace {

using namespace endpoint_test;
using namespace std::chrono_literals;
using testing_support::runTask;

// Sends one cell and joins the three counts with slashes, so "3/0/2" reads as accepted 3, rejected
// 0, teleport 2.
QCoro::Task<std::string> cellCounts(ApiService& api) {
  QList<Json> cells;
  cells << Json::parse(R"({"h3Index": "8a"})");
  const ExplorerSyncCounts counts = co_await api.syncExplorerCells(cells);
  co_return "value: " + std::to_string(counts.accepted) + "/" + std::to_string(counts.rejected) +
      "/" + std::to_string(counts.teleport);
}

// Sends an empty list on purpose; the body check in the test then shows that it goes out as an
// empty array. The teleport count is left out of the text.
QCoro::Task<std::string> revisitCounts(ApiService& api) {
  const QList<Json> none;
  const ExplorerSyncCounts counts = co_await api.syncExplorerRevisits(none);
  co_return "value: " + std::to_string(counts.accepted) + "/" + std::to_string(counts.rejected);
}

// Passes no "since", so the request must carry no query. The server time is appended as received,
// which lets a row compare it character for character.
QCoro::Task<std::string> cellPull(ApiService& api) {
  const ExplorerCellPull pull = co_await api.fetchExplorerCells(std::nullopt);
  co_return "value: " + std::to_string(pull.cells.size()) + " " + pull.serverTime.toStdString();
}

// Tells an absent detail ("empty") from a present one, which is dumped without spaces. The
// expected text must therefore be compact JSON.
QCoro::Task<std::string> cellDetail(ApiService& api) {
  const std::optional<Json> detail =
      co_await api.fetchCellDetail(QStringLiteral("8a1e35b6e6dffff"));
  co_return detail ? "value: " + detail->dump() : std::string("empty");
}

// Gives only the level and no limit; the test later checks that the query holds nothing else.
QCoro::Task<std::string> competition(ApiService& api) {
  const std::optional<Json> data = co_await api.fetchExplorerCompetition(QStringLiteral("obec"));
  co_return data ? "value: " + data->dump() : std::string("empty");
}

// Asks without the "all" option. The word "admin " with its trailing space appears only when the
// flag is set, so an admin answer without positions reads "admin 0 t".
QCoro::Task<std::string> incoming(ApiService& api) {
  const ExplorerIncomingShares shares = co_await api.fetchExplorerSharingIncoming(false);
  co_return "value: " + std::string(shares.adminAll ? "admin " : "") +
      std::to_string(shares.positions.size()) + " " + shares.serverTime.toStdString();
}

// An empty fixture that gives these tests their own suite name.
class ExplorerEndpointTest : public EndpointTest {};

TEST_F(ExplorerEndpointTest, SyncCountsAreReadFromTheTopLevel) {
  const QString cells = QStringLiteral("/api/v2/explorer/sync");
  // The counts sit directly in the body, without a "data" member around them. A missing or null
  // "teleport" is 0, but "accepted" is required and its name is part of the expected error. 3.0 is
  // taken as 3, while 1e20 is beyond the largest signed 64-bit value, about 9.2e18, and must fail
  // instead of wrapping into a wrong count.
  runTable(cellCounts,
           {{"no teleport", "POST", cells, reply(200, {{"accepted", 2}, {"rejected", 1}}),
             "value: 2/1/0"},
            {"teleport 2, counts as doubles", "POST", cells,
             reply(200, Json::parse(R"({"accepted": 3.0, "rejected": 0, "teleport": 2})")),
             "value: 3/0/2"},
            {"null teleport", "POST", cells,
             reply(200, Json::parse(R"({"accepted": 1, "rejected": 0, "teleport": null})")),
             "value: 1/0/0"},
            {"no accepted", "POST", cells, reply(200, {{"rejected", 0}}), "fails: accepted"},
            {"accepted past 64 bits", "POST", cells,
             reply(200, Json::parse(R"({"accepted": 1e20, "rejected": 0})")), "fails: accepted"},
            {"server error", "POST", cells, reply(500, Json::object()), "fails"}});
  // The rows all send the same cell, so looking at the first recorded request is enough. Parsed
  // values are compared, not bytes, so spacing does not matter.
  EXPECT_EQ(server.requestsTo("POST", cells).first().json(),
            Json::parse(R"({"cells": [{"h3Index": "8a"}]})"));

  const QString revisits = QStringLiteral("/api/v2/explorer/revisits/sync");
  // "rejected" is as necessary as "accepted": an answer with only one of them is an error, not a
  // count of zero.
  runTable(
      revisitCounts,
      {{"counts", "POST", revisits, reply(200, {{"accepted", 0}, {"rejected", 4}}), "value: 0/4"},
       {"no rejected", "POST", revisits, reply(200, {{"accepted", 0}}), "fails: rejected"}});
  EXPECT_EQ(server.requestsTo("POST", revisits).first().json(), Json::parse(R"({"revisits": []})"));
}

TEST_F(ExplorerEndpointTest, CellPullDetailCompetitionAndIncoming) {
  const QString cells = QStringLiteral("/api/v2/explorer/cells");
  // Both members are required, even for an empty list of cells: without "serverTime" the call
  // fails. An object in place of the list is refused as well, not read as no cells.
  runTable(cellPull,
           {{"cells and time", "GET", cells,
             reply(200, Json::parse(
                            R"({"cells": [{}, {}], "serverTime": "2024-07-01 10:15:00+02:00"})")),
             "value: 2 2024-07-01 10:15:00+02:00"},
            {"no serverTime", "GET", cells, reply(200, Json::parse(R"({"cells": []})")),
             "fails: serverTime"},
            {"cells not a list", "GET", cells,
             reply(200, Json::parse(R"({"cells": {}, "serverTime": "x"})")), "fails: cells"}});
  // Has to run before the fetch with a "since" below, whose target does carry a query and would
  // break this check.
  for (const RecordedRequest& sent : server.requestsTo("GET", cells)) {
    EXPECT_EQ(sent.target, cells) << "no query without since";
  }
  server.on("GET", cells, reply(200, Json::parse(R"({"cells": [], "serverTime": "t"})")));
  runTask(api->fetchExplorerCells(QStringLiteral("2024-07-01 10:15:00+02:00")));
  // The space, colons and plus sign are percent-encoded. The plus matters most: left bare in a
  // query it is commonly decoded as a space, which would spoil the "+02:00" offset.
  EXPECT_EQ(server.requests().last().target,
            cells + QStringLiteral("?since=2024-07-01%2010%3A15%3A00%2B02%3A00"));

  const QString detail = QStringLiteral("/api/v2/explorer/cells/8a1e35b6e6dffff");
  // Only the 404 means an unknown cell; a 500 must not be mistaken for one. The value is the whole
  // body here, since this answer has no "data" member around it.
  runTable(cellDetail, {{"known", "GET", detail, reply(200, {{"travelMode", "walk"}}),
                         R"(value: {"travelMode":"walk"})"},
                        {"unknown", "GET", detail, reply(404, {{"error", "not found"}}), "empty"},
                        {"server error", "GET", detail, reply(500, Json::object()), "fails"}});

  const QString competitionPath = QStringLiteral("/api/v2/explorer/competition");
  // The result is what lies under "data". Null there means no competition, but a list is the wrong
  // shape and fails even though it is empty.
  runTable(
      competition,
      {{"data", "GET", competitionPath, reply(200, {{"data", {{"units", Json::array()}}}}),
        R"(value: {"units":[]})"},
       {"null data", "GET", competitionPath, reply(200, {{"data", nullptr}}), "empty"},
       {"data a list", "GET", competitionPath, reply(200, {{"data", Json::array()}}), "fails"}});
  EXPECT_EQ(server.requests().last().target, competitionPath + QStringLiteral("?level=obec"));

  const QString incomingPath = QStringLiteral("/api/v2/explorer/sharing/incoming");
  // A missing "adminAll" reads as false, while missing "positions" is an error that names the
  // field.
  runTable(incoming,
           {{"no adminAll", "GET", incomingPath,
             reply(200, Json::parse(R"({"positions": [{}], "serverTime": "2024-07-01 10:15:00"})")),
             "value: 1 2024-07-01 10:15:00"},
            {"adminAll", "GET", incomingPath,
             reply(200, Json::parse(R"({"positions": [], "adminAll": true, "serverTime": "t"})")),
             "value: admin 0 t"},
            {"no positions", "GET", incomingPath, reply(200, {{"serverTime", "t"}}),
             "fails: positions"}});
  EXPECT_EQ(server.requests().last().target, incomingPath);
  server.on("GET", incomingPath,
            reply(200, Json::parse(R"({"positions": [], "serverTime": "t"})")));
  // Only a true argument adds "all=1"; with false the target above was the bare path.
  runTask(api->fetchExplorerSharingIncoming(true));
  EXPECT_EQ(server.requests().last().target, incomingPath + QStringLiteral("?all=1"));
}

TEST_F(ExplorerEndpointTest, OnlyTheCompetitionWaitsLonger) {
  // Holds the receive time-out that the interceptor sees for each path. No value means that the
  // call left it unset.
  QHash<QString, std::optional<std::chrono::milliseconds>> timeouts;
  // Must be added before the first fetch so that all four requests are recorded. The key is the
  // path without its query, which is why the lookups below leave out "?level=kraj&limit=5".
  api->client().addRequestInterceptor(
      [&timeouts](http::RequestOptions& options) -> QCoro::Task<void> {
        timeouts.insert(options.path, options.receiveTimeout);
        co_return;
      });
  // One body serves all four calls: it has the members that each of them reads, so none fails on
  // its shape and the test is only about time-outs.
  server.fallback([](const RecordedRequest&) {
    return ScriptedReply::json(200, Json::parse(R"({"data": {}, "leaderboard": [],
        "regions": [], "cells": [], "serverTime": "t"})"));
  });
  runTask(api->fetchExplorerCompetition(QStringLiteral("kraj"), 5));
  runTask(api->fetchExplorerLeaderboard());
  runTask(api->fetchExplorerRegionsProgress());
  runTask(api->fetchExplorerCells(std::nullopt));
  // 120 seconds are converted to milliseconds to match the type kept in the map.
  EXPECT_EQ(timeouts.value(QStringLiteral("/api/v2/explorer/competition")),
            std::chrono::milliseconds(120s));
  for (const char* other : {"/api/v2/explorer/leaderboard", "/api/v2/explorer/regions/progress",
                            "/api/v2/explorer/cells"}) {
    EXPECT_EQ(timeouts.value(QString::fromLatin1(other)), std::nullopt) << other;
  }
  EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/api/v2/explorer/competition")).last().target,
            QStringLiteral("/api/v2/explorer/competition?level=kraj&limit=5"));
  // The leaderboard was called without arguments, yet it sends its default of 50 explicitly and
  // does not leave the limit to the server.
  EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/api/v2/explorer/leaderboard")).last().target,
            QStringLiteral("/api/v2/explorer/leaderboard?limit=50"));
}

TEST_F(ExplorerEndpointTest, SharingChangesCarryTheirBodies) {
  // Any request gets an empty object, so the four changes need no routes of their own and the test
  // looks only at what was sent.
  server.fallback([](const RecordedRequest&) { return ScriptedReply::json(200, Json::object()); });
  runTask(api->upsertExplorerSharing(12, QStringLiteral("precise")));
  runTask(api->deleteExplorerSharing(12));
  // The scope target may be a number or a word, so it is passed as JSON: 5 must arrive as a number
  // and "all" as a string.
  runTask(api->upsertExplorerSharingScope(Json(5), QStringLiteral("lastCell")));
  runTask(api->deleteExplorerSharingScope(Json("all")));
  const QList<RecordedRequest>& sent = server.requests();
  // The requests are checked by position, in the order of the calls above, so a missing one has to
  // stop the test before the indexing.
  ASSERT_EQ(sent.size(), 4);
  EXPECT_EQ(sent[0].method + ' ' + sent[0].target.toUtf8(), "PUT /api/v2/explorer/sharing/12");
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"mode": "precise"})"));
  EXPECT_EQ(sent[1].method + ' ' + sent[1].target.toUtf8(), "DELETE /api/v2/explorer/sharing/12");
  // Here the id in the path says what to delete. The scope deletion below has no id in its path
  // and names its target in the body instead, so that body must not be lost on a DELETE.
  EXPECT_TRUE(sent[1].body.isEmpty());
  EXPECT_EQ(sent[2].json(), Json::parse(R"({"target": 5, "mode": "lastCell"})"));
  EXPECT_EQ(sent[3].method + ' ' + sent[3].target.toUtf8(),
            "DELETE /api/v2/explorer/sharing/scopes");
  EXPECT_EQ(sent[3].json(), Json::parse(R"({"target": "all"})"));

  // Takes the place of the earlier fallback, so the same kind of deletion now meets a 403 and has
  // to throw, although the call has no result to report.
  server.fallback([](const RecordedRequest&) { return ScriptedReply::json(403, Json::object()); });
  EXPECT_THROW(runTask(api->deleteExplorerSharingScope(Json(5))), http::RequestFailure);
}

}  // namespace
