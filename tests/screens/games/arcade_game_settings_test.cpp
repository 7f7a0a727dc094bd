// The choices a game may make past the common life of the game page, on the counting game: the
// plain page, a landscape view of its own, lives, the page's "Nová hra", result dialog buttons, a
// clock and play time of its own, its own resume check with a kept finished game, and a panel of
// its own before the game.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "counter_game_plugin.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_lives_row.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Given to the fixture as the current time and also stamped on the records that storeSaved()
// writes.
const QDateTime kSettingsNow(QDate(2025, 7, 5), QTime(9, 3));

// The counting game with every setting switchable; lives are three less the points.
class SettingsGame : public arcade_test::CounterGamePlugin {
 public:
  using CounterGamePlugin::CounterGamePlugin;

  // Without an override the counting game's own list is used. An override that is an empty list
  // still counts as set.
  QList<ArcadeVariantChoice> variants() const override {
    return overrideVariants.value_or(CounterGamePlugin::variants());
  }
  bool usesPlainPage() const override { return plain; }
  // Null means the game has only its one board. Otherwise the label is made on first request and
  // the same one is returned afterwards, which the tests need because they compare it with the
  // widget on show.
  QWidget* landscapeView() override {
    if (!ownLandscape) return nullptr;
    if (!_wide) _wide = new QLabel(QStringLiteral("wide board"));
    return _wide;
  }
  // Gives the play view itself, a panel made once, or null when the setting is `none` and the page
  // is to show its usual picker.
  QWidget* preGameView() override {
    if (preGame == PreGame::board) return view();
    if (preGame == PreGame::panel && !_panel) _panel = new QLabel(QStringLiteral("own panel"));
    return _panel;
  }
  // Tied to the board case: a board that stands before the game also shows the result, so no
  // dialog is wanted.
  bool showsInlineResult() const override { return preGame == PreGame::board; }
  ArcadeNewGameButton newGameButton() const override { return newGame; }
  // Limited at zero, since points may pass three: two points leave 1 life, and five points leave 0
  // rather than -2. No value at all means that the game has no lives to show.
  std::optional<ArcadeLives> lives() const override {
    if (!withLives) return std::nullopt;
    return ArcadeLives{std::max(0, 3 - points), 3};
  }
  // The method is const, so the handler counts through a pointer to the mutable `reported`. That
  // pointer leads into this object, and the handler must not be called once the game is gone.
  QList<ArcadeDialogAction> resultDialogActions() const override {
    if (!withDialogAction) return {};
    int* count = &reported;
    return {{[] { return QStringLiteral("Nahlásit slovo"); }, [count] { ++*count; }}};
  }
  void phaseChanged(ArcadePhase phase) override { phases << phase; }
  bool usesPageClock() const override { return !ownClock; }
  // Without a value the page's own seconds are used; with one, it takes their place in the status
  // line, the result and the saved game.
  std::optional<qint64> playTimeSeconds() const override {
    if (!ownClock) return std::nullopt;
    return ownSeconds;
  }
  // Answers with whatever the test has set and counts how often the page asks. An unset answer
  // leaves the question to the page, which then looks for saved games itself.
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override {
    Q_UNUSED(context)
    Q_UNUSED(service)
    ++checks;
    const std::optional<ArcadeResumeChoice> choice = ownChoice;
    co_return choice;
  }
  // The default is a null string, which matches neither "easy" nor "hard", so nothing is kept
  // unless a test names a variant.
  bool keepsFinishedSavedGame(const QString& variant) const override {
    return keptVariant == variant;
  }
  bool clearsSavedGameOnStart() const override { return clearsOnStart; }
  bool startsNextGameAtOnce() const override { return nextAtOnce; }

  enum class PreGame { none, panel, board };
  bool plain = false;
  bool ownLandscape = false;
  PreGame preGame = PreGame::none;
  ArcadeNewGameButton newGame = ArcadeNewGameButton::none;
  bool withLives = false;
  bool withDialogAction = false;
  mutable int reported = 0;
  // Each phase in the order reported, so that a test can compare the whole course of a game and
  // not just its last state.
  QList<ArcadePhase> phases;
  bool ownClock = false;
  qint64 ownSeconds = 0;
  // Unset, the page asks its own question. Set but empty, the game has decided that there is
  // nothing to resume. Set with a saved game or a variant, the page uses that without asking.
  std::optional<ArcadeResumeChoice> ownChoice;
  int checks = 0;
  QString keptVariant;
  // True as for an ordinary game, where a start removes the variant's saved game.
  bool clearsOnStart = true;
  bool nextAtOnce = false;
  std::optional<QList<ArcadeVariantChoice>> overrideVariants;

