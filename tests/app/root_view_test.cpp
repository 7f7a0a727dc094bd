// The root view: the application-wide keys and the mouse back button, and theme and language
// switches that restyle everything at once without leaving the current page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "l10n/app_localizations.h"
#include "l10n/toolkit_translations.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "screens/placeholder_screen.h"
#include "services/auth/auth_service.h"
#include "support/app_harness.h"
#include "support/wait_until.h"
#include "widgets/common/theme.h"

using testing_support::AppHarness;
using testing_support::runTask;

namespace {

// A page whose focused control handles F2 itself.
class F2Taker : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  int f2 = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F2) {
      ++f2;
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

class RootViewTest : public ::testing::Test {
 protected:
  void startSignedIn(bool signedIn) {
    app.preferences->values().insert(QStringLiteral("server_url"),
                                     QStringLiteral("http://127.0.0.1:9"));
    if (signedIn) {
      app.secure.values().insert(QString::fromLatin1(AuthService::kAccessToken),
                                 QStringLiteral("access"));
      app.secure.values().insert(QString::fromLatin1(AuthService::kRefreshToken),
                                 QStringLiteral("refresh"));
    }
    app.start();
    ASSERT_TRUE(app.waitForLocation(signedIn ? QStringLiteral("/home") : QStringLiteral("/login")))
        << app.location().toStdString();
  }

  // Sends a key press to the focused widget as the keyboard would.
  static void press(int key, bool autoRepeat = false) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
  }

  QStringList pageNames() const {
    QStringList names;
    for (const AppNavigator::Page& page : app.window->navigator()->pages()) {
      names << page.widget->objectName();
    }
    return names;
  }

  SyncProvider* sync() { return app.registry->read<SyncProvider>(); }

  AppHarness app;
};

TEST_F(RootViewTest, EscapeClosesTheTopPageAndDoesNothingOnTheFirst) {
  startSignedIn(true);
  app.window->router()->push(QStringLiteral("/home/events"));
  press(Qt::Key_Escape, /*autoRepeat=*/true);
  EXPECT_EQ(app.location(), QStringLiteral("/home/events"));  // repeats are passed on
  press(Qt::Key_Escape);
  EXPECT_EQ(app.location(), QStringLiteral("/home"));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  auto* wrapper = app.window->findChild<BackNavigationWrapper*>();
  EXPECT_TRUE(wrapper->handleKey(&escape));  // handled although nothing was left to close
  EXPECT_EQ(app.location(), QStringLiteral("/home"));
}

TEST_F(RootViewTest, F2OpensTheAddEventScreenOverThePageWhileSignedIn) {
  startSignedIn(true);
  app.window->router()->push(QStringLiteral("/home/karma"));
  press(Qt::Key_F2, /*autoRepeat=*/true);
  EXPECT_EQ(pageNames().size(), 2);
  press(Qt::Key_F2);
  EXPECT_EQ(pageNames(),
            (QStringList{"DashboardScreen", "KarmaLeaderboardScreen", "AddEventScreen"}));
  // Pushed on the navigator itself, not as a location of its own.
  EXPECT_EQ(app.location(), QStringLiteral("/home/karma"));
}

TEST_F(RootViewTest, F5SyncsTheSelectedYearWhileSignedIn) {
  startSignedIn(true);
  // The dashboard's first showing syncs the selected year once, so a fresh start shows data.
  ASSERT_TRUE(testing_support::waitUntil([&] { return sync()->requestCount() == 1; }));
  EXPECT_EQ(sync()->lastRequestedYear(), app.context->settingsProvider()->selectedYear());
  press(Qt::Key_F5);
  ASSERT_TRUE(testing_support::waitUntil([&] { return sync()->requestCount() >= 2; }));
  EXPECT_EQ(sync()->requestCount(), 2);
  EXPECT_EQ(sync()->lastRequestedYear(), app.context->settingsProvider()->selectedYear());
}

TEST_F(RootViewTest, SignedOutF2AndF5DoNothing) {
  startSignedIn(false);
  press(Qt::Key_F2);
  press(Qt::Key_F5);
  QTest::qWait(20);
  EXPECT_EQ(pageNames().size(), 1);
  EXPECT_EQ(app.location(), QStringLiteral("/login"));
  EXPECT_EQ(sync()->requestCount(), 0);
}

TEST_F(RootViewTest, KeysAFocusedControlHandlesNeverReachTheShortcuts) {
  startSignedIn(true);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("form"));
  auto* field = new F2Taker(page);
  (new QVBoxLayout(page))->addWidget(field);
  app.window->navigator()->push(page, QStringLiteral("/home/form"));
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("ab"));
  EXPECT_EQ(field->text(), QStringLiteral("ab"));
  press(Qt::Key_F2);
  EXPECT_EQ(field->f2, 1);
  EXPECT_EQ(pageNames().last(), QStringLiteral("form"));
  // The field leaves Escape unhandled, so it still closes the page.
  press(Qt::Key_Escape);
  EXPECT_EQ(pageNames(), (QStringList{"DashboardScreen"}));
}

