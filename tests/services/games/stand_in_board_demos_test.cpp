// The stand-in's demo games that the mill, wolves and sheep and ludo boards are pictured on: each
// at its fixed id, on the leader's turn, at the point of the game its picture shows.

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/multiplayer/multiplayer_records.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "support/run_task.h"

namespace stand_in_board_demos_test {

using testing_support::runTask;

TEST(StandInBoardDemos, MillMovesWolvesStepAndLudoWaitsForTheLeadersRoll) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.loadDemoData());
  ApiConfig::setCurrentBaseUrl(server.url().toString());
  DeviceInfoService device;
  runTask(device.init());
  FakeSecureStore store;
  store.values().insert(QStringLiteral("access_token"), server.store().openSession(2).accessToken);
  AuthService auth(&store);
  ApiService api(&auth, &device, server.url().toString());
  QHash<qint64, GameSession> byId;
  for (const Json& object : runTask(api.fetchGameSessions())) {
    const GameSession s = GameSession::fromJson(object);
    byId.insert(s.nId, s);
  }
  const QList<std::pair<qint64, const char*>> demos = {
      {70, "mlyn"}, {71, "vlci_ovce"}, {72, "clovece_nezlob_se"}};
  for (const auto& [id, type] : demos) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(byId.contains(id));
    const GameSession& s = byId[id];
    EXPECT_EQ(s.sGameType, QString::fromLatin1(type));
    EXPECT_EQ(s.sStatus, QStringLiteral("active"));
    EXPECT_TRUE(s.bIsMyTurn);
    EXPECT_FALSE(s.legalMoves.isEmpty());
    ASSERT_TRUE(s.sBoardState.has_value());
  }
  const Json mill = Json::parse(byId[70].sBoardState->toStdString());
  EXPECT_EQ(mill["hand"]["white"], 0);  // all placed: the moving phase
  EXPECT_EQ(mill["hand"]["black"], 0);
  EXPECT_EQ(byId[71].sLastMove, QStringLiteral("29-24"));
  const Json ludo = Json::parse(byId[72].sBoardState->toStdString());
  EXPECT_EQ(ludo["pendingRoll"], 4);
  EXPECT_EQ(ludo["pieces"].size(), 4u);
  EXPECT_TRUE(byId[72].legalMoves.contains(QStringLiteral("move:0")));
  ApiConfig::resetForTests();
}

}  // namespace stand_in_board_demos_test
