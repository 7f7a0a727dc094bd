// The image download and redirects: the caller's headers (a bearer token among them) never reach
// another host, whoever built the request and whenever the server in use changed. And callers
// that ask for one picture while its download runs share it, each getting the whole picture.

#include <gtest/gtest.h>

#include "config/api_config.h"
#include "platform/image_cache/image_cache.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/test_home.h"

using testing_support::RecordedRequest;
using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

TEST(ImageCacheRedirect, IsFollowedOnTheSameServerButNeverToAnotherWithTheCallersHeaders) {
  ScriptedServer own;
  ScriptedServer other;
  const auto picture = [](const RecordedRequest&) {
    return ScriptedReply::text(200, QByteArray(64, 'p'), "image/png");
  };
  own.on("GET", "/media/moved.png", picture);
  other.fallback(picture);
  const auto redirectTo = [](const QString& location) {
    ScriptedReply reply = ScriptedReply::empty(302);
    reply.headers.append(std::pair<QByteArray, QByteArray>("Location", location.toUtf8()));
    return reply;
  };
  own.on("GET", "/media/here.png", redirectTo(own.baseUrl() + QStringLiteral("/media/moved.png")));
  own.on("GET", "/media/away.png", redirectTo(other.baseUrl() + QStringLiteral("/away.png")));

  ApiConfig::setCurrentBaseUrl(own.baseUrl());
  ImageCacheOptions options;
  options.directory = testing_support::testHome() + QStringLiteral("/images");
  options.timeout = std::chrono::milliseconds(20000);
  ImageCache cache(options);
  const HttpHeaders headers{{QByteArray("Authorization"), QByteArray("Bearer secret")}};

  EXPECT_EQ(runTask(cache.fetch(QUrl(own.baseUrl() + QStringLiteral("/media/here.png")), headers)),
            QByteArray(64, 'p'));
  const QList<RecordedRequest> moved = own.requestsTo("GET", QStringLiteral("/media/moved.png"));
  ASSERT_EQ(moved.size(), 1);
  EXPECT_EQ(moved[0].header("authorization"), QByteArray("Bearer secret"));
  EXPECT_THROW(
      runTask(cache.fetch(QUrl(own.baseUrl() + QStringLiteral("/media/away.png")), headers)),
      ImageCacheError);
  for (const RecordedRequest& request : other.requests())
    EXPECT_EQ(request.header("authorization"), std::nullopt);
  ApiConfig::resetForTests();
}

// A view hands the cache the headers it built; the cache sends the token only where the request
// goes to the current server at the moment it leaves.
TEST(ImageCacheOrigin, DropsTheTokenOffTheCurrentServerAndAfterAServerSwitch) {
  ScriptedServer own;
  ScriptedServer other;
  const auto picture = [](const RecordedRequest&) {
    return ScriptedReply::text(200, QByteArray(16, 'q'), "image/png");
  };
  own.fallback(picture);
  other.fallback(picture);
  ImageCacheOptions options;
  options.directory = testing_support::testHome() + QStringLiteral("/origin-images");
  options.timeout = std::chrono::milliseconds(20000);
  ImageCache cache(options);
  // Any spelling of the header name is the same header.
  const HttpHeaders headers{{QByteArray("Authorization"), QByteArray("Bearer secret")},
                            {QByteArray("authorization"), QByteArray("Bearer secret")},
                            {QByteArray("Accept"), QByteArray("image/*")}};
  const auto fetchFrom = [&cache, &headers](const ScriptedServer& server, const char* path) {
    return runTask(cache.fetch(QUrl(server.baseUrl() + QString::fromUtf8(path)), headers));
  };

  ApiConfig::setCurrentBaseUrl(own.baseUrl());
  EXPECT_EQ(fetchFrom(own, "/media/mine.png"), QByteArray(16, 'q'));
  EXPECT_EQ(fetchFrom(other, "/media/foreign.png"), QByteArray(16, 'q'));
  // The user switched servers after the view had built its request for the old one.
  ApiConfig::setCurrentBaseUrl(other.baseUrl() + QStringLiteral("/prefix"));
  EXPECT_EQ(fetchFrom(own, "/media/stale.png"), QByteArray(16, 'q'));
  EXPECT_EQ(fetchFrom(other, "/media/now-mine.png"), QByteArray(16, 'q'));
  ApiConfig::resetForTests();

  const auto tokenOf = [](const ScriptedServer& server, const char* path) {
    const QList<RecordedRequest> found = server.requestsTo("GET", QString::fromUtf8(path));
    EXPECT_EQ(found.size(), 1) << path;
    return found.isEmpty() ? std::nullopt : found[0].header("authorization");
  };
  EXPECT_TRUE(tokenOf(own, "/media/mine.png").has_value());
  EXPECT_EQ(tokenOf(other, "/media/foreign.png"), std::nullopt);
  EXPECT_EQ(tokenOf(own, "/media/stale.png"), std::nullopt);
  EXPECT_TRUE(tokenOf(other, "/media/now-mine.png").has_value());
  for (const RecordedRequest& request :
       other.requestsTo("GET", QStringLiteral("/media/foreign.png")))
    EXPECT_EQ(request.header("accept"), QByteArray("image/*"));
}

// Map tiles ask for the same picture from several views at once: one download, and every waiter
// gets all of its bytes (a waiter left with none would paint a blank tile that is never asked
// again).
TEST(ImageCacheShared, EveryCallerOfOneDownloadGetsTheWholePicture) {
  ScriptedServer own;
  own.on("GET", "/tiles/1.png", [](const RecordedRequest&) {
    return ScriptedReply::text(200, QByteArray(256, 't'), "image/png");
  });
  ApiConfig::setCurrentBaseUrl(own.baseUrl());
  ImageCacheOptions options;
  options.directory = testing_support::testHome() + QStringLiteral("/images-shared");
  options.timeout = std::chrono::milliseconds(20000);
  ImageCache cache(options);
  const QUrl url(own.baseUrl() + QStringLiteral("/tiles/1.png"));
  auto first = cache.fetch(url, {});
  auto second = cache.fetch(url, {});
  auto third = cache.fetch(url, {});
  EXPECT_EQ(runTask(std::move(first)), QByteArray(256, 't'));
  EXPECT_EQ(runTask(std::move(second)), QByteArray(256, 't'));
  EXPECT_EQ(runTask(std::move(third)), QByteArray(256, 't'));
  EXPECT_EQ(own.requestsTo("GET", QStringLiteral("/tiles/1.png")).size(), 1);
  ApiConfig::resetForTests();
}
