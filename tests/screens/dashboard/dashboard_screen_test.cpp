// The dashboard in the whole application against the stand-in server: its first frame's work
// (one sync even offline, one update check, one "/data/me" whose policy it applies), syncs on
// regained connectivity only while signed in, the sign-out that discards every queue, and a page
// closed while it waits.

#include "screens/dashboard/dashboard_screen.h"

#include "screens/dashboard/dashboard_app_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/app.h"
#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/qorm_for_qt.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "platform/connectivity/fake_connectivity_source.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "services/arcade/arcade_score_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/wait_until.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/snack_bar.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/dashboard/dashboard_quick_actions.h"

using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

using DashboardScreenTest = dashboard_test::DashboardAppEnv;
using dashboard_test::kManifest;
using dashboard_test::kMe;

const QString kKarmaDashboard = QStringLiteral("/api/v2/karma/dashboard");

TEST_F(DashboardScreenTest, FirstFrameSyncsOnceEvenOfflineChecksOnceAndAppliesThePolicy) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  ASSERT_TRUE(
      waitUntil([&] { return count(QStringLiteral("GET"), kManifest) > manifestChecksBefore; }));
  ASSERT_TRUE(waitUntil(
      [&] { return dashboard->quickActions()->shownKeys().contains(QStringLiteral("chat")); }));
  QTest::qWait(200);
  EXPECT_FALSE(connectivity.isOnline());
  EXPECT_EQ(sync()->requestCount(), 1);
  EXPECT_EQ(count(QStringLiteral("GET"), kMe), 1);
  EXPECT_EQ(count(QStringLiteral("GET"), kManifest), manifestChecksBefore + 1);
  EXPECT_EQ(settings()->quickActionsServerConfig(),
            (QMap<QString, QString>{{QStringLiteral("chat"), QStringLiteral("forced")}}));
  EXPECT_TRUE(settings()->gamesServerConfig().isEmpty());
  EXPECT_EQ(dashboard->scaffold()->title(), QStringLiteral("ORVIK - jana"));

  // Connectivity back while signed in: one sync; going offline: none.
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  source->change({ConnectionType::wifi});
  ASSERT_TRUE(waitUntil([&] { return sync()->requestCount() == 2; }));
  source->change({ConnectionType::none});
  QTest::qWait(50);
  EXPECT_EQ(sync()->requestCount(), 2);

  // Signed out: regained connectivity starts nothing.
  runTask(app.context->authProvider()->logout());
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  source->change({ConnectionType::wifi});
  QTest::qWait(50);
  EXPECT_EQ(sync()->requestCount(), 2);
}

TEST_F(DashboardScreenTest, AFailedMeChangesNoStoredPolicy) {
  startSignedOut();
  runTask(
      settings()->applyServerGamesConfig({{QStringLiteral("chess"), QStringLiteral("hidden")}}));
  server.scriptNext(Method::Get, kMe, dashboard_test::failedAnswer());
  DashboardScreen* dashboard = signInNow();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  QTest::qWait(100);
  EXPECT_TRUE(settings()->quickActionsServerConfig().isEmpty());
  EXPECT_EQ(settings()->gamesServerConfig(),
            (QMap<QString, QString>{{QStringLiteral("chess"), QStringLiteral("hidden")}}));
  EXPECT_FALSE(dashboard->quickActions()->shownKeys().contains(QStringLiteral("chat")));
}

// No reader ever holds such a value: the answer fails as a whole, and the dashboard goes on.
TEST_F(DashboardScreenTest, AMeNestedBeyondAnyReaderIsRefusedAndTheAppRunsOn) {
  startSignedOut();
  ScriptedAnswer deep;
  deep.body = QByteArray(100000, '[') + QByteArray(100000, ']');
  server.scriptNext(Method::Get, kMe, deep);
  DashboardScreen* dashboard = signInNow();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  QTest::qWait(100);
  EXPECT_TRUE(settings()->quickActionsServerConfig().isEmpty());
  EXPECT_EQ(app.topPage(), dashboard);
}

TEST_F(DashboardScreenTest, AFailedManualSyncTellsItsReason) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  // The first run's reload done too: a request during it would only be its follow-up.
  ASSERT_TRUE(waitUntil([&] { return !sync()->isRunning(); }));
  SnackBarHost* snacks = SnackBarHost::of(dashboard);
  snacks->hideCurrent();

  ScriptedAnswer gone;
  gone.status = 204;
  gone.body.clear();
  // Every groups answer for a while: the dashboard's own reads take one too, not only the run.
  server.scriptNext(Method::Get, QStringLiteral("/data/groups"), gone, 10);
  dashboard->appBarActions()->syncButton()->click();
  ASSERT_TRUE(waitUntil([&] { return snacks->current() != nullptr; }));
  EXPECT_EQ(sync()->status(), SyncStatus::error);
  EXPECT_TRUE(snacks->current()->text().startsWith(QStringLiteral("Synchronizace selhala: ")))
      << snacks->current()->text().toStdString();
  EXPECT_TRUE(snacks->current()->text().contains(QStringLiteral("204")));
}

