// The wheel morph on the game page, with its real plug-in and pad, the score provider over a real
// local box and manual frame tickers: the choice and its leaderboard, the start tap and the keys
// (also before the start), the whole frame time reaching the game, the alert and the pad over the
// scene, one wheel per pad however it answers, the match badge counting play time only, and the
// crash with its stored result, dialog and rows.

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "../reaction/reaction_page_fixture.h"
#include "game_logic/arcade/frame_ticker.h"
#include "screens/games/action/veda_vozeda_plugin.h"
#include "screens/games/action/veda_vozeda_view.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/game_drawing_pad/game_drawing_pad.h"

namespace veda_vozeda_page_test {

using namespace reaction_test;

// Frame tickers here are advanced in microseconds, so kSecond / 60 is 16,666 after integer
// division: one frame at 60 Hz.
constexpr qint64 kSecond = 1'000'000;

// Gives each test a page whose frames move only when the test advances them. The page and the pad
// have separate tickers, so play time and drawing time can be driven independently.
class VedaVozedaPageTest : public ReactionPageTest {
 protected:
  // The manual factory has to be installed before a page is opened, because frames() and
  // padFrames() cast whatever ticker they find to ManualFrameTicker without checking.
  void SetUp() override {
    ReactionPageTest::SetUp();
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  // The factory is set through a free function, not held by the fixture, so an empty one is handed
  // over here to keep manual tickers out of tests that run later.
  void TearDown() override {
    ReactionPageTest::TearDown();
    installFrameTickerFactory({});
  }
  // The raw pointer is taken before the plug-in is moved into the page, which owns it from then
  // on. Each call points `game` at the newest page's plug-in, so a test that opens several pages
  // reads the latest one.
  ArcadeGamePage* openGame() {
    auto plugin = std::make_unique<VedaVozedaPlugin>();
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/veda-vozeda"));
    return page;
  }
  // A new game of the variant, started by its tap, past its reference frame.
  ArcadeGamePage* ride(const char* variant = "normal") {
    ArcadeGamePage* page = openGame();
    start(page, variant);
    game->tap();
    // The first frame only gives the ticker a time to measure from and moves nothing; the distance
    // test relies on this when it expects exactly 0.65 × 20 after one 20 s frame.
    frames(page)->advance(kSecond / 60);
    return page;
  }
  // An unchecked cast: it holds only for a page opened after SetUp installed the manual factory.
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  // Needs an open pad, since game->pad() is null when none is shown. Advancing this ticker runs
  // down the drawing time without moving the ride.
  ManualFrameTicker* padFrames() const {
    return static_cast<ManualFrameTicker*>(game->pad()->ticker());
  }
  // Qt passes a key press that a widget ignores on to its parent, so true means the page or
  // something above it accepted the key.
  static bool press(ArcadeGamePage* page, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &event);
    return event.isAccepted();
  }
  // Taps every cell of the pad's own pattern.
  void drawThePattern() {
    QWidget* grid = game->pad()->gridArea();
    const WheelGrid& pattern = game->pad()->idealBitmap();
    // Converted to double before dividing, so that a width which is no multiple of the grid size
    // does not shift the later cells.
    const double cell = double(grid->width()) / pattern.size();
    for (int r = 0; r < pattern.size(); ++r)
      for (int k = 0; k < pattern.size(); ++k) {
        if (!pattern[r][k]) continue;
        // The middle of the cell, column giving x and row giving y: with cells 20 pixels wide,
        // column 3 is pressed at x = 70. Aiming at the centre keeps rounding from hitting a
        // neighbour.
        const QPointF at((k + 0.5) * cell, (r + 0.5) * cell);
        QMouseEvent event(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &event);
      }
  }
  // Lets the closed pad go (it is deleted later, as it may have sent the answer).
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Asks whether the widget is hidden anywhere between itself and the game view, so the answer
  // does not depend on the window or the tab being on screen.
  bool shows(QWidget* widget) const { return widget->isVisibleTo(game->gameView()); }

