// The common life of a game page, driven with a small game under a fake clock: the resume
// question, the picker, a new game, the clock, keys, saving at the game's moments (never at
// disposal), a restore that fails, the end with its stored result and dialog, the tabs and the
// landscape frame.

#include "screens/games/arcade_game_page.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "counter_game_plugin.h"
#include "l10n/app_localizations.h"
#include "services/storage/box_catalog.h"
#include "support/game_page_fixture.h"
#include "widgets/common/back_button.h"
#include "widgets/common/theme.h"

namespace {

using arcade_test::CounterGamePlugin;
using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// The fixed time handed to the fixture, which lets a saved game's savedAt be compared for
// equality.
const QDateTime kNow(QDate(2025, 7, 5), QTime(9, 3));

// Adds the counting game to the shared page fixture. Pages are pushed on the fixture's navigator
// rather than shown on their own, so that leaving them takes the real pop and replace paths.
class ArcadeGamePageTest : public testing_support::GamePageTest {
 protected:
  ArcadeGamePageTest() : GamePageTest({.now = kNow}) {}

  // Pushes a page for a new counting game and hands the plug-in back through `game`. The `moments`
  // flags say when the page may save; by default these are a pop and a pause.
  ArcadeGamePage* open(CounterGamePlugin*& game,
                       int moments = arcadeSaveOnPop | arcadeSaveOnPause) {
    auto plugin = std::make_unique<CounterGamePlugin>(moments);
    // Taken before the move, after which the page owns the plug-in. The test's pointer is
    // therefore good only while that page lives.
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/counter"));
    return page;
  }

  // An ASSERT here leaves only this helper, and the calling test goes on. `within` is used before
  // any check, so callers first wait until the dialog exists.
  void press(QWidget* within, const QString& name) {
    auto* button = within->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
  }

  // Sent straight to the page and handled before sendEvent returns, so the effect can be checked
  // on the next line and keyboard focus plays no part. `repeat` marks the event as an auto-repeat
  // of a held key.
  static void key(QWidget* page, int key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(page, &event);
  }

  // Reads the stored record afresh at each call and is null when there is none, which is why tests
  // can poll it while a save is still under way.
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) {
    return service->getSavedGame(QStringLiteral("counter"), QString::fromLatin1(variant));
  }
};

TEST_F(ArcadeGamePageTest, ANewGameRunsItsClockTakesKeysAndIsSavedWhenLeft) {
  // Stored before the page opens, because the page looks for saved games at its first frame. The
  // variant is "hard" so that the later preselection can be told from a default of "easy".
  runTask(service->saveGameState(
      std::make_shared<ArcadeSavedGame>(QStringLiteral("counter"), QStringLiteral("hard"),
                                        QStringLiteral("{\"points\":1}"), 10, 5, kNow)));
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  // The first frame asks about the saved game; a new game is chosen.
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  press(dialog(), QStringLiteral("arcadeResumeNewGame"));
  // The page counts as started only once the resume question has been answered and dealt with, so
  // the deletion and the preselection can be checked from here on.
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(saved("hard")) << "the discarded game is deleted";
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard")) << "and its variant preselected";
  auto* tab = page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"));
  EXPECT_EQ(tab->currentWidget(), page->variantSelector());
  EXPECT_FALSE(page->variantSelector()->buttonOf(QStringLiteral("locked"))->isEnabled());
  // Keys mean nothing without a game.
  key(page, Qt::Key_Up);
  // The key sent before any variant was started must not reach the plug-in, or the count after the
  // start would be off as well.
  EXPECT_EQ(game->keyDowns, 0);

  // Chooses a variant other than the preselected "hard", so that the created list proves the click
  // and not the preselection decided.
  page->variantSelector()->buttonOf(QStringLiteral("easy"))->click();
  page->variantSelector()->startButton()->click();
  EXPECT_EQ(game->created, QStringList{QStringLiteral("easy")});
  EXPECT_TRUE(page->isPlaying());
  EXPECT_TRUE(page->clock()->isActive());
  EXPECT_EQ(tab->currentWidget(), game->view());
  // The seconds are driven by hand: two calls make two seconds, without the test waiting for the
  // real timer.
  page->tick();
  page->tick();
  EXPECT_EQ(page->elapsedSeconds(), 2);
  key(page, Qt::Key_Up);
  key(page, Qt::Key_Up, /*repeat=*/true);  // a key repeat is no key-down
  EXPECT_EQ(game->keyDowns, 1);
  // One key-down gives one point and two ticks give two seconds. In portrait the seconds stand
  // without a unit.
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("1 b • 2"));

  // Leaving by back navigation saves the running game.
  ASSERT_TRUE(navigator->maybePop());
  // The pop returns before the save has finished, so the record has to be waited for.
  ASSERT_TRUE(waitUntil([this] { return saved("easy") != nullptr; }));
  const auto stored = saved("easy");
  EXPECT_EQ(stored->stateJson, QStringLiteral("{\"points\":1,\"done\":false}"));
  // The stored score is the game's own figure and not its points: one point counts as ten.
  EXPECT_EQ(stored->score, 10);
  EXPECT_EQ(stored->elapsedSeconds, 2);
  EXPECT_EQ(stored->savedAt, kNow);

  // The next opening continues it.
  CounterGamePlugin* again = nullptr;
  // A second page with a new plug-in, so whatever it shows can come only from the stored record.
  ArcadeGamePage* next = open(again);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  press(dialog(), QStringLiteral("arcadeResumeContinue"));
  ASSERT_TRUE(waitUntil([next] { return next->isStarted(); }));
  EXPECT_TRUE(next->isPlaying());
  // The clock goes on from the stored two seconds instead of starting at zero.
  EXPECT_EQ(next->elapsedSeconds(), 2);
  EXPECT_EQ(again->points, 1);
  EXPECT_TRUE(saved("easy")) << "continuing deletes nothing";
}