 private:
  QLabel* _wide = nullptr;
  QLabel* _panel = nullptr;
};

// Works like the page test's fixture, but with a game whose settings each test chooses. It has its
// own open(), because those settings must be in place before the page exists.
class ArcadeGameSettingsTest : public testing_support::GamePageTest {
 protected:
  ArcadeGameSettingsTest() : GamePageTest({.now = kSettingsNow}) {}

  // Opens the page of a game set up by `setUp` and waits for its first-frame step (unless a saved
  // game's question holds it).
  ArcadeGamePage* open(SettingsGame*& game, const std::function<void(SettingsGame&)>& setUp = {},
                       bool awaitStart = true) {
    // A pop is the only moment at which these games may be saved, so leaving the page is how the
    // tests provoke a save.
    auto plugin = std::make_unique<SettingsGame>(arcadeSaveOnPop);
    game = plugin.get();
    // Runs before the page is constructed, so that settings read in its constructor are already
    // right.
    if (setUp) setUp(*game);
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/counter"));
    if (awaitStart) {
      // An EXPECT and not an ASSERT, because an ASSERT cannot be used in a function that returns a
      // value; the test goes on with a page that has not started.
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    }
    return page;
  }
  void resize(int width, int height) {
    navigator->resize(width, height);
    QCoreApplication::processEvents();
  }
  static void key(QWidget* page, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &event);
  }
  // The widget on top in the game tab: the picker, the game's own panel or its board.
  static QWidget* shownInGameTab(ArcadeGamePage* page) {
    return page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"))->currentWidget();
  }
  // The score is always 10 and need not agree with the points in `state`; tests that care about
  // the score check one saved later by the page.
  void storeSaved(const char* variant, const char* state, qint64 elapsed = 5) {
    runTask(service->saveGameState(
        std::make_shared<ArcadeSavedGame>(QStringLiteral("counter"), QString::fromLatin1(variant),
                                          QString::fromLatin1(state), 10, elapsed, kSettingsNow)));
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) {
    return service->getSavedGame(QStringLiteral("counter"), QString::fromLatin1(variant));
  }
  // Looks the button up by its visible text and gives null when no button matches. A dialog must
  // be open, as it is not checked here.
  QPushButton* dialogButton(const QString& text) const {
    for (QPushButton* button : dialog()->findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  // The place of `widget` in its row of actions.
  static int barIndex(QWidget* widget) {
    // A std::function because the search calls itself: a row of actions may be nested inside other
    // layouts of the same parent.
    std::function<int(QLayout*)> find = [&find, widget](QLayout* layout) -> int {
      if (!layout) return -1;
      // A direct hit gives the place within that layout alone, so two results can be compared only
      // for widgets in the same row.
      if (const int at = layout->indexOf(widget); at >= 0) return at;
      // An item that holds a widget has no layout, so the call receives null and answers -1, and
      // the search moves on.
      for (int i = 0; i < layout->count(); ++i)
        if (const int found = find(layout->itemAt(i)->layout()); found >= 0) return found;
      return -1;
    };
    return find(widget->parentWidget()->layout());
  }
};

TEST_F(ArcadeGameSettingsTest, ThePlainPageKeepsThePortraitLayoutInAWideWindow) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) {
    g.plain = true;
    g.ownLandscape = true;  // meaningless on the plain page
  });
  page->startNewGame();
  resize(1300, 600);
  ArcadeGameScaffold* frame = page->scaffold();
  EXPECT_FALSE(frame->isLandscape());
  EXPECT_TRUE(frame->tabBar()->isVisible());
  EXPECT_TRUE(game->view()->isVisible()) << "the portrait board, under the tabs";
  // Even at 1300 wide the seconds have no unit, which shows that the status is asked for in its
  // portrait form.
  EXPECT_EQ(frame->subtitle(), QStringLiteral("0 b • 0")) << "the portrait status line";
  frame->setCurrentIndex(2);
  EXPECT_TRUE(page->leaderboardTab()->isVisible()) << "tabs switch as in portrait";
  // The button exists on the plain page too, so its visibility is what has to be checked.
  EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("arcadePanelButton"))->isVisible());

  // The same game without the plain page turns at once: status and board follow the turn.
  SettingsGame* turning = nullptr;
  // Back to portrait first, so that the second game starts there and the turn can be watched with
  // a game running.
  resize(400, 700);
  ArcadeGamePage* other = open(turning, [](SettingsGame& g) { g.ownLandscape = true; });
  other->startNewGame();
  auto* boards = other->findChild<QStackedWidget*>(QStringLiteral("arcadeGameViews"));
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(boards->currentWidget(), turning->view());
  resize(1300, 600);
  ASSERT_TRUE(other->scaffold()->isLandscape());
  EXPECT_EQ(boards->currentWidget(), turning->landscapeView());
  // No tick has happened, so the new form of the line can come only from the turn itself.
  EXPECT_EQ(other->scaffold()->subtitle(), QStringLiteral("0 b • 0 s")) << "before any tick";
  EXPECT_TRUE(turning->landscapeView()->isVisible());
  resize(400, 700);
  EXPECT_EQ(boards->currentWidget(), turning->view());
  EXPECT_EQ(other->scaffold()->subtitle(), QStringLiteral("0 b • 0"));
}

