#pragma once
// The whole application started against an in-process stand-in server whose leader "jana" gets
// the server's dashboard policy {"quickActions": {"chat": "forced"}, "games": {}} from "/data/me",
// with a connectivity holder the test switches (offline at first).

#include <gtest/gtest.h>

#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/app_navigator.h"
#include "platform/connectivity/fake_connectivity_source.h"
#include "providers/auth/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/diary/pending_changes_service.h"
#include "support/app_harness.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/dialogs.h"
#include "widgets/dashboard/dashboard_cards.h"

namespace dashboard_test {

using testing_support::AppHarness;
using testing_support::runTask;

inline const QString kMe = QStringLiteral("/data/me");
inline const QString kManifest = QStringLiteral("/download/version.json");

// A server error in place of the route's answer.
inline devserver::ScriptedAnswer failedAnswer() {
  devserver::ScriptedAnswer answer;
  answer.status = 500;
  answer.body = R"({"message": "down"})";
  return answer;
}

class DashboardAppEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    devserver::DevUser user;
    user.id = 7;
    user.username = QStringLiteral("jana");
    user.groupId = 3;
    user.groupName = QStringLiteral("Vedoucí");
    user.email = QStringLiteral("jana@orvik.test");
    user.profile = Json::parse(R"({"quickActions": {"chat": "forced"}, "games": {}})");
    server.store().addUser(user, QStringLiteral("jana-heslo"), 100);
    ApiConfig::setFixedHosts({server.url().toString(),
                              QStringLiteral("ws://127.0.0.1:1"),
                              {QStringLiteral("127.0.0.1"), QStringLiteral("www.orvik.test")}});
    app.preferences->values()[QStringLiteral("server_url")] = server.url().toString();
    DashboardScreen::setConnectivityForTests(&connectivity);
  }
  void TearDown() override {
    app.stop();
    DashboardScreen::setConnectivityForTests(nullptr);
    ApiConfig::resetForTests();
  }

  // Starts the application at the sign-in screen, whose own update check is then done.
  void startSignedOut() {
    app.start();
    EXPECT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return count(QStringLiteral("GET"), kManifest) > 0; }));
    manifestChecksBefore = count(QStringLiteral("GET"), kManifest);
  }
  DashboardScreen* signInNow() {
    EXPECT_TRUE(runTask(
        app.context->authProvider()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
    EXPECT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    return app.waitForPage<DashboardScreen>();
  }
  DashboardScreen* signIn() {
    startSignedOut();
    return signInNow();
  }
  // The stand-in server's demo camp (groups, campers, a diary of this year, karma), online, with
  // its leader "vedouci" (a camper too) signed in; answers the dashboard once its cards are shown.
  DashboardScreen* signInToDemoCamp() {
    QString error;
    EXPECT_TRUE(server.loadDemoData({}, &error)) << error.toStdString();
    source->change({ConnectionType::wifi});
    startSignedOut();
    EXPECT_TRUE(runTask(app.context->authProvider()->login(QStringLiteral("vedouci"),
                                                           QStringLiteral("vedouci-demo"))));
    EXPECT_TRUE(app.waitForLocation(QStringLiteral("/home")));
    DashboardScreen* dashboard = app.waitForPage<DashboardScreen>();
    if (!dashboard) return nullptr;
    const bool shown = testing_support::waitUntil([&] {
      return sync()->status() != SyncStatus::syncing &&
             dashboard->shownBody() == QStringLiteral("content") &&
             dashboard->content()->items().personalStats;
    });
    EXPECT_TRUE(shown) << "the demo camp's cards";
    return shown ? dashboard : nullptr;
  }

  int count(const QString& method, const QString& path) const {
    return server.countRequests(method, path);
  }
  SyncProvider* sync() { return app.registry->read<SyncProvider>(); }
  SettingsProvider* settings() { return app.context->settingsProvider(); }

  DialogOverlay* openDialog() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (!overlay->isFinished()) return overlay;
    }
    return nullptr;
  }

  // A queued diary event and a queued camper with a password, kept in the keyring; the keyring
  // then refuses the next removal of that password. Answers the password's keyring key.
  QString queueChangesWithAKeyringThatKeepsThePassword() {
    DataProvider* data = app.registry->read<DataProvider>();
    runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {20}, 1)));
    PendingCamperInput input;
    input.name = QStringLiteral("Petr");
    input.surname = QStringLiteral("Malý");
    input.groupId = 1;
    input.password = QStringLiteral("tajne-heslo");
    const std::shared_ptr<PendingCamper> camper = createPendingCamper(input);
    runTask(data->addPendingCamper(camper));
    const QString key = PendingCamper::passwordStorageKey(camper->localId);
    EXPECT_EQ(app.secure.values().value(key), QStringLiteral("tajne-heslo"));
    app.secure.failNext(FakeSecureStore::Op::remove, 1, key);
    return key;
  }

  int manifestChecksBefore = 0;
  devserver::DevServer server;
  AppHarness app;
  FakeConnectivitySource* source = new FakeConnectivitySource({ConnectionType::none});
  ConnectivityProvider connectivity{std::unique_ptr<ConnectivitySource>(source)};
};

}  // namespace dashboard_test
