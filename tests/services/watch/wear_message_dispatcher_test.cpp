// Watch messages fed to the background dispatcher over a fake channel: what each kind does, what
// the platform is answered, and the watch log lines it leaves.

#include <gtest/gtest.h>

#include <QVariantMap>

#include "config/api_config.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/diagnostics/file_log.h"
#include "services/watch/wear_bridge.h"
#include "services/watch/wear_message_dispatcher.h"
#include "support/run_task.h"
#include "support/scripted_server.h"

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

namespace {

// Stands in for the platform side: it keeps the dispatcher's handler so a test can call it, and
// records every call the dispatcher makes in return.
class FakeChannel : public WearMessageChannel {
 public:
  void setMethodCallHandler(CallHandler handler) override { this->handler = std::move(handler); }
  void invokeMethod(const QString& method, const QVariant& arguments) override {
    calls << std::pair(method, arguments);
  }
  CallHandler handler;
  QList<std::pair<QString, QVariant>> calls;
};

class WearDispatcherTest : public ::testing::Test {
 protected:
  // The address, the token store and the login route are in place before the dispatcher starts.
  // Starting it must register the handler and announce "initialized" before it returns, as both
  // are checked straight away. That call is then cleared so that tests see only their own answers.
  void SetUp() override {
    ApiConfig::resetForTests();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    SecureStore::install(&secure);
    signIn(true);
    server.on("POST", QStringLiteral("/auth/push-login-respond"),
              ScriptedReply::json(200, {{"status", "approved"}}));
    wearBackgroundDispatcher(channel);
    ASSERT_TRUE(channel.handler);
    ASSERT_EQ(channel.calls.size(), 1);
    EXPECT_EQ(channel.calls[0].first, QStringLiteral("initialized"));
    channel.calls.clear();
  }
  // The forwarder and the store are global. A forwarder left behind could refer to locals of a
  // finished test, and the store would point into a destroyed fixture.
  void TearDown() override {
    wear_messages::setExplorerForwarder({});
    SecureStore::install(nullptr);
    ApiConfig::resetForTests();
  }

  // Being signed in means no more than an access token in the store; the "t" comes back as "Bearer
  // t" in the login request.
  void signIn(bool signedIn) {
    secure.values().clear();
    if (signedIn) secure.values().insert(QStringLiteral("access_token"), QStringLiteral("t"));
  }

  // Sends one "handle" call and answers its "done" ok flag; fails the test without exactly one.
  bool handle(const QVariant& kind, const QVariant& data) {
    channel.calls.clear();
    runTask(channel.handler(QStringLiteral("handle"), QVariantMap{{QStringLiteral("kind"), kind},
                                                                  {QStringLiteral("data"), data}}));
    EXPECT_EQ(channel.calls.size(), 1);
    // EXPECT_EQ does not leave the function, so this return keeps the index below within the list.
    // The test has failed by then, whatever the caller expects of the flag.
    if (channel.calls.size() != 1) return false;
    EXPECT_EQ(channel.calls[0].first, QStringLiteral("done"));
    return channel.calls[0].second.toMap().value(QStringLiteral("ok")).toBool();
  }

  // The watch log's lines as "source event: detail".
  QStringList logLines() {
    // Log writes finish in the background; reading before they are done could miss the last lines.
    runTask(WearLog::instance().pendingWrites());
    QStringList lines;
    for (const FileLogEntry& entry : runTask(WearLog::read())) {
      lines << entry.source + u' ' + entry.event + QStringLiteral(": ") + entry.detail;
    }
    return lines;
  }

  ScriptedServer server;
  FakeSecureStore secure;
  FakeChannel channel;
};

}  // namespace

TEST_F(WearDispatcherTest, LoginSendsTheSelectedNumberAsAnInteger) {
  EXPECT_TRUE(
      handle(QStringLiteral("login"), QStringLiteral(R"({"challenge":"ch-1","selected":42.0})")));
  const auto sent = server.requestsTo("POST", QStringLiteral("/auth/push-login-respond"));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), (Json{{"challenge", "ch-1"}, {"selectedNumber", 42}}));
  // Needed beside the comparison above, which treats 42 and 42.0 as equal: the watch sends 42.0,
  // and the server must get a true integer.
  EXPECT_TRUE(sent[0].json()["selectedNumber"].is_number_integer());
  EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t"));
  EXPECT_EQ(logLines(), QStringList{QStringLiteral("bg bg-handle: login")});
}

