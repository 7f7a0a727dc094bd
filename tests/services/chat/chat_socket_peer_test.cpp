// The chat socket against a chat server on the npm `ws` package (tests/peers/chat_ws_peer.js):
// what such a server receives is byte for byte what the client meant, odd frames make no event,
// and after a drop the unread request comes before the new connection and its join.
// Skipped when node or the installed peers are missing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

#include "services/chat/chat_socket_service.h"
#include "support/chat_env.h"

using namespace std::chrono_literals;
using testing_support::ChatEnv;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Goes from this source file's own path, as the compiler recorded it, up from tests/services/chat
// to tests and then into peers, so the folder does not depend on where the test binary lies.
QString chatPeersDir() {
  return QString::fromStdString(
      (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "peers")
          .lexically_normal()
          .string());
}

// Runs the node server as a child process and gathers what it prints, one entry per line. After
// start() the port line is gone from `lines`, so index 0 is the first thing the server reports
// about a client.
class ChatWsPeer {
 public:
  bool start() {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() || !QFileInfo::exists(chatPeersDir() + QStringLiteral("/node_modules/ws"))) {
      return false;
    }
    process.setWorkingDirectory(chatPeersDir());
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
      // One signal may bring several lines or half of one. canReadLine() leaves an unfinished line
      // in the buffer until its end arrives.
      while (process.canReadLine()) {
        lines << QString::fromUtf8(process.readLine()).trimmed();
      }
    });
    process.start(node, {QStringLiteral("chat_ws_peer.js")});
    if (!waitUntil([&] { return !lines.isEmpty(); })) return false;
    // The first line must hold a word, a space and the port. toInt() gives 0 for anything else,
    // which makes start() return false and the test skip.
    port = lines.takeFirst().section(u' ', 1).toInt();
    return port > 0;
  }
  // The process is ended here, while `lines` still exists, because the output handler writes to it
  // and members declared later are destroyed first.
  ~ChatWsPeer() {
    process.kill();
    process.waitForFinished(2000);
  }
  QStringList frames() const {
    return lines.filter(QRegularExpression(QStringLiteral("^(FRAME|BINARY)")));
  }

  QProcess process;
  QStringList lines;
  int port = 0;
};

TEST(ChatSocketPeer, AWsServerSeesExactFramesAndTheReconnectOrder) {
  ChatEnv env;
  ChatWsPeer peer;
  if (!peer.start()) GTEST_SKIP() << "node or the npm test peers are not installed";
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(peer.port);
  ApiConfig::setCurrentBaseUrl(base);
  env.store.values().insert(QStringLiteral("access_token"), QStringLiteral("a+b c"));
  ApiService api(&env.auth, &env.deviceInfo, base);
  ChatSocketService socket(&env.auth, &api);
  socket.setReconnectDelay(30ms);
  QList<ChatSocketEvent> events;
  QObject::connect(&socket, &ChatSocketService::event, [&](const ChatSocketEvent& e) {
    // Status changes are left out so that the error and the joined frame stand at indexes 0 and 1.
    if (!std::holds_alternative<ChatStatusChangedEvent>(e)) events << e;
  });
  runTask(socket.connect());
  ASSERT_EQ(socket.status(), ChatSocketStatus::connected);
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  // Leaves time for an event too many to arrive before the exact count is checked.
  QTest::qWait(50);
  ASSERT_EQ(events.size(), 2) << "only the error and the joined frame count";
  EXPECT_TRUE(std::holds_alternative<ChatErrorEvent>(events[0]));
  EXPECT_EQ(std::get<ChatJoinedEvent>(events[1]).payload.members.value(0).personId, 2);
  EXPECT_EQ(peer.lines.value(0), u"URL /?token=a%2Bb%20c");

  socket.join(QStringLiteral("Tábor 1"));
  socket.sendMessage(QStringLiteral("čau \"ty\""));
  socket.sendMessage(QString(), 7);
  socket.sendRead();
  // The test calls join() once. The second join frame is the one the socket sends by itself after
  // the reconnect.
  const QStringList expected = {
      QStringLiteral(R"(FRAME {"type":"join","room":"Tábor 1"})"),
      QStringLiteral(R"(FRAME {"type":"message","text":"čau \"ty\""})"),
      QStringLiteral(R"(FRAME {"type":"message","text":"","attachmentId":7})"),
      QStringLiteral(R"(FRAME {"type":"read"})"),
      QStringLiteral(R"(FRAME {"type":"join","room":"Tábor 1"})"),
  };
  ASSERT_TRUE(waitUntil([&] { return peer.frames().size() >= expected.size(); }));
  EXPECT_EQ(peer.frames(), expected);
  // After the drop: the unread request, then the new connection, then its join.
  const qsizetype unread = peer.lines.indexOf(QStringLiteral("GET /api/v2/chat/unread"));
  const qsizetype second = peer.lines.lastIndexOf(QRegularExpression(QStringLiteral("URL .*")));
  // indexOf() gives -1 for a missing line, which would pass the comparison below, so presence is
  // checked first. Without a second connection the last URL line would be at index 0 and that
  // comparison would fail.
  ASSERT_GE(unread, 0);
  EXPECT_LT(unread, second);
  EXPECT_EQ(peer.lines.last(), expected.last());
  socket.disconnect();
}

}  // namespace
