#include "config/media_request.h"

#include <gtest/gtest.h>

#include "config/api_config.h"

namespace {

class MediaRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example")); }
  void TearDown() override { ApiConfig::resetForTests(); }
};

TEST_F(MediaRequestTest, TheTokenGoesOnlyToTheCurrentServer) {
  struct Case {
    const char* path;
    const char* url;
    bool withToken;
  };
  const Case cases[] = {
      {"/media/a.jpg", "https://camp.example/media/a.jpg", true},
      {"@other.host/a.jpg", "https://camp.example@other.host/a.jpg", false},
      {".evil.example/a.jpg", "https://camp.example.evil.example/a.jpg", false},
      {":8443/a.jpg", "https://camp.example:8443/a.jpg", false},
      {":443/a.jpg", "https://camp.example:443/a.jpg", true},
  };
  for (const Case& c : cases) {
    const MediaRequest request =
        buildMediaRequest(QString::fromUtf8(c.path), QStringLiteral("secret"));
    EXPECT_EQ(request.url, QUrl(QString::fromUtf8(c.url))) << c.path;
    const bool bearer = request.headers.size() == 1 &&
                        request.headers[0].first == "Authorization" &&
                        request.headers[0].second == "Bearer secret";
    EXPECT_EQ(bearer, c.withToken) << c.path;
    if (!c.withToken) {
      EXPECT_TRUE(request.headers.isEmpty()) << c.path;
    }
  }
}

TEST_F(MediaRequestTest, NoTokenNoHeaderAndNoPathNoUrl) {
  EXPECT_TRUE(buildMediaRequest(QStringLiteral("/a.jpg"), std::nullopt).headers.isEmpty());
  EXPECT_TRUE(buildMediaRequest(QStringLiteral("/a.jpg"), QString()).headers.isEmpty());
  EXPECT_TRUE(buildMediaRequest(QString(), QStringLiteral("t")).url.isEmpty());
  EXPECT_TRUE(isSameOrigin(QUrl(QStringLiteral("HTTPS://Camp.Example/x")),
                           QUrl(QStringLiteral("https://camp.example:443"))));
  EXPECT_FALSE(isSameOrigin(QUrl(QStringLiteral("http://camp.example/x")),
                            QUrl(QStringLiteral("https://camp.example"))));
}

}  // namespace