// The header's sync button and F5 are one way: both tell a failed run, in the user's words
// (the status and the server's text, not the request that failed).
TEST_F(DashboardScreenTest, AFailedSyncAskedForByButtonOrF5IsToldInTheUsersWords) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  SnackBarHost* snacks = SnackBarHost::of(dashboard);
  struct Case {
    const char* name;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"sync button", [&] { dashboard->appBarActions()->syncButton()->click(); }},
      {"F5",
       [&] {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
         EXPECT_TRUE(app.window->findChild<BackNavigationWrapper*>()->handleKey(&press));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitUntil([&] { return !sync()->isRunning(); }));
    snacks->hideCurrent();
    ScriptedAnswer down;
    down.status = 503;
    down.body = R"({"error": "Údržba serveru"})";
    server.scriptNext(Method::Get, QStringLiteral("/data/groups"), down, 10);
    c.ask();
    ASSERT_TRUE(waitUntil([&] { return snacks->current() != nullptr; }));
    EXPECT_EQ(snacks->current()->text(),
              QStringLiteral("Synchronizace selhala: HTTP 503 — Údržba serveru"));
  }
}

TEST_F(DashboardScreenTest, SignOutWarnsOfEveryQueueAndClearsThemAll) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  // A diary change and a QR scan wait; the scan is no diary queue but goes out all the same.
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
  auto scans = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  scans->add(createPendingQrScan(QStringLiteral("CP-1"), 2, std::nullopt, std::nullopt));

  dashboard->appBarActions()->logoutButton()->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  bool warned = false;
  for (auto* label : openDialog()->findChildren<QLabel*>()) {
    if (label->text() == dashboardLogoutMessage(2)) warned = true;
  }
  EXPECT_TRUE(warned) << "the warning counts both changes";
  openDialog()->finish(QVariant(true));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  EXPECT_EQ(data->pendingChangesCount(), 0);
  EXPECT_EQ(scans->length(), 0u);
  EXPECT_FALSE(app.context->authProvider()->isAuthenticated());
}

// A saved game and an error report go with a sign-out too, but they are no changes: each is named
// with its own number, and the changes' number is the header badge's.
TEST_F(DashboardScreenTest, TheSignOutQuestionNamesEachKindWithItsOwnNumber) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
  ArcadeScoreProvider* scores = app.registry->read<ArcadeScoreProvider>();
  runTask(scores->service()->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("2048"), QStringLiteral("4x4"), QStringLiteral("{}"), 12, 30,
      QDateTime::currentDateTime())));
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/errors"), dashboard_test::failedAnswer(),
                    20);
  runTask(app.context->errorReports()->report(
      QStringLiteral("chyba"), std::make_exception_ptr(std::runtime_error("chyba")), QString(),
      ErrorKind::caught, ErrorReportService::ReportOptions{}));
  ASSERT_TRUE(waitUntil([&] { return dashboard->appBarActions()->pendingCount() == 1; }));

  dashboard->appBarActions()->logoutButton()->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  QStringList texts;
  for (auto* label : openDialog()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(
      texts.contains(QStringLiteral("Máte 1 nevysynchronizovanou změnu, která bude ztracena.\n"
                                    "Smazána bude 1 uložená hra.\n"
                                    "Smazáno bude 1 neodeslané hlášení chyby.\n\n"
                                    "Opravdu se chcete odhlásit?")))
      << texts.join(u'|').toStdString();
  EXPECT_EQ(dashboard->appBarActions()->pendingCount(), 1);
  openDialog()->finish(QVariant(false));
}

// The keyring refuses to let a queued camper's password go: nothing is deleted, the user stays
// signed in and is told; once the keyring lets go, the same sign-out goes through.
TEST_F(DashboardScreenTest, ASignOutTheKeyringRefusesDeletesNothingAndSaysWhy) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), kMe) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  const QString passwordKey = queueChangesWithAKeyringThatKeepsThePassword();
  DataProvider* data = app.registry->read<DataProvider>();
  ASSERT_EQ(data->pendingChangesCount(), 2);

  dashboard->appBarActions()->logoutButton()->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  openDialog()->finish(QVariant(true));
  SnackBarHost* snacks = SnackBarHost::of(app.window.get());
  ASSERT_TRUE(waitUntil([&] { return snacks->current() != nullptr; }));
  EXPECT_TRUE(snacks->current()->text().startsWith(
      QStringLiteral("Odhlášení se nezdařilo: Hesla čekajících táborníků")))
      << snacks->current()->text().toStdString();
  EXPECT_TRUE(app.context->authProvider()->isAuthenticated());
  EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/auth/logout")), 0);
  EXPECT_EQ(data->pendingChangesCount(), 2);
  EXPECT_EQ(app.context->database()->getPendingEvents().size(), 1);
  EXPECT_EQ(app.context->database()->getPendingCampers().size(), 1);
  EXPECT_EQ(app.secure.values().value(passwordKey), QStringLiteral("tajne-heslo"));

  dashboard->appBarActions()->logoutButton()->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  openDialog()->finish(QVariant(true));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  EXPECT_EQ(data->pendingChangesCount(), 0);
  EXPECT_FALSE(app.secure.values().contains(passwordKey));
  EXPECT_FALSE(app.context->authProvider()->isAuthenticated());
}