TEST_F(ArcadeGamePageTest, SavesOnPauseButNotAtDisposal) {
  CounterGamePlugin* game = nullptr;
  // Only the pause flag is given, so neither detaching nor a pop may write a record for this game.
  ArcadeGamePage* page = open(game, arcadeSaveOnPause);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->startNewGame();
  key(page, Qt::Key_Up);
  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] { return saved("easy") != nullptr; }));
  // Removes the record the pause has just written. Otherwise a wrong save later on could not be
  // told from the right one.
  runTask(service->clearSavedGame(QStringLiteral("counter"), QStringLiteral("easy")));
  page->onApplicationDetached();  // not one of this game's moments
  navigator->maybePop();          // nor is leaving
  // Runs the pending deletions now, so that disposal of the popped page falls inside the test and
  // a save made there would be seen.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Nothing signals that a save did not happen, so a fixed wait gives a stray one time to arrive
  // before the check.
  QTest::qWait(50);
  EXPECT_FALSE(saved("easy"));
}

TEST_F(ArcadeGamePageTest, OnlyAPopSavesAndAPopIsNeverHeldBack) {
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->startNewGame();
  key(page, Qt::Key_Up);
  // The stack replaced by a new location is no pop: the clock stops, nothing is saved.
  QWidget* home = navigator->pages().first().widget;
  // Hands the navigator a stack holding only its first page, which takes the game page away
  // without a pop.
  navigator->setPages({navigator->pages().first()});
  // The old page is read here, before the event loop runs again, and is not touched after the wait
  // below.
  EXPECT_FALSE(page->clock()->isActive());
  QTest::qWait(50);
  EXPECT_FALSE(saved("easy"));

  // A pop (back, Escape, the mouse's back button) goes through at once and saves.
  ArcadeGamePage* second = open(game);
  ASSERT_TRUE(waitUntil([second] { return second->isStarted(); }));
  second->startNewGame();
  key(second, Qt::Key_Up);
  ASSERT_TRUE(navigator->maybePop());
  // Checked without waiting: the game page has already left the top while its save may still be
  // running.
  EXPECT_EQ(navigator->topPage(), home);
  // Also read before the event loop turns. A clock left running would go on counting a game that
  // is no longer shown.
  EXPECT_FALSE(second->clock()->isActive());
  ASSERT_TRUE(waitUntil([this] { return saved("easy") != nullptr; }));
  EXPECT_FALSE(navigator->maybePop()) << "the last page stays";
}

TEST_F(ArcadeGamePageTest, AFailedRestoreKeepsThePickerAndTheSavedGame) {
  // The state text is not valid JSON, which is what makes the plug-in refuse to restore it.
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("counter"), QStringLiteral("easy"), QStringLiteral("{broken"), 0, 3, kNow)));
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  press(dialog(), QStringLiteral("arcadeResumeContinue"));
  // The page becomes started even though the restore failed. That is why the test must ask
  // hasGame() to learn whether a game exists.
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget(),
            page->variantSelector());
  // The record must outlive the failure, because deleting it would lose the player's game for
  // good.
  EXPECT_TRUE(saved("easy"));
}

