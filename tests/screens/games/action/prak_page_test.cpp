// The slingshot on the game page, with its real plug-in, the score provider over a real local box
// and manual frame tickers: the chooser's shown numbers against the levels played, the pull by
// mouse through the scene's scale, the hints and the shot overlay, the camera's 5 m aim and its
// easing, the save on leaving the game tab and the resume that starts the level again with its
// time, the two endings with their stored results, the rows of the results tabs, and saved
// states that cannot be read.

#include <QLabel>
#include <QTest>

#include "../reaction/reaction_page_fixture.h"
#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/prak/prak_logic.h"
#include "screens/games/action/prak_plugin.h"
#include "screens/games/action/prak_views.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using namespace reaction_test;

// Display frames: the levels, built a little into the ground and into each other, settle at this
// rate.
constexpr qint64 kPrakFrameUs = 16'667;
// The same frame in seconds, 0.016667, so that settle() can add it to the logic's settling time,
// which is kept in seconds.
constexpr double kPrakFrameSeconds = double(kPrakFrameUs) / 1'000'000.0;

// Drives the page by hand: the tickers are manual, so flight, settling and play time move on just
// when a test advances them. Tests reach the running game through `game`, which open() sets, and
// play shots either by mouse on the view or through fire() and settle() on the logic itself.
class PrakPageTest : public ReactionPageTest {
 protected:
  void SetUp() override {
    // The base comes first; the manual factory has to be in place before open() builds a page,
    // because frame() casts the page's ticker to ManualFrameTicker without a check.
    ReactionPageTest::SetUp();
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  void TearDown() override {
    ReactionPageTest::TearDown();
    // An empty function takes the place of the manual factory, which would otherwise stay
    // installed for later tests in the same process.
    installFrameTickerFactory({});
  }

  ArcadeGamePage* open() {
    auto plugin = std::make_unique<PrakPlugin>();
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards. The page
    // owns the plug-in from then on, and `game` speaks for the page opened last.
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/prak"));
    return page;
  }
  // A new game of `variant` from the chooser, its reference frame given.
  ArcadeGamePage* started(const char* variant) {
    ArcadeGamePage* page = open();
    // EXPECT instead of ASSERT, because the ASSERT macros return without a value and this helper
    // has to return the page.
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    game->chooser()->variantButton(QString::fromLatin1(variant))->click();
    game->chooser()->startButton()->click();
    EXPECT_TRUE(page->isPlaying());
    frame(page);
    return page;
  }
  static void frame(ArcadeGamePage* page, qint64 us = kPrakFrameUs) {
    // The cast holds because SetUp's factory makes nothing but ManualFrameTickers.
    static_cast<ManualFrameTicker*>(page->frameTicker())->advance(us);
  }
  // One shot played on the page's frames that knocks down exactly `knocked` blocks: the ball
  // dropped away, and at the last frame of the settling every other block put back where it was
  // built, so the world's own tumbling counts for nothing.
  void shoot(ArcadeGamePage* page, int knocked) {
    fire();
    settle(page, knocked);
  }
  // Goes straight to the logic, past view and mouse. The pull is the full 1.4 m straight down. The
  // ball is then put 2 m below the ground line, where it meets no block and one frame is enough to
  // bring the game to settling.
  void fire() {
    GamePrakLogic* logic = game->logic();
    logic->startDrag();
    logic->updateDrag(0, -1.4);
    logic->launch();
    logic->ballBody().setTransform(QPointF(1.5, -2), 0);
  }
  // Finishes a shot that fire() has already begun; it launches nothing itself. The frames run
  // until the next one would fill up the settling time, the blocks are placed by hand, and that
  // next frame closes the shot with exactly those positions.
  void settle(ArcadeGamePage* page, int knocked) {
    GamePrakLogic* logic = game->logic();
    // Stops one frame short of the end. Placing the blocks any earlier would give the physics time
    // to tumble them again before they are counted.
    while (!(logic->phase() == PrakPhase::settling &&
             logic->settleTime() + kPrakFrameSeconds >= GamePrakLogic::kSettleSeconds))
      frame(page);
    // A fresh list of the level's starting places; entry i belongs to block body i of the running
    // game.
    const QList<PrakBlock> built = GamePrakLogic::buildBlocks(logic->levelIndex());
    for (int i = 0; i < logic->blockCount(); ++i) {
      PhysicsBody body = logic->blockBody(i);
      // A block without a body is passed over before the count goes down, so it uses up none of
      // the knocks. Shots of 10, 12 and 8 on one level therefore add up to 30.
      if (body.isNull()) continue;
      // True for the first `knocked` bodies found and false after that: with 2, the first two go
      // and the count runs on to 0, −1 and below without effect.
      const bool knock = knocked-- > 0;
      // Knocked blocks land far from the level and 2 m apart, block 0 at x = 30 and block 4 at x =
      // 38, so they do not push each other. The rest return upright to their built place.
      body.setTransform(knock ? QPointF(30 + 2 * i, 30) : QPointF(built[i].x, built[i].y), 0);
      // Speed left over from the tumbling would carry the block on during the last frame, so both
      // the linear and the angular one are cleared.
      body.setLinearVelocity(QPointF(0, 0));
      body.setAngularVelocity(0);
    }
    frame(page);
  }
  // Puts a saved game into the box without playing one, with score 0, so that a test can offer the
  // page any state text, even a broken one.
  void storeSaved(const char* variant, const QString& state, qint64 elapsed) {
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("prak"), QString::fromLatin1(variant), state, 0, elapsed, kReactionNow)));
  }
  std::shared_ptr<ArcadeSavedGame> saved(const char* variant) const {
    return service->getSavedGame(QStringLiteral("prak"), QString::fromLatin1(variant));
  }
  // A failed ASSERT here leaves this helper alone and not the calling test, which goes on and
  // fails at its own next check.
  void answer(const char* button) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* press = dialog()->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(press, nullptr);
    press->click();
  }
  // Needs an open dialog, as dialog() is used without a look at null; callers wait for it first.
  QStringList dialogTexts() const {
    QStringList texts;
    for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
  // isVisibleTo asks whether the widget would show if the game view did, so the answer does not
  // depend on what the window around the view is doing.
  bool shows(QWidget* widget) const { return widget->isVisibleTo(game->gameView()); }

  // Not owned: it belongs to the page of the last open() and is of no use once that page is gone.
  PrakPlugin* game = nullptr;
};