TEST_F(ArcadeGameSettingsTest, TheLivesRowShowsWithAGameBetweenHelpAndUploadAndFollowsIt) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) { g.withLives = true; });
  ArcadeLivesRow* hearts = page->livesRow();
  EXPECT_FALSE(hearts->isVisible()) << "no game, no hearts";
  page->startNewGame();
  ASSERT_TRUE(hearts->isVisible());
  EXPECT_EQ(hearts->left(), 3);
  EXPECT_EQ(hearts->total(), 3);
  // A fixed height, so the hearts do not stretch the row of actions they stand in.
  EXPECT_EQ(hearts->sizeHint().height(), 20);
  auto* help = page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton"));
  QWidget* upload = nullptr;  // the portrait one; the panel's waits parked
  for (ArcadeSyncStatusButton* button : page->findChildren<ArcadeSyncStatusButton*>())
    if (barIndex(button) >= 0) upload = button;
  ASSERT_NE(upload, nullptr);
  // The two comparisons together fix the order help, hearts, upload, without depending on exact
  // places or on other buttons in the row.
  EXPECT_LT(barIndex(help), barIndex(hearts));
  EXPECT_LT(barIndex(hearts), barIndex(upload));

  key(page, Qt::Key_Up);
  key(page, Qt::Key_Up);
  // Two points taken from three lives.
  EXPECT_EQ(hearts->left(), 1);
  // Three more presses make five points, two more than there are lives, which reaches the lower
  // limit.
  for (int i = 0; i < 3; ++i) key(page, Qt::Key_Up);
  EXPECT_EQ(hearts->left(), 0) << "never below none";
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(hearts->isVisible()) << "the finished game keeps its hearts under the dialog";
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([page] { return !page->hasGame(); }));
  EXPECT_FALSE(hearts->isVisible());
  // The first `choosing` is reported when the page opens and the last when the dialog's button
  // drops the game. A phase reported twice would show here as well.
  EXPECT_EQ(game->phases, (QList<ArcadePhase>{ArcadePhase::choosing, ArcadePhase::playing,
                                              ArcadePhase::finished, ArcadePhase::choosing}));

  // A game without lives never shows the row.
  SettingsGame* plain = nullptr;
  ArcadeGamePage* without = open(plain);
  without->startNewGame();
  EXPECT_FALSE(without->livesRow()->isVisible());
}

