// The stand-in's explorer service through the client's endpoints: cells kept per user (a repeat
// rejected), "since" and its "+02:00" server time, the score by mode, regions, leaderboard and
// cell details, waypoints with their server ids, and incoming positions that follow the rules.

#include <QUrlQuery>

#include "e2e/auth_test_env.h"
#include "models/explorer/explorer_models.h"

namespace {

using auth_test::kAdmin;
using auth_test::kCamper;
using auth_test::kLeader;
using testing_support::runTask;

Json cell(const char* index, const char* mode, std::optional<int> steps = std::nullopt) {
  Json body = {{"h3Index", index},
               {"exploredAt", "2026-07-01T08:00:00.000Z"},
               {"travelMode", mode},
               {"lat", 48.77},
               {"lng", 14.02}};
  // Without a step count the key is left out, not sent as null.
  if (steps) body["steps"] = *steps;
  return body;
}

class ExplorerStandInTest : public auth_test::AuthTestEnv {};

TEST_F(ExplorerStandInTest, CellsPerUserScoreRegionsAndDetails) {
  signIn(kLeader);
  // Four cells go up, but the last repeats the first one's index, so 3 are accepted and 1 is
  // rejected.
  ExplorerSyncCounts counts = runTask(api->syncExplorerCells(
      {cell("8a1e32a5a6a7fff", "walk", 40), cell("8a1e32a5a617fff", "run"),
       cell("8a1e32a5a6f7fff", "vehicle"), cell("8a1e32a5a6a7fff", "walk")}));
  EXPECT_EQ(counts.accepted, 3);
  EXPECT_EQ(counts.rejected, 1);
  EXPECT_EQ(counts.teleport, 0);

  const ExplorerCellPull all = runTask(api->fetchExplorerCells(std::nullopt));
  EXPECT_EQ(all.cells.size(), 3);
  EXPECT_TRUE(all.serverTime.endsWith(QStringLiteral("+02:00"))) << all.serverTime.toStdString();
  // Asking again with the server's own time as the starting point must bring nothing, as no cell
  // was added in between.
  const ExplorerCellPull none = runTask(api->fetchExplorerCells(all.serverTime));
  EXPECT_TRUE(none.cells.isEmpty());
  // The offset's plus sign may travel percent-encoded, so the value is fully decoded before it is
  // compared.
  EXPECT_EQ(QUrlQuery(server.requests().last().query)
                .queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded),
            all.serverTime);

  const ExplorerScore score = ExplorerScore::fromJson(runTask(api->fetchExplorerScore()));
  // One cell was kept for each mode: 10 for the walk, 5 for the run and 1 for the vehicle make 16.
  EXPECT_EQ(score.totalPoints, 16);
  EXPECT_EQ(score.walk.points, 10);
  EXPECT_EQ(score.run.points, 5);
  EXPECT_EQ(score.vehicle.points, 1);
  // Only the first cell carried steps; the rejected repeat adds none.
  EXPECT_EQ(score.totalSteps, 40);

  const QList<Json> regions = runTask(api->fetchExplorerRegionsProgress());
  ASSERT_EQ(regions.size(), 5);
  EXPECT_EQ(ExplorerRegionProgress::fromJson(regions.first()).type, QStringLiteral("camp"));
  EXPECT_EQ(ExplorerRegionProgress::fromJson(regions.last()).type, QStringLiteral("stat"));
  EXPECT_EQ(ExplorerRegionProgress::fromJson(regions.first()).exploredCells, 3);

  const std::optional<Json> detail =
      runTask(api->fetchCellDetail(QStringLiteral("8a1e32a5a6a7fff")));
  ASSERT_TRUE(detail);
  EXPECT_EQ(CellDetail::fromJson(*detail).stepsToDiscover, 40);
  // No one has uploaded this cell, which gives an empty optional and not a failure.
  EXPECT_EQ(runTask(api->fetchCellDetail(QStringLiteral("8a1e32ae9b4ffff"))), std::nullopt);

  signIn(kCamper);
  // The leader already holds this index, yet it is accepted: repeats are judged per person.
  EXPECT_EQ(runTask(api->syncExplorerCells({cell("8a1e32a5a6a7fff", "walk")})).accepted, 1);
  EXPECT_EQ(runTask(api->fetchExplorerCells(std::nullopt)).cells.size(), 1);
  const QList<Json> board = runTask(api->fetchExplorerLeaderboard());
  ASSERT_EQ(board.size(), 2);
  // The leader's 16 points come before the camper's single cell.
  EXPECT_EQ(ExplorerLeaderboardEntry::fromJson(board.first()).personId, kLeader.id);
  EXPECT_EQ(ExplorerLeaderboardEntry::fromJson(board.first()).points, 16);
}

