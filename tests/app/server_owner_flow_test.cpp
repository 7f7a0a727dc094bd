// Queued and cached data belong to one (server, user id). Two stand-in servers know the same
// leader under the same id: whichever way the server is changed, what was queued for her on the
// first server is never created on the second, and a stored owner of another server is a user
// switch that is asked about before anything is sent.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "config/server_origin.h"
#include "devserver/dev_server.h"
#include "navigation/deep_link_controller.h"
#include "navigation/deep_link_handler.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/settings/settings_screen.h"
#include "services/api/api_service.h"
#include "services/diary/pending_changes_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

const QString kEventPath = QStringLiteral("/api/v2/event");

// The same leader as serveAppFrom's, under the same id, on a second server.
void addServedLeader(devserver::DevServer& server) {
  ASSERT_TRUE(server.start());
  devserver::DevUser user;
  user.id = testing_support::kServedUserId;
  user.username = QStringLiteral("jana");
  user.groupId = 3;
  user.groupName = QStringLiteral("Vedoucí");
  user.email = QStringLiteral("jana@orvik.test");
  server.store().addUser(user, QStringLiteral("jana-heslo"), 100);
}

class ServerOwnerFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pendingDeepLink().reset();
    serveAppFrom(first, app);
    addServedLeader(second);
  }

  void TearDown() override {
    app.stop();
    pendingDeepLink().reset();
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }
  SettingsProvider* settings() const { return app.context->settingsProvider(); }
  DataProvider* data() const { return app.registry->read<DataProvider>(); }
  SyncProvider* sync() const { return app.registry->read<SyncProvider>(); }

  void signIn() {
    ASSERT_TRUE(runTask(auth()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo")),
                        std::chrono::seconds(60)));
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  }

  void queueEvent() {
    runTask(data()->addPendingEvent(createPendingEvent(QStringLiteral("Jen pro první"), {20}, 1)));
    ASSERT_EQ(data()->pendingChangesCount(), 1);
  }

  QAbstractButton* dialogButton(const QString& text) const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (overlay->isFinished()) continue;
      for (auto* button : overlay->findChildren<QAbstractButton*>()) {
        if (button->text() == text) return button;
      }
    }
    return nullptr;
  }

  bool dialogShows(const QString& text) const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (overlay->isFinished()) continue;
      for (auto* label : overlay->findChildren<QLabel*>()) {
        if (label->text() == text) return true;
      }
    }
    return false;
  }

  // The previous owner's server as the switch question names it.
  bool switchQuestionNames(const QString& server) const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (overlay->isFinished() || overlay->objectName() != QLatin1String("userSwitchDialog"))
        continue;
      for (auto* label : overlay->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral(" na serveru ") + server + u'.')) return true;
      }
    }
    return false;
  }

  // The progress of a server change, while it is open.
  bool changeProgressShown() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (!overlay->isFinished() &&
          overlay->objectName() == QLatin1String("serverChangeProgress") && overlay->isVisible())
        return true;
    }
    return false;
  }

  bool switchQuestionShown() const {
    for (auto* overlay : app.window->findChildren<DialogOverlay*>()) {
      if (!overlay->isFinished() && overlay->objectName() == QLatin1String("userSwitchDialog"))
        return true;
    }
    return false;
  }

  devserver::DevServer first;
  devserver::DevServer second;
  AppHarness app;
};