TEST_F(ArcadeGamePageTest, TheEndStoresSendsAndShowsTheResult) {
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->startNewGame();
  // Three key-downs give the three points that reappear below as the metadata's 3 and the score's
  // 30.
  for (int i = 0; i < 3; ++i) key(page, Qt::Key_Up);
  page->tick();
  // Return is the counting game's way to end itself. The page then stores and sends the result
  // before the dialog appears.
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(page->clock()->isActive());
  // Exactly one request: an end handled twice would send the same result twice.
  EXPECT_EQ(server.count("POST", QStringLiteral("/api/v2/arcade/result")), 1);
  const Json body = server.requestsTo("POST", QStringLiteral("/api/v2/arcade/result"))[0].json();
  EXPECT_EQ(body["game"], "counter");
  EXPECT_EQ(body["score"], 30);
  // The single tick above, counted by the page's clock.
  EXPECT_EQ(body["playTimeSeconds"], 1);
  EXPECT_EQ(body["metadata"], (Json{{"points", 3}}));
  auto* status = dialog()->findChild<QLabel*>(QStringLiteral("arcadeSyncResultStatusText"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("Výsledek odeslán"));
  press(dialog(), QStringLiteral("arcadeNewGameButton"));
  // By default the dialog's new game button drops the finished game and goes back to the picker;
  // it does not start another game.
  ASSERT_TRUE(waitUntil([page] { return !page->hasGame(); }));
  EXPECT_EQ(page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget(),
            page->variantSelector());

  // The history tab lists the result; the leaderboard tab asks the server.
  server.on("GET", QStringLiteral("/api/v2/arcade/leaderboard"),
            reply(200, Json::array({{{"displayName", "Eva"}, {"score", 30}}})));
  // The tabs are the game at 0, the history at 1 and the leaderboard at 2.
  page->scaffold()->setCurrentIndex(1);
  // The one row is the result stored a moment ago, so the history follows a game finished on the
  // same page.
  EXPECT_EQ(page->historyTab()->model()->rowCount(), 1);
  // Choosing the tab is what sends the request, so the server's answer had to be set up before
  // this line.
  page->scaffold()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil([page] { return page->leaderboardTab()->state() == u"list"; }));
  EXPECT_TRUE(
      server.requests().last().target.contains(QStringLiteral("game=counter&variant=easy")));
}

TEST_F(ArcadeGamePageTest, AFailedStoreShowsNoResult) {
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->startNewGame();
  // Closing the results box makes the store at the end fail. It is closed only after the start, so
  // that opening the page and starting the game still run as usual.
  openedBox<ArcadeGameResult>(DatabaseService::kArcadeResultsBox)->close();
  key(page, Qt::Key_Return);
  // No dialog is expected, so there is nothing to wait for; the fixed time lets a wrong one
  // appear.
  QTest::qWait(100);
  EXPECT_EQ(dialog(), nullptr);
  // The failure must also end the syncing state and leave its error behind, or the service would
  // look busy for ever.
  EXPECT_FALSE(scores->isSyncing());
  EXPECT_TRUE(scores->lastSyncError().has_value());
}

// In landscape the slim bar over the game names it and carries its status line; a new status line
// (every clock second) changes only its labels, so the open panel stays where it was scrolled.
TEST_F(ArcadeGamePageTest, TheLandscapeBarShowsTheStatusAndTheOpenPanelStaysWhileItChanges) {
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The window turns wide only after the page has started, and the events are then processed so
  // that the layout is settled before anything is measured.
  navigator->resize(1280, 800);
  QCoreApplication::processEvents();
  ArcadeGameScaffold* frame = page->scaffold();
  ASSERT_TRUE(frame->isLandscape());
  page->startNewGame();
  page->tick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->landscapeTitle()->isVisible());
  EXPECT_EQ(frame->landscapeTitle()->text(), QStringLiteral("Počítadlo"));
  ASSERT_TRUE(frame->landscapeSubtitle()->isVisible());
  // One tick and no points. In landscape the seconds carry the unit "s", which the portrait line
  // leaves out.
  EXPECT_EQ(frame->landscapeSubtitle()->text(), QStringLiteral("0 b • 1 s"));
  // Both rectangles are mapped into the frame's coordinates, as the label and the board may have
  // different parents and their own positions could not be compared.
  const QRect bar(frame->landscapeSubtitle()->mapTo(frame, QPoint()),
                  frame->landscapeSubtitle()->size());
  const QRect view(game->view()->mapTo(frame, QPoint()), game->view()->size());
  EXPECT_FALSE(bar.intersects(view)) << "above the game, not over it";

  frame->openPanelAtTab(0);
  QCoreApplication::processEvents();
  // Clears widgets already waiting for deletion, so that the searches below find the ones in use.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* rules = frame->panel()->findChild<QScrollArea*>(QStringLiteral("arcadePanelRules"));
  ASSERT_NE(rules, nullptr);
  auto* status = frame->panel()->findChild<QLabel*>(QStringLiteral("arcadePanelSubtitle"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("0 b • 1 s"));
  page->tick();
  // If the tick had replaced the panel's content, the old widgets would be deleted here, and the
  // pointer comparisons that follow would not be satisfied by leftovers.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->panel()->findChild<QScrollArea*>(QStringLiteral("arcadePanelRules")), rules)
      << "the rules are not built again";
  // The same label object with a new text: the status is written into it in place.
  EXPECT_EQ(frame->panel()->findChild<QLabel*>(QStringLiteral("arcadePanelSubtitle")), status);
  EXPECT_EQ(status->text(), QStringLiteral("0 b • 2 s"));
  EXPECT_EQ(frame->landscapeSubtitle()->text(), QStringLiteral("0 b • 2 s"));
  frame->closePanel();
}