// Each pass compares the numbers written on a card with the blocks the logic really built and the
// balls the HUD shows, so a level changed without its card fails here.
TEST_F(PrakPageTest, TheCardsShowTheCountsTheLevelsHold) {
  const struct {
    const char* variant;
    const char* card;
    int blocks;
    int balls;
    const char* status;
  } cases[] = {
      {"easy", "Lehce\n20 bloků  •  4 střel", 20, 4, "0/20 bloků  |  Lehce  |  00:00"},
      {"normal", "Normálně\n35 bloků  •  4 střel", 35, 4, "0/35 bloků  |  Normálně  |  00:00"},
      {"hard", "Těžce\n53 bloků  •  5 střel", 53, 5, "0/53 bloků  |  Těžce  |  00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ArcadeGamePage* page = open();
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    // Holds in every pass, since each one opens a new page with nothing clicked yet.
    EXPECT_TRUE(game->chooser()->variantButton("normal")->isChecked()) << "the default";
    EXPECT_EQ(game->chooser()->variantButton(c.variant)->text(), QString::fromUtf8(c.card));
    game->chooser()->variantButton(c.variant)->click();
    // Choosing a card alone does not move the leaderboard. In the "easy" pass it still says normal
    // here and turns to easy after the start button.
    EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("normal")) << "until the start";
    EXPECT_EQ(game->chooser()->startButton()->text(), QStringLiteral("Spustit!"));
    game->chooser()->startButton()->click();
    // ASSERT, because the following lines dereference the logic.
    ASSERT_NE(game->logic(), nullptr);
    EXPECT_EQ(game->logic()->blockCount(), c.blocks);
    EXPECT_EQ(game->gameView()->ballsHud()->total(), c.balls);
    EXPECT_EQ(game->gameView()->ballsHud()->used(), 0);
    EXPECT_EQ(page->scaffold()->subtitle(), QString::fromUtf8(c.status));
    EXPECT_EQ(page->leaderboardVariant(), QString::fromLatin1(c.variant));
    navigator->maybePop();
  }
}

