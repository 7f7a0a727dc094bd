// The stand-in server's media files answer byte ranges, as a video player seeking needs.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "devserver/dev_server.h"
#include "support/wait_until.h"

namespace {

struct RangeAnswer {
  int status = 0;
  QByteArray contentRange;
  QByteArray body;
};

TEST(MediaRangeTest, OneRangeAnswersItsPartAndTheRestTheWholeFile) {
  devserver::DevServer server;
  ASSERT_TRUE(server.start());
  devserver::DevUser user;
  user.id = 1;
  user.username = QStringLiteral("vedouci");
  server.store().addUser(user, QStringLiteral("pw"), 1);
  const QString token = server.store().openSession(1).accessToken;
  QByteArray file;
  for (int i = 0; i < 100; ++i) file.append(char('a' + i % 26));
  server.store().diary().putMedia(QStringLiteral("/media/attachments/clip.mp4"),
                                  devserver::DevMedia{file, "video/mp4"});

  QNetworkAccessManager network;
  auto fetch = [&](const QByteArray& range) {
    QNetworkRequest request(QUrl(server.url().toString() + "/media/attachments/clip.mp4"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    QNetworkReply* reply = network.get(request);
    EXPECT_TRUE(testing_support::waitFor([&] { return reply->isFinished(); }));
    RangeAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply->rawHeader("Content-Range"), reply->readAll()};
    reply->deleteLater();
    return answer;
  };

  struct Case {
    QByteArray range;
    int status;
    QByteArray contentRange;
    QByteArray body;
  };
  const QList<Case> cases = {
      {"", 200, "", file},
      {"bytes=10-19", 206, "bytes 10-19/100", file.mid(10, 10)},
      {"bytes=90-", 206, "bytes 90-99/100", file.mid(90)},
      {"bytes=95-500", 206, "bytes 95-99/100", file.mid(95)},
      {"bytes=-5", 206, "bytes 95-99/100", file.mid(95)},
      {"bytes=100-", 416, "bytes */100", ""},
      {"bytes=0-1,5-6", 200, "", file},  // several ranges: the whole file
      {"items=0-1", 200, "", file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.toStdString());
    const RangeAnswer got = fetch(c.range);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.contentRange, c.contentRange);
    EXPECT_EQ(got.body, c.body);
  }
}

}  // namespace
