// One running instance per user: a later launch hands its link over the local socket, a socket
// left behind by a crashed instance does not block the next one, and listening twice is harmless.

#include "platform/app_links/single_instance_channel.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

bool waitForCount(QSignalSpy& spy, qsizetype count) {
  QDeadlineTimer deadline(5000);
  while (spy.size() < count && !deadline.hasExpired()) QTest::qWait(10);
  return spy.size() == count;
}

QString socketPath() { return QDir::tempPath() + QStringLiteral("/orvik-links-test"); }

// A socket file as an instance leaves it when it ends without cleaning up: bound, never
// listened on, closed.
bool leaveStaleSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.size() >= qsizetype(sizeof(address.sun_path))) return false;
  std::memcpy(address.sun_path, bytes.constData(), bytes.size());
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

TEST(SingleInstanceChannelTest, ALaterLaunchHandsItsLinkToTheRunningInstance) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);

  SingleInstanceChannel second(socketPath());
  EXPECT_FALSE(second.listen());  // the first one answers
  const QUrl link(QStringLiteral("orvik://qr/A%2FB?x=1#y"));
  EXPECT_TRUE(second.handOver(link));
  EXPECT_TRUE(second.handOver(QUrl(QStringLiteral("https://www.orvik.test/qr/Z"))));

  ASSERT_TRUE(waitForCount(received, 2));
  EXPECT_EQ(received[0][0].toUrl(), link);
  EXPECT_EQ(received[1][0].toUrl(), QUrl(QStringLiteral("https://www.orvik.test/qr/Z")));
  EXPECT_TRUE(first.isListening());
}

TEST(SingleInstanceChannelTest, WithoutARunningInstanceTheLinkIsNotHandedOver) {
  SingleInstanceChannel lone(socketPath());
  EXPECT_FALSE(lone.handOver(QUrl(QStringLiteral("orvik://qr/A")), std::chrono::milliseconds(200)));
}

TEST(SingleInstanceChannelTest, AStaleSocketDoesNotBlockTheFirstInstance) {
  ASSERT_TRUE(leaveStaleSocket(socketPath()));
  ASSERT_TRUE(QFileInfo::exists(socketPath()));
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  SingleInstanceChannel later(socketPath());
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/after-crash"))));
  ASSERT_TRUE(waitForCount(received, 1));
}

TEST(SingleInstanceChannelTest, ListeningTwiceKeepsOneServerAndDeliversOnce) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  SingleInstanceChannel later(socketPath());
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/once"))));
  ASSERT_TRUE(waitForCount(received, 1));
  QTest::qWait(100);
  EXPECT_EQ(received.size(), 1);
}

TEST(SingleInstanceChannelTest, LinesThatAreNoLinksAreIgnored) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  QLocalSocket peer;
  peer.connectToServer(socketPath());
  ASSERT_TRUE(peer.waitForConnected(2000));
  peer.write("not a link\n\n" + QByteArray(SingleInstanceChannel::kMaxLinkBytes + 10, 'a'));
  peer.waitForBytesWritten(2000);
  QTest::qWait(200);
  EXPECT_EQ(received.size(), 0);
  // The oversized line ended the connection; a proper sender still gets through afterwards.
  SingleInstanceChannel later(socketPath());
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/next"))));
  ASSERT_TRUE(waitForCount(received, 1));
}

}  // namespace
