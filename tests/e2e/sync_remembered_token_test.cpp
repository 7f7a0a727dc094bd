// The push with the tokens behind the copy the application keeps of the per-request token (the
// keyring's stand-in here is the in-memory store): a token renewed in the middle of a push is the
// one every later request carries, and after a sign-out or a switch to another user no request
// reads the old one.

#include <QObject>

#include "e2e/sync_test_env.h"
#include "platform/secure_store/remembering_secure_store.h"

using testing_support::runTask;

namespace {

class RememberedTokenSync : public sync_test::SyncTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    seedDiary();
    runTask(database.init());
    api.reset();
    auth = std::make_unique<AuthService>(&remembering);
    api = std::make_unique<ApiService>(auth.get(), &device, server.url().toString());
    signIn(auth_test::kLeader);
    if (HasFatalFailure()) return;
    sync = std::make_unique<SyncService>(api.get(), &database, nullptr, nullptr, nullptr,
                                         std::make_shared<QrScanSyncService>(api.get()));
    server.clearRequests();
  }

  void TearDown() override {
    SyncTestEnv::TearDown();
    auth.reset();
  }

  void push() { runTask(sync->syncPendingEvents(), std::chrono::seconds(60)); }

  // The bearer header of each event sent, in order.
  QList<QByteArray> eventBearers() const {
    QList<QByteArray> bearers;
    for (const devserver::RecordedRequest& request : server.requests())
      if (request.method == QLatin1String("POST") && request.path == QLatin1String("/api/v2/event"))
        bearers << request.header("Authorization");
    return bearers;
  }

  RememberingSecureStore remembering{secure};
};

}  // namespace

TEST_F(RememberedTokenSync, ATokenRenewedMidPushIsTheOneTheNextRequestsCarry) {
  for (int i = 0; i < 6; ++i) queueEvent(QStringLiteral("Oheň %1").arg(i), {sync_test::kEva});
  const QByteArray before = "Bearer " + stored("access_token")->toUtf8();
  // The third event finds its token expired: the run renews the tokens and sends it again.
  int events = 0;
  QObject::connect(&server, &devserver::DevServer::requestArrived,
                   [&](const QString& method, const QString& path) {
                     if (method == QLatin1String("POST") &&
                         path == QLatin1String("/api/v2/event") && ++events == 3)
                       server.store().expireAccessTokens();
                   });
  push();

  const QByteArray after = "Bearer " + stored("access_token")->toUtf8();
  ASSERT_NE(after, before);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")), 1);
  EXPECT_EQ(eventBearers(),
            (QList<QByteArray>{before, before, before, after, after, after, after}));
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_EQ(server.store().diary().events(std::nullopt).size(), 6);
}

// Signed out: no read returns the old token, from the keyring or from memory; signed in as
// another user, the next push carries that user's token.
TEST_F(RememberedTokenSync, AfterSignOutNoReadReturnsTheOldTokenAndTheNextUserSendsTheirs) {
  queueEvent(QStringLiteral("Oheň"), {sync_test::kEva});
  push();
  const QString access = QStringLiteral("access_token");
  ASSERT_TRUE(remembering.holdsCopy(access));

  runTask(auth->clearTokens());
  EXPECT_FALSE(remembering.holdsCopy(access));
  EXPECT_EQ(runTask(auth->getRequestAccessToken()), std::nullopt);
  EXPECT_EQ(runTask(auth->getAccessToken()), std::nullopt);

  signIn(auth_test::kCamper);
  ASSERT_FALSE(HasFatalFailure());
  server.clearRequests();
  queueEvent(QStringLiteral("Úklid"), {sync_test::kEva});
  push();
  EXPECT_EQ(eventBearers(), QList<QByteArray>{"Bearer " + stored("access_token")->toUtf8()});
}
