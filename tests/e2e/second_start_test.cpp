// A later start of the real client with a link, while a client runs: it hands the link over and
// ends by itself, each time, even on a desktop whose session bus takes connections and never
// answers (the keyring behind it would never answer either).

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <cstring>

#include "platform/app_links/single_instance_channel.h"
#include "support/test_home.h"
#include "support/wait_until.h"

namespace second_start_test {

// A sanitized client on a busy machine starts in seconds; a start that hands its link over does
// far less.
constexpr int kHandOverMs = 60000;

// A socket that takes connections into its queue and never reads or answers them.
class SilentBus {
 public:
  explicit SilentBus(const QString& path) {
    _fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (_fd < 0 || bytes.size() >= qsizetype(sizeof(address.sun_path))) return;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    _listening = ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 ::listen(_fd, 16) == 0;
  }
  ~SilentBus() {
    if (_fd >= 0) ::close(_fd);
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  bool listening() const { return _listening; }

 private:
  int _fd = -1;
  bool _listening = false;
};

TEST(SecondStart, ALaterStartWithALinkHandsItOverAndEndsEachTime) {
  const QString home = testing_support::testHome();
  const QString runtime = home + QStringLiteral("/run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(
      runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  // The running client's side of the channel, under the name a start in this runtime folder uses.
  SingleInstanceChannel running(runtime + QStringLiteral("/orvik-links"));
  ASSERT_TRUE(running.listen());
  QSignalSpy received(&running, &SingleInstanceChannel::linkReceived);
  SilentBus bus(home + QStringLiteral("/bus"));
  ASSERT_TRUE(bus.listening());

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + home + QStringLiteral("/bus"));
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    QProcess later;
    later.setProcessEnvironment(environment);
    later.setWorkingDirectory(home);
    later.setProcessChannelMode(QProcess::MergedChannels);
    later.start(QStringLiteral(ORVIK_CLIENT_BINARY),
                {QStringLiteral("orvik://qr/ABC%1").arg(start)});
    ASSERT_TRUE(later.waitForStarted(kHandOverMs));
    const bool ended = later.waitForFinished(kHandOverMs);
    if (!ended) {
      later.kill();
      later.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the later start is still running";
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAll().toStdString();
  }
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("orvik://qr/ABC1")));
  EXPECT_EQ(received[1][0].toUrl(), QUrl(QStringLiteral("orvik://qr/ABC2")));
}

}  // namespace second_start_test