TEST_F(ArcadeGameSettingsTest, ThePagesNewGameDropsTheGameUnsaved) {
  for (const ArcadeNewGameButton place :
       {ArcadeNewGameButton::beforeHelp, ArcadeNewGameButton::afterHelp}) {
    SCOPED_TRACE(static_cast<int>(place));
    storeSaved("easy", "{\"points\":1}");
    SettingsGame* game = nullptr;
    ArcadeGamePage* page = open(
        game, [place](SettingsGame& g) { g.newGame = place; }, /*awaitStart=*/false);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
    ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
    const QList<QToolButton*> buttons =
        page->findChildren<QToolButton*>(QStringLiteral("arcadePageNewGame"));
    ASSERT_EQ(buttons.size(), 2) << "one in each row of actions";
    // Portrait and landscape each have their own button, and only the one in the row on show can
    // be clicked as a user would.
    QToolButton* button = buttons[0]->isVisible() ? buttons[0] : buttons[1];
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Nová hra"));
    auto* help = page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton"));
    // Compares two truths, so one line serves both passes: the button must stand before help
    // exactly when that place was asked for.
    EXPECT_EQ(barIndex(button) < barIndex(help), place == ArcadeNewGameButton::beforeHelp);

    // Brings the running game to two points while the record still says one, so a wrong save would
    // change the stored text.
    key(page, Qt::Key_Up);
    button->click();
    EXPECT_FALSE(page->hasGame());
    EXPECT_FALSE(page->clock()->isActive());
    EXPECT_EQ(shownInGameTab(page), page->variantSelector());
    // Leaving now saves nothing: the saved game is the one resumed, untouched.
    ASSERT_TRUE(navigator->maybePop());
    QTest::qWait(50);
    ASSERT_TRUE(saved("easy"));
    EXPECT_EQ(saved("easy")->stateJson, QStringLiteral("{\"points\":1}"));
    // Removes the record so that the second pass begins as the first did.
    runTask(service->clearSavedGame(QStringLiteral("counter"), QStringLiteral("easy")));
  }
}

TEST_F(ArcadeGameSettingsTest, AResultDialogButtonRunsItsHandlerAndTheDialogStays) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) { g.withDialogAction = true; });
  page->startNewGame();
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QPushButton* report = dialogButton(QStringLiteral("Nahlásit slovo"));
  ASSERT_NE(report, nullptr);
  QPushButton* newGame = dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"));
  // Positions are mapped into the dialog, since the two buttons may have different parents. The
  // game's own button stands to the left of the new game button.
  EXPECT_LT(report->mapTo(dialog(), QPoint(0, 0)).x(), newGame->mapTo(dialog(), QPoint(0, 0)).x());
  report->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(game->reported, 1);
  EXPECT_NE(dialog(), nullptr);
  newGame->click();
  ASSERT_TRUE(waitUntil([page] { return !page->hasGame(); }));
  // Still one: closing the dialog through its own button does not run the game's handler.
  EXPECT_EQ(game->reported, 1);
}

TEST_F(ArcadeGameSettingsTest, AGameWithoutPicturesMayStartItsNextGameAtOnce) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) { g.nextAtOnce = true; });
  // A variant other than the first, so that the next game can be seen to keep the choice.
  page->variantSelector()->buttonOf(QStringLiteral("hard"))->click();
  page->startNewGame();
  key(page, Qt::Key_Up);
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  // Created a second time with the same variant and without going through the picker.
  EXPECT_EQ(game->created, (QStringList{QStringLiteral("hard"), QStringLiteral("hard")}));
  // The single point of the finished game must not carry over, although the plug-in object is the
  // same.
  EXPECT_EQ(game->points, 0);
  EXPECT_EQ(shownInGameTab(page), game->view());
}

