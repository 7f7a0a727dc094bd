// The chat socket against the stand-in server (and, for odd frames, a bare socket server): its
// status table row by row, the reconnect's token check before the join, the frames it writes and
// the frames it ignores.

#include <gtest/gtest.h>

#include <QWebSocketServer>

#include "services/chat/chat_socket_service.h"
#include "support/chat_env.h"

using namespace std::chrono_literals;
using testing_support::ChatEnv;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The switch has no default, so a compiler can warn when a new status is not handled. These names
// are what the expected status lists below are written in.
const char* statusName(ChatSocketStatus s) {
  switch (s) {
    case ChatSocketStatus::connecting:
      return "connecting";
    case ChatSocketStatus::connected:
      return "connected";
    case ChatSocketStatus::reconnecting:
      return "reconnecting";
    case ChatSocketStatus::disconnected:
      break;
  }
  return "disconnected";
}

class ChatSocketTest : public ::testing::Test {
 protected:
  ChatSocketTest() {
    // Short, so that a reconnect fits into a test. A test that must act during the wait sets a
    // longer delay of its own.
    socket.setReconnectDelay(30ms);
    QObject::connect(&socket, &ChatSocketService::event, [this](const ChatSocketEvent& e) {
      events << e;
      // Counted apart from the statusChanged signal, so that a test can check that both channels
      // report the same number of changes.
      if (std::holds_alternative<ChatStatusChangedEvent>(e)) ++statusEvents;
    });
    QObject::connect(&socket, &ChatSocketService::statusChanged, [this](ChatSocketStatus s) {
      statuses << QString::fromLatin1(statusName(s));
    });
    // What the server saw, in order: requests and frames on one line.
    QObject::connect(
        &env.server, &devserver::DevServer::requestArrived,
        [this](const QString& method, const QString& path) { seen << method + u' ' + path; });
    // Frames go into the same list as requests. That shared list is what lets a test check that
    // the unread request came before the join.
    QObject::connect(&env.hub(), &devserver::ChatHub::frameReceived,
                     [this](qint64, const QString& text) { seen << text; });
  }

  // Runs one connect() to its end and tells whether it succeeded, for use inside ASSERT_TRUE.
  bool connected() {
    runTask(socket.connect());
    return socket.status() == ChatSocketStatus::connected;
  }

  ChatEnv env;
  ChatSocketService socket{&env.auth, env.api.get()};
  QList<ChatSocketEvent> events;
  QStringList statuses;
  int statusEvents = 0;
  QStringList seen;
};

TEST_F(ChatSocketTest, WithoutATokenItEndsDisconnectedAndSchedulesNothing) {
  env.store.values().clear();
  runTask(socket.connect());
  EXPECT_EQ(socket.status(), ChatSocketStatus::disconnected);
  // Four times the 30 ms reconnect delay: a reconnect scheduled by mistake would have added
  // statuses by now.
  QTest::qWait(120);
  EXPECT_EQ(statuses, (QStringList{"connecting", "disconnected"}));
  EXPECT_EQ(statusEvents, 2) << "one event per change";
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_EQ(chatSocketStatusText(ChatSocketStatus::reconnecting), u"ChatSocketStatus.reconnecting");
}

TEST_F(ChatSocketTest, ADropReconnectsAfterAnUnreadRequestAndJoinsTheRoomAgain) {
  ASSERT_TRUE(connected());
  socket.join(QStringLiteral("general"));
  ASSERT_TRUE(waitUntil([&] { return env.hub().frames().size() == 1; }));
  // Forgets the first connection's traffic, so that `seen` holds just what follows the drop.
  seen.clear();
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("GET /api/v2/chat/unread"),
                               QStringLiteral(R"({"type":"join","room":"general"})")}));
  EXPECT_EQ(socket.status(), ChatSocketStatus::connected);
  // Two statuses come from the first connect and three from the drop and the reconnect, which
  // makes five.
  ASSERT_TRUE(waitUntil([&] { return statuses.size() >= 5; }));
  EXPECT_EQ(statuses,
            (QStringList{"connecting", "connected", "reconnecting", "connecting", "connected"}));
  EXPECT_EQ(env.hub().openConnections(), 1);
}

