// A sync run belongs to the account that started it: two users on one device, an upload that
// stalls and an events pull whose later page is not a page.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "e2e/sync_test_env.h"
#include "models/qorm_for_qt.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "services/auth/account_lifecycle.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/spawn.h"

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// A loopback relay in front of the stand-in server that stops reading a connection for good once
// a request on it begins with `marker`: the client's upload then stalls as on a dead network.
class StallingRelay {
 public:
  StallingRelay(quint16 targetPort, QByteArray marker)
      : _targetPort(targetPort), _marker(std::move(marker)) {
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
      while (QTcpSocket* client = _server.nextPendingConnection()) _relay(client);
    });
    _server.listen(QHostAddress::LocalHost, 0);
  }
  QString baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
  }
  void setStalling(bool stalling) { _stalling = stalling; }
  int stalled() const { return _stalled; }

 private:
  void _relay(QTcpSocket* client) {
    auto* upstream = new QTcpSocket(client);
    auto waiting = std::make_shared<QByteArray>();
    auto held = std::make_shared<bool>(false);
    QObject::connect(client, &QTcpSocket::readyRead, client,
                     [this, client, upstream, waiting, held] {
                       if (*held)
                         return;  // left unread: the kernel's buffers fill and the sender stalls
                       const QByteArray chunk = client->readAll();
                       if (_stalling && chunk.startsWith(_marker)) {
                         *held = true;
                         ++_stalled;
                         client->setReadBufferSize(4096);
                         return;
                       }
                       if (upstream->state() == QAbstractSocket::ConnectedState) {
                         upstream->write(chunk);
                       } else {
                         *waiting += chunk;
                       }
                     });
    QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, waiting] {
      upstream->write(*waiting);
      waiting->clear();
    });
    QObject::connect(upstream, &QTcpSocket::readyRead, upstream,
                     [client, upstream] { client->write(upstream->readAll()); });
    QObject::connect(upstream, &QTcpSocket::disconnected, client,
                     [client] { client->disconnectFromHost(); });
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
      upstream->abort();
      client->deleteLater();
    });
    upstream->connectToHost(QHostAddress::LocalHost, _targetPort);
  }

  QTcpServer _server;
  quint16 _targetPort;
  QByteArray _marker;
  bool _stalling = true;
  int _stalled = 0;
};

// A device clock that runs an hour ahead of the server's.
class AheadClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime().addSecs(3600); }
};

class SyncSessionTest : public sync_test::SyncTestEnv {
 protected:
  std::optional<QDateTime> eventsWatermark() const {
    return database.getLastSync(QStringLiteral("events"));
  }
  int serverEventCount(const QString& notePrefix) {
    int count = 0;
    for (const devserver::RecordedRequest& request : server.requests()) {
      if (request.method == QLatin1String("POST") &&
          request.path == QLatin1String("/api/v2/event") &&
          request.body.contains(notePrefix.toUtf8()))
        ++count;
    }
    return count;
  }
  // After page 1 of the next events pull, page 2 is answered with `answer`.
  void answerSecondPageWith(devserver::ScriptedAnswer answer) {
    auto armed = std::make_shared<QMetaObject::Connection>();
    *armed = QObject::connect(
        &server, &devserver::DevServer::requestArrived, &server,
        [this, answer, armed](const QString& method, const QString& path) {
          if (method != QLatin1String("GET") || path != QLatin1String("/api/v2/event")) return;
          server.scriptNext(devserver::Method::Get, path, answer);
          QObject::disconnect(*armed);
        });
  }
};

}  // namespace

