// The ball maze on the game page with its real plug-in, the score provider over a real local box,
// manual frame tickers and fake accelerometers: the level chooser, the look for a motion sensor
// that the saved-game question waits for, the stick without a sensor and the tilt with one, the
// save on leaving the game tab, the win with its stored result and dialog, the rows of the results
// tabs, a page closed while it looks for the sensor, and a saved game that cannot be read.

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "../reaction/reaction_page_fixture.h"
#include "game_logic/arcade/frame_ticker.h"
#include "platform/sensors/fake_sensor_stream.h"
#include "platform/sensors/sensor_stream.h"
#include "screens/games/action/bludiste_plugin.h"
#include "screens/games/action/bludiste_views.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using namespace reaction_test;

// Plays the ball maze by pushing an ArcadeGamePage with a BludistePlugin onto the navigator and
// working it through widgets, fake readings and hand-moved tickers. The plug-in gets its
// accelerometers from the lambda in open(), so `streams` holds them in order of creation: first
// the look for a sensor, then play. Control goes from that look to the saved-game question, if
// there is one, then to the chooser or the restored game, and so tests wait for isStarted() or
// dialog() before they touch the game. The page owns the plug-in; `game` is borrowed and follows
// the page opened last.
class BludistePageTest : public ReactionPageTest {
 protected:
  void SetUp() override {
    ReactionPageTest::SetUp();
    // Has to be in place before a page is made, as frames() and seconds() cast the page's tickers
    // to this type without a check.
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  void TearDown() override {
    ReactionPageTest::TearDown();
    // An empty function takes the global factory out again, so tests of other fixtures do not get
    // tickers that stand still.
    installFrameTickerFactory({});
  }

  // `sensor`: whether the fake accelerometers the game asks for start at all.
  ArcadeGamePage* open(bool sensor) {
    auto plugin = std::make_unique<BludistePlugin>([this, sensor] {
      auto stream = std::make_unique<FakeSensorStream>(sensor);
      streams << stream.get();
      return stream;
    });
    // Taken before the move below, after which `plugin` is empty.
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/bludiste"));
    return page;
  }
  // Opens with a sensor that reads at once: the detection finds it.
  ArcadeGamePage* openTilting() {
    ArcadeGamePage* page = open(true);
    // The look begins some time after the push, so the reading has to wait until its stream exists
    // and runs. One reading is enough to end the look.
    EXPECT_TRUE(
        waitUntil([this] { return !streams.isEmpty() && streams[0] && streams[0]->running(); }));
    streams[0]->read(0, 0, 1);
    return page;
  }
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  static ManualFrameTicker* seconds(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->secondTicker());
  }
  void storeSaved(const char* variant, const char* state, qint64 elapsed) {
    runTask(service->saveGameState(
        std::make_shared<ArcadeSavedGame>(QStringLiteral("bludiste"), QString::fromLatin1(variant),
                                          QString::fromUtf8(state), 0, elapsed, kReactionNow)));
  }
  // Null when nothing is stored for the variant; tests use that both to wait for a save and to
  // check that one was kept.
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) const {
    return service->getSavedGame(QStringLiteral("bludiste"), QString::fromLatin1(variant));
  }
  void answer(const char* button) {
    // A failed ASSERT leaves just this helper, not the calling test, which then goes on and fails
    // at its own next check.
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* press = dialog()->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(press, nullptr);
    press->click();
  }
  static void drag(QWidget* pad, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, pad->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(pad, &event);
  }
  // Asks whether the widget is hidden within the game view, whatever the state of the window or
  // the tab around it.
  bool shows(QWidget* widget) const { return widget->isVisibleTo(game->gameView()); }

  QList<QPointer<FakeSensorStream>> streams;
  BludistePlugin* game = nullptr;
};