TEST_F(ChatSocketTest, APermanentDisconnectDuringTheWaitCancelsTheReconnect) {
  // Long enough for the test to notice `reconnecting` and call disconnect() before the delay ends.
  // The 300 ms wait below is twice that, so a timer left running would have fired.
  socket.setReconnectDelay(150ms);
  ASSERT_TRUE(connected());
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil([&] { return socket.status() == ChatSocketStatus::reconnecting; }));
  socket.disconnect();
  QTest::qWait(300);
  EXPECT_EQ(socket.status(), ChatSocketStatus::disconnected);
  EXPECT_EQ(env.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/chat/unread")),
            0);
  EXPECT_EQ(env.hub().openConnections(), 0);
}

TEST_F(ChatSocketTest, NoUsableTokenAtTheReconnectEndsDisconnected) {
  ASSERT_TRUE(connected());
  // The token goes only after the first connect has used it, so it is the reconnect that finds
  // none.
  env.store.values().clear();
  env.hub().dropAll();
  ASSERT_TRUE(waitUntil(
      [&] { return statuses.size() >= 4 && socket.status() == ChatSocketStatus::disconnected; }));
  QTest::qWait(100);
  // There is no second "connecting": without a token the reconnect ends before a new connection is
  // tried.
  EXPECT_EQ(statuses, (QStringList{"connecting", "connected", "reconnecting", "disconnected"}));
}

TEST_F(ChatSocketTest, FramesGoOutByteForByteAndOnlyWhileConnected) {
  socket.join(QStringLiteral("lost"));  // not connected: dropped, but remembered
  EXPECT_EQ(socket.room(), QStringLiteral("lost"));
  ASSERT_TRUE(connected());
  socket.join(QStringLiteral("general"));
  socket.sendMessage(QStringLiteral("Ahoj \"ty\""));
  socket.sendMessage(QString(), 41);
  socket.sendRead();
  socket.leave();
  // The list starts with the join of "general". The room remembered from before the connect is
  // therefore not joined by a first connect, and its dropped frame is not sent late.
  const QStringList expected = {R"({"type":"join","room":"general"})",
                                R"({"type":"message","text":"Ahoj \"ty\""})",
                                R"({"type":"message","text":"","attachmentId":41})",
                                R"({"type":"read"})", R"({"type":"leave"})"};
  ASSERT_TRUE(waitUntil([&] { return env.framesReceived().size() == expected.size(); }));
  EXPECT_EQ(env.framesReceived(), expected);
}

TEST_F(ChatSocketTest, LeaveWhileDisconnectedForgetsTheRoom) {
  ASSERT_TRUE(connected());
  socket.join(QStringLiteral("general"));
  // With false the disconnect is a pause that keeps the room for later. leave() then has to clear
  // it even though no frame can be sent.
  socket.disconnect(false);
  EXPECT_EQ(socket.room(), QStringLiteral("general")) << "a pause keeps the room";
  socket.leave();
  EXPECT_EQ(socket.room(), std::nullopt);
  ASSERT_TRUE(connected());
  env.hub().dropAll();
  // Both conditions are needed: the status may still read connected just after dropAll(), and the
  // unread request shows that the reconnect has really begun.
  ASSERT_TRUE(waitUntil([&] {
    return env.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/chat/unread")) ==
               1 &&
           socket.status() == ChatSocketStatus::connected;
  }));
  QTest::qWait(50);
  // The one join is from before the pause. A second one here would mean that the reconnect still
  // knew the room that was left.
  EXPECT_EQ(env.framesReceived(), QStringList{R"({"type":"join","room":"general"})"});
}

