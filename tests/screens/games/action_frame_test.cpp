// The game page's frame for games that move on their own and for games that pause when saved, on
// small games under manual frame tickers: the frame clock and its steps, the seconds of play, the
// end found by a frame, the plain page's one save moment (leaving the game tab), held keys, the
// pause-and-save against the save that keeps playing, and the leaderboard's variant.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "counter_game_plugin.h"
#include "game_logic/arcade/frame_ticker.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/lifecycle/fake_app_lifecycle.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Serves both as the fixture's "now" and as the time stamped on the games storeSaved writes, so no
// test here depends on the real date.
const QDateTime kRollingNow(QDate(2025, 7, 5), QTime(9, 3));

// A ball rolling along a 10 m track at 1 m/s, 3 m/s while Right is held; past the end the game is
// over. Its state is {"x": metres}. Every step it was given is kept.
class RollingGame : public ArcadeGamePlugin {
 public:
  // "rolling" is also the key under which the tests store, look up and count this game's saved
  // state and results, so the two have to change together.
  ArcadeGameIdentity identity() const override {
    return {"rolling", "sports_baseball", QColor(Qt::darkBlue).rgba(), "Kutálení"};
  }
  // A help id is given although showsHelpButton refuses the button. The missing button checked
  // further down is therefore the flag's doing and not the result of having no help to show.
  std::optional<QString> helpId() const override { return QStringLiteral("lights_out"); }
  QList<ArcadeVariantChoice> variants() const override {
    return {{QStringLiteral("short"), QStringLiteral("Krátká")},
            {QStringLiteral("long"), QStringLiteral("Dlouhá")}};
  }
  // Tests that pick no variant find their results and saved games under "short".
  QString defaultVariant() const override { return QStringLiteral("short"); }
  // The physics games' frame: the plain page with the upload button alone, saved only when the
  // game tab is left.
  int saveMoments() const override { return arcadeSaveOnGameTabLeft; }
  bool usesPlainPage() const override { return true; }
  bool showsHelpButton() const override { return false; }
  bool advancesByFrames() const override { return true; }
  bool unclampedFrameTime() const override { return unclamped; }
  // The label is built at the first call and the same one is handed out afterwards.
  QWidget* view() override {
    if (!_view) _view = new QLabel(QStringLiteral("track"));
    return _view;
  }
  // Returning false for other keys marks them as not taken. The counter grows with each Right
  // press that reaches the game, so a press the page holds back shows as an unchanged count.
  bool keyDown(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Right) return false;
    held = true;
    ++presses;
    return true;
  }
  bool keyUp(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Right) return false;
    held = false;
    ++releases;
    return true;
  }
  // The step is recorded before the move, exactly as the page gave it, so the tests can check the
  // page's clamping apart from the ball's speed.
  void advance(double seconds) override {
    steps << seconds;
    x += seconds * (held ? 3.0 : 1.0);
    // With endsBySignal off nothing is announced here, and the page has to find the end through
    // isFinished. Both routes use the same 10 m limit.
    if (x >= 10.0 && endsBySignal) emit ended();
  }
  // Position and held key start afresh, but steps, presses and releases keep growing across games,
  // so a test that starts twice would see the sum.
  void create(const QString& variant) override {
    Q_UNUSED(variant)
    x = 0;
    held = false;
  }
  void restore(const ArcadeSavedGame& saved) override {
    // The order of the checks matters: the text must parse and be an object before "x" is looked
    // up in it. Whatever fails is reported as ArcadeRestoreError, and x keeps its old value.
    const std::optional<Json> state = json::parse(saved.stateJson.toUtf8());
    if (!state || !state->is_object() || !(*state)["x"].is_number())
      throw ArcadeRestoreError("no position in the saved game");
    x = (*state)["x"].get<double>();
  }
  bool isFinished() const override { return x >= 10.0; }
  // The compact dump is compared as text by the save test, which expects {"x":0.04} with no
  // spaces.
  QString stateJson() const override { return QString::fromStdString(Json{{"x", x}}.dump()); }
  // Metres are cut down, not rounded: at 2.5 m the score is 2, and an end at 10.006 m scores 10.
  qint64 currentScore() const override { return qint64(x); }
  QString statusLine(qint64 elapsed, bool landscape) const override {
    Q_UNUSED(landscape)
    return QStringLiteral("%1 m • %2 s").arg(qint64(x)).arg(elapsed);
  }
  // Besides building the result, this notes whether the page had already stopped playing and
  // halted both tickers when it asked. A false entry in endsSeen means the end was requested too
  // early. Without a page set nothing is noted.
  ArcadeGameEnd end(qint64 elapsed) const override {
    // What the page had done by the time it asked for the end.
    if (page)
      endsSeen << (!page->isPlaying() && !page->frameTicker()->isRunning() &&
                   !page->secondTicker()->isRunning());
    ArcadeGameEnd e;
    e.score = qint64(x);
    e.metadata = Json{{"x", x}};
    e.details = {QStringLiteral("Čas: ") + formatArcadeDuration(elapsed)};
    e.title = QStringLiteral("Dokutáleno");
    return e;
  }

  double x = 0;
  bool held = false;
  int presses = 0;
  int releases = 0;
  bool unclamped = false;
  bool endsBySignal = false;
  QList<double> steps;
  // Set by open() once the page exists. It is used only to look at the page from end().
  ArcadeGamePage* page = nullptr;
  // Mutable because end() is const and still has to record what it saw.
  mutable QList<bool> endsSeen;

 private:
  QLabel* _view = nullptr;
};

