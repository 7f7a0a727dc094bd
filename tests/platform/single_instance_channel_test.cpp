// One running instance per user: a later launch hands its link over the local socket, a socket
// left behind by a crashed instance does not block the next one, and listening twice is harmless.
// Lines are read up to the limit, connections end, and the socket file is the user's alone.

#include "platform/app_links/single_instance_channel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "support/wait_until.h"

namespace {

// Waits for at least the given number of signals, then demands exactly that number, so a timeout
// and a surplus both give false. A surplus that arrives after the wait has ended goes unseen,
// which is why tests about duplicates wait a little longer and count again.
bool waitForCount(QSignalSpy& spy, qsizetype count) {
  testing_support::waitUntil([&] { return spy.size() >= count; });
  return spy.size() == count;
}

// The tests share this fixed path, so each must leave it free for the next. Two copies of the
// suite using the same temporary directory would answer each other's connections.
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
  // Binding creates the file, and closing the descriptor does not unlink it. What stays behind has
  // a name but no listener, so a connection to it is refused.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

TEST(SingleInstanceChannelTest, ALaterLaunchHandsItsLinkToTheRunningInstance) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);

  SingleInstanceChannel second(socketPath());
  // A false result here does not spoil the second channel: it still hands links over below.
  EXPECT_FALSE(second.listen());  // the first one answers
  // The escaped slash, the query and the fragment must come through unchanged. Decoding %2F on the
  // way would turn one path segment into two and make the comparison below fail.
  const QUrl link(QStringLiteral("orvik://qr/A%2FB?x=1#y"));
  EXPECT_TRUE(second.handOver(link));
  EXPECT_TRUE(second.handOver(QUrl(QStringLiteral("https://www.orvik.test/qr/Z"))));

  // Both ends live in this process, so success from handOver does not yet mean the link was read.
  // The signals are waited for before the spy is indexed.
  ASSERT_TRUE(waitForCount(received, 2));
  EXPECT_EQ(received[0][0].toUrl(), link);
  EXPECT_EQ(received[1][0].toUrl(), QUrl(QStringLiteral("https://www.orvik.test/qr/Z")));
  EXPECT_TRUE(first.isListening());
}

TEST(SingleInstanceChannelTest, WithoutARunningInstanceTheLinkIsNotHandedOver) {
  SingleInstanceChannel lone(socketPath());
  // Nothing may be bound at the path here, so a socket file left over from an earlier test would
  // change what is being checked.
  EXPECT_FALSE(lone.handOver(QUrl(QStringLiteral("orvik://qr/A")), std::chrono::milliseconds(200)));
}

TEST(SingleInstanceChannelTest, AStaleSocketDoesNotBlockTheFirstInstance) {
  ASSERT_TRUE(leaveStaleSocket(socketPath()));
  // Proves that the obstacle is really there. Without it, the listen below could succeed simply
  // because the path was free.
  ASSERT_TRUE(QFileInfo::exists(socketPath()));
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  SingleInstanceChannel later(socketPath());
  // Listening without an error is not enough: the replaced socket must be reachable under the same
  // path and deliver.
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/after-crash"))));
  ASSERT_TRUE(waitForCount(received, 1));
}

TEST(SingleInstanceChannelTest, ListeningTwiceKeepsOneServerAndDeliversOnce) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  // Repeating the call on the same object gives true, whereas a different channel on an occupied
  // path gets false.
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  SingleInstanceChannel later(socketPath());
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/once"))));
  ASSERT_TRUE(waitForCount(received, 1));
  // The wait above ends at the first signal. These further 100 ms give a second delivery of the
  // same link time to show itself.
  QTest::qWait(100);
  EXPECT_EQ(received.size(), 1);
}

TEST(SingleInstanceChannelTest, LinesThatAreNoLinksAreIgnored) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  QLocalSocket peer;
  peer.connectToServer(socketPath());
  ASSERT_TRUE(peer.waitForConnected(10000));
  // One write carries three cases: a line that is no link, an empty line, and a run of bytes ten
  // over the limit with no newline at all. The last shows that the limit applies without waiting
  // for a line end.
  peer.write("not a link\n\n" + QByteArray(SingleInstanceChannel::kMaxLinkBytes + 10, 'a'));
  peer.waitForBytesWritten(10000);
  // That nothing happens cannot be waited for as an event, so a fixed time passes before the count
  // is checked.
  QTest::qWait(200);
  EXPECT_EQ(received.size(), 0);
  // The oversized line ended the connection; a proper sender still gets through afterwards.
  SingleInstanceChannel later(socketPath());
  EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/next"))));
  ASSERT_TRUE(waitForCount(received, 1));
}

// A launch that speaks the socket directly, writing exactly the bytes it is given.
int connectPeer(const QString& path) {
  // Returns a blocking descriptor that the caller must close, or -1 on failure. It is marked
  // close-on-exec, like the descriptors the last test expects of the instance.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  std::memcpy(address.sun_path, bytes.constData(), bytes.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writePeer(int fd, const QByteArray& bytes) {
  // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of a SIGPIPE
  // that would end the whole test run. A short write also counts as failure.
  return ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
}

