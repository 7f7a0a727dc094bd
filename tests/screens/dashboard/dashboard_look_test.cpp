// What a user meets on the dashboard of the demo camp, narrow and wide: five header actions that
// each take their own button and react where they are drawn, collapsed and expanded; one column
// over the whole width when narrow; every text in English after a live switch; a speed dial that
// opens in full at the first press; and pictures of it all in both themes (no font warnings).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "screens/dashboard/dashboard_app_env.h"
#include "screens/dashboard/dashboard_screen.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_cards.h"
#include "widgets/dashboard/dashboard_karma_cards.h"
#include "widgets/dashboard/dashboard_quick_actions.h"
#include "widgets/diary/dashboard_recent_events.h"

using testing_support::waitUntil;

namespace {

// Measures and presses the dashboard inside a real window. Each test signs in to the demo camp
// first and stops if that gives null. show() then fixes the width and the header's state,
// inWindow() brings widgets into one coordinate system, and clickAt() presses at a point found
// that way. Rectangles go stale with the next show(), so they are read again after it. Theme and
// language belong to the whole process, not to the application under test, and TearDown() has to
// put them back.
class DashboardLookTest : public dashboard_test::DashboardAppEnv {
 protected:
  // Runs after a failed ASSERT too, so a test that stops in English or in the dark theme can't
  // hand either to the next one. The base part comes last, as it stops the application.
  void TearDown() override {
    Theme::instance().setMode(ThemeMode::light);
    AppLocalizations::setLocale(QStringLiteral("cs"));
    DashboardAppEnv::TearDown();
  }

  QWidget* window() const { return app.window.get(); }
  // A click as the window system delivers it: to whatever is drawn at `at` (window coordinates).
  void clickAt(const QPoint& at) {
    // The press goes to the native window, so Qt picks the receiver by position. Sent to a
    // button's widget directly, it would succeed even with something else lying on top.
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
  // `w` must be a descendant of the window, as mapTo() requires.
  QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(window(), QPoint()), w->size()); }

  // Lays the window out at `width` with the header expanded or collapsed.
  void show(DashboardScreen* dashboard, int width, bool collapsed) {
    window()->resize(width, 800);
    QApplication::processEvents();
    // The bar's range is read only after the resize has been processed; before that its maximum
    // could still belong to the old width.
    QScrollBar* bar = dashboard->scaffold()->scrollArea()->verticalScrollBar();
    bar->setValue(collapsed ? bar->maximum() : 0);
    QApplication::processEvents();
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(dashboard->scaffold()->headerHeight(),
              collapsed ? CollapsibleHeaderScaffold::kToolbarHeight
                        : CollapsibleHeaderScaffold::kExpandedHeight);
  }

  // Back on the dashboard after an action pushed a page.
  void backHome() {
    app.window->navigator()->maybePop();
    ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home")));
  }
};

TEST_F(DashboardLookTest, EachHeaderActionIsItsOwnButtonAndReactsWhereDrawn) {
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  DashboardAppBarActions* actions = dashboard->appBarActions();
  // Used for failure messages only, in the order of buttons(); the switch below relies on the same
  // order.
  const QStringList names = {"pending", "notifications", "sync", "settings", "sign out"};
  for (int width : {480, 1300}) {
    for (bool collapsed : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 %2")
                       .arg(width)
                       .arg(collapsed ? "collapsed" : "expanded")
                       .toStdString());
      show(dashboard, width, collapsed);
      const QList<QAbstractButton*> buttons = actions->buttons();
      ASSERT_EQ(buttons.size(), 5);
      const QRect title = inWindow(dashboard->scaffold()->titleLabel());
      // All five places are checked before anything is pressed, because the presses below open
      // pages and a dialog.
      for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QRect r = inWindow(buttons[i]);
        EXPECT_TRUE(buttons[i]->isVisibleTo(window()));
        EXPECT_GE(r.width(), 40);
        EXPECT_GE(r.height(), 40);
        EXPECT_TRUE(window()->rect().contains(r));
        EXPECT_FALSE(r.intersects(title)) << "the title runs under the action";
        if (i > 0) {
          // QRect::right() is the last pixel inside: a button 40 wide at x = 100 ends at 139, so
          // its neighbour may start at 140.
          EXPECT_GE(r.left(), inWindow(buttons[i - 1]).right() + 1) << "overlap";
        }
      }

      for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // The previous press may have pushed a page, so the layout is set up afresh before the
        // button's centre is taken.
        show(dashboard, width, collapsed);
        // The sync button's round leaves its run going. The count below is taken only once that
        // has ended, so the press is measured from a quiet state.
        ASSERT_TRUE(waitUntil([&] { return sync()->status() != SyncStatus::syncing; }));
        const QPoint centre = inWindow(buttons[i]).center();
        const int syncs = sync()->requestCount();
        clickAt(centre);
        switch (i) {
          case 0:
            ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/pending")));
            backHome();
            break;
          case 1:
            ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/notifications")));
            backHome();
            break;
          case 2:
            // Waits for the request to be counted, not for the run to finish; the next round waits
            // for that.
            ASSERT_TRUE(waitUntil([&] { return sync()->requestCount() == syncs + 1; }));
            break;
          case 3:
            ASSERT_TRUE(app.waitForLocation(QStringLiteral("/home/settings")));
            backHome();
            break;
          case 4:
            ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
            // Answers "no", since the remaining rounds need the user signed in.
            openDialog()->finish(QVariant(false));
            // An overlay still open would take the next press in place of the button under it.
            ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
            break;
        }
      }
    }
  }
}