TEST_F(PrakPageTest, APullByMouseAimsThroughTheScenesScaleAndFires) {
  ArcadeGamePage* page = started("easy");
  PrakGameView* view = game->gameView();
  ASSERT_GT(view->height(), 100);
  // The view's height stands for 8.5 m, so a view 850 pixels high has 100 pixels to the metre.
  // World y grows upwards while widget y grows downwards, hence the subtraction from the height
  // below.
  const double scale = view->height() / 8.5;
  // The bottom edge is the ground line; one scale to the right and up is (1, 1).
  EXPECT_EQ(game->touchToWorld(QPointF(0, view->height())), QPointF(0, 0));
  const QPointF one = game->touchToWorld(QPointF(scale, view->height() - scale));
  EXPECT_NEAR(one.x(), 1, 1e-9);
  EXPECT_NEAR(one.y(), 1, 1e-9);

  EXPECT_TRUE(shows(view->hintChip()));
  EXPECT_EQ(view->hintChip()->text(), QStringLiteral("Přetáhni prak a pusť!"));
  // Pressed far to the right and low: the pull points there, cut to 1.4 m.
  const QPoint far(view->width() - 5, view->height() - 5);
  // The press alone already sets the pull; no move is needed before the drag can be read.
  QTest::mousePress(view, Qt::LeftButton, {}, far);
  ASSERT_EQ(game->logic()->phase(), PrakPhase::dragging);
  EXPECT_NEAR(std::hypot(game->logic()->drag().x(), game->logic()->drag().y()), 1.4, 1e-9);
  EXPECT_GT(game->logic()->drag().x(), 0);
  EXPECT_LT(game->logic()->drag().y(), 0);
  // Back near the rest point: a pull under 0.12 m is let go without a ball.
  const QPointF rest(1.5 * scale, view->height() - 1.9 * scale);
  // The event is built by hand because QTest takes whole pixels, while the drag is checked to 1e-9
  // and needs the fractional position. Left stands among the held buttons, as in a real drag.
  QMouseEvent move(QEvent::MouseMove, rest + QPointF(0.05 * scale, 0), view->mapToGlobal(rest),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &move);
  EXPECT_NEAR(game->logic()->drag().x(), 0.05, 1e-9);
  // Here the point is rounded to a pixel. With the view over 100 pixels high, half a pixel is at
  // most about 0.043 m each way, so even the rounded pull stays near 0.10 m and under the 0.12 m
  // limit.
  QTest::mouseRelease(view, Qt::LeftButton, {}, (rest + QPointF(0.05 * scale, 0)).toPoint());
  EXPECT_EQ(game->logic()->phase(), PrakPhase::idle);
  EXPECT_EQ(game->logic()->ballsUsed(), 0);
  EXPECT_TRUE(shows(view->hintChip()));

  // A full pull to the lower left fires up and to the right.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, view->height() - 2));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(2, view->height() - 2));
  ASSERT_EQ(game->logic()->phase(), PrakPhase::launched);
  EXPECT_EQ(game->logic()->ballsUsed(), 1);
  EXPECT_GT(game->logic()->ballBody().linearVelocity().x(), 0);
  EXPECT_GT(game->logic()->ballBody().linearVelocity().y(), 0);
  EXPECT_FALSE(shows(view->hintChip())) << "the first-shot hint is gone";
  EXPECT_EQ(view->ballsHud()->used(), 1);
  // A press while the ball flies does nothing.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(game->logic()->phase(), PrakPhase::launched);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 10));
  Q_UNUSED(page)
}