  // Not owned: it is valid only while the page that holds the plug-in lives.
  VedaVozedaPlugin* game = nullptr;
};

TEST_F(VedaVozedaPageTest, TheChoiceShowsGridAndDrawingTimeAndAPickMovesTheLeaderboard) {
  ArcadeGamePage* page = openGame();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  QStringList texts;
  for (auto* label : page->variantSelector()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Vyber obtížnost")));
  const struct {
    const char* id;
    const char* text;
  } choices[] = {{"easy", "Lehce\nMřížka 8×8  •  4 s na kreslení"},
                 {"normal", "Normálně\nMřížka 12×12  •  3 s na kreslení"},
                 {"hard", "Těžce\nMřížka 14×14  •  2 s na kreslení"}};
  for (const auto& c : choices)
    EXPECT_EQ(page->variantSelector()->buttonOf(QLatin1String(c.id))->text(),
              QString::fromUtf8(c.text));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("normal"));
  page->variantSelector()->buttonOf(QStringLiteral("hard"))->click();
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard")) << "before any game starts";
  page->variantSelector()->startButton()->click();
  ASSERT_NE(game->logic(), nullptr);
  EXPECT_EQ(game->logic()->config().gridSize, 14);
  EXPECT_TRUE(game->logic()->isWaitingForStart());
  // An id that is not a known variant comes back unchanged as its own label.
  EXPECT_EQ(VedaVozedaPlugin::variantLabel(QStringLiteral("kids")), QStringLiteral("kids"));
}

// Each key gets its own page, popped at the end of the round, so the second key also meets a game
// still waiting for its start.
TEST_F(VedaVozedaPageTest, DOrRightOpensThePadAlsoBeforeTheStartTap) {
  for (const int key : {int(Qt::Key_D), int(Qt::Key_Right)}) {
    SCOPED_TRACE(key);
    ArcadeGamePage* page = openGame();
    start(page, "easy");
    VedaVozedaGameView* view = game->gameView();
    EXPECT_TRUE(shows(view->startBox()));
    EXPECT_EQ(view->startBox()->text(), QStringLiteral("Klepni pro start"));
    EXPECT_FALSE(shows(view->wheelButton())) << "no wheel button before the start";
    EXPECT_TRUE(press(page, key));
    ASSERT_NE(game->pad(), nullptr);
    EXPECT_TRUE(game->logic()->isDrawing());
    EXPECT_EQ(game->pad()->targetKind(), game->logic()->currentTerrainKind());
    EXPECT_EQ(game->pad()->grid().size(), 8);
    EXPECT_TRUE(shows(view->padOverlay()));
    EXPECT_TRUE(shows(view->startBox()));
    // Sibling widgets are painted in child order, so the last child is the one on top.
    EXPECT_EQ(view->children().last(), view->startBox()) << "the start box stays above the pad";
    frames(page)->advance(kSecond / 60);
    // The frame before this one was the reference, so this is the first to carry a full second;
    // the offset stays 0 because the game is both waiting and drawing.
    frames(page)->advance(kSecond);
    EXPECT_EQ(game->logic()->scrollOffset(), 0.0);
    // Started under the pad: still nothing moves until the drawing ends.
    view->startBox()->click();
    EXPECT_FALSE(game->logic()->isWaitingForStart());
    frames(page)->advance(kSecond);
    EXPECT_EQ(game->logic()->scrollOffset(), 0.0);
    game->pad()->cancelButton()->click();
    settle();
    EXPECT_EQ(game->pad(), nullptr);
    EXPECT_FALSE(shows(view->padOverlay()));
    frames(page)->advance(kSecond);
    // One second on "easy" is 0.5 of offset. The seconds that passed under the pad are not made up
    // afterwards, or the value would be larger.
    EXPECT_DOUBLE_EQ(game->logic()->scrollOffset(), 0.5);
    navigator->maybePop();
  }
}

TEST_F(VedaVozedaPageTest, TheStartKeysAreTakenWhenNothingWaitsForThem) {
  ArcadeGamePage* page = openGame();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(press(page, Qt::Key_Space)) << "no game: the choice keeps its keys";
  start(page, "normal");
  EXPECT_TRUE(press(page, Qt::Key_Space));
  EXPECT_FALSE(game->logic()->isWaitingForStart());
  // No frame is advanced between this snapshot and the comparisons, so any difference in the JSON
  // could only come from the key presses.
  const QString state = game->logic()->toJson();
  for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    EXPECT_TRUE(press(page, key)) << key;
    EXPECT_EQ(game->logic()->toJson(), state);
  }
  EXPECT_FALSE(press(page, Qt::Key_A));
  // Enter starts a waiting game as Space does.
  page->startNewGame();
  ASSERT_TRUE(game->logic()->isWaitingForStart());
  EXPECT_TRUE(press(page, Qt::Key_Return));
  EXPECT_FALSE(game->logic()->isWaitingForStart());
}

