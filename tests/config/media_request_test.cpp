/*
 * Checks which address a media request goes to and whether it carries the Authorization header.
 * buildMediaRequest takes a path or address as a server sent it, fits it to ApiConfig's current
 * base URL and refuses what would lead elsewhere; mediaRequestForUrl takes a finished address,
 * leaves it unchanged and decides only about the header. In both, the token may go only to the
 * current server, meaning the same scheme, host and port. The base URL is shared state in
 * ApiConfig, so the fixture sets it before each test and resets it afterwards.
 */
#include "config/media_request.h"

#include <gtest/gtest.h>

#include "config/api_config.h"

namespace {

class MediaRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example")); }
  void TearDown() override { ApiConfig::resetForTests(); }
};

// Header names are case-insensitive in HTTP, so the search is too. Only the presence of the header
// counts here; its exact value is checked in the table test below.
bool carriesToken(const MediaRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (name.compare("authorization", Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Paths as a hostile or broken server might send them: only a path beginning with a single "/"
// (or an absolute address on this very server) is requested, and only there the token goes.
struct HostilePathCase {
  const char* path;
  const char* url;  // empty: refused, nothing is requested
};
// The refused rows show what plain joining would do: ".evil.example/a.jpg" would make the host
// camp.example.evil.example, ":8443/a.jpg" another port, and "@other.host/a.jpg" would turn
// camp.example into a user name. Port 443 is the https default, so writing it out still names this
// server. In "/media/../../a.jpg" the surplus ".." stops at the root.
const HostilePathCase kHostilePaths[] = {
    {"/media/a.jpg", "https://camp.example/media/a.jpg"},
    {"/media/x?y#z", "https://camp.example/media/x?y#z"},
    {"/media/a b.jpg", "https://camp.example/media/a%20b.jpg"},
    {"/media/../../a.jpg", "https://camp.example/a.jpg"},
    {"https://camp.example/media/a.jpg", "https://camp.example/media/a.jpg"},
    {"HTTPS://Camp.Example:443/media/a.jpg", "https://camp.example:443/media/a.jpg"},
    {"@other.host/a.jpg", ""},
    {"//other.host/a.jpg", ""},
    {"///other.host/a.jpg", ""},
    {".evil.example/a.jpg", ""},
    {":8443/a.jpg", ""},
    {"http://other.host/a.jpg", ""},
    {"https://other/a.jpg", ""},
    {"http://camp.example/a.jpg", ""},
    {"https://camp.example:8443/a.jpg", ""},
    {"https://user@camp.example/a.jpg", ""},
    {"media/a.jpg", ""},
    {"x", ""},
    {" /media/a.jpg", ""},
    {"", ""},
};

TEST_F(MediaRequestTest, TheTokenNeverLeavesTheCurrentServer) {
  for (const HostilePathCase& c : kHostilePaths) {
    const QString path = QString::fromUtf8(c.path);
    const QUrl expected(QString::fromUtf8(c.url));
    const MediaRequest request = buildMediaRequest(path, QStringLiteral("secret"));
    EXPECT_EQ(request.url, expected) << c.path;
    // mediaUrl and buildMediaRequest must accept and refuse the same paths. Wrapping the string in
    // a QUrl lets both be compared in one form.
    EXPECT_EQ(QUrl(ApiConfig::mediaUrl(path)), expected) << c.path;
    if (expected.isEmpty()) {
      EXPECT_TRUE(request.url.isEmpty()) << c.path;
      EXPECT_TRUE(request.headers.isEmpty()) << c.path;
    } else {
      // This has to be an ASSERT, because the lines below index the first header.
      ASSERT_EQ(request.headers.size(), 1) << c.path;
      EXPECT_EQ(request.headers[0].first, "Authorization") << c.path;
      EXPECT_EQ(request.headers[0].second, "Bearer secret") << c.path;
    }
  }
}

TEST_F(MediaRequestTest, AServerBehindAPathPrefixKeepsItsPrefix) {
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:8080/camp"));
  const MediaRequest request =
      buildMediaRequest(QStringLiteral("/media/a.jpg?s=1"), QStringLiteral("t"));
  // The path is added behind the prefix "/camp". Ordinary URL resolution would replace the whole
  // path, and the prefix would be lost.
  EXPECT_EQ(request.url, QUrl(QStringLiteral("http://127.0.0.1:8080/camp/media/a.jpg?s=1")));
  EXPECT_TRUE(carriesToken(request));
  // A path is never read as an address of its own, whatever its first segment looks like.
  const MediaRequest schemeLike =
      buildMediaRequest(QStringLiteral("/javascript:alert/a.jpg"), QStringLiteral("t"));
  EXPECT_EQ(schemeLike.url,
            QUrl(QStringLiteral("http://127.0.0.1:8080/camp/javascript:alert/a.jpg")));
  EXPECT_FALSE(buildMediaRequest(QStringLiteral("@127.0.0.2:8080/a.jpg"), QStringLiteral("t"))
                   .url.isValid());
}

TEST_F(MediaRequestTest, AnAddressAlreadyMadeGetsTheTokenOnlyOnTheCurrentServer) {
  struct Case {
    const char* url;
    bool withToken;
  };
  const Case cases[] = {
      {"https://camp.example/media/a.jpg", true},
      {"https://camp.example:443/media/a.jpg", true},
      {"https://camp.example@other.host/a.jpg", false},
      {"https://camp.example.evil.example/a.jpg", false},
      {"http://camp.example/media/a.jpg", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const QUrl url(QString::fromUtf8(c.url));
    const MediaRequest request = mediaRequestForUrl(url, QStringLiteral("secret"));
    EXPECT_EQ(request.url, url) << c.url;
    EXPECT_EQ(carriesToken(request), c.withToken) << c.url;
  }
}

TEST_F(MediaRequestTest, NoTokenNoHeader) {
  // nullopt and an empty string both count as no token; otherwise the empty one would send a
  // "Bearer " header with nothing behind it.
  EXPECT_TRUE(buildMediaRequest(QStringLiteral("/a.jpg"), std::nullopt).headers.isEmpty());
  EXPECT_TRUE(buildMediaRequest(QStringLiteral("/a.jpg"), QString()).headers.isEmpty());
  // Each reason is enough alone: here the origin matches but there is no token, and in the next
  // check there is a token but the host differs.
  EXPECT_FALSE(bearerHeaderFor(QUrl(QStringLiteral("https://camp.example/a")),
                               QUrl(QStringLiteral("https://camp.example")), std::nullopt));
  EXPECT_FALSE(bearerHeaderFor(QUrl(QStringLiteral("https://other.example/a")),
                               QUrl(QStringLiteral("https://camp.example")), QStringLiteral("t")));
  EXPECT_TRUE(isSameOrigin(QUrl(QStringLiteral("HTTPS://Camp.Example/x")),
                           QUrl(QStringLiteral("https://camp.example:443"))));
  EXPECT_FALSE(isSameOrigin(QUrl(QStringLiteral("http://camp.example/x")),
                            QUrl(QStringLiteral("https://camp.example"))));
}

}  // namespace