class ActionFrameTest : public testing_support::GamePageTest {
 protected:
  ActionFrameTest() : GamePageTest({.now = kRollingNow}) {}
  // The fake lifecycle and the ticker factory go in before the base fixture sets itself up, so
  // whatever is created from then on finds them. TearDown goes the other way round, keeping both
  // in place until the base fixture has finished.
  void SetUp() override {
    AppLifecycleSource::install(&lifecycle);
    // Time stands still until a test advances a ticker by hand. The casts in frames() and
    // seconds() rely on this factory being the one in use.
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
    GamePageTest::SetUp();
  }
  void TearDown() override {
    GamePageTest::TearDown();
    installFrameTickerFactory({});
    AppLifecycleSource::install(nullptr);
  }

  // Opens the rolling game's page and waits for its first-frame step, unless a saved game's
  // question holds it.
  ArcadeGamePage* open(RollingGame*& game, bool unclamped = false, bool awaitStart = true) {
    // The raw pointer is taken before the plugin is moved into the page. It lets the test reach
    // the game, but is good only as long as the page keeps the plugin.
    auto plugin = std::make_unique<RollingGame>();
    game = plugin.get();
    // Set before the page is constructed, so the page sees the right value whenever it first asks
    // for it.
    game->unclamped = unclamped;
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    game->page = page;
    navigator->push(page, QStringLiteral("/home/games/rolling"));
    if (awaitStart) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    }
    return page;
  }
  // The cast is unchecked: it holds because SetUp makes the factory return manual tickers, and
  // would be undefined behaviour with another kind.
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  static ManualFrameTicker* seconds(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->secondTicker());
  }
  // sendEvent delivers before it returns, so the game's counters can be checked on the next line,
  // and the event may live on the stack. The repeat flag marks the event as the system's
  // auto-repeat.
  static void key(QWidget* page, QEvent::Type type, int key, bool repeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(page, &event);
  }
  // elapsed is the play time a resumed page counts on from: a game stored with 12 opens at 12
  // seconds after the resume.
  void storeSaved(const char* game, const char* variant, const char* state, qint64 elapsed) {
    runTask(service->saveGameState(
        std::make_shared<ArcadeSavedGame>(QString::fromLatin1(game), QString::fromLatin1(variant),
                                          QString::fromLatin1(state), 0, elapsed, kRollingNow)));
  }
  // Presses a button of the open dialog by its object name. The assertions make this a void
  // function, and a failure returns from here alone: the calling test runs on.
  void answer(const char* button) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* press = dialog()->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(press, nullptr);
    press->click();
  }

  // Installed by address in SetUp, so it has to be uninstalled in TearDown before this fixture is
  // destroyed.
  FakeAppLifecycle lifecycle;
};