TEST_F(VedaVozedaPageTest, APausedGameWaitingForItsStartTakesNoTap) {
  ArcadeGamePage* page = openGame();
  start(page, "normal");
  ASSERT_TRUE(game->logic()->isWaitingForStart());
  // Leaving the game tab pauses the game, and coming back does not resume it, so the tap below
  // meets a paused game that has not started yet.
  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  page->scaffold()->setCurrentIndex(0);
  game->tap();
  EXPECT_TRUE(game->logic()->isWaitingForStart());
}

TEST_F(VedaVozedaPageTest, AFrameReachesTheGameWithItsWholeTime) {
  ArcadeGamePage* page = ride();
  // One single frame of 20 s: 0.65 × 20 = 13 units, shown as 65 m at 5 m a unit. A cap on the
  // frame length would make both numbers smaller.
  frames(page)->advance(20 * kSecond);
  EXPECT_DOUBLE_EQ(game->logic()->distanceTraveled(), 0.65 * 20);
  EXPECT_EQ(game->gameView()->distanceChip()->text(), QStringLiteral("65 m"));
  // The time still reads 00:00 because the page's clock is separate from the frame ticker and has
  // not ticked.
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Normálně  |  🛣 65 m  |  00:00"));
  EXPECT_FALSE(page->isPaused());
}

TEST_F(VedaVozedaPageTest, AComingTerrainIsAnnouncedAndItsAlertOpensThePad) {
  ArcadeGamePage* page = ride();
  VedaVozedaGameView* view = game->gameView();
  // Runs until a change of terrain is announced, for at most 6000 × 0.1 s = 600 s of play, so a
  // ride that never announces one fails at the assertion below and does not hang.
  for (int i = 0; i < 6000 && !game->logic()->upcomingKind(); ++i)
    frames(page)->advance(kSecond / 10);
  const std::optional<TerrainKind> coming = game->logic()->upcomingKind();
  ASSERT_TRUE(coming);
  EXPECT_TRUE(shows(view->terrainAlert()));
  EXPECT_EQ(view->terrainAlert()->text(), VedaVozedaGameView::alertText(*coming));
  EXPECT_TRUE(view->terrainAlert()->text().startsWith(QStringLiteral("Přijíždí: ")));
  EXPECT_TRUE(view->terrainAlert()->text().endsWith(QStringLiteral(" — nakresli kolo!")));
  view->terrainAlert()->click();
  ASSERT_NE(game->pad(), nullptr);
  EXPECT_EQ(game->pad()->targetKind(), *coming);
  EXPECT_FALSE(shows(view->terrainAlert()));
  EXPECT_FALSE(shows(view->wheelButton()));
  game->pad()->cancelButton()->click();
  settle();
  EXPECT_FALSE(shows(view->terrainAlert())) << "answered";
  EXPECT_TRUE(shows(view->wheelButton()));
  // Cancelling only hides the alert; it takes the next frame of the ride to raise it again.
  frames(page)->advance(kSecond / 60);
  EXPECT_TRUE(shows(view->terrainAlert())) << "raised again while the change still comes";
  EXPECT_EQ(view->terrainAlert()->text(), VedaVozedaGameView::alertText(*coming));
}

TEST_F(VedaVozedaPageTest, APadAnsweredTwiceCountsOneWheel) {
  ArcadeGamePage* page = ride();
  // Timed out: the drawing handed over without a press.
  game->gameView()->wheelButton()->click();
  ASSERT_NE(game->pad(), nullptr);
  EXPECT_EQ(game->pad()->timerChip()->text(), QStringLiteral("3s"));
  // The pad's ticker needs its own reference frame first, otherwise the 3 s that follow would not
  // count as drawing time.
  padFrames()->advance(kSecond / 60);
  padFrames()->advance(3 * kSecond);
  settle();
  EXPECT_EQ(game->pad(), nullptr);
  // A time-out hands over the empty drawing as an answer, so it counts as a wheel change although
  // nothing was drawn.
  EXPECT_EQ(game->logic()->wheelChanges(), 1);
  EXPECT_FALSE(game->logic()->isDrawing());

  // "Potvrdit", and the same pad's time-out before it is gone.
  game->gameView()->wheelButton()->click();
  drawThePattern();
  GameDrawingPad* pad = game->pad();
  // Kept from before the confirmation, because padFrames() goes through game->pad(), which need
  // not lead to this pad once it has answered. The pad itself lives until settle() runs the
  // deferred deletion.
  auto* ticker = static_cast<ManualFrameTicker*>(pad->ticker());
  ticker->advance(kSecond / 60);
  pad->confirmButton()->click();
  // A second of play passes between the two answers, so a lock restarted by the late time-out
  // would show up as a value other than 3.0.
  frames(page)->advance(kSecond);
  ticker->advance(5 * kSecond);
  settle();
  EXPECT_EQ(game->logic()->wheelChanges(), 2);
  EXPECT_EQ(game->logic()->totalWheelCount(), 2);
  // The timed-out empty drawing is in the total of 2 but not among the correct ones; only the
  // traced pattern is.
  EXPECT_EQ(game->logic()->correctWheelCount(), 1);
  EXPECT_DOUBLE_EQ(game->logic()->speedFactorLockTime(), 3.0) << "not restarted by the time-out";
  EXPECT_DOUBLE_EQ(game->logic()->speedFactor(), 1.2);
}