TEST_F(DashboardLookTest, NarrowTheCardsTakeTheWholeWidthWideTheyFormTwoColumns) {
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  DashboardContentList* content = dashboard->content();
  show(dashboard, 480, false);
  EXPECT_FALSE(content->isWide());
  EXPECT_TRUE(content->rightColumn().isEmpty());
  // Taken from the content's own width, not the window's: content 480 wide calls for cards of 448.
  const int full = content->width() - 32;
  for (QWidget* card : content->leftColumn()) {
    if (card->isVisible()) {
      EXPECT_EQ(card->width(), full) << card->objectName().toStdString();
    }
  }
  show(dashboard, 1300, false);
  EXPECT_TRUE(content->isWide());
  // value(0) gives null for an empty column, and the sign-in helper has already made sure that the
  // statistics card exists, so an empty column fails here.
  EXPECT_EQ(content->leftColumn().value(0), content->items().personalStats);
  EXPECT_TRUE(content->rightColumn().contains(dashboard->recentEvents()));
}

// Every text the dashboard shows, its buttons' names and tips included.
QStringList shownTexts(QWidget* root) {
  QStringList texts;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Hidden widgets are left out unless they are buttons: a button counts even while hidden, so
    // its texts are checked without having to open whatever holds it.
    if (!w->isVisibleTo(root) && !qobject_cast<QAbstractButton*>(w)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    texts << w->accessibleName() << w->toolTip();
  }
  // Most widgets have no name or tip; a null QString equals an empty one, so this drops both
  // kinds.
  texts.removeAll(QString());
  return texts;
}

TEST_F(DashboardLookTest, ALiveSwitchToEnglishRetranslatesEveryCard) {
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  // The karma card has to be past its progress display, so that both readings see it in its loaded
  // state.
  ASSERT_TRUE(waitUntil([&] { return !dashboard->karmaUserCard()->showsProgress(); }));
  const struct {
    const char* cs;
    const char* en;
  } texts[] = {
      {"Moje karma", "My karma"},
      {"Můj profil", "My profile"},
      {"Skupina", "Group"},
      {"Upravit profil", "Edit profile"},
      {"Rychlé akce", "Quick actions"},
      {"Táborníci", "Campers"},
      {"Nedávné události", "Recent events"},
      {"Celkový přehled", "Overall summary"},
      {"Přidat událost", "Add event"},
      {"Přidat táborníka", "Add camper"},
      {"Synchronizovat", "Sync"},
      {"Odhlásit se", "Sign out"},
  };
  const QStringList before = shownTexts(dashboard);
  // Each Czech text must be there first, or its absence after the switch would prove nothing. The
  // list matches whole texts: "Skupina" is not found in a longer label.
  for (const auto& t : texts) EXPECT_TRUE(before.contains(QString::fromUtf8(t.cs))) << t.cs;

  AppLocalizations::setLocale(QStringLiteral("en"));
  // One translated text shows that the switch has begun to arrive; the events processed next let
  // the other cards follow before they are read.
  ASSERT_TRUE(
      waitUntil([&] { return shownTexts(dashboard).contains(QStringLiteral("My karma")); }));
  QApplication::processEvents();
  const QStringList after = shownTexts(dashboard);
  for (const auto& t : texts) {
    EXPECT_FALSE(after.contains(QString::fromUtf8(t.cs))) << t.cs << " stayed Czech";
    EXPECT_TRUE(after.contains(QString::fromUtf8(t.en))) << t.en;
  }
}

