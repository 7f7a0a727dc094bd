// The image download and redirects: the caller's headers (a bearer token among them) never reach
// another host.

#include <gtest/gtest.h>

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

  ImageCacheOptions options;
  options.directory = testing_support::testHome() + QStringLiteral("/images");
  options.timeout = std::chrono::milliseconds(5000);
  ImageCache cache(options);
  const HttpHeaders headers{{QByteArray("Authorization"), QByteArray("Bearer secret")}};

  EXPECT_EQ(runTask(cache.fetch(QUrl(own.baseUrl() + QStringLiteral("/media/here.png")), headers)),
            QByteArray(64, 'p'));
  EXPECT_THROW(
      runTask(cache.fetch(QUrl(own.baseUrl() + QStringLiteral("/media/away.png")), headers)),
      ImageCacheError);
  for (const RecordedRequest& request : other.requests())
    EXPECT_EQ(request.header("authorization"), std::nullopt);
}