// The ball is pinned in place so that the easing can be followed frame by frame, first towards a
// fixed target and then, after the shot, back towards 0.
TEST_F(PrakPageTest, TheCameraAimsAtAFiveMetreViewAndEasesSevenPercentAFrame) {
  navigator->resize(1300, 800);  // the scene shows far more than 5 m
  ArcadeGamePage* page = started("hard");
  GamePrakLogic* logic = game->logic();
  logic->startDrag();
  logic->updateDrag(-1.4, 0);
  logic->launch();
  // Held high at x = 8, the view's target is 8 − 0.35 × 5, kept within 10 − 5.
  double expected = 0;
  for (int i = 0; i < 5; ++i) {
    // Repeated before every frame, because gravity and the launch speed would otherwise carry the
    // ball off and the target with it.
    logic->ballBody().setTransform(QPointF(8, 7), 0);
    logic->ballBody().setLinearVelocity(QPointF(0, 0));
    frame(page);
    ASSERT_EQ(logic->phase(), PrakPhase::launched);
    // Uses the logic's own target, so a failure at the camera check points to the easing and not
    // to the aim.
    expected += (logic->cameraTargetX(5) - expected) * 0.07;
    EXPECT_NEAR(logic->cameraTargetX(5), 5, 0.05);
    // EXPECT_DOUBLE_EQ allows just a few units in the last place, so the expected value is built
    // up step by step; the closed formula after the loop gets a wide tolerance instead.
    EXPECT_DOUBLE_EQ(game->cameraX(), expected) << i;
  }
  EXPECT_NEAR(game->cameraX(), 5 * (1 - std::pow(0.93, 5)), 0.05);
  // After the shot the target is 0 and the view glides back.
  logic->ballBody().setTransform(QPointF(5, -3), 0);
  while (logic->phase() != PrakPhase::showResult) frame(page);
  const double atResult = game->cameraX();
  frame(page);
  // With the target at 0, x + (0 − x) × 0.07 is 0.93 x.
  EXPECT_DOUBLE_EQ(game->cameraX(), atResult * 0.93);
  // Touches read through the camera.
  const double scale = game->gameView()->height() / 8.5;
  // Two metres from the left edge of the view is world x = 2 plus whatever the camera has moved.
  EXPECT_NEAR(game->touchToWorld(QPointF(2 * scale, 0)).x(), 2 + game->cameraX(), 1e-9);
}

TEST_F(PrakPageTest, EachShotEndsInTheWaitingChipAndAnOverlayNamedByItsBlocks) {
  const struct {
    int knocked;
    const char* headline;
    QColor color;
  } cases[] = {{6, "Skvělá střela! 💥", QColor::fromRgba(0xFF2E7D32)},
               {5, "5 bloků sraženo! 🧱", QColor::fromRgba(0xFF1565C0)},
               {1, "1 bloků sraženo! 🧱", QColor::fromRgba(0xFF1565C0)},
               {0, "Minul! 😅", QColor::fromRgba(0xFFB84D00)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.knocked);
    ArcadeGamePage* page = started("easy");
    PrakGameView* view = game->gameView();
    // fire() and settle() are called apart here, since shoot() would run past the settling state
    // that this test looks at in between.
    fire();
    frame(page);
    ASSERT_EQ(game->logic()->phase(), PrakPhase::settling);
    EXPECT_TRUE(shows(view->hintChip()));
    EXPECT_EQ(view->hintChip()->text(), QStringLiteral("Čekám…"));
    EXPECT_FALSE(shows(view->resultOverlay()));
    settle(page, c.knocked);
    ASSERT_EQ(game->logic()->phase(), PrakPhase::showResult);
    PrakShotResultOverlay* overlay = view->resultOverlay();
    EXPECT_TRUE(shows(overlay));
    EXPECT_FALSE(shows(view->hintChip()));
    EXPECT_EQ(overlay->headline()->text(), QString::fromUtf8(c.headline));
    EXPECT_EQ(overlay->boxColor(), c.color);
    // Of 20 blocks and 4 balls: after 6 knocked, 14 blocks and 3 balls are left.
    EXPECT_EQ(overlay->detail()->text(),
              QStringLiteral("Zbývá %1 bloků  •  3 střel").arg(20 - c.knocked));
    EXPECT_EQ(page->scaffold()->subtitle(),
              QStringLiteral("%1/20 bloků  |  Lehce  |  00:00").arg(c.knocked));
    EXPECT_EQ(overlay->nextButton()->text(), QStringLiteral("Další střela"));
    overlay->nextButton()->click();
    EXPECT_EQ(game->logic()->phase(), PrakPhase::idle);
    EXPECT_FALSE(shows(overlay));
    EXPECT_FALSE(shows(view->hintChip())) << "the first-shot hint does not come back";
    navigator->maybePop();
  }
}