TEST_F(BludistePageTest, TheChooserOffersTheLevelsWithTheirParAndStartsTheChosenOne) {
  ArcadeGamePage* page = open(false);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  BludisteChooser* chooser = game->chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisibleTo(page));
  QStringList texts;
  for (const char* id : {"easy", "normal", "hard"}) texts << chooser->levelButton(id)->text();
  // The par times of 30, 60 and 120 seconds belong to level indexes 0, 1 and 2, in the order of
  // the ids above.
  EXPECT_EQ(texts, (QStringList{"Lehké\nCíl: 30 s", "Normální\nCíl: 60 s", "Těžké\nCíl: 120 s"}));
  EXPECT_TRUE(chooser->levelButton("normal")->isChecked());

  chooser->levelButton("hard")->click();
  EXPECT_TRUE(chooser->levelButton("hard")->isChecked());
  EXPECT_FALSE(chooser->levelButton("normal")->isChecked());
  // Choosing a level changes the page's variant at once, while the leaderboard waits for the start
  // button, so looking through the levels does not switch the results shown.
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("normal")) << "it follows only a start";
  chooser->startButton()->click();
  ASSERT_NE(game->logic(), nullptr);
  EXPECT_EQ(game->logic()->levelIndex(), 2);
  EXPECT_TRUE(game->logic()->waitingForStart());
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Těžké  |  00:00"));
}

TEST_F(BludistePageTest, WithoutAReadingInHalfASecondTheStickPushesTheBall) {
  ArcadeGamePage* page = open(true);  // it starts, but never reads
  // This wait runs in real time through the half second the look allows for a first reading.
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(game->hasAccelerometer());
  ASSERT_EQ(streams.size(), 1);
  // The stream may be stopped or already destroyed; both end the subscription, hence the null
  // check on the QPointer.
  EXPECT_FALSE(streams[0] && streams[0]->running()) << "the look ends its subscription";

  game->chooser()->startButton()->click();
  BludisteGameView* view = game->gameView();
  EXPECT_TRUE(shows(view->startBox()));
  EXPECT_EQ(view->startBox()->text(), QStringLiteral("Klepni pro start"));
  EXPECT_FALSE(shows(view->joystick()));
  EXPECT_FALSE(shows(view->tiltHint()));
  view->startBox()->click();
  EXPECT_FALSE(game->logic()->waitingForStart());
  EXPECT_FALSE(shows(view->startBox()));
  EXPECT_TRUE(shows(view->joystick()));
  EXPECT_FALSE(shows(view->tiltHint()));
  EXPECT_FALSE(game->readsTilt());

  BludisteJoystick* pad = view->joystick();
  // (80, 80) is the rest point of the knob, from which the pushes below are measured.
  drag(pad, QEvent::MouseButtonPress, QPointF(80, 80));
  const struct {
    QPointF at;
    // The tilt is the knob's offset divided by its reach of 56. At (80, 108) the offset is 28
    // down, so y is 28 / 56 = 0.5; at (180, 80) the offset of 100 is cut to 56, so x is 1.
    double x, y;
  } pushes[] = {{QPointF(180, 80), 1, 0},    // 100 to the right: the knob stops at 56
                {QPointF(80, 108), 0, 0.5},  // 28 down
                {QPointF(52, 80), -0.5, 0},  // 28 to the left
                {QPointF(80, 0), 0, -1}};    // far up
  for (const auto& push : pushes) {
    drag(pad, QEvent::MouseMove, push.at);
    EXPECT_DOUBLE_EQ(game->logic()->tiltX, push.x) << push.at.x() << "," << push.at.y();
    EXPECT_DOUBLE_EQ(game->logic()->tiltY, push.y) << push.at.x() << "," << push.at.y();
  }
  EXPECT_DOUBLE_EQ(pad->knobOffset().y(), -56);
  // Released far from the centre, so the zeros below come from the release and not from the last
  // position.
  drag(pad, QEvent::MouseButtonRelease, QPointF(80, 0));
  EXPECT_EQ(game->logic()->tiltX, 0);
  EXPECT_EQ(game->logic()->tiltY, 0);
  EXPECT_TRUE(pad->knobOffset().isNull());
}

