// URL builders and server addresses.

#include "config/api_config.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// ApiConfig keeps the server and the fixed hosts as state that outlives a test. The reset before
// each test keeps an earlier one's settings out, and the reset after it keeps these settings away
// from whatever runs next in the process.
class ApiConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig::resetForTests();
    ApiConfig::setCurrentBaseUrl(QStringLiteral("https://s.example"));
  }
  void TearDown() override { ApiConfig::resetForTests(); }
};

}  // namespace

TEST_F(ApiConfigTest, MediaUrlNeverCarriesTheToken) {
  // The expected address is the plain join of base and path. The token "T" appears nowhere in it,
  // and the fragment "#f" stays at the end.
  EXPECT_EQ(ApiConfig::mediaUrl(QStringLiteral("/media/a.jpg#f"), QStringLiteral("T")),
            QStringLiteral("https://s.example/media/a.jpg#f"));
}

TEST_F(ApiConfigTest, AbsoluteUrlsFollowTheCurrentServer) {
  EXPECT_EQ(ApiConfig::versionCheckFallbackUrl(),
            QStringLiteral("https://s.example/app/version.json"));
  // The address has to be built at call time: had it been kept from the first call, the second
  // expectation would still see s.example. The port 8080 must come through as well.
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://other:8080"));
  EXPECT_EQ(ApiConfig::versionCheckFallbackUrl(),
            QStringLiteral("http://other:8080/app/version.json"));
}

TEST_F(ApiConfigTest, FixedHostsComeFromTheBuildAndCanBeReplaced) {
  EXPECT_TRUE(ApiConfig::defaultBaseUrl().startsWith(QLatin1String("https://")));
  EXPECT_FALSE(ApiConfig::defaultBaseUrl().endsWith(u'/'));
  EXPECT_TRUE(ApiConfig::versionCheckUrl().endsWith(QLatin1String("/download/version.json")));
  EXPECT_TRUE(
      ApiConfig::chatWsUrlWithToken(QStringLiteral("T")).startsWith(QLatin1String("wss://")));
  EXPECT_EQ(ApiConfig::webHosts().size(), 2);
  // value(0) returns an empty string when the list is empty, so a missing host fails the
  // comparison instead of ending the run.
  EXPECT_EQ(ApiConfig::webHosts().value(0), QUrl(ApiConfig::defaultBaseUrl()).host());

  // Ports 9 and 8 differ so that the expectations below show which of the two addresses a builder
  // used. TearDown's reset brings the build's own hosts back.
  ApiConfig::setFixedHosts({QStringLiteral("http://127.0.0.1:9"),
                            QStringLiteral("ws://127.0.0.1:8"),
                            {QStringLiteral("a.test"), QStringLiteral("b.test")}});
  EXPECT_EQ(ApiConfig::versionCheckUrl(),
            QStringLiteral("http://127.0.0.1:9/download/version.json"));
  EXPECT_EQ(ApiConfig::serverListUrl(), QStringLiteral("http://127.0.0.1:9/servers.json"));
  // The fixed chat endpoint serves the built-in server only.
  ApiConfig::setCurrentBaseUrl(ApiConfig::defaultBaseUrl());
  // An empty token still leaves "?token=" in the address: the parameter is written with nothing
  // after it.
  EXPECT_EQ(ApiConfig::chatWsUrlWithToken(QString()), QStringLiteral("ws://127.0.0.1:8?token="));
  EXPECT_EQ(ApiConfig::webHosts(),
            QStringList({QStringLiteral("a.test"), QStringLiteral("b.test")}));
}

