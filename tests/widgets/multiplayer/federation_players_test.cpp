// The federation's player records: the name shown, the tolerant integers, the subtitle of a
// known player (the last game's local day) and the opponent object a create request carries.

#include <gtest/gtest.h>

#include "models/multiplayer/federation_players.h"
#include "support/prague_time_zone.h"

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

// The server writes UTC; the day shown is the one of the user's clock (Prague's here), so a late
// evening in UTC is already the next day and a local late evening stays on its day.
TEST(FederationPlayers, TheLastGamesDayIsTheLocalOne) {
  const testing_support::PragueTimeZone prague;
  struct Row {
    const char* written;
    const char* shown;
  };
  const Row rows[] = {{"2025-03-06T23:30:00Z", "Server A · 7.3.2025"},
                      {"2025-03-06T22:59:59.000Z", "Server A · 6.3.2025"},
                      {"2025-12-31T23:00:00Z", "Server A · 1.1.2026"},
                      {"2025-07-09T22:30:00Z", "Server A · 10.7.2025"},
                      {"2025-03-07T23:30:00", "Server A · 7.3.2025"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    const KnownRemotePlayer player =
        KnownRemotePlayer::fromJson(Json{{"sServerName", "Server A"}, {"dtLastGame", row.written}});
    EXPECT_EQ(player.subtitle().toStdString(), row.shown);
  }
}

}  // namespace federation_players_test