TEST_F(SyncSessionTest, TwoUsersOnOneDeviceNeverSendEachOthersItems) {
  AuthProvider provider(auth.get(), api.get());
  api->onUnauthorized = [&provider] { spawn(provider.logout(), QStringLiteral("onUnauthorized")); };
  runTask(provider.checkAuthStatus());
  ASSERT_TRUE(provider.isAuthenticated());
  const QByteArray tokenA = "Bearer " + stored("access_token").value().toLatin1();

  // A's 50 items of four kinds.
  const qint64 event = serverEvent("Na serveru");
  for (int i = 0; i < 20; ++i) queueEvent(QStringLiteral("A-event-%1").arg(i), {sync_test::kEva});
  for (int i = 0; i < 10; ++i) queueCamper(QStringLiteral("A-camper-%1").arg(i));
  for (int i = 0; i < 10; ++i) queueComment(event, QStringLiteral("A-comment-%1").arg(i));
  for (int i = 0; i < 10; ++i) queuePhoto(event, QStringLiteral("A-photo-%1.jpg").arg(i));

  // A's run starts; the server holds its answers; A signs out and B signs in meanwhile.
  server.holdAnswers(QStringLiteral("/"));
  QCoro::Task<SyncResult> runOfA = sync->syncAll();
  ASSERT_TRUE(waitUntil([this] { return server.heldCount() >= 1; }));
  runTask(provider.logout());
  ASSERT_TRUE(runTask(provider.login(QString::fromLatin1(auth_test::kCamper.username),
                                     QString::fromUtf8(auth_test::kCamper.password)),
                      90s));
  const QByteArray tokenB = "Bearer " + stored("access_token").value().toLatin1();
  server.releaseHeld();
  EXPECT_EQ(runTask(std::move(runOfA), 60s).status, SyncStatus::error);

  // B's sync waits until B has said what becomes of A's queue.
  ASSERT_TRUE(provider.userSwitched());
  DataProvider data(&database);
  SyncProvider syncs(sync.get(), &data);
  syncs.setHold([&provider] { return provider.userSwitched(); });
  runTask(syncs.sync(true), 60s);
  EXPECT_EQ(syncs.status(), SyncStatus::idle);
  EXPECT_EQ(database.getPendingEvents().size() + database.getPendingCampers().size() +
                database.getPendingComments().size() + database.getPendingAttachments().size(),
            50)
      << "A's items stay queued for A";

  // B deletes A's changes and goes on with items of B's own.
  account_lifecycle::clearAll();
  runTask(data.clearAllData());
  provider.clearUserSwitchFlag();
  for (int i = 0; i < 3; ++i) queueEvent(QStringLiteral("B-event-%1").arg(i), {sync_test::kEva});
  runTask(syncs.sync(true), 60s);

  for (const devserver::RecordedRequest& request : server.requests()) {
    if (request.header("Authorization") == tokenB) {
      EXPECT_FALSE(request.body.contains("A-"))
          << request.method.toStdString() << ' ' << request.path.toStdString();
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(serverEventCount(QStringLiteral("B-event-%1").arg(i)), 1);
  EXPECT_LE(serverEventCount(QStringLiteral("A-event-0")), 1);
  for (const devserver::RecordedRequest& request : server.requests()) {
    if (request.body.contains("A-event-0")) {
      EXPECT_EQ(request.header("Authorization"), tokenA);
    }
  }
  api->onUnauthorized = nullptr;
}

// B writes a diary entry while the question about A's changes waits, then chooses to sign out; A
// signs in again: A's run sends A's entry alone, B's waits for B under B's name.
TEST_F(SyncSessionTest, AnEntryWrittenWhileTheSwitchQuestionWaitedIsNeverSentAsThePreviousUsers) {
  AuthProvider provider(auth.get(), api.get());
  runTask(provider.checkAuthStatus());
  ASSERT_TRUE(provider.isAuthenticated());
  DataProvider data(&database);
  data.setOwners([&provider] { return provider.dataOwners(); });
  runTask(
      data.addPendingEvent(createPendingEvent(QStringLiteral("A-zapis"), {sync_test::kEva}, 1)));
  runTask(provider.logout());
  ASSERT_TRUE(runTask(provider.login(QString::fromLatin1(auth_test::kCamper.username),
                                     QString::fromUtf8(auth_test::kCamper.password)),
                      90s));
  ASSERT_TRUE(provider.userSwitched());
  data.reloadPending();
  runTask(
      data.addPendingEvent(createPendingEvent(QStringLiteral("B-zapis"), {sync_test::kEva}, 1)));
  ASSERT_EQ(data.pendingEvents().size(), 1) << "B sees B's entry alone";
  EXPECT_EQ(data.pendingEvents().front()->note, u"B-zapis");

  runTask(provider.logoutAndRestorePreviousUser());
  provider.clearUserSwitchFlag();
  ASSERT_TRUE(runTask(provider.login(QString::fromLatin1(auth_test::kLeader.username),
                                     QString::fromUtf8(auth_test::kLeader.password)),
                      90s));
  ASSERT_FALSE(provider.userSwitched());
  const QByteArray tokenA = "Bearer " + stored("access_token").value().toLatin1();
  runSync();
  EXPECT_EQ(serverEventCount(QStringLiteral("A-zapis")), 1);
  EXPECT_EQ(serverEventCount(QStringLiteral("B-zapis")), 0);
  for (const devserver::RecordedRequest& request : server.requests()) {
    if (request.body.contains("A-zapis")) {
      EXPECT_EQ(request.header("Authorization"), tokenA);
    }
  }
  ASSERT_EQ(database.getPendingEvents().size(), 1);
  EXPECT_EQ(database.getPendingEvents().front()->ownerUserId, u"8");
}

TEST_F(SyncSessionTest, AStalledUploadFailsWithinTheTimeOutAndTheNextRunGoesOn) {
  StallingRelay relay(server.port(), "POST /data/attachments/");
  api->changeServer(relay.baseUrl());
  // Short while the upload stalls; long enough afterwards for a loaded machine to take the file.
  auto limit = std::make_shared<std::chrono::milliseconds>(4000ms);
  api->client().addRequestInterceptor([limit](http::RequestOptions& options) -> QCoro::Task<void> {
    options.connectTimeout = *limit;
    options.receiveTimeout = *limit;
    options.sendTimeout = *limit;
    co_return;
  });
  const qint64 event = serverEvent("Na serveru");
  // Larger than every buffer between the two ends, so the upload really stalls.
  const QString source = writeFile(QStringLiteral("velke.jpg"), 24 * 1024 * 1024);
  auto photo = runTask(createPendingAttachment(testing_support::testHome(), event,
                                               QStringLiteral("velke.jpg"), false, source));
  runTask(database.savePendingAttachment(photo));

  const SyncResult stalled = runSync();
  EXPECT_EQ(relay.stalled(), 1);
  EXPECT_EQ(stalled.status, SyncStatus::success) << "the pulls after the upload still ran";
  ASSERT_EQ(database.getPendingAttachments().size(), 1);
  EXPECT_EQ(database.getPendingAttachments()[0]->statusIndex, kPendingStatusError);

  relay.setStalling(false);
  *limit = 60s;
  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_TRUE(database.getPendingAttachments().isEmpty());
  EXPECT_EQ(server.store().diary().attachments().size(), 1);
}

TEST_F(SyncSessionTest, ASecondPageThatIsNotAPageKeepsTheStoredEventsAndTheWatermark) {
  serverEvent("První");
  ASSERT_EQ(runSync().status, SyncStatus::success);
  ASSERT_EQ(database.getEvents().size(), 1);
  const std::optional<QDateTime> watermark = eventsWatermark();
  ASSERT_TRUE(watermark);
  for (int i = 0; i < 55; ++i) serverEvent("Další");

  const devserver::ScriptedAnswer html{200, "<html><body>Údržba</body></html>", "text/html"};
  const devserver::ScriptedAnswer noEvents{200, R"({"data": {"pagination": {}}})"};
  const devserver::ScriptedAnswer accepted{202, "{}"};
  for (const auto& answer : {html, noEvents, accepted}) {
    SCOPED_TRACE(answer.body.toStdString());
    // Incremental: the watermark stays, nothing is merged.
    answerSecondPageWith(answer);
    EXPECT_EQ(runSync().status, SyncStatus::error);
    EXPECT_EQ(eventsWatermark(), watermark);
    EXPECT_EQ(database.getEvents().size(), 1);
  }

  // A first pull: the stored events are not replaced by the pages read so far.
  openedBox<qorm::Value>(DatabaseService::kMetadataBox)
      ->deleteKey(qorm::Key(std::string("last_sync_events")));
  answerSecondPageWith(html);
  EXPECT_EQ(runSync().status, SyncStatus::error);
  EXPECT_EQ(database.getEvents().size(), 1);
  EXPECT_EQ(eventsWatermark(), std::nullopt);

  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_EQ(database.getEvents().size(), 56);
}

TEST_F(SyncSessionTest, TheEventsWatermarkIsTheServersTimeWhateverTheDeviceClockSays) {
  AheadClock ahead;
  Clock::install(&ahead);
  struct Uninstall {
    ~Uninstall() { Clock::install(nullptr); }
  } uninstall;
  serverEvent("První");
  ASSERT_EQ(runSync().status, SyncStatus::success);
  const std::optional<QDateTime> watermark = eventsWatermark();
  ASSERT_TRUE(watermark);
  EXPECT_LE(*watermark, QDateTime::currentDateTimeUtc().addSecs(5)) << "not the device's clock";

  // Changed by someone else after this device's pull.
  const qint64 later = serverEvent("Později");
  EXPECT_EQ(runSync().status, SyncStatus::success);
  bool pulled = false;
  for (const auto& stored : database.getEvents()) pulled = pulled || stored->nId == later;
  EXPECT_TRUE(pulled);
}
