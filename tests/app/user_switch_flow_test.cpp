// Another user signs in while the previous user's changes are queued: until the question is
// answered no sync run starts, and the dashboard asks again each time it is shown.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "models/diary/camper.h"
#include "models/qr_game_models.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/auth/login_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

DialogOverlay* openSwitchDialog(AppHarness& app) {
  for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
    if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
      return overlay;
  }
  return nullptr;
}

QAbstractButton* switchDialogButton(AppHarness& app, const QString& text) {
  DialogOverlay* dialog = openSwitchDialog(app);
  if (!dialog) return nullptr;
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

int openSwitchDialogs(AppHarness& app) {
  int open = 0;
  for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
    if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
      ++open;
  }
  return open;
}

// Starts the application on the sign-in page as petr (user 8) left this device, with `more` of
// what he left beside it.
void startAsPetrLeftIt(AppHarness& app, const QHash<QString, QString>& more = {}) {
  app.preferences->values()[QStringLiteral("last_session_user_id")] = QStringLiteral("8");
  app.preferences->values()[QStringLiteral("last_login_username")] = QStringLiteral("petr");
  for (auto it = more.begin(); it != more.end(); ++it)
    app.preferences->values()[it.key()] = it.value();
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
}

// Leaves the dashboard and shows it again, then lets what its showing starts run: a second
// attempt at the same switch.
void showDashboardAgain(AppHarness& app) {
  app.window->router()->push(QStringLiteral("/home/karma"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/karma")));
  app.window->router()->pop();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  auto* dashboard = app.window->findChild<DashboardScreen*>();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([dashboard] { return dashboard->isVisible(); }));
  // Two turns of the event loop: the showing's own check, then the step it starts.
  for (int turn = 0; turn < 2; ++turn) {
    bool ran = false;
    QTimer::singleShot(0, dashboard, [&ran] { ran = true; });
    ASSERT_TRUE(waitUntil([&ran] { return ran; }));
  }
}

}  // namespace

// Two attempts at the same switch back to back, the first one's clear held on the keyring: one
// question at a time, and none again about the items the first answer is deleting; what the
// account signed in now queued meanwhile stays.
TEST(UserSwitchFlow, ASecondAttemptAsksNothingWhileTheFirstSwitchIsStillClearing) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  startAsPetrLeftIt(app);
  if (HasFatalFailure()) return;
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Petrova"), {20}, 1)));
  // His camper's password is in the keyring: the clear removes it first, and waits for it.
  PendingCamperInput input;
  input.name = QStringLiteral("Ota");
  input.surname = QStringLiteral("Malý");
  input.groupId = 1;
  input.password = QStringLiteral("tajne-heslo");
  const std::shared_ptr<PendingCamper> camper = createPendingCamper(input);
  runTask(data->addPendingCamper(camper));
  const QString passwordKey = PendingCamper::passwordStorageKey(camper->localId);
  ASSERT_TRUE(app.secure.values().contains(passwordKey));

  AuthProvider* auth = app.context->authProvider();
  ASSERT_TRUE(runTask(auth->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&app] { return openSwitchDialog(app) != nullptr; }));
  const std::optional<DataOwner> jana = auth->dataOwners().signedIn;
  ASSERT_TRUE(jana.has_value());
  // Hers, queued while the question waits.
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Janina"), {20}, 1)));

  showDashboardAgain(app);
  if (HasFatalFailure()) return;
  EXPECT_EQ(openSwitchDialogs(app), 1);

  app.secure.holdOperations();
  QAbstractButton* discard = switchDialogButton(app, QStringLiteral("Smazat změny a pokračovat"));
  ASSERT_NE(discard, nullptr);
  discard->click();
  ASSERT_TRUE(waitUntil([&app] { return app.secure.heldCount() > 0; }));
  ASSERT_TRUE(auth->userSwitched());
  showDashboardAgain(app);
  if (HasFatalFailure()) return;
  EXPECT_EQ(openSwitchDialogs(app), 0) << "asked again while the first answer was clearing";

  app.secure.releaseHeld();
  ASSERT_TRUE(waitUntil([auth] { return !auth->userSwitched(); }));
  EXPECT_EQ(openSwitchDialogs(app), 0);
  EXPECT_FALSE(app.secure.values().contains(passwordKey));
  EXPECT_EQ(data->pendingChangesCount(jana), 1);
  EXPECT_EQ(data->pendingChangesCount(), 1);
  app.stop();
  ApiConfig::resetForTests();
}