// Whether the instance has closed the connection (EOF, or a reset when it left data unread).
bool closedByInstance(int fd) {
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  // With no data waiting, an open connection reports EAGAIN or EWOULDBLOCK, which therefore means
  // not closed. The probe takes a byte off the stream if there is one, so it suits only
  // connections whose incoming data nobody needs.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

bool waitUntilClosed(int fd, int ms) {
  return testing_support::waitUntil([fd] { return closedByInstance(fd); }, ms);
}

std::set<int> openDescriptors() {
  std::set<int> fds;
  // Each entry's name is a descriptor number. QDir::Files leaves out entries that lead to
  // directories, such as the one the listing itself holds open.
  for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
    fds.insert(entry.toInt());
  }
  return fds;
}

TEST(SingleInstanceChannelTest, CompleteLinesArriveInPiecesAndAPartialLastLineIsDropped) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  const int peer = connectPeer(socketPath());
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(writePeer(peer, "orvik://qr/a\norvik://qr/"));
  // Lets the instance read the first piece on its own. Without the pause both writes could arrive
  // in one read and the joining would go untested.
  QTest::qWait(50);
  // Finishes the second link, adds a third with spaces around it that must be trimmed, and starts
  // a fourth that never gets its newline. Closing the connection must not turn that remainder into
  // a link.
  ASSERT_TRUE(writePeer(peer, "b\n  orvik://qr/c  \norvik://qr/partial"));
  ::close(peer);
  ASSERT_TRUE(waitForCount(received, 3));
  // Gives the unfinished fourth line time to be delivered wrongly before the exact count is
  // repeated.
  QTest::qWait(100);
  ASSERT_EQ(received.size(), 3);
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("orvik://qr/a")));
  EXPECT_EQ(received[1][0].toUrl(), QUrl(QStringLiteral("orvik://qr/b")));
  EXPECT_EQ(received[2][0].toUrl(), QUrl(QStringLiteral("orvik://qr/c")));
}

TEST(SingleInstanceChannelTest, LinksReachTheLimitOnBothSidesAndNoFurther) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  SingleInstanceChannel later(socketPath());
  const QString prefix = QStringLiteral("orvik://qr/");
  // Builds a link of exactly the wanted length. The prefix has 11 characters, so a size of 100
  // gives 89 times x, and as everything is ASCII, characters and encoded bytes are the same
  // number.
  const auto linkOf = [&prefix](qsizetype size) {
    return QUrl(prefix + QString(size - prefix.size(), u'x'));
  };
  EXPECT_FALSE(later.handOver(QUrl()));
  // The newline counts towards the limit on the sending side: a link of kMaxLinkBytes is refused,
  // while one byte less plus its newline fits exactly.
  EXPECT_FALSE(later.handOver(linkOf(SingleInstanceChannel::kMaxLinkBytes)));
  EXPECT_TRUE(later.handOver(linkOf(SingleInstanceChannel::kMaxLinkBytes - 1)));
  ASSERT_TRUE(waitForCount(received, 1));
  EXPECT_EQ(received[0][0].toUrl(), linkOf(SingleInstanceChannel::kMaxLinkBytes - 1));

  // A line as long as the limit, newline and all in one write, is no link and ends the connection.
  const int peer = connectPeer(socketPath());
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(writePeer(peer, linkOf(SingleInstanceChannel::kMaxLinkBytes).toEncoded() + "\n"));
  EXPECT_TRUE(waitUntilClosed(peer, 10000));
  ::close(peer);
  // The spy still holds just the link from the proper sender, so the overlong line was not
  // delivered in shortened form either.
  EXPECT_EQ(received.size(), 1);
}

TEST(SingleInstanceChannelTest, AConnectionThatSendsNothingIsClosedAfterItsLifetime) {
  SingleInstanceChannel first(socketPath());
  ASSERT_TRUE(first.listen());
  const int peer = connectPeer(socketPath());
  ASSERT_GE(peer, 0);
  QTest::qWait(100);
  // Still open after 100 ms, so the close awaited next is due to the time that passed and not to
  // an immediate refusal. The 20 seconds are an upper bound for the test, not the lifetime itself.
  EXPECT_FALSE(closedByInstance(peer));
  EXPECT_TRUE(waitUntilClosed(peer, 20000));
  ::close(peer);
}

