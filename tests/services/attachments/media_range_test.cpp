// The stand-in server's media files answer byte ranges, as a video player seeking needs, and the
// device a player reads them through: every request with the bearer header, seeks as new ranges.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <memory>

#include "devserver/dev_server.h"
#include "services/attachments/range_media_device.h"
#include "support/scripted_server.h"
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
  // The letters repeat every 26 bytes, so a range that starts a byte or two off gives a different
  // body.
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
    // The values are copied out before the reply is deleted. Without an HTTP answer the status
    // reads as 0, and a missing Content-Range reads as empty, which matches the "" in the table.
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
  // The last byte is number 99. So "95-500" is cut to 95-99, "-5" means the last five bytes, again
  // 95-99, and "100-" starts just past the end and gets 416 with only the size. A unit other than
  // bytes is ignored, and the whole file comes back with 200.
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

// A stand-in server with one user and one 100-byte clip.
struct MediaServer {
  // A constructor cannot use the ASSERT macros, so the result of the start is kept in started, and
  // each test asserts it before going on.
  MediaServer() {
    started = server.start();
    devserver::DevUser user;
    user.id = 1;
    user.username = QStringLiteral("vedouci");
    server.store().addUser(user, QStringLiteral("pw"), 1);
    token = server.store().openSession(1).accessToken;
    for (int i = 0; i < 100; ++i) file.append(char('a' + i % 26));
    server.store().diary().putMedia(QStringLiteral("/media/attachments/clip.mp4"),
                                    devserver::DevMedia{file, "video/mp4"});
  }
  // The bearer is a parameter so that a test can also send a wrong token to the same file.
  MediaRequest request(const QString& bearer) const {
    return MediaRequest{QUrl(server.url().toString() + "/media/attachments/clip.mp4"),
                        {{"Authorization", "Bearer " + bearer.toUtf8()}}};
  }
  devserver::DevServer server;
  bool started = false;
  QString token;
  QByteArray file;
};

// Reads `count` bytes on this thread, letting the network deliver between reads.
QByteArray readOnThisThread(RangeMediaDevice& device, qint64 count) {
  QByteArray got;
  // The result of the wait is not used: if the bytes never come, the shorter array goes back and
  // the caller's comparison fails.
  testing_support::waitFor([&] {
    // Asks only for what is still missing, so the device's position never runs past count bytes.
    // The atEnd check below ends the loop when the file has fewer left.
    got += device.read(count - got.size());
    return got.size() >= count || device.atEnd();
  });
  return got;
}

// Starts the device and waits for the head of its first answer.
bool startAndWait(RangeMediaDevice& device) {
  bool ready = false;
  QObject::connect(&device, &RangeMediaDevice::ready, [&] { ready = true; });
  device.start();
  // False means that ready never came, so callers put this in ASSERT_TRUE before they use the size
  // or read.
  return testing_support::waitFor([&] { return ready; });
}

TEST(MediaRangeTest, TheDeviceReadsSeeksAndRefusesAWrongToken) {
  MediaServer media;
  ASSERT_TRUE(media.started);
  RangeMediaDevice device(media.request(media.token));
  ASSERT_TRUE(startAndWait(device));
  EXPECT_FALSE(device.isSequential());
  // The size is the whole file's and is known once the head has arrived, before the body is read.
  EXPECT_EQ(device.size(), 100);
  EXPECT_EQ(readOnThisThread(device, 20), media.file.left(20));

  // Back into what was read: no new request.
  ASSERT_TRUE(device.seek(5));
  EXPECT_EQ(readOnThisThread(device, 5), media.file.mid(5, 5));
  EXPECT_EQ(device.requestCount(), 1);

  // Further on, still within the first answer; at the end nothing is left.
  ASSERT_TRUE(device.seek(95));
  // Ten bytes are asked for but only 95 to 99 exist, so five come back and the read loop ends
  // through atEnd.
  EXPECT_EQ(readOnThisThread(device, 10), media.file.mid(95));
  EXPECT_TRUE(device.atEnd());

  // A refused device reports failed and not ready, so startAndWait is of no use here. The slot is
  // connected before the start so that the signal cannot be missed.
  RangeMediaDevice refused(media.request(QStringLiteral("wrong")));
  std::optional<QString> failure;
  QObject::connect(&refused, &RangeMediaDevice::failed, [&](const QString& e) { failure = e; });
  refused.start();
  ASSERT_TRUE(testing_support::waitFor([&] { return failure.has_value(); }));
  EXPECT_EQ(*failure, QStringLiteral("HTTP 401"));
  // After the failure, a read returns at once with nothing and does not wait for data.
  EXPECT_EQ(refused.read(10), QByteArray());
}

