// The federation's player records: the name shown, the tolerant integers, the subtitle of a
// known player (the last game's local day) and the opponent object a create request carries.

#include <gtest/gtest.h>

#include "models/multiplayer/federation_players.h"

namespace federation_players_test {

TEST(FederationPlayers, NamesPayloadsAndTolerantIntegers) {
  const RemotePlayer nick = RemotePlayer::fromJson(
      Json{{"nPersonId", 41}, {"sName", "Tereza"}, {"sSurname", "Malá"}, {"sNickname", "Teri"}});
  EXPECT_EQ(nick.fullName(), QStringLiteral("Teri"));
  const RemotePlayer plain = RemotePlayer::fromJson(
      Json{{"nPersonId", "42"}, {"sName", "Ondřej"}, {"sSurname", "Veselý"}, {"sNickname", ""}});
  EXPECT_EQ(plain.fullName(), QStringLiteral("Ondřej Veselý"));
  EXPECT_EQ(plain.nPersonId, 42);

  struct Row {
    Json value;
    qint64 read;
  };
  const Row rows[] = {
      {Json("3"), 3}, {Json("x"), 0}, {Json(3.9), 3}, {Json(nullptr), 0}, {Json::array(), 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.dump());
    EXPECT_EQ(KnownRemotePlayer::fromJson(Json{{"nServerId", row.value}}).nServerId, row.read);
  }

  KnownRemotePlayer known = KnownRemotePlayer::fromJson(Json{{"nRemotePersonId", 41},
                                                             {"sName", "Ondřej"},
                                                             {"sSurname", "Veselý"},
                                                             {"nServerId", 3},
                                                             {"sServerName", "Server A"}});
  EXPECT_EQ(known.subtitle(), QStringLiteral("Server A")) << "no date, the server alone";
  const Json payload = buildKnownRemoteOpponentPayload(known);
  EXPECT_EQ(payload.dump(), R"({"type":"remote","serverId":3,"remotePersonId":41,"sName":"Ondřej",)"
                            R"("sSurname":"Veselý","sNickname":""})");
  EXPECT_EQ(buildSearchedRemoteOpponentPayload(nick, 2).dump(),
            R"({"type":"remote","serverId":2,"remotePersonId":41,"sName":"Tereza",)"
            R"("sSurname":"Malá","sNickname":"Teri"})");
  // A local midday never changes its day.
  known.dtLastGame = MultiplayerTime::parse(QStringLiteral("2025-03-07T12:00:00"));
  EXPECT_EQ(known.subtitle(), QStringLiteral("Server A · 7.3.2025"));
}

}  // namespace federation_players_test