TEST_F(ServerOwnerFlowTest, AQueueOfTheFirstServerNeverReachesTheSecondWhicheverWayItIsChanged) {
  enum class Way { settings, signInButton, deepLink };
  struct Case {
    const char* what;
    Way way;
  };
  const Case cases[] = {
      {"the settings screen", Way::settings},
      {"the sign-in screen's server button", Way::signInButton},
      {"a link for another server", Way::deepLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.preferences->values().clear();
    app.preferences->values()[QStringLiteral("server_url")] = first.url().toString();
    app.secure.values().clear();
    first.clearRequests();
    app.start();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return first.countRequests(QStringLiteral("GET"), kEventPath) > 0; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }, 30000));
    // Written on the first server while it could not be reached; nothing sends it before the
    // change.
    queueEvent();

    switch (c.way) {
      case Way::settings: {
        app.window->router()->push(QStringLiteral("/home/settings"));
        auto* screen = app.waitForPage<SettingsScreen>();
        ASSERT_NE(screen, nullptr);
        QPushButton* change = nullptr;
        ASSERT_TRUE(waitUntil([&] {
          change = screen->findChild<QPushButton*>(QStringLiteral("changeServer"));
          return change != nullptr;
        }));
        change->click();
        ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Pokračovat")); }));
        dialogButton(QStringLiteral("Pokračovat"))->click();
        break;
      }
      case Way::signInButton: {
        // The session ended (as when it can no longer be renewed); the queue stays behind.
        runTask(auth()->logout());
        ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login")));
        QPushButton* server = nullptr;
        ASSERT_TRUE(waitUntil([&] {
          for (auto* button : app.window->findChildren<QPushButton*>()) {
            if (button->accessibleName().startsWith(QStringLiteral("Server: "))) server = button;
          }
          return server != nullptr;
        }));
        server->click();
        // Something would be lost: the same question as the settings ask, without the sign-out
        // that a signed-out user is not in for.
        ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Pokračovat")); }));
        EXPECT_TRUE(dialogShows(QStringLiteral(
            "Budete si muset vybrat server znovu.\n\nMáte 1 nevysynchronizovanou změnu, "
            "která bude ztracena.")));
        EXPECT_TRUE(settings()->serverUrl().has_value());
        dialogButton(QStringLiteral("Pokračovat"))->click();
        break;
      }
      case Way::deepLink:
        handleDeepLink(
            QUrl(QStringLiteral("https://%1/qr/XYZ").arg(testing_support::servedOtherWebHost())));
        ASSERT_TRUE(waitUntil([&] { return dialogButton(QStringLiteral("Přepnout")); }));
        dialogButton(QStringLiteral("Přepnout"))->click();
        ASSERT_TRUE(waitUntil([&] {
          return settings()->serverUrl() ==
                 QStringLiteral("https://") + testing_support::servedOtherWebHost();
        }));
        // Not the link's business here: the second server is picked by hand below.
        pendingDeepLink().reset();
        break;
    }
    ASSERT_TRUE(waitUntil([&] {
      return !auth()->isAuthenticated() &&
             settings()->serverUrl() != std::optional<QString>(first.url().toString());
    }));
    EXPECT_EQ(data()->pendingChangesCount(), 0);

    // The second server is picked and the same user id signs in there.
    runTask(settings()->setServer(second.url().toString()));
    second.clearRequests();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return second.countRequests(QStringLiteral("GET"), kEventPath) > 0; }, 30000));
    runTask(sync()->sync(true), std::chrono::seconds(60));
    EXPECT_EQ(second.countRequests(QStringLiteral("POST"), kEventPath), 0);
    EXPECT_EQ(first.countRequests(QStringLiteral("POST"), kEventPath), 0);
    EXPECT_EQ(data()->pendingChangesCount(), 0);
    app.stop();
  }
}