TEST_F(BludistePageTest, APausedGameTakesNeitherTheStartTapNorTheStick) {
  ArcadeGamePage* page = open(true);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->chooser()->startButton()->click();
  BludisteGameView* view = game->gameView();
  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  // Coming back to the game tab does not resume by itself; the pause from the line before the
  // assertion still holds.
  page->scaffold()->setCurrentIndex(0);
  view->startBox()->click();
  EXPECT_TRUE(game->logic()->waitingForStart()) << "a paused game starts only when resumed";

  // Rolling, then paused: the stick pushes nothing.
  navigator->maybePop();
  page = open(true);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  answer("arcadeResumeNewGame");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->chooser()->startButton()->click();
  // Fetched again because open() has put a new plug-in into `game`; the earlier view belonged to
  // the page just closed.
  view = game->gameView();
  view->startBox()->click();
  ASSERT_FALSE(game->logic()->waitingForStart());
  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  page->scaffold()->setCurrentIndex(0);
  BludisteJoystick* pad = view->joystick();
  drag(pad, QEvent::MouseButtonPress, QPointF(80, 80));
  drag(pad, QEvent::MouseMove, QPointF(180, 80));
  // The press and the move are the same ones that give a tilt of 1 in a running game.
  EXPECT_EQ(game->logic()->tiltX, 0);
  drag(pad, QEvent::MouseButtonRelease, QPointF(180, 80));
}