TEST_F(ArcadeGamePageTest, AGameWithoutRulesKeepsItsTabInTheLandscapePanel) {
  // Built by hand instead of through open(), because the rules must be taken away before the page
  // is constructed around the plug-in.
  auto plugin = std::make_unique<CounterGamePlugin>();
  plugin->help = std::nullopt;
  auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
  navigator->push(page, QStringLiteral("/home/games/counter"));
  navigator->resize(1200, 600);
  QCoreApplication::processEvents();
  ArcadeGameScaffold* frame = page->scaffold();
  ASSERT_TRUE(frame->isLandscape());
  // The first label is the game's own tab, where a game with rules shows "Pravidla" in the same
  // place.
  EXPECT_EQ(frame->panelTabLabels(),
            (QStringList{QStringLiteral("Hra"), QStringLiteral("Moje výsledky"),
                         QStringLiteral("Žebříček")}));
  // Opened from the game's tab, the panel stays on it; the game itself stands beside the panel.
  frame->openPanelAtTab(0);
  EXPECT_EQ(frame->currentIndex(), 0);
  // The current tab is still 0, but the panel has no content to show for it, which the index -1
  // expresses.
  EXPECT_EQ(frame->panelContentIndex(), -1);
  frame->closePanel();
}

TEST_F(ArcadeGamePageTest, AWideWindowIsLandscape) {
  CounterGamePlugin* game = nullptr;
  // Opened without waiting for the start, since this test looks only at the frame and never at a
  // game.
  ArcadeGamePage* page = open(game);
  ArcadeGameScaffold* frame = page->scaffold();
  EXPECT_FALSE(frame->isLandscape());
  EXPECT_EQ(frame->tabBar()->count(), 3);
  navigator->resize(1200, 600);
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->isLandscape());
  // The widths checked here are 360 at 1200, 240 at 600 and 300 at 900. That is 0.3, 0.4 and a
  // third of the window, so the panel grows with the window but not in one fixed proportion.
  EXPECT_EQ(frame->panelWidth(), 360);
  navigator->resize(600, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->panelWidth(), 240);
  navigator->resize(900, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->panelWidth(), 300);

  // Zoom 1 to 5, back to 1 when switched off, and from 1 when on again.
  frame->setZoomScale(3);
  // The 3 is dropped and not kept for later, so the scale is still 1 while the zoom is off.
  EXPECT_EQ(frame->zoomScale(), 1.0) << "no zoom while it is off";
  frame->toggleLandscapeZoom();
  frame->setZoomScale(9);
  // A request above the range is cut to its upper end: 9 becomes 5.
  EXPECT_EQ(frame->zoomScale(), 5.0);
  frame->toggleLandscapeZoom();
  EXPECT_EQ(frame->zoomScale(), 1.0);
  frame->toggleLandscapeZoom();
  // Switching on again does not bring back the 5 from before.
  EXPECT_EQ(frame->zoomScale(), 1.0);

  frame->openPanelAtTab(0);
  EXPECT_TRUE(frame->isPanelOpen());
  EXPECT_EQ(frame->panelTabLabels().first(), QStringLiteral("Pravidla"));
  EXPECT_EQ(frame->panelContentIndex(), 0);
  EXPECT_NE(frame->panel()->findChild<QScrollArea*>(QStringLiteral("arcadePanelRules")), nullptr);
  // An index past the last tab is limited to the last one, so 7 selects tab 2 and the panel
  // follows it.
  frame->setCurrentIndex(7);
  EXPECT_EQ(frame->currentIndex(), 2);
  EXPECT_EQ(frame->panelContentIndex(), 2);
  frame->closePanel();
  // Narrower than high again. The panel is closed first, as it belongs to the landscape frame.
  navigator->resize(400, 700);
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame->isLandscape());
}

}  // namespace