TEST_F(ArcadeGameSettingsTest, AGameWithItsOwnClockStoresItsOwnPlayTime) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) { g.ownClock = true; });
  page->startNewGame();
  EXPECT_TRUE(page->isPlaying());
  EXPECT_FALSE(page->clock()->isActive());
  // Called by hand to show that the page ignores even a direct tick while the game keeps its own
  // time.
  page->tick();
  EXPECT_EQ(page->elapsedSeconds(), 0) << "the page's clock never ticks";
  game->ownSeconds = 42;
  // With no clock ticking, this signal is what makes the page read the 42 seconds and rewrite its
  // status line.
  emit game->statusChanged();
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("0 b • 42"));
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const Json body = server.requestsTo("POST", QStringLiteral("/api/v2/arcade/result"))[0].json();
  EXPECT_EQ(body["playTimeSeconds"], 42);
  EXPECT_NE(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultDetail")), nullptr);
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultDetail"))->text(),
            QStringLiteral("Čas: 00:42"));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  // The old dialog must be gone before the next page opens, or the wait for the resume question
  // would find this one.
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));

  // A resumed game keeps its clock off; a save carries the game's own time.
  storeSaved("hard", "{\"points\":2}", 7);
  SettingsGame* again = nullptr;
  ArcadeGamePage* next = open(
      again,
      [](SettingsGame& g) {
        g.ownClock = true;
        g.ownSeconds = 9;
      },
      /*awaitStart=*/false);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([next] { return next->isPlaying(); }));
  EXPECT_FALSE(next->clock()->isActive());
  ASSERT_TRUE(navigator->maybePop());
  // The record exists from the beginning, so waiting for its presence would prove nothing; the
  // wait is for the 9 to replace the 7.
  ASSERT_TRUE(waitUntil([this] { return saved("hard") && saved("hard")->elapsedSeconds == 9; }));
}

TEST_F(ArcadeGameSettingsTest, AGameThatChecksItselfDecidesAndKeepsItsFinishedGame) {
  // Saved games of two variants; the page's own question would offer "easy".
  storeSaved("easy", "{\"points\":1}");
  storeSaved("hard", "{\"points\":4,\"done\":true}");
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [this](SettingsGame& g) {
    // The record is read and dereferenced while the game is being set up, so it must have been
    // stored before open() is called.
    g.ownChoice = ArcadeResumeChoice{*saved("hard"), std::nullopt};
    g.keptVariant = QStringLiteral("hard");
  });
  EXPECT_EQ(game->checks, 1);
  EXPECT_EQ(dialog(), nullptr) << "no question of the page's";
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_TRUE(page->hasGame());
  // The restored state says it is done, so the page has a game to show but neither plays it nor
  // starts its clock.
  EXPECT_FALSE(page->isPlaying()) << "shown as it ended";
  // Time for a wrong deletion to happen, as a finished game's record would usually be removed.
  QTest::qWait(50);
  EXPECT_TRUE(saved("hard")) << "the finished game's saved game stays";
  EXPECT_TRUE(saved("easy"));

  // An answer of a variant only selects it.
  SettingsGame* second = nullptr;
  ArcadeGamePage* next = open(second, [](SettingsGame& g) {
    g.ownChoice = ArcadeResumeChoice{std::nullopt, QStringLiteral("hard")};
  });
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(next->hasGame());
  EXPECT_EQ(next->currentVariant(), QStringLiteral("hard"));
  EXPECT_TRUE(next->variantSelector()->buttonOf(QStringLiteral("hard"))->isChecked());
}

