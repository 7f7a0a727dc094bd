// A start with an account remembered as signed in and a keyring that answers late: the account's
// dashboard is on the screen from its local data before the answer, takes no input and sends
// nothing; the answer either takes the session online or leaves the sign-in screen, with nothing
// sent or stored for the account meanwhile.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "app/app.h"
#include "app/app_context.h"
#include "app/startup_logger.h"
#include "config/api_config.h"
#include "config/server_origin.h"
#include "devserver/dev_server.h"
#include "navigation/deep_link_controller.h"
#include "platform/app_links/incoming_link_source.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/diary/dashboard_recent_events.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::waitUntil;

namespace remembered_account_start_test {

const QString kRemembered = QStringLiteral("remembered_account");

// The start-up log's messages after its toolkit line, without their stamps.
QStringList startupLogMessages() {
  QFile file(StartupLogger::defaultPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList messages;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const qsizetype end = lines[i].indexOf(QStringLiteral("] "));
    messages << (end < 0 ? lines[i] : lines[i].mid(end + 2));
  }
  return messages;
}

int rowsOf(DashboardScreen* dashboard) {
  QListView* list = dashboard ? dashboard->recentEvents()->listView() : nullptr;
  return list && list->model() ? list->model()->rowCount() : -1;
}

bool anyDialogOpen(QWidget* window) {
  for (auto* overlay : window->findChildren<DialogOverlay*>()) {
    if (!overlay->isFinished()) return true;
  }
  return false;
}

class RememberedAccountStart : public ::testing::Test {
 protected:
  // A run in which the leader signed in and one event of the camp was kept on the device; the next
  // start is the one under test.
  void SetUp() override {
    pendingDeepLink().reset();
    ASSERT_NO_FATAL_FAILURE(testing_support::startSignedIn(server, app));
    runTask(app.registry->read<SyncProvider>()->sync(true), std::chrono::seconds(30));
    auto event = std::make_shared<Event>();
    event->nId = 501;
    event->personId = testing_support::kServedUserId;
    event->sNote = QStringLiteral("Stavba stanu");
    event->dtTimeStamp = EventTimestamp::fromText(
        QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate));
    event->points = QStringLiteral("2");
    runTask(app.context->database()->saveEvents(RecordList<Event>{event}));
    app.stop();
    ASSERT_TRUE(app.preferences->values().contains(kRemembered));
    server.clearRequests();
    app.preferences->clearWriteLog();
    app.secure.clearLog();
  }

  void TearDown() override {
    app.secure.releaseHeld();
    app.stop();
    IncomingLinkSource::instance()->setInitialLink(std::nullopt);
    pendingDeepLink().reset();
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }

