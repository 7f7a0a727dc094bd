// A new user's road through the real application against the stand-in server: no server chosen,
// a typed server address, sign-in (with and without a second factor), a restart that keeps the
// session, and sign-out. The run saves a picture of every screen it passes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include "config/api_config.h"
#include "devserver/dev_server.h"
#include "navigation/deep_link_controller.h"
#include "support/app_harness.h"

using testing_support::AppHarness;

namespace {

template <class T>
T* findNamed(QWidget* root, const QString& name) {
  if (!root) return nullptr;
  for (T* widget : root->findChildren<T*>()) {
    if ((widget->accessibleName() == name || widget->objectName() == name) &&
        widget->isVisibleTo(root)) {
      return widget;
    }
  }
  return nullptr;
}

QAbstractButton* findButton(QWidget* root, const QString& text) {
  if (!root) return nullptr;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if ((button->text() == text || button->accessibleName() == text) && button->isVisibleTo(root))
      return button;
  }
  return nullptr;
}

// Waits until `find` gives a widget that can be used.
template <class F>
auto waitForUsable(F find, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  auto* found = find();
  while ((!found || !found->isEnabled()) && !deadline.hasExpired()) {
    QTest::qWait(10);
    found = find();
  }
  return found;
}

class FirstStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    const auto add = [this](qint64 id, const char* name, const char* password, bool mfa) {
      devserver::DevUser user;
      user.id = id;
      user.username = QString::fromLatin1(name);
      user.groupId = 3;
      user.groupName = QStringLiteral("Vedoucí");
      user.email = user.username + QStringLiteral("@orvik.test");
      user.mfaEmail = mfa;
      server.store().addUser(user, QString::fromLatin1(password), 100);
    };
    add(7, "jana", "jana-heslo", false);
    add(9, "admin", "admin-heslo", true);
    // The download host (with the public server list) is the stand-in server too.
    ApiConfig::setFixedHosts({server.url().toString(),
                              QStringLiteral("ws://127.0.0.1:1"),
                              {QStringLiteral("www.orvik.test")}});
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
  }

  void TearDown() override {
    app.stop();
    pendingDeepLink().reset();
    ApiConfig::resetForTests();
  }

  void screenshot(const char* name) {
    QTest::qWait(50);  // let pending layout and paint settle
    const QString path =
        QStringLiteral(ORVIK_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(app.window->grab().save(path)) << path.toStdString();
  }

  void signIn(const char* user, const char* password) {
    auto* name = waitForUsable([this] {
      return findNamed<QLineEdit>(app.topPage(), QStringLiteral("Uživatelské jméno"));
    });
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromLatin1(user));
    auto* secret = findNamed<QLineEdit>(app.topPage(), QStringLiteral("Heslo"));
    ASSERT_NE(secret, nullptr);
    secret->setText(QString::fromLatin1(password));
    auto* button = findButton(app.topPage(), QStringLiteral("Přihlásit se"));
    ASSERT_NE(button, nullptr);
    button->click();
  }

  devserver::DevServer server;
  AppHarness app;
};

TEST_F(FirstStartTest, FromNoServerToHomeAcrossARestartAndBack) {
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/server-selection")))
      << app.location().toStdString();
  // The public list names the stand-in server; the user types the address instead.
  ASSERT_NE(waitForUsable([this] {
              return findNamed<QRadioButton>(app.topPage(), QStringLiteral("Vlastní adresa"));
            }),
            nullptr);
  screenshot("server-selection");
  findNamed<QRadioButton>(app.topPage(), QStringLiteral("Vlastní adresa"))->click();
  auto* address = waitForUsable(
      [this] { return findNamed<QLineEdit>(app.topPage(), QStringLiteral("Adresa serveru")); });
  ASSERT_NE(address, nullptr);
  QTest::keyClicks(address, QStringLiteral("  ") + server.url().toString() + QStringLiteral(" "));
  findButton(app.topPage(), QStringLiteral("Pokračovat"))->click();

  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  EXPECT_EQ(app.context->settingsProvider()->serverUrl(), server.url().toString());
  screenshot("login");
  signIn("jana", "jana-heslo");
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  screenshot("home");

  // A restart keeps both the server and the session.
  app.stop();
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home"))) << app.location().toStdString();
  EXPECT_TRUE(app.context->authProvider()->isAuthenticated());

  auto* logout = waitForUsable(
      [this] { return findNamed<QAbstractButton>(app.topPage(), QStringLiteral("logoutButton")); });
  ASSERT_NE(logout, nullptr);
  logout->click();
  // Signing out asks first.
  auto* confirm =
      waitForUsable([this] { return findButton(app.window.get(), QStringLiteral("Odhlásit")); });
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  // The quick form remembers who was here last.
  ASSERT_NE(
      waitForUsable([this] { return findButton(app.topPage(), QStringLiteral("To nejsem já")); }),
      nullptr);
  screenshot("login-quick");
}

TEST_F(FirstStartTest, ASecondFactorSignInOpensTheLinkThatWaited) {
  app.preferences->values().insert(QStringLiteral("server_url"), server.url().toString());
  app.start();
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/login"))) << app.location().toStdString();
  // A link that arrived while nobody was signed in.
  pendingDeepLink() = QStringLiteral("/home/events/12");

  signIn("admin", "admin-heslo");
  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/mfa-verify"))) << app.location().toStdString();
  auto* send = waitForUsable(
      [this] { return findButton(app.topPage(), QStringLiteral("Poslat kód e-mailem")); });
  ASSERT_NE(send, nullptr);
  screenshot("mfa-verify");
  send->click();
  QDeadlineTimer deadline(10000);
  while (!server.store().lastMailedCode(QStringLiteral("admin")) && !deadline.hasExpired())
    QTest::qWait(10);
  const std::optional<QString> code = server.store().lastMailedCode(QStringLiteral("admin"));
  ASSERT_TRUE(code);

  auto* field = findNamed<QLineEdit>(app.topPage(), QStringLiteral("Ověřovací kód"));
  ASSERT_NE(field, nullptr);
  field->setText(*code);
  auto* verify =
      waitForUsable([this] { return findButton(app.topPage(), QStringLiteral("Ověřit")); });
  ASSERT_NE(verify, nullptr);
  verify->click();

  ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/events/12")))
      << app.location().toStdString();
  EXPECT_FALSE(pendingDeepLink().has_value());
  // Below the link lies the home page, so back leads there.
  EXPECT_TRUE(app.window->router()->canPop());
}

}  // namespace