// The summary card and the last-sync line show stored data only: once it has been read they are
// on the page, in its column of cards, with the camp's figures and the time of the sync.
TEST_F(DashboardLookTest, TheSummaryAndTheLastSyncComeFilledWithTheStoredData) {
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  show(dashboard, 480, false);
  DashboardContentList* content = dashboard->content();
  ASSERT_TRUE(waitUntil([&] {
    return content->items().summary && content->items().summary->isVisible() &&
           content->items().lastSync && content->items().lastSync->isVisible();
  }));
  DataProvider* data = app.registry->read<DataProvider>();
  ASSERT_TRUE(data->summary());
  const Summary summary = data->summary()->summary;
  // With no events the card's figure would be 0, which proves little about stored data being
  // shown.
  ASSERT_GT(summary.nTotalEvents, 0);
  QWidget* card = content->items().summary;
  const QStringList texts = shownTexts(card);
  EXPECT_TRUE(texts.contains(QString::number(summary.nTotalPersons)))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QString::number(summary.nTotalEvents)))
      << texts.join(u'|').toStdString();
  EXPECT_TRUE(content->leftColumn().contains(card));
  EXPECT_TRUE(content->leftColumn().contains(content->items().lastSync.data()));
  // Compares the complete list, so the line must carry this one text and no further name or tip.
  // The expected text comes from the stored sync time, not from the clock.
  EXPECT_EQ(shownTexts(content->items().lastSync),
            QStringList{dashboardLastSyncText(sync()->lastSyncTime())});
  EXPECT_GT(card->height(), 0);
}

TEST_F(DashboardLookTest, TheSpeedDialOpensInFullAtTheFirstPress) {
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  for (int width : {480, 1300}) {
    SCOPED_TRACE(width);
    show(dashboard, width, false);
    DashboardSpeedDial* dial = dashboard->speedDial();
    // A single press, with no retry or wait before the check, is what proves that the first one is
    // enough.
    clickAt(inWindow(dial->mainButton()).center());
    ASSERT_TRUE(dial->isOpen());
    const QRect dialRect = inWindow(dial);
    EXPECT_TRUE(window()->rect().contains(dialRect));
    // Both corners are last inside pixels, so the difference is the plain margin: a scaffold
    // ending at (479, 799) puts the dial's end at (463, 783).
    EXPECT_EQ(dialRect.bottomRight(),
              inWindow(dashboard->scaffold()).bottomRight() - QPoint(16, 16));
    for (QAbstractButton* entry : {dial->addEventButton(), dial->addCamperButton()}) {
      const QLabel* label = dial->entryLabel(entry);
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(entry->isVisible() && label->isVisible());
      EXPECT_TRUE(dialRect.contains(inWindow(label)) && dialRect.contains(inWindow(entry)));
      // A label narrower than its text's advance would be cut off.
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
    // Closed again so that the next width also starts from a closed dial; the button's place is
    // measured anew, as opening may have moved it.
    clickAt(inWindow(dial->mainButton()).center());
    ASSERT_FALSE(dial->isOpen());
  }
}

// The message handler is a plain function pointer and its lambda can capture nothing, so the
// warnings are kept in a static that both it and the test reach.
QStringList& dashboardFontWarnings() {
  static QStringList warnings;
  return warnings;
}

// Pictures under <build>/screenshots: dashboard-<width>-<theme>[-dial].png.
TEST_F(DashboardLookTest, PicturesNarrowAndWideInBothThemesWithoutFontWarnings) {
  dashboardFontWarnings().clear();
  // Installed before the application starts, so warnings from building the first pages count too.
  // Messages about anything else are dropped while it is in place.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QStringLiteral("Point size"))) dashboardFontWarnings() << message;
      });
  DashboardScreen* dashboard = signInToDemoCamp();
  ASSERT_NE(dashboard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !dashboard->karmaUserCard()->showsProgress(); }));
  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Theme::instance().setMode(mode);
    const QString theme =
        mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (int width : {480, 1300}) {
      show(dashboard, width, false);
      // Parks the pointer at the bottom centre of the 800 high window, away from the header and
      // the dial's corner, so no hover effect gets into the picture.
      QTest::mouseMove(window(), QPoint(width / 2, 790));
      QTest::qWait(50);
      const QString name = folder + QStringLiteral("/dashboard-%1-%2").arg(width).arg(theme);
      EXPECT_TRUE(window()->grab().save(name + QStringLiteral(".png")));
      dashboard->speedDial()->mainButton()->click();
      QTest::qWait(250);  // the plus has turned
      EXPECT_TRUE(window()->grab().save(name + QStringLiteral("-dial.png")));
      dashboard->speedDial()->mainButton()->click();
      QTest::qWait(250);  // turned back
      // The dial is closed by now, so the third picture, such as dashboard-480-dark-collapsed.png,
      // differs from the first by its scrolled page and low header.
      show(dashboard, width, true);
      EXPECT_TRUE(window()->grab().save(name + QStringLiteral("-collapsed.png")));
    }
  }
  // Put back before the check, so the shutdown in TearDown() logs through the usual handler again.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(dashboardFontWarnings().isEmpty())
      << dashboardFontWarnings().join(u'\n').toStdString();
}

}  // namespace