TEST_F(VedaVozedaPageTest, TheBadgeLastsTwoAndAHalfSecondsOfPlayNotWhileDrawing) {
  ArcadeGamePage* page = ride();
  VedaVozedaGameView* view = game->gameView();
  EXPECT_FALSE(shows(view->matchBadge()));
  press(page, Qt::Key_D);
  drawThePattern();
  game->pad()->confirmButton()->click();
  settle();
  EXPECT_TRUE(shows(view->matchBadge()));
  EXPECT_EQ(view->matchBadge()->text(), QStringLiteral("100% shoda"));
  // Uses 1 s of the badge's 2.5 s. The five seconds under the pad below cost nothing, the next 1.4
  // s leave 0.1 s, and the final 0.2 s end it.
  frames(page)->advance(kSecond);
  press(page, Qt::Key_Right);
  for (int i = 0; i < 5; ++i) frames(page)->advance(kSecond);
  game->pad()->cancelButton()->click();
  settle();
  frames(page)->advance(kSecond * 14 / 10);
  EXPECT_TRUE(shows(view->matchBadge())) << "0.1 s of its time left";
  frames(page)->advance(kSecond / 5);
  EXPECT_FALSE(shows(view->matchBadge()));
  EXPECT_EQ(view->speedBar()->barColor(), QColor::fromRgba(0xFF4CAF50));
}

// A saved ride just short of its crash, slow enough to be stepped up to it. The wheel counts are
// the only thing that varies, so the cases differ in nothing else.
ArcadeSavedGame crashingRide(int wheels, int correct) {
  // The first arg() fills both places marked %1, so the wheel changes and the total wheel count
  // are equal; the second fills the correct ones.
  const QString state =
      QStringLiteral(R"({"baseSpeed":0.65,"segmentWidth":5.0,"gridSize":12,"drawTimeLimit":3.0,)"
                     R"("tolerance":0.0,"label":"Normálně","scrollOffset":23.9,)"
                     R"("currentSpeed":0.065,"distanceTraveled":23.9,"bonusPoints":47.0,)"
                     R"("speedFactor":0.1,"speedFactorLockTime":4.0,"wheelChanges":%1,)"
                     R"("correctWheelCount":%2,"totalWheelCount":%1,"isGameOver":false,)"
                     R"("waitingForStart":false,"vehicleAngle":0.0,"terrainY":0.75})")
          .arg(wheels)
          .arg(correct);
  // The saved score is 0 and the time 95 s: the stored result must therefore work out its own
  // score, while its time carries on as 01:35.
  return ArcadeSavedGame(QStringLiteral("veda-vozeda"), QStringLiteral("normal"), state, 0, 95,
                         kReactionNow);
}