// Four frames give three steps, since the first has nothing to be measured from. The 3 s gap
// becomes 0.05 s when clamped and stays 3.0 s when not, and the 20 ms after it is 0.02 s either
// way, so time cut off by the clamp is not handed in later.
TEST_F(ActionFrameTest, TheFirstFrameOnlySetsTheReferenceAndAStallMovesAtMostOneTwentieth) {
  struct Case {
    bool unclamped;
    QList<double> steps;  // of frames 16 ms, 16 ms, 3 s and 20 ms after the start
  };
  const QList<Case> cases = {{false, {0.016, 0.05, 0.02}}, {true, {0.016, 3.0, 0.02}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unclamped ? "unclamped" : "clamped");
    RollingGame* game = nullptr;
    ArcadeGamePage* page = open(game, c.unclamped);
    page->startNewGame();
    // The gaps are in microseconds: 16'000 is 16 ms.
    for (qint64 gap : {16'000, 16'000, 3'000'000, 20'000}) frames(page)->advance(gap);
    // A hard assertion, because the loop below indexes steps by the expected length and would read
    // past the end of a shorter list.
    ASSERT_EQ(game->steps.size(), c.steps.size());
    for (qsizetype i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(game->steps[i], c.steps[i], 1e-9);
    // Popping this page writes no saved game, as its only save moment is leaving the game tab, so
    // the second case opens without a resume question.
    navigator->maybePop();
  }

  // A resume starts from a still frame as well.
  storeSaved("rolling", "long", "{\"x\":2.5}", 12);
  RollingGame* resumed = nullptr;
  ArcadeGamePage* page = open(resumed, false, false);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_TRUE(page->isPlaying());
  // Even 5 s before the first frame after a resume moves nothing: that frame is the reference, and
  // x stays at the stored 2.5. The next 10 ms frame then gives a step of 0.01 s alone.
  frames(page)->advance(5'000'000);
  EXPECT_TRUE(resumed->steps.isEmpty());
  EXPECT_DOUBLE_EQ(resumed->x, 2.5);
  frames(page)->advance(10'000);
  EXPECT_EQ(resumed->steps, QList<double>{0.01});
}

// The second ticker measures from its start, unlike the frame ticker. From 12 s, 0.6 s adds
// nothing and 1.2 s in total makes 13. A 5 s frame adds one more, giving 14, and restarts the
// measure, so the 0.999 s that follows falls just short.
TEST_F(ActionFrameTest, PlayTimeCountsOneSecondAFrameAndNothingWhilePaused) {
  storeSaved("rolling", "short", "{\"x\":1}", 12);
  RollingGame* game = nullptr;
  ArcadeGamePage* page = open(game, false, false);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_EQ(page->elapsedSeconds(), 12);
  EXPECT_FALSE(page->clock()->isActive()) << "the second ticker counts instead";
  seconds(page)->advance(600'000);
  EXPECT_EQ(page->elapsedSeconds(), 12) << "no whole second of play yet";
  seconds(page)->advance(600'000);
  EXPECT_EQ(page->elapsedSeconds(), 13);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("1 m • 13 s"));
  seconds(page)->advance(5'000'000);
  EXPECT_EQ(page->elapsedSeconds(), 14) << "a long frame counts one second";
  seconds(page)->advance(999'000);
  EXPECT_EQ(page->elapsedSeconds(), 14) << "the mark moved to the long frame";

  // Paused on another tab, no ticker runs and nothing counts.
  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  EXPECT_FALSE(frames(page)->isRunning());
  EXPECT_FALSE(seconds(page)->isRunning());
  // Advancing a stopped ticker must reach nobody, so three seconds spent on the other tab leave
  // the count at 14.
  seconds(page)->advance(3'000'000);
  EXPECT_EQ(page->elapsedSeconds(), 14);

  // A new game counts from its own start.
  page->scaffold()->setCurrentIndex(0);
  // Started straight from the paused game: the count returns to 0 and no fraction of the old
  // game's second is carried over. 0.9 s and 0.1 s then make exactly one second, which already
  // counts.
  page->startNewGame();
  EXPECT_EQ(page->elapsedSeconds(), 0);
  seconds(page)->advance(900'000);
  EXPECT_EQ(page->elapsedSeconds(), 0);
  seconds(page)->advance(100'000);
  EXPECT_EQ(page->elapsedSeconds(), 1);
}

// isStarted tells that the page has finished opening, not that a game is on. Between the two both
// tickers must stand still, and startNewGame sets them going.
TEST_F(ActionFrameTest, NoTickerRunsWhileNoGameRuns) {
  RollingGame* game = nullptr;
  ArcadeGamePage* page = open(game);
  EXPECT_FALSE(frames(page)->isRunning());
  EXPECT_FALSE(seconds(page)->isRunning());
  page->startNewGame();
  EXPECT_TRUE(frames(page)->isRunning());
  EXPECT_TRUE(seconds(page)->isRunning());
  // Left by the stack being replaced: the page is off screen, its tickers stop.
  navigator->setPages({navigator->pages().first()});
  EXPECT_FALSE(frames(page)->isRunning());
  EXPECT_FALSE(seconds(page)->isRunning());
}

TEST_F(ActionFrameTest, AnEndFoundByAFrameStopsTheTickersBeforeTheResultAndEndsOnce) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "the game says it ended" : "the page finds it finished");
    // Both passes share one service, so the second finds the first one's result already stored.
    // Counting from here keeps the check at one new result for each pass.
    const qsizetype before =
        service->getHistory(QStringLiteral("rolling"), QStringLiteral("short")).size();
    RollingGame* game = nullptr;
    ArcadeGamePage* page = open(game);
    game->endsBySignal = bySignal;
    page->startNewGame();
    // Placed after startNewGame, which has just set the ball to 0. The first frame below is only
    // the reference, and the second moves it by 0.016 m to 10.006, past the end.
    game->x = 9.99;
    frames(page)->advance(16'000);
    frames(page)->advance(16'000);
    EXPECT_FALSE(page->isPlaying());
    EXPECT_FALSE(frames(page)->isRunning());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // Without this check the next one would pass on an empty list, that is, if the page had never
    // asked for the end.
    EXPECT_FALSE(game->endsSeen.isEmpty());
    EXPECT_FALSE(game->endsSeen.contains(false)) << "asked for its end while still running";
    // A further frame after the end must add no second result.
    frames(page)->advance(16'000);
    EXPECT_EQ(service->getHistory(QStringLiteral("rolling"), QStringLiteral("short")).size(),
              before + 1)
        << "one result";
    // The dialog is answered before the next pass, which waits for a dialog of its own and would
    // take a leftover one for it.
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
    navigator->maybePop();
  }
}

TEST_F(ActionFrameTest, OnlyLeavingTheGameTabSavesAndPausesThePlainPage) {
  RollingGame* game = nullptr;
  ArcadeGamePage* page = open(game);
  // The app bar's one action is the upload button.
  EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")), nullptr);
  page->startNewGame();
  frames(page)->advance(16'000);
  // 40 ms is below the 50 ms clamp and the key is not held, so the ball rolls 0.04 m, the position
  // the save must contain.
  frames(page)->advance(40'000);
  // Neither state is among this game's save moments, so the game has to play on through both.
  lifecycle.set(AppLifecycleState::paused);
  lifecycle.set(AppLifecycleState::detached);
  EXPECT_TRUE(page->isPlaying()) << "the application's pause is none of this game's";
  // That something does not happen cannot be waited for, so the event loop gets a short while in
  // which a wrong save could land.
  QTest::qWait(30);
  EXPECT_FALSE(saved("rolling", "short"));

  page->scaffold()->setCurrentIndex(1);  // "Moje výsledky"
  EXPECT_TRUE(page->isPaused());
  EXPECT_FALSE(page->isPlaying());
  // The pause takes effect at once, while the save reaches the store later and needs waiting for.
  ASSERT_TRUE(waitUntil([this] { return saved("rolling", "short") != nullptr; }));
  EXPECT_EQ(saved("rolling", "short")->stateJson, QStringLiteral("{\"x\":0.04}"));
  page->scaffold()->setCurrentIndex(0);  // "Hra" again
  EXPECT_TRUE(page->isPaused()) << "coming back resumes nothing";
  EXPECT_FALSE(frames(page)->isRunning());
  key(page, QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(game->presses, 0) << "a paused game takes no keys";
  navigator->maybePop();

  // The next opening offers what the tab change saved; a game left without a tab change is not
  // saved over it.
  RollingGame* next = nullptr;
  // The stored game brings up the question and the page does not start until it is answered, hence
  // no waiting inside open().
  ArcadeGamePage* again = open(next, false, false);
  answer("arcadeResumeNewGame");
  ASSERT_TRUE(waitUntil([again] { return again->isStarted(); }));
  again->startNewGame();
  frames(again)->advance(16'000);
  frames(again)->advance(30'000);
  navigator->maybePop();
  QTest::qWait(30);
  // Holds only if the discard removed the 0.04 m game and the pop wrote nothing in its place.
  EXPECT_FALSE(saved("rolling", "short"));
}

TEST_F(ActionFrameTest, AutoRepeatedPressesAndReleasesNeverLetGoOfAHeldControl) {
  RollingGame* game = nullptr;
  ArcadeGamePage* page = open(game);
  key(page, QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(game->presses, 0) << "no keys without a game";
  page->startNewGame();
  key(page, QEvent::KeyPress, Qt::Key_Right);
  // Holding the key: the system repeats it as release and press pairs.
  for (int i = 0; i < 3; ++i) {
    // The flag marks both halves of the pair. If the release were let through, the ball would slow
    // to 1 m/s or the counters would grow. With all three pairs dropped they stay at one press and
    // no release.
    key(page, QEvent::KeyRelease, Qt::Key_Right, true);
    key(page, QEvent::KeyPress, Qt::Key_Right, true);
  }
  EXPECT_TRUE(game->held);
  EXPECT_EQ(game->presses, 1);
  EXPECT_EQ(game->releases, 0);
  frames(page)->advance(16'000);
  frames(page)->advance(20'000);
  // Only the second frame moves the ball: 0.02 s at the held speed of 3 m/s is 0.06 m, against
  // 0.02 m had the control been let go.
  EXPECT_DOUBLE_EQ(game->x, 0.06) << "held all the while";
  key(page, QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_FALSE(game->held);
  EXPECT_EQ(game->releases, 1);
}

// The counting game saved at the application's pause, detach and a pop, pausing there or not.
class PausingCounter : public arcade_test::CounterGamePlugin {
 public:
  // The base class gets the three save moments. The application's inactive state is not one of
  // them, which the test uses as its case without a save.
  PausingCounter(bool pauses)
      : CounterGamePlugin(arcadeSaveOnPop | arcadeSaveOnPause | arcadeSaveOnDetach),
        _pauses(pauses) {}
  // The single difference between the two kinds of game in the test below.
  bool pausesWhenSaved() const override { return _pauses; }

 private:
  bool _pauses;
};

// Runs each kind of game through each application state. Only a save in a pausing game stops play:
// without a save, or in a game that plays on, the page must still be playing with its clock
// active.
TEST_F(ActionFrameTest, APausingGameStopsAtItsSavesAndAnotherPlaysOn) {
  struct Case {
    const char* name;
    AppLifecycleState state;
  };
  // Neighbouring entries differ, and so do the last and the first, so each pass after the first
  // sets a state other than the one before it. The lifecycle is not reset between passes.
  const QList<Case> moments = {{"paused", AppLifecycleState::paused},
                               {"detached", AppLifecycleState::detached},
                               {"inactive: no save", AppLifecycleState::inactive}};
  for (const bool pauses : {true, false}) {
    for (const Case& c : moments) {
      SCOPED_TRACE(std::string(c.name) + (pauses ? ", pausing" : ", playing on"));
      // A saved game left by the pass before would bring up the resume question and would also
      // satisfy the wait for this pass's save.
      runTask(service->clearSavedGame(QStringLiteral("counter"), QStringLiteral("easy")));
      auto plugin = std::make_unique<PausingCounter>(pauses);
      auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
      navigator->push(page, QStringLiteral("/home/games/counter"));
      ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
      page->startNewGame();
      // One second of play counted by hand, so the saved game is expected to hold 1.
      page->tick();
      lifecycle.set(c.state);
      // The expectation is read from the case's name: a name containing "no save" means nothing is
      // stored. Rewording a name can therefore change what is tested.
      const bool saves = std::string(c.name).find("no save") == std::string::npos;
      const auto stored = [this] { return saved("counter", "easy") != nullptr; };
      if (saves) {
        EXPECT_TRUE(waitUntil(stored));
      } else {
        // This wait is meant to run out, so each inactive case takes the full 300 ms.
        EXPECT_FALSE(waitUntil(stored, 300)) << "nothing is saved";
      }
      EXPECT_EQ(page->isPlaying(), !(saves && pauses));
      EXPECT_EQ(page->isPaused(), saves && pauses);
      EXPECT_EQ(page->clock()->isActive(), !(saves && pauses));
      if (saves) {
        EXPECT_EQ(saved("counter", "easy")->elapsedSeconds, 1);
      }
      // Calls the tick directly, past the clock: a paused page must ignore it and stay at 1, while
      // a playing one goes to 2.
      page->tick();
      EXPECT_EQ(page->elapsedSeconds(), saves && pauses ? 1 : 2);
      navigator->setPages({navigator->pages().first()});
      // Runs pending deferred deletions now, so a removed page waiting for one is gone before the
      // next pass changes the application's state.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // A pop saves and pauses once; the next opening offers the game.
  runTask(service->clearSavedGame(QStringLiteral("counter"), QStringLiteral("easy")));
  auto* page = new ArcadeGamePage(std::make_unique<PausingCounter>(true), scores.get());
  navigator->push(page, QStringLiteral("/home/games/counter"));
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->startNewGame();
  ASSERT_TRUE(navigator->maybePop());
  ASSERT_TRUE(waitUntil([this] { return saved("counter", "easy") != nullptr; }));
  auto* next = new ArcadeGamePage(std::make_unique<PausingCounter>(true), scores.get());
  navigator->push(next, QStringLiteral("/home/games/counter"));
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([next] { return next->isStarted(); }));
  // The game was paused when it was saved, but continuing it goes straight back to play.
  EXPECT_TRUE(next->isPlaying());
}

// A game with a leaderboard switcher and a panel of its own whose leaderboard follows a start, and
// a pick only when asked to.
class ChoosingCounter : public arcade_test::CounterGamePlugin {
 public:
  // followsPick is what the two passes of the test vary. Following a start is on in both.
  explicit ChoosingCounter(bool followsPick) : _followsPick(followsPick) {}
  bool leaderboardFollowsStart() const override { return true; }
  bool leaderboardFollowsPick() const override { return _followsPick; }
  QWidget* preGameView() override {
    if (!_panel) _panel = new QLabel(QStringLiteral("vehicles"));
    return _panel;
  }
  // Keeps each variant the page announces, in order, so a repeated or needless announcement shows
  // as well.
  void variantShown(const QString& id) override { shown << id; }
  // Stands for a choice made in the game's own panel: the signal asks the page for the variant,
  // and the plugin changes nothing itself.
  void pick(const QString& id) { emit variantRequested(id); }

  QStringList shown;

 private:
  bool _followsPick;
  QLabel* _panel = nullptr;
};

// The saved game is "hard", so discarding it sets both the start variant and the leaderboard to
// "hard". Picking "easy" moves the start variant, and the leaderboard only with followsPick. The
// switcher then puts the leaderboard back on "hard", and the start brings it to "easy" again.
TEST_F(ActionFrameTest, TheLeaderboardTakesTheVariantAtAStartAResumeADiscardAndAPickThatAsks) {
  for (const bool followsPick : {false, true}) {
    SCOPED_TRACE(followsPick ? "follows a pick" : "follows a start only");
    storeSaved("counter", "hard", "{\"points\":2}", 4);
    auto plugin = std::make_unique<ChoosingCounter>(followsPick);
    ChoosingCounter* game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/counter"));
    answer("arcadeResumeNewGame");
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
    EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard")) << "a discard preselects both";
    // Comparing the whole list also rules out that another variant was announced before "hard".
    EXPECT_EQ(game->shown, QStringList{QStringLiteral("hard")}) << "the own panel is told";

    game->pick(QStringLiteral("easy"));
    EXPECT_EQ(page->currentVariant(), QStringLiteral("easy"));
    EXPECT_EQ(page->leaderboardVariant(),
              followsPick ? QStringLiteral("easy") : QStringLiteral("hard"));
    // The switcher moves the leaderboard alone.
    page->scaffold()->setCurrentIndex(2);
    auto* switcher = page->findChild<ArcadeLeaderboardVariantSwitcher*>();
    ASSERT_NE(switcher, nullptr);
    // With followsPick this click really moves the leaderboard from "easy" to "hard". Without it
    // the leaderboard is there already, and the check is that it stays.
    switcher->segmentOf(QStringLiteral("hard"))->click();
    EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
    EXPECT_EQ(page->currentVariant(), QStringLiteral("easy"));
    page->scaffold()->setCurrentIndex(0);
    page->startNewGame();
    EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy")) << "a start takes it";
    page->scaffold()->setCurrentIndex(2);
    switcher->segmentOf(QStringLiteral("hard"))->click();
    navigator->setPages({navigator->pages().first()});
  }
}

}  // namespace