TEST(UserSwitchFlow, AnUnansweredSwitchHoldsEveryRunAndIsAskedAgainOnTheNextShow) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  // Someone else used this device last and left a change queued.
  startAsPetrLeftIt(app);
  if (HasFatalFailure()) return;
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Petrova"), {20}, 1)));

  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&app] { return openSwitchDialog(app) != nullptr; }));
  openSwitchDialog(app)->finish(std::nullopt);  // dismissed, as by Escape

  SyncProvider* sync = app.registry->read<SyncProvider>();
  runTask(sync->sync(true), std::chrono::seconds(30));
  QTest::qWait(100);
  EXPECT_EQ(sync->status(), SyncStatus::idle);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 0);
  EXPECT_EQ(data->pendingChangesCount(), 1);

  // Back on the dashboard: the question again.
  app.window->router()->push(QStringLiteral("/home/karma"));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/karma")));
  app.window->router()->pop();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  EXPECT_TRUE(waitUntil([&app] { return openSwitchDialog(app) != nullptr; }));
  app.stop();
  ApiConfig::resetForTests();
}

TEST(UserSwitchFlow, ASwitchWithNothingQueuedStillEmptiesThePreviousPlayersQrCopies) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  startAsPetrLeftIt(app);
  if (HasFatalFailure()) return;
  DatabaseService* database = app.context->database();
  runTask(database->saveQrGames({QrGame{.nId = 5, .sName = QStringLiteral("Les")}}));
  runTask(database->saveQrCheckpoints(5, {QrCheckpoint{.nId = 1, .nGameId = 5}}));
  ASSERT_EQ(database->getQrGames().size(), 1);

  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  EXPECT_TRUE(database->getQrGames().isEmpty());
  EXPECT_TRUE(database->getQrCheckpoints(5).isEmpty());
  EXPECT_FALSE(database->getQrGamesLastSync());
  app.stop();
  ApiConfig::resetForTests();
}

// "Odhlásit se" keeps petr's change for him: the sign-in page that follows greets petr, the owner
// of what is queued, not jana who just left.
TEST(UserSwitchFlow, AKeptSwitchGreetsTheOwnerOfTheQueuedChangesOnTheSignInPage) {
  devserver::DevServer server;
  AppHarness app;
  serveAppFrom(server, app);
  startAsPetrLeftIt(app, {{QStringLiteral("last_session_user_name"), QStringLiteral("petr")}});
  if (HasFatalFailure()) return;
  DataProvider* data = app.registry->read<DataProvider>();
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Petrova"), {20}, 1)));

  ASSERT_TRUE(runTask(
      app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&app] { return switchDialogButton(app, QStringLiteral("Odhlásit se")); }));
  switchDialogButton(app, QStringLiteral("Odhlásit se"))->click();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
  auto* page = app.waitForPage<LoginScreen>();
  ASSERT_NE(page, nullptr);
  QLabel* name = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    name = page->findChild<QLabel*>(QStringLiteral("savedUserName"));
    return name && !name->text().isEmpty();
  }));
  EXPECT_EQ(name->text(), QStringLiteral("petr"));
  EXPECT_EQ(data->pendingChangesCount(), 1);
  app.stop();
  ApiConfig::resetForTests();
}

// With nothing of the previous user to ask about, the switch deletes nothing of the diary's
// downloaded records of the same server (the next leader is not shown an empty dashboard until a
// download ends, nor offline); another server's records go.
TEST(UserSwitchFlow, ASwitchWithNothingToAskKeepsTheSameServersRecordsAndAnotherServersGo) {
  struct Case {
    const char* what;
    bool otherServer;
    bool kept;
  };
  const Case cases[] = {{"same server", false, true}, {"another server", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    devserver::DevServer server;
    AppHarness app;
    serveAppFrom(server, app);
    QHash<QString, QString> left;
    if (c.otherServer)
      left.insert(QStringLiteral("last_session_origin"), QStringLiteral("http://127.0.0.1:1"));
    startAsPetrLeftIt(app, left);
    if (HasFatalFailure()) return;
    DatabaseService* database = app.context->database();
    auto camper = std::make_shared<Camper>();
    camper->nId = 5;
    camper->sName = QStringLiteral("Ota");
    runTask(database->saveCampers({camper}));
    ASSERT_EQ(database->getCampers().size(), 1);
    // The run after the switch must not replace them: its answers wait.
    server.holdAnswers(QStringLiteral("/"));

    ASSERT_TRUE(runTask(
        app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    ASSERT_TRUE(waitUntil([&app] { return !app.context->authProvider()->userSwitched(); }));
    EXPECT_EQ(openSwitchDialog(app), nullptr);
    EXPECT_EQ(database->getCampers().size(), c.kept ? 1 : 0);
    server.releaseHeld();
    app.stop();
    ApiConfig::resetForTests();
  }
}