TEST_F(ExplorerStandInTest, WaypointsGetServerIdsAndOthersCampOnesArrive) {
  signIn(kLeader);
  const Json pushed = {{"localId", "1751356800000"},
                       {"lat", 48.77},
                       {"lng", 14.02},
                       {"name", "Studánka"},
                       {"icon", "water"},
                       {"visibility", "camp"},
                       {"createdAt", "2026-07-01T08:00:00.000Z"}};
  const Json first = runTask(api->syncExplorerWaypoints({pushed}));
  ASSERT_EQ(first["accepted"].size(), 1u);
  const qint64 serverId = first["accepted"][0]["serverId"].get<qint64>();
  // The same local id is sent a second time: it must find the stored waypoint, keep its server id
  // and leave the list at one entry.
  const Json again = runTask(api->syncExplorerWaypoints({pushed}));
  EXPECT_EQ(again["accepted"][0]["serverId"].get<qint64>(), serverId);
  EXPECT_EQ(again["waypoints"].size(), 1u);

  signIn(kCamper);
  // A copy of the leader's waypoint with another local id, made private so that the last check can
  // look for it in vain.
  Json own = pushed;
  own["localId"] = "2";
  own["visibility"] = "private";
  const Json camper = runTask(api->syncExplorerWaypoints({own}));
  // The camper receives two: the leader's, shared with the camp, and the private one just sent.
  ASSERT_EQ(camper["waypoints"].size(), 2u);
  const Json& leaders = camper["waypoints"][0];
  EXPECT_EQ(leaders["id"].get<qint64>(), serverId);
  EXPECT_EQ(leaders["authorName"], "jana");

  signIn(kLeader);
  // An empty upload still returns the visible waypoints, so it serves as a plain fetch.
  EXPECT_EQ(runTask(api->syncExplorerWaypoints({}))["waypoints"].size(), 1u) << "private stays";
}

TEST_F(ExplorerStandInTest, IncomingPositionsFollowTheRules) {
  signIn(kLeader);
  // The leader needs a stored cell, or there would be no last cell to share later.
  runTask(api->syncExplorerCells({cell("8a1e32a5a6a7fff", "walk")}));
  signIn(kCamper);
  // No sharing rule exists yet, so the cell alone reveals nothing.
  EXPECT_TRUE(runTask(api->fetchExplorerSharingIncoming(false)).positions.isEmpty());

  signIn(kLeader);
  runTask(api->upsertExplorerSharingScope(Json(1), QStringLiteral("lastCell")));
  signIn(kCamper);
  ExplorerIncomingShares shares = runTask(api->fetchExplorerSharingIncoming(false));
  ASSERT_EQ(shares.positions.size(), 1);
  IncomingPosition position = IncomingPosition::fromJson(shares.positions.first());
  EXPECT_EQ(position.h3Index, QStringLiteral("8a1e32a5a6a7fff"));
  EXPECT_EQ(position.lat, std::nullopt) << "only the last cell";
  EXPECT_TRUE(position.lastSync);

  signIn(kLeader);
  // Now two rules cover the camper, the scope's "lastCell" and this personal "precise";
  // coordinates appear only if the personal one is followed.
  runTask(api->upsertExplorerSharing(kCamper.id, QStringLiteral("precise")));
  // The scope rule is still in force but is not counted here; it has a listing of its own.
  ASSERT_EQ(runTask(api->fetchExplorerSharingOutgoing()).size(), 1);
  signIn(kCamper);
  position = IncomingPosition::fromJson(
      runTask(api->fetchExplorerSharingIncoming(false)).positions.first());
  EXPECT_EQ(position.lat, 48.77) << "the person's rule wins";

  signIn(kLeader);
  // Both rules have to go, since either one alone would still share a position.
  runTask(api->deleteExplorerSharing(kCamper.id));
  runTask(api->deleteExplorerSharingScope(Json(1)));
  // Deleting a scope that is already gone is a failure, not a quiet success.
  EXPECT_THROW(runTask(api->deleteExplorerSharingScope(Json(1))), http::RequestFailure);
  EXPECT_TRUE(runTask(api->fetchExplorerSharingScopes()).isEmpty());
  signIn(kCamper);
  EXPECT_TRUE(runTask(api->fetchExplorerSharingIncoming(true)).positions.isEmpty())
      << "all=1 is an administrator's";
}

TEST_F(ExplorerStandInTest, AdministratorSeesAllWithTheFlag) {
  signIn(kLeader);
  runTask(api->syncExplorerCells({cell("8a1e32a5a6a7fff", "walk")}));
  // The administrator signs in with an e-mailed code; a session is made on the server directly.
  devserver::DevUser admin = *server.store().user(kAdmin.id);
  // The user is a copy, so the change reaches the server only through putUser, which must come
  // before signIn.
  admin.mfaEmail = false;
  server.store().putUser(admin);
  signIn(kAdmin);
  // Being an administrator is not enough: without the flag only shared positions count, and no one
  // has shared any.
  EXPECT_TRUE(runTask(api->fetchExplorerSharingIncoming(false)).positions.isEmpty());
  const ExplorerIncomingShares all = runTask(api->fetchExplorerSharingIncoming(true));
  EXPECT_TRUE(all.adminAll);
  EXPECT_EQ(all.positions.size(), 1);
}

}  // namespace