TEST_F(ApiConfigTest, PathBuilders) {
  // Each row holds what a builder returned and the path expected from it. The paths carry no host,
  // so the base URL set in SetUp does not show in them. Unequal arguments such as 10 and 20, or 4
  // and 9, make a swapped pair fail.
  const std::pair<QString, const char*> cases[] = {
      {ApiConfig::eventDetailEndpoint(5), "/api/v2/event/5"},
      {ApiConfig::camperPhotoEndpoint(3), "/data/camper/3/photo"},
      {ApiConfig::linkAttachmentEndpoint(10, 20), "/data/attachments/10/20"},
      {ApiConfig::gameChatRead(4), "/api/v2/game/session/4/chat/read"},
      {ApiConfig::gameSession(4), "/api/v2/game/sessions/4"},
      {ApiConfig::equipmentServiceEntryEndpoint(8), "/api/v2/equipment/service-entry/8"},
      {ApiConfig::qrCheckpointCreate(2), "/api/v2/qr/game/2/checkpoint"},
      {ApiConfig::soundApproveEndpoint(QStringLiteral("s-1")), "/api/v2/admin/sounds/s-1/approve"},
      {ApiConfig::explorerCellDetail(QStringLiteral("8a1e")), "/api/v2/explorer/cells/8a1e"},
      {ApiConfig::arcadeLeaderboard(QStringLiteral("sudoku"), QStringLiteral("easy")),
       "/api/v2/arcade/leaderboard?game=sudoku&variant=easy"},
      {ApiConfig::wordsDaily(QStringLiteral("wordle"), 5, 5),
       "/api/v2/words/daily?game=wordle&pos=noun&min_length=5&max_length=5"},
      {ApiConfig::wordsPool(QStringLiteral("hangman"), 4, 9),
       "/api/v2/words/pool?game=hangman&count=50&min_length=4&max_length=9&pos=noun"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, QString::fromUtf8(expected));
}

// Text arguments are one path segment each, encoded as a URI component: letters, digits and
// - _ . ! ~ * ' ( ) stay, everything else is percent-encoded as UTF-8, so an id from outside never
// reaches another path or a query.
TEST_F(ApiConfigTest, TextArgumentsAreEncodedAsAURIComponent) {
  struct Row {
    const char* argument;
    const char* encoded;
  };
  // In the first row "í" is two bytes in UTF-8 and becomes %C3%AD, the space becomes %20 rather
  // than "+", and the slash becomes %2F. In "../../users/1" the dots stay, but without a bare
  // slash they cannot climb out of their segment. An empty argument stays empty, which gives
  // "/api/v2/chat/rooms//members".
  const Row rows[] = {
      {"Oddíl 1/A", "Odd%C3%ADl%201%2FA"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"!'()*", "!'()*"},
      {"?#&=+;,:@$%", "%3F%23%26%3D%2B%3B%2C%3A%40%24%25"},
      {"../../users/1", "..%2F..%2Fusers%2F1"},
      {"", ""},
  };
  // Each argument goes through one builder that ends with it and three that add a suffix, so the
  // encoding is checked both at the end of a path and in the middle.
  for (const Row& row : rows) {
    const QString argument = QString::fromUtf8(row.argument);
    const QString encoded = QString::fromUtf8(row.encoded);
    EXPECT_EQ(ApiConfig::chatRoomMembersEndpoint(argument),
              QStringLiteral("/api/v2/chat/rooms/") + encoded + QStringLiteral("/members"))
        << row.argument;
    EXPECT_EQ(ApiConfig::soundDeleteEndpoint(argument),
              QStringLiteral("/api/v2/admin/sounds/") + encoded)
        << row.argument;
    EXPECT_EQ(ApiConfig::soundApproveEndpoint(argument),
              QStringLiteral("/api/v2/admin/sounds/") + encoded + QStringLiteral("/approve"))
        << row.argument;
    EXPECT_EQ(ApiConfig::soundRejectEndpoint(argument),
              QStringLiteral("/api/v2/admin/sounds/") + encoded + QStringLiteral("/reject"))
        << row.argument;
  }
}

// A library sound plays without a token: a full address as it is, a path on the current server,
// nothing for a path that glued to the base URL would name another server.
TEST_F(ApiConfigTest, SoundFileUrls) {
  const std::pair<const char*, const char*> cases[] = {
      {"/media/sounds/tada.mp3", "https://s.example/media/sounds/tada.mp3"},
      {"https://cdn.example/tada.mp3", "https://cdn.example/tada.mp3"},
      {"http://s.example/a.wav", "http://s.example/a.wav"},
      {"@evil.example/x.mp3", ""},
      {"//evil.example/x.mp3", ""},
      {"sounds/x.mp3", ""},
  };
  // An empty expectation means refused. QString treats null and empty as equal, so either result
  // passes.
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(ApiConfig::soundFileUrl(QString::fromUtf8(url)), QString::fromUtf8(expected)) << url;
}

TEST_F(ApiConfigTest, NormalizeBaseUrl) {
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"https://camp.example", QStringLiteral("https://camp.example")},
      {"  https://camp.example/  ", QStringLiteral("https://camp.example")},
      {"http://127.0.0.1:8080//", QStringLiteral("http://127.0.0.1:8080")},
      {"https://camp.example/orvik/", QStringLiteral("https://camp.example/orvik")},
      {"camp.example", QStringLiteral("http://camp.example")},
      {"127.0.0.1:8765", QStringLiteral("http://127.0.0.1:8765")},
      {"localhost:8765/", QStringLiteral("http://localhost:8765")},
      {"camp.example:abc", std::nullopt},
      {"https://", std::nullopt},
      {"ftp://camp.example", std::nullopt},
      {"https://camp.example/?x=1", std::nullopt},
      {"https://user:pw@camp.example", std::nullopt},
      {"https://camp example", std::nullopt},
      {"", std::nullopt},
  };
  // The comparison is between optionals, so a refused input must give nullopt; an empty string in
  // its place would fail.
  for (const auto& [typed, expected] : cases)
    EXPECT_EQ(ApiConfig::normalizeBaseUrl(QString::fromUtf8(typed)), expected) << typed;
}