// The save is made by switching tabs, then read back through a second page. What comes back is the
// level and the time; blocks and balls start anew, although the save holds their counts.
TEST_F(PrakPageTest, LeavingTheGameTabSavesTheLevelAndAResumeStartsItAgainWithItsTime) {
  ArcadeGamePage* page = started("hard");
  shoot(page, 10);
  // Takes the game from the shown result back to idle, where the next pull can begin. After three
  // shots 30 of 53 blocks are down and 3 of 5 balls used, so the game is still open and can be
  // saved.
  game->nextShot();
  shoot(page, 12);
  game->nextShot();
  shoot(page, 8);
  game->nextShot();
  for (int i = 0; i < 40; ++i)
    static_cast<ManualFrameTicker*>(page->secondTicker())->advance(1'000'000);
  page->scaffold()->setCurrentIndex(1);
  ASSERT_TRUE(page->isPaused());
  ASSERT_TRUE(waitUntil([this] { return saved("hard") != nullptr; }));
  // Compared as text, so the order of the keys and the lack of spaces count too.
  EXPECT_EQ(saved("hard")->stateJson,
            QStringLiteral(R"({"levelIndex":2,"ballsUsed":3,"totalKnocked":30})"));
  // Ten points a block and 25 for each of the two balls left: 300 + 50 = 350.
  EXPECT_EQ(saved("hard")->score, 10 * 30 + 25 * 2);
  const qint64 elapsed = saved("hard")->elapsedSeconds;
  EXPECT_EQ(elapsed, page->elapsedSeconds());
  // Back on the game tab the paused game stays as saved: the sling takes no pull.
  page->scaffold()->setCurrentIndex(0);
  game->panStart(QPointF(50, 300));
  game->panUpdate(QPointF(20, 320));
  game->panEnd();
  game->nextShot();
  // Neither the pull nor nextShot() has changed anything while the game is paused.
  EXPECT_EQ(game->logic()->phase(), PrakPhase::idle);
  EXPECT_EQ(game->logic()->ballsUsed(), 3);
  navigator->maybePop();

  // open() points `game` at the new plug-in. The resume question has to be answered before waiting
  // for the start, as the page does not start until then.
  page = open();
  answer("arcadeResumeContinue");
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->logic()->levelIndex(), 2);
  EXPECT_EQ(game->logic()->standingBlocks(), 53);
  EXPECT_EQ(game->logic()->ballsUsed(), 0);
  EXPECT_EQ(game->gameView()->ballsHud()->total(), 5);
  EXPECT_EQ(game->cameraX(), 0);
  EXPECT_EQ(page->elapsedSeconds(), elapsed);
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("0/53 bloků  |  Těžce  |  ") + formatArcadeDuration(elapsed));
}