TEST_F(DashboardScreenTest, ClosedWhileMeAndTheSignOutDialogWaitNothingIsTouched) {
  server.holdAnswers(kMe);
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  dashboard->appBarActions()->logoutButton()->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
  QPointer<DashboardScreen> guard(dashboard);
  app.window->navigator()->setPages({{new QWidget, QStringLiteral("/other")}});
  ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }));
  // A late "yes" to the dialog of the closed page signs nobody out.
  if (DialogOverlay* dialog = openDialog()) dialog->finish(QVariant(true));
  server.releaseHeld();
  QTest::qWait(200);
  EXPECT_TRUE(settings()->quickActionsServerConfig().isEmpty());
  EXPECT_TRUE(app.context->authProvider()->isAuthenticated());
}

// The karma cards load once when the first frame is out, again when the sync that frame started
// has ended, and after each sync asked for by hand; a sync of someone else starts none.
TEST_F(DashboardScreenTest, KarmaLoadsOnTheFirstFrameAfterItsFirstSyncAndAfterAManualSync) {
  const auto karmaLoads = [&] { return count(QStringLiteral("GET"), kKarmaDashboard); };
  startSignedOut();
  server.holdAnswers(QStringLiteral("/data/groups"));  // the first sync waits on its first answer
  DashboardScreen* dashboard = signInNow();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return karmaLoads() == 1; }));
  QTest::qWait(200);
  EXPECT_EQ(karmaLoads(), 1) << "one load for the first frame";

  server.releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return karmaLoads() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  QTest::qWait(100);
  EXPECT_EQ(karmaLoads(), 2) << "one more once the first sync has ended";

  dashboard->appBarActions()->syncButton()->click();
  ASSERT_TRUE(waitUntil([&] { return karmaLoads() == 3; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));

  // Regained connectivity syncs, but the cards keep what they loaded.
  const int syncs = sync()->requestCount();
  source->change({ConnectionType::wifi});
  ASSERT_TRUE(waitUntil([&] { return sync()->requestCount() == syncs + 1; }));
  ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
  QTest::qWait(100);
  EXPECT_EQ(karmaLoads(), 3);
}

// The first card of the left column once the first sync has filled the content.
QWidget* firstCardAfterSync(DashboardScreen* dashboard, SyncProvider* sync) {
  if (!waitUntil([&] { return sync->status() != SyncStatus::syncing; })) return nullptr;
  if (!waitUntil([&] { return dashboard->shownBody() == QStringLiteral("content"); }))
    return nullptr;
  QApplication::processEvents();
  const QList<QWidget*> left = dashboard->content()->leftColumn();
  return left.isEmpty() ? nullptr : left.first();
}

// A user who is a camper sees their statistics card first; anyone else the quick actions.
TEST_F(DashboardScreenTest, WithoutACamperTheQuickActionsComeFirst) {
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  EXPECT_EQ(firstCardAfterSync(dashboard, sync()), dashboard->quickActions());
  EXPECT_EQ(dashboard->content()->items().personalStats, nullptr);
}

TEST_F(DashboardScreenTest, TheUsersOwnCamperCardComesFirst) {
  server.store().diary().putGroup({3, QStringLiteral("Vedoucí"), QStringLiteral("V")});
  devserver::DevCamper own;
  own.id = 7;  // the signed-in user's id
  own.groupId = 3;
  own.name = QStringLiteral("Jana");
  own.surname = QStringLiteral("Nová");
  server.store().diary().putCamper(own);
  DashboardScreen* dashboard = signIn();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_NE(firstCardAfterSync(dashboard, sync()), nullptr);
  // The card is made from the stored data the sync brought.
  ASSERT_TRUE(waitUntil([&] {
    QWidget* stats = dashboard->content()->items().personalStats;
    return stats && dashboard->content()->leftColumn().value(0) == stats;
  }));
  EXPECT_EQ(dashboard->content()->leftColumn().value(1), dashboard->quickActions());
}

}  // namespace