TEST_F(WearDispatcherTest, SignedOutDropsTheMessageWithoutCallingTheServer) {
  signIn(false);
  EXPECT_FALSE(
      handle(QStringLiteral("login"), QStringLiteral(R"({"challenge":"c","selected":1})")));
  EXPECT_TRUE(server.requests().isEmpty());
  // The message is logged on arrival and again when dropped, so the log shows that it came even
  // though nothing was sent.
  EXPECT_EQ(logLines(), (QStringList{QStringLiteral("bg bg-handle: login"),
                                     QStringLiteral("bg bg-drop: nepřihlášen – akce zahozena")}));
}

TEST_F(WearDispatcherTest, BadMessagesAreAnsweredNotOkAndLogged) {
  struct Case {
    const char* label;
    QVariant kind;
    QVariant data;
  };
  // Each row breaks one thing: the text, the JSON's outer type, the type of an argument, or a
  // field of the login. The text "1" is not converted to a number.
  const Case cases[] = {
      {"data not JSON", QStringLiteral("login"), QStringLiteral("{not json")},
      {"data not an object", QStringLiteral("login"), QStringLiteral("[1]")},
      {"data not a text", QStringLiteral("login"), QVariant(5)},
      {"kind not a text", QVariant(3), QStringLiteral("{}")},
      {"login without a challenge", QStringLiteral("login"), QStringLiteral(R"({"selected":1})")},
      {"selected not a number", QStringLiteral("login"),
       QStringLiteral(R"({"challenge":"c","selected":"1"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so the last line read below cannot be an error left by the case
    // before.
    runTask(WearLog::clear());
    EXPECT_FALSE(handle(c.kind, c.data));
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("bg bg-error: ")))
        << lines.last().toStdString();
  }
  // The server collects requests over the whole loop, so this one check covers every case.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WearDispatcherTest, ExplorerSessionsGoToTheForwarderAndOtherKindsDoNothing) {
  // Without a forwarder the watch must not be told the session was taken.
  EXPECT_FALSE(handle(QStringLiteral("explorer"), QStringLiteral(R"({"id":"s1","points":[]})")));

  Json forwarded;
  QString source;
  ApiService* client = nullptr;
  // The lambda writes to the locals above by reference, so they must outlive each message handled
  // while it is set. The session has to arrive whole and unchanged, with "bg" as its source.
  wear_messages::setExplorerForwarder(
      [&](ApiService* api, Json session, QString logSrc) -> QCoro::Task<void> {
        client = api;
        forwarded = std::move(session);
        source = std::move(logSrc);
        co_return;
      });
  EXPECT_TRUE(handle(QStringLiteral("explorer"), QStringLiteral(R"({"id":"s1","points":[]})")));
  EXPECT_EQ(forwarded, (Json{{"id", "s1"}, {"points", Json::array()}}));
  EXPECT_EQ(source, QStringLiteral("bg"));
  EXPECT_NE(client, nullptr);

  wear_messages::setExplorerForwarder([](ApiService*, Json, QString) -> QCoro::Task<void> {
    throw std::runtime_error("upload refused");
    // Never reached, but it makes the lambda a coroutine, so the exception is kept in the task and
    // surfaces when the dispatcher awaits it.
    co_return;
  });
  EXPECT_FALSE(handle(QStringLiteral("explorer"), QStringLiteral(R"({"id":"s2"})")));
  EXPECT_EQ(logLines().last(), QStringLiteral("bg bg-error: upload refused"));

  // A kind with nothing to do here is still answered ok, unlike a malformed message.
  EXPECT_TRUE(handle(QStringLiteral("status"), QStringLiteral("{}")));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WearDispatcherTest, OtherMethodsGetNoAnswer) {
  // A method other than "handle" completes without a "done", so the platform must not wait for
  // one.
  runTask(channel.handler(QStringLiteral("ping"), QVariantMap{}));
  EXPECT_TRUE(channel.calls.isEmpty());
}

TEST(WearBridge, DesktopHasNoWatch) {
  EXPECT_FALSE(runTask(WearBridge::isWatchConnected()));
  // These calls have nothing to reach and must simply finish without an error; the status stays
  // empty even after the query.
  runTask(WearBridge::sendLoginRequestToWatch(QStringLiteral("c"), {1, 2, 3}));
  runTask(WearBridge::queryWatchTrackingStatus());
  EXPECT_EQ(WearBridge::peerTrackingStatus().value(), std::nullopt);
}