TEST_F(BludistePageTest, WithASensorTheTiltRollsTheBallAndLeavingTheTabSavesAndStopsIt) {
  ArcadeGamePage* page = openTilting();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_TRUE(game->hasAccelerometer());
  game->chooser()->startButton()->click();
  // The tilt is subscribed to as soon as the level is started, before the tap that lets the ball
  // roll.
  ASSERT_TRUE(game->readsTilt());
  ASSERT_EQ(streams.size(), 2) << "play reads a subscription of its own";
  FakeSensorStream* tilt = streams[1];
  BludisteGameView* view = game->gameView();
  EXPECT_TRUE(shows(view->startBox()));
  EXPECT_FALSE(shows(view->tiltHint()));
  view->startBox()->click();
  EXPECT_TRUE(shows(view->tiltHint()));
  EXPECT_EQ(view->tiltHint()->text(), QStringLiteral("Nakloň telefon"));
  EXPECT_FALSE(shows(view->joystick()));

  // Readings in g with the sensor's own signs (the right edge lowered reads x below 0, the top
  // edge raised y above 0); the tilt is clamp(−x / 9) and clamp(y / 9) in m/s².
  const struct {
    double x, y;
    double tiltX, tiltY;
  } readings[] = {{0.45, -0.3, -0.45 * 9.80665 / 9, -0.3 * 9.80665 / 9},
                  {-0.9, 0.2, 0.9 * 9.80665 / 9, 0.2 * 9.80665 / 9},
                  {2, -1.5, -1, -1},
                  {-1.2, 1.1, 1, 1}};
  for (const auto& r : readings) {
    tilt->read(r.x, r.y, 0.5);
    EXPECT_DOUBLE_EQ(game->logic()->tiltX, r.tiltX) << r.x << "," << r.y;
    EXPECT_DOUBLE_EQ(game->logic()->tiltY, r.tiltY) << r.x << "," << r.y;
  }
  // Full to the right and down the screen.
  frames(page)->advance(20'000);
  for (int i = 0; i < 10; ++i) frames(page)->advance(20'000);
  const QPointF ball = game->logic()->ballPosition();
  EXPECT_GT(ball.x(), 1.05);
  // Tilt y of 1 rolls the ball down the screen while its y falls, so the maze counts y upwards.
  EXPECT_LT(ball.y(), 10.95);
  EXPECT_DOUBLE_EQ(game->logic()->elapsedSeconds(), 0.2);

  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  EXPECT_FALSE(game->readsTilt());
  EXPECT_FALSE(tilt && tilt->running()) << "the tilt ends with the clock";
  // The save is finished some time after the tab changes, so the test has to wait for it to appear
  // in the box.
  ASSERT_TRUE(waitUntil([this] { return saved("normal") != nullptr; }));
  const QString state = saved("normal")->stateJson;
  EXPECT_TRUE(state.startsWith(QStringLiteral(R"({"levelIndex":1,"elapsedSeconds":)")))
      << state.toStdString();
  // Compared without tolerance: the time has to survive the trip through the JSON text to the last
  // bit.
  EXPECT_EQ(GameBludisteLogic::fromJson(state)->elapsedSeconds(), game->logic()->elapsedSeconds());
  // Agrees with 1000 points plus 10 for each whole second left under the par: 60 − 0.2 leaves 59
  // whole seconds, so 1590.
  EXPECT_EQ(saved("normal")->score, 1590) << "what a win now would score";
}

TEST_F(BludistePageTest, TheSavedGameIsOfferedOnlyOnceTheSensorIsFound) {
  // The two times differ on purpose: 41.5 is the game time inside the state and 47 the page's play
  // time. Each has to come back in its own place below.
  storeSaved("hard", R"({"levelIndex":2,"elapsedSeconds":41.5})", 47);
  ArcadeGamePage* page = open(true);
  ASSERT_TRUE(
      waitUntil([this] { return !streams.isEmpty() && streams[0] && streams[0]->running(); }));
  // A real wait, well inside the half second after which the look would give up and the question
  // could come without a reading.
  QTest::qWait(150);
  EXPECT_EQ(dialog(), nullptr) << "the question waits for the sensor";
  EXPECT_FALSE(page->isStarted());
  streams[0]->read(0.1, 0.1, 1);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->elapsedSeconds(), 47);
  EXPECT_EQ(game->logic()->elapsedSeconds(), 41.5);
  EXPECT_FALSE(game->logic()->waitingForStart()) << "a resumed game rolls at once";
  EXPECT_TRUE(shows(game->gameView()->tiltHint()));
  EXPECT_FALSE(shows(game->gameView()->startBox()));
  EXPECT_TRUE(game->readsTilt());
}

TEST_F(BludistePageTest, APageClosedWhileItLooksForTheSensorEndsTheLookQuietly) {
  storeSaved("easy", R"({"levelIndex":0,"elapsedSeconds":3})", 4);
  QPointer<ArcadeGamePage> page = open(true);
  ASSERT_TRUE(
      waitUntil([this] { return !streams.isEmpty() && streams[0] && streams[0]->running(); }));
  navigator->maybePop();
  // The popped page is deleted through the event loop; delivering the deferred deletes here makes
  // sure it is gone while the look is still under way.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(page.isNull());
  // The look runs out on its own and lets go of its sensor; no question is asked.
  EXPECT_TRUE(waitUntil([this] { return streams[0].isNull(); }));
  EXPECT_EQ(dialog(), nullptr);
  // Closing before the question is no answer to it, so the saved game stays for the next visit.
  EXPECT_NE(saved("easy"), nullptr);
}

TEST_F(BludistePageTest, AWinStoresTheGameTimeAndTheDialogShowsThePlayTime) {
  ArcadeGamePage* page = open(false);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  game->chooser()->levelButton("easy")->click();
  game->chooser()->startButton()->click();
  // Three seconds before the tap count as play time, not as game time.
  for (int i = 0; i < 3; ++i) seconds(page)->advance(1'000'000);
  game->gameView()->startBox()->click();
  // 31'250 microseconds are 1/32 s, which a binary floating-point number holds exactly. The steps
  // therefore add up to 25 s with no rounding error that could shift the score or the stored
  // milliseconds.
  frames(page)->advance(31'250);  // the reference frame
  // 800 steps of 1/32 s: exactly 25 s of game time, the last one into the goal.
  for (int i = 0; i < 799; ++i) frames(page)->advance(31'250);
  ASSERT_FALSE(game->isFinished());
  // Puts the ball straight into the goal instead of steering it through the maze; the win is
  // noticed in the frame that follows, not here.
  game->logic()->ball().setTransform(QPointF(7, 1.2), 0);
  frames(page)->advance(31'250);
  ASSERT_TRUE(game->isFinished());
  EXPECT_FALSE(page->isPlaying());

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QStringList texts;
  for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Cíl! 🎉"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("⏱ 00:03")));
  EXPECT_TRUE(texts.contains(QStringLiteral("🗺 Lehké")));
  // The result is stored asynchronously, so the dialog being open does not mean that the history
  // already has its row.
  ASSERT_TRUE(waitUntil([this] { return !results("bludiste", "easy").isEmpty(); }));
  const auto history = results("bludiste", "easy");
  // The same sum as for a saved game: the par of 30 s less 25 s leaves 5 whole seconds, so 1000 +
  // 50. The 3 s of play time do not enter into it.
  EXPECT_EQ(history.first()->score, 1050);
  EXPECT_EQ(history.first()->playTimeSeconds, 3);
  EXPECT_EQ(history.first()->metadata,
            (Json{{"level", 0}, {"elapsed_ms", 25000}, {"variant", "easy"}}));
  EXPECT_FALSE(shows(game->gameView()->joystick())) << "no stick once won";
}

TEST_F(BludistePageTest, ResultRowsTakeTheirTimeFromTheStoredGameTime) {
  // The page does not have to get as far as its start: the row texts are made from the result
  // handed in, not from a running game.
  open(false);
  const struct {
    Json metadata;
    const char* history;
    const char* leaderboard;
  } cases[] = {{Json{{"elapsed_ms", 83'400}}, "1170 b  •  01:23", "Lehké  •  ⏱ 01:23"},
               {Json{{"elapsed_ms", 1'500}}, "1170 b  •  00:02", "Lehké  •  ⏱ 00:02"},
               {Json{{"elapsed_ms", 1'499.9}}, "1170 b  •  00:01", "Lehké  •  ⏱ 00:01"},
               {Json{{"elapsed_ms", "83400"}}, "1170 b  •  00:00", "Lehké  •  ⏱ 00:00"},
               {Json::object(), "1170 b  •  00:00", "Lehké  •  ⏱ 00:00"}};
  for (const auto& c : cases) {
    ArcadeGameResult result;
    result.score = 1170;
    // 400 s would read 06:40, which none of the rows expects, so falling back on the play time
    // would show up in each case.
    result.playTimeSeconds = 400;
    result.metadata = c.metadata;
    EXPECT_EQ(game->historyTitle(result), QString::fromUtf8(c.history)) << c.metadata.dump();
    EXPECT_EQ(game->historySubtitle(result, QStringLiteral("Lehké")), QStringLiteral("Lehké"));
    ArcadeLeaderboardEntry entry;
    entry.playTimeSeconds = 400;
    entry.metadata = c.metadata;
    EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Lehké")),
              QString::fromUtf8(c.leaderboard));
  }
}

TEST_F(BludistePageTest, ASavedGameThatCannotBeReadLeavesTheChooserAndTheSavedGame) {
  // The text is well-formed JSON, but level 5 does not exist: the indexes end at 2. This tests the
  // check of the values, not the parser.
  storeSaved("normal", R"({"levelIndex":5,"elapsedSeconds":12})", 9);
  ArcadeGamePage* page = open(false);
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The page counts as started although no game was made: a failed restore ends at the chooser,
  // where a level can still be picked.
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(game->logic(), nullptr);
  EXPECT_TRUE(game->chooser()->isVisibleTo(page));
  EXPECT_NE(saved("normal"), nullptr) << "kept, to be offered again";
}

}  // namespace