TEST_F(ArcadeGameSettingsTest, AKeptGameIsSavedAsItEndedAndAStartMayLeaveItAlone) {
  storeSaved("easy", "{\"points\":7}");
  SettingsGame* game = nullptr;
  ArcadeGamePage* page = open(game, [](SettingsGame& g) {
    g.ownChoice = ArcadeResumeChoice{};  // decided: nothing to resume
    g.keptVariant = QStringLiteral("easy");
    g.clearsOnStart = false;
  });
  // Starts "easy", the variant of the stored record, which is the case in which an ordinary start
  // would delete it.
  page->startNewGame();
  QTest::qWait(50);
  ASSERT_TRUE(saved("easy")) << "the start left it to the game";
  for (int i = 0; i < 3; ++i) key(page, Qt::Key_Up);
  page->tick();
  key(page, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  // The old record has no "true" in its text, so this waits for the save made at the end and is
  // not satisfied by the one already there.
  ASSERT_TRUE(waitUntil([this] { return saved("easy")->stateJson.contains(u"true"); }));
  // Three points, ten each, and one tick give the three values checked here; the seven points of
  // the old record are gone.
  EXPECT_EQ(saved("easy")->stateJson, QStringLiteral("{\"points\":3,\"done\":true}"));
  EXPECT_EQ(saved("easy")->score, 30);
  EXPECT_EQ(saved("easy")->elapsedSeconds, 1);

  // Without the setting the end deletes it, as every game's.
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
  SettingsGame* other = nullptr;
  ArcadeGamePage* next = open(other, [](SettingsGame& g) {
    g.ownChoice = ArcadeResumeChoice{};
    // The start is told to leave the record alone, so that its disappearance below can be put down
    // to the end of the game.
    g.clearsOnStart = false;
  });
  next->startNewGame();
  key(next, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  // The kept record of the first half is still stored when this game opens, so there is something
  // to delete.
  ASSERT_TRUE(waitUntil([this] { return !saved("easy"); }));
}

TEST_F(ArcadeGameSettingsTest, APanelOfItsOwnStandsBeforeTheGame) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page =
      open(game, [](SettingsGame& g) { g.preGame = SettingsGame::PreGame::panel; });
  // The getter returns the label it has already made, so this is the very widget the page is
  // showing.
  QWidget* panel = game->preGameView();
  EXPECT_EQ(shownInGameTab(page), panel);
  // The page offers no picker here, so the game's panel chooses the variant and starts the game
  // through signals, and the page must obey them.
  emit game->variantRequested(QStringLiteral("hard"));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  emit game->startRequested();
  EXPECT_EQ(game->created, QStringList{QStringLiteral("hard")});
  EXPECT_TRUE(page->isPlaying());
  // Drops the running game and returns to the panel, without passing through an end or a result.
  emit game->choiceRequested();
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(shownInGameTab(page), panel);
  // Another variant picked during a game drops it: no result is stored under the new variant.
  emit game->startRequested();
  // A point is scored first, so that the dropped game would have had something to send.
  key(page, Qt::Key_Up);
  emit game->variantRequested(QStringLiteral("easy"));
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(page->currentVariant(), QStringLiteral("easy"));
  EXPECT_EQ(shownInGameTab(page), panel);
  // Return would end a running game. With the game dropped it must do nothing, which the request
  // count confirms.
  key(page, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(server.count("POST", QStringLiteral("/api/v2/arcade/result")), 0);

  // The variants change under the frame's choice: a locked one opens, the start follows.
  SettingsGame* other = nullptr;
  ArcadeGamePage* next = open(other);
  ArcadeVariantSelector* selector = next->variantSelector();
  // A disabled variant can still become the current one through the signal; it is the start that
  // is refused.
  emit other->variantRequested(QStringLiteral("locked"));
  EXPECT_FALSE(selector->startButton()->isEnabled()) << "a disabled choice does not start";
  QList<ArcadeVariantChoice> choices = other->variants();
  // The third choice is "locked". The copied list is changed and takes effect only once it is set
  // as the override and the signal is sent.
  choices[2].disabled = false;
  choices[2].description = QStringLiteral("otevřeno");
  other->overrideVariants = choices;
  emit other->variantsChanged();
  // The selection stayed on "locked" throughout, so the start button must be enabled again by the
  // new list and not by another choice.
  EXPECT_TRUE(selector->buttonOf(QStringLiteral("locked"))->isEnabled());
  EXPECT_TRUE(selector->buttonOf(QStringLiteral("locked"))->text().endsWith(u"otevřeno"));
  EXPECT_TRUE(selector->startButton()->isEnabled());
}

TEST_F(ArcadeGameSettingsTest, ABoardThatWaitsForItsFirstMoveIsItsOwnPanel) {
  SettingsGame* game = nullptr;
  ArcadeGamePage* page =
      open(game, [](SettingsGame& g) { g.preGame = SettingsGame::PreGame::board; });
  // The board is the game's own view, and the same widget must stay on show before the game,
  // during it, after its end and after the next choice.
  EXPECT_EQ(shownInGameTab(page), game->view());
  emit game->startRequested();  // the first move
  EXPECT_TRUE(page->isPlaying());
  key(page, Qt::Key_Return);
  // The request is the only outward sign that the end was handled, as no dialog will open to wait
  // for.
  ASSERT_TRUE(
      waitUntil([this] { return server.count("POST", QStringLiteral("/api/v2/arcade/result")); }));
  QTest::qWait(50);
  EXPECT_EQ(dialog(), nullptr) << "the result shows in the board";
  EXPECT_EQ(shownInGameTab(page), game->view());
  emit game->choiceRequested();  // "Znovu"
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(shownInGameTab(page), game->view());
}

}  // namespace