TEST_F(PrakPageTest, AClearedLevelWinsAndRunningOutLosesWithTheirStoredResults) {
  const struct {
    const char* variant;
    QList<int> shots;
    bool cleared;
    const char* title;
    int score;
    int knocked;
    int total;
  } cases[] = {
      {"easy", {0, 5, 15}, true, "Perfektní! 🎯🎉", 225, 20, 20},
      {"normal", {3, 0, 4, 2}, false, "Konec hry! 🪃", 90, 9, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ArcadeGamePage* page = started(c.variant);
    for (qsizetype i = 0; i < c.shots.size(); ++i) {
      shoot(page, c.shots[i]);
      // Not after the last shot, which ends the game by itself.
      if (i + 1 < c.shots.size()) game->nextShot();
    }
    ASSERT_TRUE(game->isFinished());
    EXPECT_FALSE(page->isPlaying());
    EXPECT_FALSE(shows(game->gameView()->resultOverlay())) << "straight to the end";
    // The 75 seconds are the test's own, so the 01:15 in the details does not hang on the page's
    // clock.
    const ArcadeGameEnd end = game->end(75);
    EXPECT_EQ(end.outcome, c.cleared ? GameOutcome::win : GameOutcome::lose);
    EXPECT_EQ(end.score, c.score);
    EXPECT_EQ(end.details,
              (QStringList{QStringLiteral("🧱 %1/%2 bloků").arg(c.knocked).arg(c.total),
                           QStringLiteral("⏱ 01:15"),
                           QStringLiteral("🪃 ") + PrakPlugin::variantLabel(c.variant)}));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialogTexts().contains(QString::fromUtf8(c.title)))
        << dialogTexts().join(u'|').toStdString();
    const auto history = results("prak", c.variant);
    // One result each, because every variant is played once and the history is asked for by
    // variant.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first()->score, c.score);
    EXPECT_EQ(history.first()->metadata,
              (Json{{"variant", c.variant}, {"knocked", c.knocked}, {"total", c.total}}));
    EXPECT_EQ(saved(c.variant), nullptr);
    answer("arcadeNewGameButton");
    EXPECT_TRUE(waitUntil([&] { return game->chooser()->isVisibleTo(page); }));
    EXPECT_EQ(game->cameraX(), 0);
    navigator->maybePop();
  }
}

// No game is started: open() just supplies the plug-in, whose row texts come from the result
// passed in. 83 s reads 01:23, a missing total reads 0, and an unknown variant id is shown as it
// is.
TEST_F(PrakPageTest, TheResultsRowsReadTheirMetadataAndShowNoughtForWhatIsMissing) {
  open();
  ArcadeGameResult result;
  result.score = 225;
  result.playTimeSeconds = 83;
  result.metadata = Json{{"knocked", 20}, {"total", 20}};
  EXPECT_EQ(game->historyTitle(result), QStringLiteral("225 b"));
  EXPECT_EQ(game->historySubtitle(result, QStringLiteral("Lehce")),
            QStringLiteral("Lehce  •  20/20 bloků  •  01:23"));
  result.metadata = Json{{"knocked", 7}};
  EXPECT_EQ(game->historySubtitle(result, QStringLiteral("Těžce")),
            QStringLiteral("Těžce  •  7/0 bloků  •  01:23"));
  ArcadeLeaderboardEntry entry;
  entry.playTimeSeconds = 187;
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Normálně")),
            QStringLiteral("Normálně  •  03:07"));
  EXPECT_EQ(PrakPlugin::variantLabel(QStringLiteral("mega")), QStringLiteral("mega"));
}

TEST_F(PrakPageTest, ASavedGameThatCannotBeReadLeavesTheChooserAndTheSavedGame) {
  // The first state is sound JSON with a level index past the 2 of "hard"; the second is not JSON
  // at all. Both have to end the same way.
  for (const char* state : {R"({"levelIndex":3,"ballsUsed":0,"totalKnocked":0})", "{levelIndex"}) {
    SCOPED_TRACE(state);
    storeSaved("normal", QString::fromUtf8(state), 12);
    ArcadeGamePage* page = open();
    answer("arcadeResumeContinue");
    // The page counts as started even though no game came of the save.
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    EXPECT_FALSE(page->hasGame());
    EXPECT_EQ(game->logic(), nullptr);
    EXPECT_TRUE(game->chooser()->isVisibleTo(page));
    EXPECT_NE(saved("normal"), nullptr) << "kept, to be offered again";
    navigator->maybePop();
  }
}

}  // namespace
