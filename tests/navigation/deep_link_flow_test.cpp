// Links in the running application against the stand-in server: a link while signed out waits for
// the sign-in, and a link for the other web host switches servers only after a proper sign-out.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QTest>

#include "app/app_context.h"
#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/deep_link_controller.h"
#include "navigation/deep_link_handler.h"
#include "platform/app_links/incoming_link_source.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "services/auth/auth_service.h"
#include "support/app_harness.h"
#include "support/served_app.h"
#include "widgets/common/dialogs.h"

using testing_support::AppHarness;
using testing_support::runTask;
using testing_support::serveAppFrom;
using testing_support::waitUntil;

namespace {

const QString kOtherHost = testing_support::servedOtherWebHost();

class DeepLinkFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pendingDeepLink().reset();
    serveAppFrom(server, app);
    app.start();
  }

  void TearDown() override {
    app.stop();
    IncomingLinkSource::instance()->setInitialLink(std::nullopt);
    pendingDeepLink().reset();
    ApiConfig::resetForTests();
  }

  AuthProvider* auth() const { return app.context->authProvider(); }
  SettingsProvider* settings() const { return app.context->settingsProvider(); }

  void signIn() {
    ASSERT_TRUE(runTask(auth()->login(QStringLiteral("jana"), QStringLiteral("jana-heslo"))));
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

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(DeepLinkFlowTest, ALinkWhileSignedOutOpensAfterTheSignIn) {
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  const QString port = QString::number(server.url().port());

  // A link of the application's own scheme is opened at once; signed out, the redirect keeps the
  // sign-in and the link is not remembered.
  handleDeepLink(QUrl(QStringLiteral("orvik://qr/ABC")));
  QTest::qWait(100);
  EXPECT_EQ(app.location(), QStringLiteral("/login"));
  EXPECT_FALSE(pendingDeepLink());

  handleDeepLink(QUrl(QStringLiteral("https://127.0.0.1:%1/event/show/15").arg(port)));
  ASSERT_TRUE(waitUntil([] { return pendingDeepLink().has_value(); }));
  EXPECT_EQ(*pendingDeepLink(), QStringLiteral("/home/events/15"));
  EXPECT_EQ(app.location(), QStringLiteral("/login"));

  signIn();
  EXPECT_TRUE(app.waitForLocation(QStringLiteral("/home/events/15")))
      << app.location().toStdString();
  EXPECT_FALSE(pendingDeepLink());
}

// A start with a link on its command line, as a desktop launches the application for an "orvik://"
// link: once the start-up is over, the signed-in user sees the link's screen.
TEST_F(DeepLinkFlowTest, ALaunchLinkOpensItsScreenAfterASignedInStart) {
  signIn();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  app.stop();

  const std::optional<QUrl> launch = IncomingLinkSource::linkFromArguments(
      {QStringLiteral("orvik"), QStringLiteral("orvik://qr/LES-1")});
  ASSERT_TRUE(launch);
  IncomingLinkSource::instance()->setInitialLink(launch);
  app.start();
  EXPECT_TRUE(auth()->isAuthenticated());
  EXPECT_TRUE(app.waitForLocation(QStringLiteral("/home/qr-scan/LES-1")))
      << app.location().toStdString();
  EXPECT_FALSE(pendingDeepLink());
}

// The old server hears of the sign-out (its refresh token is revoked) and the signed-in state ends
// before the stored server changes; a sign-out that fails leaves the server as it was.
TEST_F(DeepLinkFlowTest, ASwitchOfServersSignsOutFirstAndStopsWhenThatFails) {
  struct Case {
    const char* what;
    QString button;
    bool signOutFails;
    bool switches;
  };
  const Case cases[] = {
      {"cancel", QStringLiteral("Zrušit"), false, false},
      {"switch, sign-out fails", QStringLiteral("Přepnout"), true, false},
      {"switch", QStringLiteral("Přepnout"), false, true},
  };
  const QString original = server.url().toString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!auth()->isAuthenticated()) signIn();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
    const std::optional<QString> refreshToken =
        runTask(app.context->authService()->getRefreshToken());
    ASSERT_TRUE(refreshToken);
    server.clearRequests();

    // What was already done when the stored server first changed.
    struct Seen {
      bool signedIn;
      int logoutRequests;
    };
    std::optional<Seen> atServerChange;
    const QMetaObject::Connection watch =
        QObject::connect(settings(), &ChangeNotifier::changed, [&] {
          if (!atServerChange && settings()->serverUrl() != original) {
            atServerChange =
                Seen{auth()->isAuthenticated(),
                     server.countRequests(QStringLiteral("POST"), QStringLiteral("/auth/logout"))};
          }
        });
    // Every attempt (the first and its three retries) at removing the first token fails.
    if (c.signOutFails) app.secure.failNext(FakeSecureStore::Op::remove, 4);

    handleDeepLink(QUrl(QStringLiteral("https://%1/qr/XYZ").arg(kOtherHost)));
    ASSERT_TRUE(waitUntil([&] { return dialogButton(c.button) != nullptr; }));
    dialogButton(c.button)->click();

    if (c.switches) {
      ASSERT_TRUE(waitUntil(
          [&] { return settings()->serverUrl() == QStringLiteral("https://") + kOtherHost; }));
      ASSERT_TRUE(atServerChange);
      EXPECT_FALSE(atServerChange->signedIn);
      EXPECT_EQ(atServerChange->logoutRequests, 1);
      EXPECT_FALSE(auth()->isAuthenticated());
      EXPECT_FALSE(runTask(app.context->authService()->getRefreshToken()));
      EXPECT_EQ(pendingDeepLink(), QStringLiteral("/home/qr-scan/XYZ"));
    } else {
      // Long enough for the sign-out and its retries to give up.
      QTest::qWait(c.signOutFails ? 1500 : 200);
      EXPECT_FALSE(atServerChange);
      EXPECT_EQ(settings()->serverUrl(), original);
      EXPECT_FALSE(pendingDeepLink());
    }
    QObject::disconnect(watch);
  }
}

}  // namespace