namespace {

// The colour of an icon's most opaque pixel: the colour it was drawn in.
QColor inkOf(const QIcon& icon) {
  // Rendered at a small fixed size; only the ink is of interest, not the shape.
  const QImage image = icon.pixmap(24, 24).toImage();
  QColor ink;
  int alpha = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Strictly greater, so the first of several equally opaque pixels wins. Pixels on a smoothed
      // edge are partly transparent and lose to a solid one, whatever their place.
      if (c.alpha() > alpha) alpha = c.alpha(), ink = c;
    }
  }
  // Drops the pixel's own opacity, so the result stands for the plain colour.
  ink.setAlpha(255);
  return ink;
}

// Relies on isVisible(), which is false for a child of a hidden parent. A back button belonging to
// the orientation not shown is therefore found but not counted.
int visibleBackButtons(QWidget* page) {
  int shown = 0;
  for (BackButton* back : page->findChildren<BackButton*>()) shown += back->isVisible() ? 1 : 0;
  return shown;
}

}  // namespace

// The frame of a pushed game: a back control in both orientations, the tabs in the language and
// the landscape controls in the scheme switched to while it shows, the landscape controls clear of
// the game, and an upload button with nothing to send takes no place, in the bar or the panel.
TEST_F(ArcadeGamePageTest, TheFrameFollowsLiveSwitchesAndKeepsItsControlsClear) {
  CounterGamePlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  QCoreApplication::processEvents();
  ArcadeGameScaffold* frame = page->scaffold();
  EXPECT_EQ(visibleBackButtons(page), 1);
  const QList<ArcadeSyncStatusButton*> uploads = frame->findChildren<ArcadeSyncStatusButton*>();
  // One button is in the portrait bar and one in the landscape panel. The same two pointers are
  // checked again once the panel is open.
  ASSERT_EQ(uploads.size(), 2);
  for (ArcadeSyncStatusButton* upload : uploads) EXPECT_FALSE(upload->isVisible());

  AppLocalizations::setLocale(QStringLiteral("en"));
  // Delivers the events posted by the language switch, then lets the layout follow, before the
  // texts are read.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->tabBar()->tabText(1), QStringLiteral("My results"));
  EXPECT_EQ(page->historyTab()->emptyLabel()->text(), QStringLiteral("No completed games yet"));
  // Switches back on the same page, which checks the other direction and leaves the language as
  // the other tests expect it.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->tabBar()->tabText(2), QStringLiteral("Žebříček"));

  navigator->resize(1200, 600);
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->isLandscape());
  EXPECT_EQ(visibleBackButtons(page), 1);
  auto* panelButton = frame->findChild<QToolButton*>(QStringLiteral("arcadePanelButton"));
  auto* zoomButton = frame->findChild<QToolButton*>(QStringLiteral("arcadeZoomButton"));
  ASSERT_TRUE(panelButton && zoomButton);
  QWidget* view = game->view();
  // The board's place in the frame's coordinates, to be compared with each control mapped the same
  // way.
  const QRect viewRect(view->mapTo(frame, QPoint()), view->size());
  for (QToolButton* control : {panelButton, zoomButton}) {
    EXPECT_FALSE(QRect(control->mapTo(frame, QPoint()), control->size()).intersects(viewRect));
  }
  // The theme is one shared instance for the whole process, so its mode is remembered here and put
  // back after the loop.
  const ThemeMode before = Theme::instance().mode();
  // Going through both modes makes at least one of them a real change, whichever was set before.
  for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
    Theme::instance().setMode(mode);
    QCoreApplication::processEvents();
    // Read after the switch, so the expected ink is that of the scheme now in force; an icon drawn
    // once and kept would fail in one of the modes.
    const QString ink = Theme::instance().colors().onSurface.name();
    EXPECT_EQ(inkOf(panelButton->icon()).name(), ink);
    EXPECT_EQ(inkOf(zoomButton->icon()).name(), ink);
  }
  Theme::instance().setMode(before);

  frame->openPanelAtTab(1);
  QCoreApplication::processEvents();
  // Opening the panel shows its other contents, yet its upload button must stay hidden while there
  // is nothing to send.
  for (ArcadeSyncStatusButton* upload : uploads) EXPECT_FALSE(upload->isVisible());
  frame->closePanel();
}