// A list rebuilt under the focus deletes the focused control: the focus comes back to the root
// view, so Escape still closes the page without a click first.
TEST_F(RootViewTest, EscapeStillClosesThePageAfterTheFocusedControlWasDeleted) {
  startSignedIn(true);
  app.window->activateWindow();
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("list"));
  auto* row = new QPushButton(QStringLiteral("stáhnout"), page);
  (new QVBoxLayout(page))->addWidget(row);
  app.window->navigator()->push(page, QStringLiteral("/home/list"));
  ASSERT_TRUE(testing_support::waitUntil([&] { return row->isVisible(); }));
  row->setFocus();
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::focusWidget() == row; }));
  delete row;
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
  press(Qt::Key_Escape);
  EXPECT_EQ(pageNames(), (QStringList{"DashboardScreen"}));
}

TEST_F(RootViewTest, OnlyTheBackButtonAloneGoesBack) {
  startSignedIn(true);
  app.window->router()->push(QStringLiteral("/home/events"));
  app.window->router()->push(QStringLiteral("/home/karma"));
  // A button on the page: the press goes to it, and back still happens exactly once.
  auto* button = new QPushButton(QStringLiteral("x"), app.topPage());
  button->show();
  QWindow* window = app.window->windowHandle();
  const QPoint local = button->mapTo(app.window.get(), QPoint(2, 2));
  // The test mouse remembers what is held, as a real one does.
  QTest::mousePress(window, Qt::LeftButton, {}, local);
  QTest::mousePress(window, Qt::BackButton, {}, local);
  QTest::mouseRelease(window, Qt::BackButton, {}, local);
  QTest::mouseRelease(window, Qt::LeftButton, {}, local);
  QTest::mouseClick(window, Qt::ForwardButton, {}, local);
  QTest::mouseClick(window, Qt::LeftButton, {}, local);
  EXPECT_EQ(app.location(), QStringLiteral("/home/karma"));
  QTest::mouseClick(window, Qt::BackButton, {}, local);
  EXPECT_EQ(app.location(), QStringLiteral("/home/events"));
}

// The theme starts in the System mode, the settings' default: the start must still apply the
// palette and the style sheet, and the toolkit's texts must speak Czech.
TEST_F(RootViewTest, TheStartAppliesTheThemeAndTheToolkitLanguage) {
  Theme::instance().setMode(ThemeMode::system);
  qApp->setStyleSheet(QString());
  startSignedIn(false);
  EXPECT_EQ(Theme::instance().mode(), ThemeMode::system);
  EXPECT_EQ(qApp->styleSheet(), Theme::styleSheet(Theme::instance().colors()));
  EXPECT_EQ(toolkitTranslationsLanguage(), QStringLiteral("cs"));
}

TEST_F(RootViewTest, ThemeAndLanguageSwitchEverythingAndKeepThePage) {
  startSignedIn(true);
  app.window->router()->push(QStringLiteral("/home/events"));
  const QList<AppNavigator::Page> before = app.window->navigator()->pages();
  SettingsProvider* settings = app.context->settingsProvider();

  runTask(settings->setThemeMode(ThemeMode::dark));
  EXPECT_EQ(Theme::instance().mode(), ThemeMode::dark);
  EXPECT_TRUE(Theme::instance().colors().dark);
  EXPECT_NE(app.window->findChild<QWidget*>(QStringLiteral("themeFade")),
            nullptr);  // the cross-fade
  // The cross-fade removes itself when it ends (later than its 300 ms on a busy machine).
  EXPECT_TRUE(testing_support::waitUntil(
      [&] { return app.window->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }));

  // A language change reaches the widgets in a later event round.
  runTask(settings->setLocale(QLocale(QStringLiteral("en"))));
  auto* logout = before.first().widget->findChild<QToolButton*>(QStringLiteral("logoutButton"));
  ASSERT_NE(logout, nullptr);
  EXPECT_TRUE(testing_support::waitUntil([&] {
    return logout->toolTip() == QStringLiteral("Sign out");
  })) << logout->toolTip().toStdString();
  runTask(settings->setLocale(QLocale(QStringLiteral("cs"))));
  EXPECT_TRUE(testing_support::waitUntil([&] {
    return logout->toolTip() == QStringLiteral("Odhlásit se");
  })) << logout->toolTip().toStdString();

  EXPECT_EQ(app.location(), QStringLiteral("/home/events"));
  const QList<AppNavigator::Page>& after = app.window->navigator()->pages();
  ASSERT_EQ(after.size(), before.size());
  for (qsizetype i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].widget, before[i].widget);
  runTask(settings->setThemeMode(ThemeMode::light));
}

}  // namespace