// The old server takes the sign-out and never answers: the change shows that it works for as long
// as it waits, and goes on when the request's time-out ends (hearing nothing from the old server is
// no failed sign-out), the same on the settings' path and a link's.
TEST_F(ServerOwnerFlowTest, AChangeAwayFromASilentServerShowsItWorksAndGoesOnAfterTheTimeOut) {
  enum class Way { settings, deepLink };
  struct Case {
    const char* what;
    Way way;
    const char* confirm;
  };
  const Case cases[] = {{"the settings screen", Way::settings, "Pokračovat"},
                        {"a link for another server", Way::deepLink, "Přepnout"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.preferences->values().clear();
    app.preferences->values()[QStringLiteral("server_url")] = first.url().toString();
    app.secure.values().clear();
    app.start();
    signIn();
    app.context->api()->refreshClient().setTimeouts(std::chrono::milliseconds(1500),
                                                    std::chrono::milliseconds(1500));
    first.holdAnswers(QStringLiteral("/auth/logout"));
    if (c.way == Way::settings) {
      app.window->router()->push(QStringLiteral("/home/settings"));
      auto* screen = app.waitForPage<SettingsScreen>();
      ASSERT_NE(screen, nullptr);
      QPushButton* change = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        change = screen->findChild<QPushButton*>(QStringLiteral("changeServer"));
        return change != nullptr;
      }));
      change->click();
    } else {
      handleDeepLink(
          QUrl(QStringLiteral("https://%1/qr/XYZ").arg(testing_support::servedOtherWebHost())));
    }
    const QString confirm = QString::fromUtf8(c.confirm);
    ASSERT_TRUE(waitUntil([&] { return dialogButton(confirm); }));
    dialogButton(confirm)->click();
    ASSERT_TRUE(waitUntil([&] { return first.heldCount() > 0; }));
    EXPECT_TRUE(changeProgressShown());
    ASSERT_TRUE(waitUntil(
        [&] {
          return !auth()->isAuthenticated() &&
                 settings()->serverUrl() != std::optional<QString>(first.url().toString());
        },
        30000));
    EXPECT_TRUE(waitUntil([&] { return !changeProgressShown(); }));
    first.stopHolding();
    first.releaseHeld();
    pendingDeepLink().reset();
    app.stop();
  }
}

// The stored owner is the leader's id on another server (or on this one, for comparison).
TEST_F(ServerOwnerFlowTest, AStoredOwnerOfAnotherServerIsAUserSwitchAskedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    bool otherServer;
  };
  const Case cases[] = {{"owner on another server", true}, {"owner on this server", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.preferences->values().clear();
    app.secure.values().clear();
    app.preferences->values()[QStringLiteral("server_url")] = first.url().toString();
    app.preferences->values()[QStringLiteral("last_session_user_id")] = QStringLiteral("7");
    app.preferences->values()[QStringLiteral("last_session_origin")] =
        serverOriginKey((c.otherServer ? second : first).url().toString());
    app.start();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
    queueEvent();
    first.clearRequests();
    signIn();

    if (c.otherServer) {
      ASSERT_TRUE(waitUntil([&] { return switchQuestionShown(); }));
      EXPECT_TRUE(auth()->switchedServer());
      // Both servers are 127.0.0.1: the port tells which one the change was queued on.
      EXPECT_TRUE(switchQuestionNames(QStringLiteral("http://127.0.0.1:") +
                                      QString::number(second.url().port())));
      runTask(sync()->sync(true), std::chrono::seconds(60));
      QTest::qWait(100);
      EXPECT_EQ(first.countRequests(QStringLiteral("POST"), kEventPath), 0);
      EXPECT_EQ(data()->pendingChangesCount(), 1);
      // Deleting them is the answer that lets the runs go on, without them.
      ASSERT_NE(dialogButton(QStringLiteral("Smazat změny a pokračovat")), nullptr);
      dialogButton(QStringLiteral("Smazat změny a pokračovat"))->click();
      ASSERT_TRUE(waitUntil([&] { return !auth()->userSwitched(); }));
      runTask(sync()->sync(true), std::chrono::seconds(60));
      EXPECT_EQ(first.countRequests(QStringLiteral("POST"), kEventPath), 0);
      EXPECT_EQ(data()->pendingChangesCount(), 0);
    } else {
      ASSERT_TRUE(waitUntil(
          [&] { return first.countRequests(QStringLiteral("POST"), kEventPath) == 1; }, 30000));
      EXPECT_FALSE(switchQuestionShown());
    }
    app.stop();
  }
}

}  // namespace
