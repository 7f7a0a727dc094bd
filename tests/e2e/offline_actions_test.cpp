// Offline is the server out of reach, for every action that goes to it: a sync run, a QR scan and
// a multiplayer move each reach the stand-in on 127.0.0.1 (with or without a route to the
// internet), and each says offline once the stand-in is gone. One row per action.

#include <gtest/gtest.h>

#include <functional>

#include "platform/http/http_types.h"
#include "providers/game_provider.h"
#include "providers/qr_games_provider.h"
#include "sync_test_env.h"

namespace offline_actions_test {

using namespace std::chrono_literals;
using testing_support::runTask;

class OfflineActionsTest : public sync_test::SyncTestEnv {};

// What an action's run tells: whether it found the server out of reach.
using Action = std::function<bool()>;

struct Row {
  const char* name;
  const char* path;  // the request that shows it reached the server
  Action offline;
};

TEST_F(OfflineActionsTest, EachActionReachesTheLocalServerAndSaysOfflineWithoutIt) {
  GameProvider games(api.get(), nullptr);
  const GameSession session = runTask(games.createSession(
      Json::object(), QStringLiteral("piskvorky"), QStringLiteral("random"), {0}));
  QrGamesProvider qr(api.get(), &database);
  int move = 0;
  const Row rows[] = {
      {"sync", "/data/groups", [this] { return runSync().isOffline; }},
      {"QR scan", "/api/v2/qr/scan",
       [&qr] {
         // No answer: the scan is kept for later, as a scan made offline.
         return !runTask(qr.scan(QStringLiteral("ORVIK-QR-NONE"), std::nullopt, std::nullopt,
                                 std::nullopt))
                     .has_value();
       }},
      {"multiplayer move", "",
       [&games, &session, &move] {
         try {
           runTask(games.submitMove(session.nId, QStringLiteral("%1,0").arg(move++),
                                    QStringLiteral("move")));
           return false;
         } catch (const std::exception& error) {
           return http::isOutOfReach(error);
         }
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.clearRequests();
    EXPECT_FALSE(row.offline()) << "the server on 127.0.0.1 is reachable";
    const QString path = *row.path
                             ? QString::fromLatin1(row.path)
                             : QStringLiteral("/api/v2/game/session/%1/move").arg(session.nId);
    EXPECT_GE(server.countRequests(QStringLiteral("POST"), path) +
                  server.countRequests(QStringLiteral("GET"), path),
              1);
  }
  shortTimeouts(500ms);
  server.stop();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.offline()) << "the server is gone";
  }
}

}  // namespace offline_actions_test