  // Requests that carried a token: what was sent on the account's behalf.
  int signedRequests() const {
    int count = 0;
    for (const devserver::RecordedRequest& request : server.requests()) {
      if (!request.header("Authorization").isEmpty()) ++count;
    }
    return count;
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(RememberedAccountStart, ALateKeyringFindsTheDashboardUpAndTheSessionGoesOnlineAfterIt) {
  app.secure.holdOperations();
  app.showFirstScreen();

  // Before the answer: the remembered account's dashboard, filled from the device.
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  auto* dashboard = app.waitForPage<DashboardScreen>();
  ASSERT_NE(dashboard, nullptr);
  EXPECT_TRUE(auth()->isRestoring());
  EXPECT_FALSE(auth()->isAuthenticated());
  EXPECT_EQ(dashboard->scaffold()->title(), QStringLiteral("ORVIK - jana"));
  EXPECT_TRUE(waitUntil([dashboard] { return rowsOf(dashboard) == 1; })) << rowsOf(dashboard);
  EXPECT_GT(app.secure.heldCount(), 0);

  // It says that it is not ready: a busy pointer and the mark.
  ASSERT_NE(app.window->restoringMark(), nullptr);
  EXPECT_TRUE(app.window->restoringMark()->isVisible());
  EXPECT_EQ(app.window->restoringMark()->text(), QStringLiteral("Načítání…"));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

  // It takes no input meanwhile: the sign-out button asks nothing.
  auto* logout = dashboard->findChild<QAbstractButton*>(QStringLiteral("logoutButton"));
  ASSERT_NE(logout, nullptr);
  QTest::mouseClick(logout, Qt::LeftButton);
  QTest::keyClick(app.window.get(), Qt::Key_F2);
  QTest::qWait(50);
  EXPECT_FALSE(anyDialogOpen(app.window.get()));
  EXPECT_EQ(app.location(), QStringLiteral("/home"));
  // Nothing of the account has gone to its server, with a token or without.
  EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().path.toStdString();
  EXPECT_TRUE(app.preferences->writeLog().isEmpty())
      << app.preferences->writeLog().join(u' ').toStdString();

  app.secure.releaseHeld();
  app.finishStart();
  EXPECT_TRUE(auth()->isAuthenticated());
  EXPECT_FALSE(auth()->isRestoring());
  EXPECT_FALSE(app.window->restoringMark()->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(auth()->userId(), QString::number(testing_support::kServedUserId));
  // The start-up log in its order: the check, the steps after it, then the UI start.
  // (Whether this desktop shows toasts is the desktop's; the step's place is the start's.)
  QStringList logged = startupLogMessages();
  ASSERT_EQ(logged.size(), 8) << logged.join(u'\n').toStdString();
  EXPECT_TRUE(logged[4].startsWith(QStringLiteral("LocalNotificationService")))
      << logged[4].toStdString();
  logged[4] = QStringLiteral("LocalNotificationService");
  EXPECT_EQ(logged,
            (QStringList{
                QStringLiteral("BackgroundSyncService.initialize OK"),
                QStringLiteral("DatabaseService OK"), QStringLiteral("DeviceInfoService OK"),
                QStringLiteral("checkAuthStatus OK: isAuthenticated=true"),
                QStringLiteral("LocalNotificationService"),
                QStringLiteral("BackgroundSyncService.registerPeriodicSync OK"),
                QStringLiteral("WearBridge.init OK"), QStringLiteral("Showing the main window")}));
  EXPECT_EQ(app.topPage(), dashboard);
  // Online: the page's first sync goes out with the account's token.
  EXPECT_TRUE(waitUntil([this] { return signedRequests() > 0; }));
  EXPECT_TRUE(waitUntil(
      [this] { return app.registry->read<SyncProvider>()->lastSyncTime().has_value(); }, 30000));
}

struct NoSessionCase {
  const char* name;
  void (*keyring)(FakeSecureStore& store);
  bool rememberedLeft;  // a keyring that refused tells nothing about the account
};

void PrintTo(const NoSessionCase& c, std::ostream* os) { *os << c.name; }

class RememberedAccountWithoutSession : public RememberedAccountStart,
                                        public ::testing::WithParamInterface<NoSessionCase> {};

TEST_P(RememberedAccountWithoutSession, LandsOnTheSignInWithNothingSentOrStored) {
  const NoSessionCase& c = GetParam();
  c.keyring(app.secure);
  app.secure.clearLog();
  app.secure.holdOperations();
  app.showFirstScreen();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  EXPECT_TRUE(auth()->isRestoring());

  QTest::qWait(50);
  EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().path.toStdString();

  app.secure.releaseHeld();
  app.finishStart();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  EXPECT_FALSE(auth()->isAuthenticated());
  EXPECT_FALSE(auth()->isRestoring());
  EXPECT_FALSE(auth()->userId());
  EXPECT_FALSE(auth()->userName());
  QTest::qWait(100);
  EXPECT_EQ(signedRequests(), 0);
  for (const QString& entry : app.secure.log()) {
    EXPECT_TRUE(entry.startsWith(QStringLiteral("read:"))) << entry.toStdString();
  }
  // The only preference touched is the remembered account, forgotten once nobody is signed in.
  const QStringList expectedWrites =
      c.rememberedLeft ? QStringList{} : QStringList{QStringLiteral("-") + kRemembered};
  EXPECT_EQ(app.preferences->writeLog(), expectedWrites);
  EXPECT_EQ(app.preferences->values().contains(kRemembered), c.rememberedLeft);
  EXPECT_EQ(app.preferences->values().value(QStringLiteral("last_session_user_id")).toString(),
            QString::number(testing_support::kServedUserId));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RememberedAccountWithoutSession,
    ::testing::Values(NoSessionCase{"NoToken",
                                    [](FakeSecureStore& store) {
                                      store.values().remove(QStringLiteral("access_token"));
                                      store.values().remove(QStringLiteral("refresh_token"));
                                    },
                                    false},
                      NoSessionCase{"EmptyToken",
                                    [](FakeSecureStore& store) {
                                      store.values()[QStringLiteral("access_token")] = QString();
                                    },
                                    false},
                      NoSessionCase{"RefusedRead",
                                    [](FakeSecureStore& store) {
                                      // The read ahead and the check's own read both refused.
                                      store.failNext(FakeSecureStore::Op::read, 2,
                                                     QStringLiteral("access_token"));
                                    },
                                    true}),
    [](const ::testing::TestParamInfo<NoSessionCase>& info) { return info.param.name; });

TEST_F(RememberedAccountStart, ALaunchLinkOpensOnceTheLateKeyringHasConfirmedTheAccount) {
  IncomingLinkSource::instance()->setInitialLink(QUrl(QStringLiteral("orvik://qr/LES-1")));
  app.secure.holdOperations();
  app.showFirstScreen();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  QTest::qWait(50);
  EXPECT_EQ(app.location(), QStringLiteral("/home"));

  app.secure.releaseHeld();
  app.finishStart();
  EXPECT_TRUE(app.waitForLocation(QStringLiteral("/home/qr-scan/LES-1")))
      << app.location().toStdString();
  EXPECT_FALSE(pendingDeepLink());
}

TEST_F(RememberedAccountStart, AfterASignOutTheNextStartShowsNobodysDashboard) {
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  runTask(auth()->logout());
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  EXPECT_FALSE(app.preferences->values().contains(kRemembered));
  app.stop();

  // The start waits for the keyring as a signed-out one always did, and shows the sign-in.
  app.showFirstScreen();
  EXPECT_FALSE(auth()->isRestoring());
  EXPECT_FALSE(auth()->userId());
  EXPECT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  EXPECT_EQ(app.window->navigator()->pages().size(), 1);
}

}  // namespace remembered_account_start_test