TEST(SingleInstanceChannelTest, ARelativeNameIsFoundByAndFindsAnInstanceOfTheOldChannel) {
  // What QLocalServer made of a relative name: the same name in the temporary directory.
  const QString name = QStringLiteral("orvik-links-test-relative");
  const QString path = QDir::tempPath() + u'/' + name;
  {
    // The block ends the older server before the new channel listens on the same name further
    // down.
    QLocalServer older;
    ASSERT_TRUE(older.listen(name));
    // The channel gets the bare name, and reaching the older server proves that it resolves to the
    // same file in the temporary directory.
    SingleInstanceChannel later(name);
    EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/to-older"))));
    ASSERT_TRUE(older.waitForNewConnection(10000));
    QLocalSocket* connection = older.nextPendingConnection();
    ASSERT_NE(connection, nullptr);
    QDeadlineTimer deadline(10000);
    while (!connection->canReadLine() && !deadline.hasExpired()) connection->waitForReadyRead(50);
    EXPECT_EQ(connection->readLine(), QByteArray("orvik://qr/to-older\n"));
    // A server of the other kind counts as a running instance too, so the name must not be taken
    // from it.
    EXPECT_FALSE(later.listen());
  }
  SingleInstanceChannel first(name);
  ASSERT_TRUE(first.listen());
  EXPECT_TRUE(QFileInfo::exists(path));
  QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
  // Now the roles are reversed: an older launch connects by the relative name and writes a plain
  // line ended by a newline.
  QLocalSocket olderLaunch;
  olderLaunch.connectToServer(name);
  ASSERT_TRUE(olderLaunch.waitForConnected(10000));
  olderLaunch.write("orvik://qr/from-older\n");
  olderLaunch.waitForBytesWritten(10000);
  ASSERT_TRUE(waitForCount(received, 1));
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("orvik://qr/from-older")));
}

TEST(SingleInstanceChannelTest, TheSocketIsTheUsersAloneAndLeavesWithTheInstance) {
  const QDir directory = QFileInfo(socketPath()).dir();
  // The trailing star also matches any sibling whose name merely begins with the socket's, so a
  // leftover temporary entry of that form would show up in the listing.
  const QString pattern = QFileInfo(socketPath()).fileName() + QStringLiteral("*");
  {
    SingleInstanceChannel first(socketPath());
    ASSERT_TRUE(first.listen());
    struct stat made {};
    // lstat looks at the entry itself, so a symbolic link leading to a socket would fail the type
    // check.
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &made), 0);
    EXPECT_TRUE(S_ISSOCK(made.st_mode));
    EXPECT_EQ(made.st_mode & 077, 0u);  // nobody but the user
    EXPECT_EQ(made.st_uid, ::geteuid());
    // Nothing of the private place it was made in is left beside it.
    EXPECT_EQ(directory.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{QFileInfo(socketPath()).fileName()});
  }
  // The channel was destroyed at the end of the block, and the file must have gone with it.
  EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST(SingleInstanceChannelTest, AnInstanceRemovesOnlyTheSocketItMade) {
  // Held by pointer so that the instance can be destroyed in the middle of the test, after its
  // file has been exchanged.
  auto first = std::make_unique<SingleInstanceChannel>(socketPath());
  ASSERT_TRUE(first->listen());
  // Another instance has taken the name over meanwhile.
  ASSERT_TRUE(QFile::remove(socketPath()));
  // The new file has the same path but is not the one the instance bound. Removal by name alone
  // would delete it and fail the check below.
  ASSERT_TRUE(leaveStaleSocket(socketPath()));
  first.reset();
  EXPECT_TRUE(QFileInfo::exists(socketPath()));
  // The instance rightly left the file in place, so the test clears the shared path itself.
  QFile::remove(socketPath());
}

TEST(SingleInstanceChannelTest, DescriptorsAreNotInheritedAndNoneOutlivesItsConnection) {
  // Taken before any channel exists, this set is both what gets subtracted later and the state
  // that must be reached again at the end.
  const std::set<int> before = openDescriptors();
  // Declared outside the block so that the connection outlives the instance and can be probed
  // after it is gone.
  int peer = -1;
  {
    SingleInstanceChannel first(socketPath());
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstanceChannel::linkReceived);
    SingleInstanceChannel later(socketPath());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(later.handOver(QUrl(QStringLiteral("orvik://qr/n"))));
    ASSERT_TRUE(waitForCount(received, 3));
    peer = connectPeer(socketPath());
    ASSERT_GE(peer, 0);
    const auto madeByInstance = [&] {
      std::set<int> made = openDescriptors();
      // Removing the earlier descriptors and the test's own end of the connection leaves those
      // opened on the instance's side.
      for (const int fd : before) made.erase(fd);
      made.erase(peer);
      return made;
    };
    // The new peer accepted and the three handed-over connections closed, in the event loop.
    testing_support::waitUntil([&] { return madeByInstance().size() == 2; });
    const std::set<int> made = madeByInstance();
    EXPECT_EQ(made.size(), 2u);  // the listening socket and the idle connection
    for (const int fd : made) {
      const int flags = ::fcntl(fd, F_GETFD);
      EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << "descriptor " << fd;
    }
  }
  // Destroying the channel must also end a connection that never sent anything.
  EXPECT_TRUE(closedByInstance(peer));
  ::close(peer);
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