TEST_F(ChatSocketTest, ConnectingAgainKeepsTheOneConnection) {
  // Both calls are made before either is waited for, so the second meets a connect in progress.
  // The connected() call further down covers the other case, a connect() on an open connection.
  auto first = socket.connect();
  auto second = socket.connect();
  runTask(std::move(first));
  runTask(std::move(second));
  ASSERT_EQ(socket.status(), ChatSocketStatus::connected);
  ASSERT_TRUE(connected());
  QTest::qWait(50);
  EXPECT_EQ(env.hub().openConnections(), 1);
}

TEST_F(ChatSocketTest, OddFramesMakeNoEventAndAMistypedOneIsLostAlone) {
  QWebSocketServer bare(QStringLiteral("bare"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(bare.listen(QHostAddress::LocalHost));
  QWebSocket* peer = nullptr;
  QObject::connect(&bare, &QWebSocketServer::newConnection, [&] {
    peer = bare.nextPendingConnection();
    // The parent makes the server object delete the connection when it goes out of scope.
    peer->setParent(&bare);
  });
  // The socket takes its address from ApiConfig at connect time, so this must come before
  // connected().
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(bare.serverPort()));
  ASSERT_TRUE(connected());
  ASSERT_TRUE(waitUntil([&] { return peer != nullptr; }));
  EXPECT_TRUE(peer->requestUrl().query().startsWith(QStringLiteral("token=")));
  // The status events of the connect (connecting, connected) arrive first.
  ASSERT_TRUE(waitUntil([&] { return statusEvents >= 2; }));
  // Six frames follow and two events are expected. The binary frame, the type with a capital
  // letter, the array and the receipt with a text id make none. The error without a text still
  // makes an event, with an empty error, and the message after it shows that the bad frames did
  // not end the connection.
  events.clear();
  peer->sendBinaryMessage(R"({"type":"left"})");
  peer->sendTextMessage(R"({"type":"Joined","room":"r"})");
  peer->sendTextMessage(R"([1,2])");
  peer->sendTextMessage(R"({"type":"receipt","upToMessageId":"x"})");
  peer->sendTextMessage(R"({"type":"error"})");
  peer->sendTextMessage(R"({"type":"message","id":5,"text":"po"})");
  ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
  QTest::qWait(50);
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(std::get<ChatErrorEvent>(events[0]).error, QString());
  EXPECT_EQ(std::get<ChatMessageEvent>(events[1]).message.id, 5);
  EXPECT_EQ(socket.status(), ChatSocketStatus::connected);
  socket.disconnect();
}

TEST(ChatSocketUrl, TheTokenGoesToTheServerInUseEncoded) {
  // The base URL is shared by the whole process, so it is reset before and after to keep this test
  // and the others apart.
  ApiConfig::resetForTests();
  ApiConfig::setCurrentBaseUrl(QStringLiteral("https://camp.example:8443"));
  // The scheme follows the base URL, https to wss and http to ws, and the port stays. In the token
  // +, / and = are escaped, since a bare + in a query can be read as a space.
  EXPECT_EQ(ApiConfig::chatWsUrlWithToken(QStringLiteral("a+b/c=")),
            QStringLiteral("wss://camp.example:8443/?token=a%2Bb%2Fc%3D"));
  ApiConfig::setCurrentBaseUrl(QStringLiteral("http://127.0.0.1:8765"));
  EXPECT_EQ(ApiConfig::chatWsUrlWithToken(QStringLiteral("t")),
            QStringLiteral("ws://127.0.0.1:8765/?token=t"));
  ApiConfig::setCurrentBaseUrl(ApiConfig::defaultBaseUrl());
  EXPECT_TRUE(
      ApiConfig::chatWsUrlWithToken(QStringLiteral("t")).startsWith(QLatin1String("wss://")));
  ApiConfig::resetForTests();
}

}  // namespace