TEST_F(VedaVozedaPageTest, ACrashStoresTheDistanceWheelsAndTheirShareRight) {
  const struct {
    int wheels;
    int correct;
    double ratio;
    const char* line;
  } cases[] = {{0, 0, 1.0, "✅ Správných kol: 100 %"}, {3, 2, 2.0 / 3, "✅ Správných kol: 67 %"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wheels);
    ArcadeGamePage* page = openGame();
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    // Resumed directly on the page, not through the dialog, so the saved game needs no storing
    // first.
    ASSERT_TRUE(page->resume(crashingRide(c.wheels, c.correct)));
    EXPECT_FALSE(shows(game->gameView()->startBox())) << "saved after its start";
    frames(page)->advance(kSecond / 60);
    // At 0.065 a second each half second adds 0.0325: three of them take 23.9 to 23.9975, still
    // riding, and the fourth reaches 24.03, which is the crash. At 5 m a unit that is 120 m.
    for (int i = 0; i < 3; ++i) frames(page)->advance(kSecond / 2);
    EXPECT_TRUE(page->isPlaying());
    frames(page)->advance(kSecond / 2);
    EXPECT_FALSE(page->isPlaying());
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    QStringList texts;
    for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
    for (const QString& line : {QStringLiteral("Havárie! 💥"), QStringLiteral("🛣 120 metrů"),
                                QStringLiteral("🔧 Kol vyměněno: %1").arg(c.wheels),
                                QString::fromUtf8(c.line), QStringLiteral("⏱ 01:35")})
      EXPECT_TRUE(texts.contains(line))
          << line.toStdString() << " in " << texts.join(u'|').toStdString();
    const auto history = results("veda-vozeda", "normal");
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index: one result after the first ride, two after the second. Taking `c` by value would
    // break this.
    ASSERT_EQ(history.size(), &c - cases + 1);
    // Both were played at the same fixed time: this game's is the one with its wheels.
    const auto mine = std::find_if(history.begin(), history.end(), [&c](const auto& stored) {
      return stored->metadata.value("wheelChanges", -1) == c.wheels;
    });
    ASSERT_NE(mine, history.end());
    const ArcadeGameResult& result = **mine;
    EXPECT_EQ(keysOf(result.metadata),
              (QStringList{"distance", "wheelChanges", "correctWheelRatio", "variant"}));
    EXPECT_EQ(result.metadata["distance"], 120);
    EXPECT_EQ(result.metadata["wheelChanges"], c.wheels);
    // With no wheels at all the share is 1.0, not 0 / 0, so a ride without a change reads as 100
    // %.
    EXPECT_DOUBLE_EQ(result.metadata["correctWheelRatio"].get<double>(), c.ratio);
    EXPECT_EQ(result.metadata["variant"], "normal");
    // The score is the same for 0 and for 3 wheels, so the wheel counts do not enter into it.
    EXPECT_EQ(result.score, 120 + 5);
    EXPECT_EQ(game->historyTitle(result), QStringLiteral("125 bodů  •  🛣 120 m"));
    EXPECT_EQ(game->historySubtitle(result, QStringLiteral("Normálně")),
              QStringLiteral("Normálně • %1 % kol • 01:35").arg(std::lround(c.ratio * 100)));
    // The dialog has to be gone before the next round, whose wait for a dialog would otherwise be
    // met by this one.
    dialog()->finish(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    navigator->maybePop();
  }
}

// Rows must cope with results lacking metadata: the history shows a distance of 0 and leaves the
// share of wheels blank, while the leaderboard shows a dash for a missing distance.
TEST_F(VedaVozedaPageTest, TheRowsReadWhatAResultHolds) {
  openGame();
  ArcadeGameResult result;
  result.score = 40;
  result.playTimeSeconds = 61;
  EXPECT_EQ(game->historyTitle(result), QStringLiteral("40 bodů  •  🛣 0 m"));
  EXPECT_EQ(game->historySubtitle(result, QStringLiteral("Lehce")),
            QStringLiteral("Lehce •  • 01:01"));
  ArcadeLeaderboardEntry entry;
  entry.playTimeSeconds = 187;
  entry.metadata = Json{{"distance", 640}};
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Těžce")),
            QStringLiteral("Těžce • 🛣 640 m • 03:07"));
  entry.metadata = Json::object();
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Těžce")),
            QStringLiteral("Těžce • 🛣 — m • 03:07"));
}

TEST_F(VedaVozedaPageTest, ASavedGameThatCannotBeReadLeavesTheChoice) {
  ArcadeGamePage* page = openGame();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ArcadeSavedGame saved = crashingRide(0, 0);
  // A whole number written as 12.0 is refused by the reader. The text replaced must match
  // crashingRide() exactly, or the state would stay readable and the resume would succeed.
  saved.stateJson.replace(QStringLiteral("\"gridSize\":12"), QStringLiteral("\"gridSize\":12.0"));
  EXPECT_FALSE(page->resume(saved));
  EXPECT_FALSE(page->hasGame());
  // The refused state leaves no half-built game behind: resume() reports false and the plug-in
  // still has no logic.
  EXPECT_EQ(game->logic(), nullptr);
}

}  // namespace veda_vozeda_page_test
