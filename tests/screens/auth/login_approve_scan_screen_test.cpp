// The page for approving a web sign-in by its QR code, reached from its route: title, hint in both
// languages, and no action on a desktop without a camera.

#include "screens/auth/login_approve_scan_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "widgets/common/collapsible_header_scaffold.h"

namespace {

QStringList approveScanLabelTexts(QWidget* root) {
  QStringList texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

class LoginApproveScanScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { AppLocalizations::setLocale(QStringLiteral("cs")); }
};

TEST_F(LoginApproveScanScreenTest, ShowsTheHintInTheActiveLanguageAndFollowsAChange) {
  const struct {
    const char* locale;
    QString title;
    QString hint;
  } cases[] = {
      {"cs", QStringLiteral("Přihlásit přes QR"),
       QStringLiteral("Naskenujte QR kód zobrazený na webu pro schválení přihlášení.")},
      {"en", QStringLiteral("Sign in via QR"),
       QStringLiteral("Scan the QR code shown on the web to approve the sign-in.")},
  };
  LoginApproveScanScreen screen;
  for (const auto& c : cases) {
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    // The application hands the change on to its windows in a second posted event.
    QApplication::processEvents();
    QApplication::processEvents();
    auto* scaffold = screen.findChild<CollapsibleHeaderScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    EXPECT_EQ(scaffold->title(), c.title) << c.locale;
    EXPECT_TRUE(approveScanLabelTexts(&screen).contains(c.hint)) << c.locale;
  }
}

TEST_F(LoginApproveScanScreenTest, TheRouteOpensTheScreenWithNoAction) {
  AppNavigator navigator;
  navigator.resize(400, 700);
  AppRouter router(&navigator, appRoutes(), {}, {}, {});
  router.go(QStringLiteral("/home/login-approve-scan"));
  QApplication::processEvents();
  auto* screen = qobject_cast<LoginApproveScanScreen*>(navigator.topPage());
  ASSERT_NE(screen, nullptr);
  navigator.show();
  QApplication::processEvents();
  EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noCameraIcon")), nullptr);
  // Only the frame's own back button, if any: the page itself has nothing to press.
  for (auto* button : screen->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(screen)) continue;
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Zpět")) << button->text().toStdString();
  }
}

}  // namespace