TEST(MediaRangeTest, EveryRangeRequestCarriesTheHeaderAndAWholeFileAnswerIsSkipped) {
  // 614400 bytes counting up modulo 251. As 251 is a prime, data shifted by a power of two, such
  // as a whole buffer, does not match the expected bytes.
  QByteArray file;
  // Longer than what the device keeps behind its position, so that a seek back asks again.
  for (int i = 0; i < 600 * 1024; ++i) file.append(char(i % 251));
  struct Case {
    const char* name;
    bool ranges;  // the server answers 206; else always 200 with the whole file
  };
  for (const Case c : {Case{"206", true}, Case{"200", false}}) {
    SCOPED_TRACE(c.name);
    testing_support::ScriptedServer server;
    // The handler holds references to the file and the current case, which both outlive the server
    // made in this pass of the loop.
    server.on(
        "GET", QStringLiteral("/media/clip.webm"),
        [&](const testing_support::RecordedRequest& request) {
          const QByteArray range = request.header("range").value_or(QByteArray());
          // Skips the six characters of "bytes=" and reads up to the dash: for "bytes=1234-" the
          // dash is at 10, so four characters give 1234.
          const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
          // The range is ignored here, so for the request from 1234 the device itself has to drop
          // the first 1234 bytes of the answer.
          if (!c.ranges) return testing_support::ScriptedReply::text(200, file, "video/webm");
          auto reply = testing_support::ScriptedReply::text(206, file.mid(from), "video/webm");
          // The end is the last byte's number, one less than the size: "bytes 1234-614399/614400".
          const QByteArray contentRange = "bytes " + QByteArray::number(from) + '-' +
                                          QByteArray::number(file.size() - 1) + '/' +
                                          QByteArray::number(file.size());
          reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", contentRange));
          return reply;
        });
    RangeMediaDevice device(MediaRequest{QUrl(server.baseUrl() + "/media/clip.webm"),
                                         {{"Authorization", "Bearer t&k"}}});
    ASSERT_TRUE(startAndWait(device));
    EXPECT_EQ(device.size(), file.size());
    EXPECT_EQ(readOnThisThread(device, 10), file.left(10));
    // Once the whole answer is in, a seek forward is served from it.
    ASSERT_TRUE(
        testing_support::waitFor([&] { return device.bytesAvailable() == file.size() - 10; }));
    ASSERT_TRUE(device.seek(500000));
    EXPECT_EQ(readOnThisThread(device, 100), file.mid(500000, 100));
    // Reading has reached 500100, so this goes back 498866 bytes, more than the device still
    // holds, and needs a second request.
    ASSERT_TRUE(device.seek(1234));
    EXPECT_EQ(readOnThisThread(device, 10), file.mid(1234, 10));

    const QList<testing_support::RecordedRequest> requests =
        server.requestsTo("GET", QStringLiteral("/media/clip.webm"));
    // One request from the start and one from the seek back; the seek forward to 500000 must not
    // add a third. The assertion also guards the two index accesses below.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("range"), QByteArray("bytes=0-"));
    EXPECT_EQ(requests[1].header("range"), QByteArray("bytes=1234-"));
    for (const auto& request : requests) {
      EXPECT_EQ(request.header("authorization"), QByteArray("Bearer t&k"));
      // The token contains an ampersand, which must arrive unchanged in the header, and no query
      // string may be added to the URL.
      EXPECT_FALSE(request.target.contains(u'?'));
    }
  }
}

TEST(MediaRangeTest, AReaderOnAnotherThreadWaitsForTheData) {
  MediaServer media;
  ASSERT_TRUE(media.started);
  RangeMediaDevice device(media.request(media.token));
  ASSERT_TRUE(startAndWait(device));

  // A demuxer's thread: seeks and reads block until this thread's network has delivered.
  QByteArray got;
  bool finished = false;
  // From position 60, 40 bytes remain, which takes at least three reads with a 16-byte buffer.
  // Zero or an error ends the loop, so a broken device fails the comparison and does not spin.
  std::unique_ptr<QThread> reader(QThread::create([&] {
    device.seek(60);
    while (got.size() < 40) {
      char buffer[16];
      const qint64 n = device.read(buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, n);
    }
    finished = true;
  }));
  reader->start();
  // The wait has to keep this thread's events running, because the network delivers here. Calling
  // wait() straight away would block both threads: the reader waiting for data and this one for
  // the reader.
  EXPECT_TRUE(testing_support::waitFor([&] { return reader->isFinished(); }));
  reader->wait();
  EXPECT_TRUE(finished);
  EXPECT_EQ(got, media.file.mid(60));
}

TEST(MediaRangeTest, InterruptLetsAWaitingReaderGo) {
  // The head arrives, the body is held: a reader on another thread waits until interrupted.
  testing_support::ScriptedServer server;
  // The head promises 100 bytes, so the device becomes ready and has every reason to wait for
  // them.
  auto held = testing_support::ScriptedReply::text(206, QByteArray(100, 'x'), "video/mp4");
  held.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 0-99/100"));
  held.chunkBytes = 10;
  held.streamHeld = [] { return true; };
  server.on("GET", QStringLiteral("/clip.mp4"), held);
  RangeMediaDevice device(MediaRequest{QUrl(server.baseUrl() + "/clip.mp4"), {}});
  ASSERT_TRUE(startAndWait(device));
  // Starts at 0 so that the -1 expected below can come only from the read.
  qint64 result = 0;
  std::unique_ptr<QThread> reader(QThread::create([&] {
    char buffer[16];
    result = device.read(buffer, sizeof buffer);
  }));
  reader->start();
  // The wait runs the event loop, so a body that was sent after all would reach the reader and end
  // it before the check.
  QTest::qWait(100);
  EXPECT_FALSE(reader->isFinished()) << "waiting for the body";
  device.interrupt();
  EXPECT_TRUE(testing_support::waitFor([&] { return reader->isFinished(); }));
  // Joins the thread before result is read, as the reader writes it without a lock.
  reader->wait();
  // An interrupted read reports -1, so the reader can tell it from a read that delivered bytes.
  EXPECT_EQ(result, -1);
  // The interrupt lasts: position 50 was never received, so the seek would need the network and is
  // refused.
  EXPECT_FALSE(device.seek(50)) << "no new request after an interrupt";
}

}  // namespace
