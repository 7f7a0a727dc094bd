// Bowling on the game page, with its real plug-in, the score service over a fresh database and
// manual frame tickers: the difficulty chooser, the controls of each phase of a roll pressed as a
// player would, the result box's headline against the sheet, the end of a game with its stored
// result and rows, and the save when the game tab is left with its resume.

#include <QLabel>
#include <QSlider>
#include <functional>

#include "../reaction/reaction_page_fixture.h"
#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/arcade/kuzelky/kuzelky_logic.h"
#include "screens/games/action/kuzelky_plugin.h"
#include "screens/games/action/kuzelky_views.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using namespace reaction_test;

// One frame at about 60 per second. The timing expectations below spell the same step out as
// 0.016667 s, so the two have to change together.
constexpr qint64 kKuzelkyFrameMicros = 16'667;

// Opens the page with a plug-in whose logic and views the tests reach through `game`. Game time
// moves only when a test advances the manual ticker, so a roll takes the same steps however slow
// the machine is.
class KuzelkyPageTest : public ReactionPageTest {
 protected:
  // The factory has to be in place before a test opens a page, because frames() casts the page's
  // ticker to ManualFrameTicker without checking it.
  void SetUp() override {
    ReactionPageTest::SetUp();
    installFrameTickerFactory([] { return std::make_unique<ManualFrameTicker>(); });
  }
  void TearDown() override {
    ReactionPageTest::TearDown();
    // An empty factory takes the place of the manual one, which would otherwise stay installed for
    // tests that run later in the same process.
    installFrameTickerFactory({});
  }
  // Pass false for `awaitStart` when a saved game exists: the page then asks about it first and
  // does not start until the question is answered, so waiting for the start would only run into
  // the timeout.
  ArcadeGamePage* openKuzelky(bool awaitStart = true) {
    auto plugin = std::make_unique<KuzelkyPlugin>();
    // Taken before the plug-in is moved into the page. The pointer is good only as long as that
    // page lives, and the next call points it at the new plug-in.
    game = plugin.get();
    auto* page = new ArcadeGamePage(std::move(plugin), scores.get());
    navigator->push(page, QStringLiteral("/home/games/kuzelky"));
    if (awaitStart) {
      EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    }
    return page;
  }
  // A game resumed from `state` on `variant` (the saved-game question answered "Pokračovat").
  ArcadeGamePage* resumeKuzelky(const char* variant, const QString& state) {
    // The saved game has a score of 0 and 7 seconds played; those 7 seconds come back as the play
    // time when a resumed game ends.
    runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
        QStringLiteral("kuzelky"), QString::fromLatin1(variant), state, 0, 7, kReactionNow)));
    ArcadeGamePage* page = openKuzelky(false);
    EXPECT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    // The expectation above does not stop the test when it fails, so the null check keeps a
    // missing dialog from becoming a crash.
    if (ModalOverlay* prompt = dialog())
      prompt->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  static ManualFrameTicker* frames(ArcadeGamePage* page) {
    return static_cast<ManualFrameTicker*>(page->frameTicker());
  }
  // Visibility is asked relative to the game view, so the answer depends on the phase's own show
  // and hide calls and not on whether the window or the tab is on screen.
  bool shows(QWidget* widget) const { return widget->isVisibleTo(game->gameView()); }
  // Which of the phase's controls show: aim, timing, waiting chip, result box.
  QList<bool> controlsShown() const {
    KuzelkyGameView* view = game->gameView();
    return {shows(view->aimControls()), shows(view->timingControls()), shows(view->settlingChip()),
            shows(view->resultOverlay())};
  }
  // A roll through the buttons whose outcome the test sets: "Hodit!", "Teď!", the ball parked
  // out of the pins' way at once, the first `knocked` standing pins laid aside, frames until the
  // result shows. Returns the headline.
  QString roll(ArcadeGamePage* page, int knocked) {
    KuzelkyGameView* view = game->gameView();
    // The two clicks take the logic from aiming through timing to rolling, so a roll has to begin
    // in the aiming phase. After an earlier roll the caller presses the next button first.
    view->throwButton()->click();
    view->nowButton()->click();
    GameKuzelkyLogic* logic = game->logic();
    // The body is passed by value, yet the change reaches the logic's own body, as it is only a
    // handle. Both velocities are cleared so that a body that was already moving does not drift on
    // from its new place.
    const auto still = [](PhysicsBody body, QPointF at) {
      body.setTransform(at, 0);
      body.setLinearVelocity({0, 0});
      body.setAngularVelocity(0);
    };
    still(logic->ball(), {1.2, 0.6});
    int moved = 0;
    for (int slot = 0; slot < GameKuzelkyLogic::kPinCount && moved < knocked; ++slot) {
      // A null slot has no pin standing and does not count as moved. After a 7, a roll of 3
      // therefore finds the three pins that are left, whatever their slots.
      if (logic->pins()[slot].isNull()) continue;
      // Rows of five give each pin its own spot: the seventh one moved (`moved` is 6) goes to x =
      // 0.45 + 0.38 = 0.83 and y = 1.6 + 0.5 = 2.1.
      still(logic->pins()[slot], QPointF(0.45 + 0.38 * (moved % 5), 1.6 + 0.5 * (moved / 5)));
      ++moved;
    }
    // The limit, about 6.7 s of game time, keeps a roll that never settles from hanging the test;
    // the expectation after the loop then reports the phase it stuck in.
    for (int i = 0; i < 400 && logic->phase() != KuzelkyPhase::showResult; ++i)
      frames(page)->advance(kKuzelkyFrameMicros);
    EXPECT_EQ(logic->phase(), KuzelkyPhase::showResult);
    return view->resultHeadline()->text();
  }
  // Frames are counted from 1 as on the sheet, cells from 0.
  QString cellPins(int frame) const { return game->scoreBoard()->cells()[frame - 1].pins; }
  QString cellTotal(int frame) const { return game->scoreBoard()->cells()[frame - 1].total; }

  KuzelkyPlugin* game = nullptr;
};

// State of a game at the first roll of frame 10 after nine frames of two zeros each. `tail` lands
// right behind the last zero, so further rolls need a leading comma, as in ",4"; an empty tail
// leaves the 18 rolls.
QString kuzelkyNineFramesThen(const char* tail) {
  return QStringLiteral(
             R"({"ballRadius":0.25,"timingSweepSpeed":6.3,"frame":10,"rollInFrame":1,"rolls":[)"
             R"(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0%1]})")
      .arg(QString::fromLatin1(tail));
}

TEST_F(KuzelkyPageTest, TheChooserOffersTheBallsAndSpustitStartsThePickedOne) {
  ArcadeGamePage* page = openKuzelky();
  KuzelkyChooser* chooser = game->chooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(chooser->isVisibleTo(page));
  QStringList texts;
  for (auto* label : chooser->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Vyber obtížnost")));
  // The labels give the diameter while the logic keeps the radius in metres: 36 cm on the hard
  // button is the 0.18 checked after the start.
  EXPECT_EQ(chooser->variantButton("easy")->text(), QStringLiteral("Lehce\nKoule ⌀ 66 cm"));
  EXPECT_EQ(chooser->variantButton("normal")->text(), QStringLiteral("Normálně\nKoule ⌀ 50 cm"));
  EXPECT_EQ(chooser->variantButton("hard")->text(), QStringLiteral("Těžce\nKoule ⌀ 36 cm"));
  EXPECT_TRUE(chooser->variantButton("normal")->isChecked());

  chooser->variantButton("hard")->click();
  EXPECT_TRUE(chooser->variantButton("hard")->isChecked());
  EXPECT_FALSE(chooser->variantButton("normal")->isChecked());
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("normal")) << "only a start moves it";
  chooser->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->logic()->ballRadius(), 0.18);
  EXPECT_EQ(game->logic()->timingSweepSpeed(), 9.0);
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Snímek 1/10  |  Těžce  |  00:00"));
  // An id that is not one of the variants comes back unchanged as its own label.
  EXPECT_EQ(KuzelkyPlugin::variantLabel(QStringLiteral("bumpers")), QStringLiteral("bumpers"));
}

TEST_F(KuzelkyPageTest, EachPhaseOfARollShowsItsOwnControls) {
  ArcadeGamePage* page = openKuzelky();
  game->chooser()->startButton()->click();
  KuzelkyGameView* view = game->gameView();
  GameKuzelkyLogic* logic = game->logic();
  EXPECT_EQ(controlsShown(), (QList<bool>{true, false, false, false}));
  view->aimSlider()->setValue(40);
  // The slider counts in hundredths, so 40 is an aim of 0.4.
  EXPECT_DOUBLE_EQ(logic->aim, 0.4);

  view->throwButton()->click();
  EXPECT_EQ(logic->phase(), KuzelkyPhase::timing);
  EXPECT_EQ(controlsShown(), (QList<bool>{false, true, false, false}));
  // The first frame only sets the time from which the next is measured and adds nothing, so six
  // frames make five steps.
  frames(page)->advance(kKuzelkyFrameMicros);  // the reference frame
  for (int i = 0; i < 5; ++i) frames(page)->advance(kKuzelkyFrameMicros);
  EXPECT_NEAR(logic->timingTime(), 5 * 0.016667, 1e-9);
  EXPECT_GT(view->timingBar()->value(), 0) << "the marker has moved off the centre";
  EXPECT_EQ(view->timingBar()->value(), logic->timingValue());
  // A stall of a second is one step of 0.05 s.
  frames(page)->advance(1'000'000);
  EXPECT_NEAR(logic->timingTime(), 5 * 0.016667 + 0.05, 1e-9);
  // In a bar 204 wide the marker's left edge is at 100 for the centre and 200 for the far end,
  // which leaves 4 for the marker itself.
  EXPECT_EQ(KuzelkyTimingBar::markerLeft(0, 204), 100);
  EXPECT_EQ(KuzelkyTimingBar::markerLeft(1, 204), 200);

  view->nowButton()->click();
  EXPECT_EQ(logic->phase(), KuzelkyPhase::rolling);
  EXPECT_EQ(controlsShown(), (QList<bool>{false, false, false, false})) << "only the lane";
  QList<KuzelkyPhase> seen;
  // Unlike in roll(), the ball really runs down the lane here, so the number of pins that fall is
  // left open and only the phases and the count of rolls are checked.
  for (int i = 0; i < 2000 && logic->phase() != KuzelkyPhase::showResult; ++i) {
    frames(page)->advance(kKuzelkyFrameMicros);
    // Settling can last many frames; its controls are checked on the first one only.
    if (logic->phase() == KuzelkyPhase::settling && !seen.contains(KuzelkyPhase::settling)) {
      seen << KuzelkyPhase::settling;
      EXPECT_EQ(controlsShown(), (QList<bool>{false, false, true, false}));
      EXPECT_EQ(view->settlingChip()->text(), QStringLiteral("Čekám na zklidnění…"));
    }
  }
  ASSERT_EQ(logic->phase(), KuzelkyPhase::showResult);
  // Without this the checks inside the loop could be skipped unnoticed if the settling phase never
  // came.
  EXPECT_EQ(seen, QList<KuzelkyPhase>{KuzelkyPhase::settling});
  EXPECT_EQ(controlsShown(), (QList<bool>{false, false, false, true}));
  EXPECT_EQ(logic->rolls().size(), 1);

  view->nextButton()->click();
  EXPECT_EQ(logic->phase(), KuzelkyPhase::aiming);
  EXPECT_EQ(controlsShown(), (QList<bool>{true, false, false, false}));
  EXPECT_EQ(view->aimSlider()->value(), 40) << "the aim is kept for the next roll";
}

TEST_F(KuzelkyPageTest, TheResultBoxNamesTheRollWhileTheSheetKeepsTheFrames) {
  ArcadeGamePage* page = openKuzelky();
  game->chooser()->startButton()->click();
  struct Step {
    int knocked;
    const char* headline;
    int frame;  // whose sheet cell is checked
    const char* pins;
    const char* total;
  };
  // A total stays a dash until the rolls it depends on are known. The strike waits for two more
  // rolls and the spare for one, and frame 3 is complete only after its second roll.
  const QList<Step> steps = {
      {10, "STRIKE! 🎳🎳🎳", 1, "X", "—"},  {7, "7 kolíků 🎳", 2, "7", "—"},
      {3, "SPARE! 🎳🎳", 2, "7 /", "—"},   {0, "Gutterball! 😅", 3, "0", "—"},
      {4, "4 kolíků 🎳", 3, "0 4", "34"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.headline);
    EXPECT_EQ(roll(page, step.knocked), QString::fromUtf8(step.headline));
    // The sheet is read before the next button is pressed, so the roll has to be on it while the
    // result box still shows.
    EXPECT_EQ(cellPins(step.frame), QString::fromUtf8(step.pins));
    EXPECT_EQ(cellTotal(step.frame), QString::fromUtf8(step.total));
    game->gameView()->nextButton()->click();
  }
  // The strike counts 10 + 7 + 3 = 20, the spare adds 10 + 0 for 30, and the open frame adds 4 for
  // the 34 in the last step.
  EXPECT_EQ(cellTotal(1), QStringLiteral("20"));
  EXPECT_EQ(cellTotal(2), QStringLiteral("30"));
  EXPECT_EQ(cellTotal(4), QStringLiteral("—"));
  EXPECT_TRUE(game->scoreBoard()->cells()[3].current);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Snímek 4/10  |  Normálně  |  00:00"));
}

TEST_F(KuzelkyPageTest, TheTenthFramesSecondTenIsASpareOnTheBoxAndTheThirdRollNeither) {
  struct Case {
    const char* name;
    QList<int> knocked;
    QStringList headlines;
    const char* pins;
  };
  // Only standing pins can be laid aside, so a ten after a strike or spare also shows that the
  // pins were set up again. In "X 7 3" the last roll takes the three left over, yet the box does
  // not call it a spare.
  const QList<Case> cases = {
      {"X X X", {10, 10, 10}, {"STRIKE! 🎳🎳🎳", "SPARE! 🎳🎳", "10 kolíků 🎳"}, "XXX"},
      {"9 / X", {9, 1, 10}, {"9 kolíků 🎳", "SPARE! 🎳🎳", "10 kolíků 🎳"}, "9/X"},
      {"X 7 3", {10, 7, 3}, {"STRIKE! 🎳🎳🎳", "7 kolíků 🎳", "3 kolíků 🎳"}, "X73"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcadeGamePage* page = resumeKuzelky("normal", kuzelkyNineFramesThen(""));
    ASSERT_TRUE(page->isPlaying());
    for (qsizetype i = 0; i < c.knocked.size(); ++i) {
      EXPECT_EQ(roll(page, c.knocked[i]), c.headlines[i]);
      // The button is not pressed after the last roll, as that would end the game before the sheet
      // is read.
      if (i + 1 < c.knocked.size()) game->gameView()->nextButton()->click();
    }
    EXPECT_EQ(cellPins(10), QString::fromUtf8(c.pins));
    navigator->maybePop();
  }
}

TEST_F(KuzelkyPageTest, DismissingTheLastRollEndsTheGameWithTheSheetsScore) {
  // The state breaks off after one roll of the tenth frame. Resuming drops that 4, which leaves
  // the 18 earlier rolls, and the two rolls played below bring the count to 20.
  ArcadeGamePage* page = resumeKuzelky("easy", kuzelkyNineFramesThen(",4"));
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->logic()->rolls().size(), 18) << "the tenth frame starts again";
  EXPECT_EQ(roll(page, 4), QStringLiteral("4 kolíků 🎳"));
  game->gameView()->nextButton()->click();
  EXPECT_EQ(roll(page, 5), QStringLiteral("5 kolíků 🎳"));
  frames(page)->advance(kKuzelkyFrameMicros);
  EXPECT_TRUE(page->isPlaying()) << "the result box waits for its button";
  game->gameView()->nextButton()->click();
  EXPECT_TRUE(game->logic()->isGameOver());
  frames(page)->advance(kKuzelkyFrameMicros);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  QStringList texts;
  for (const QLabel* label : dialog()->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Konec hry! 🎳"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("⏱ 00:07")));
  EXPECT_TRUE(texts.contains(QStringLiteral("🎳 Lehce")));
  const auto history = results("kuzelky", "easy");
  ASSERT_EQ(history.size(), 1);
  // Eighteen zeros, then 4 + 5 in the tenth frame. The dropped 4 is not counted.
  EXPECT_EQ(history.first()->score, 9);
  EXPECT_EQ(history.first()->playTimeSeconds, 7);
  EXPECT_EQ(history.first()->metadata, (Json{{"variant", "easy"}, {"rolls", 20}}));
  // Compared as a list, so the order of the keys matters as well as their names.
  EXPECT_EQ(keysOf(history.first()->metadata), (QStringList{"variant", "rolls"}));
  EXPECT_EQ(service->getSavedGame(QStringLiteral("kuzelky"), QStringLiteral("easy")), nullptr);

  EXPECT_EQ(game->historyTitle(*history.first()), QStringLiteral("9 b"));
  EXPECT_EQ(game->historySubtitle(*history.first(), QStringLiteral("Lehce")),
            QStringLiteral("Lehce  •  00:07"));
  ArcadeLeaderboardEntry entry;
  // 187 s is 3 minutes and 7 seconds.
  entry.playTimeSeconds = 187;
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Těžce")),
            QStringLiteral("Těžce  •  03:07"));
}

TEST_F(KuzelkyPageTest, LeavingTheGameTabSavesTheGameMidRollAndItResumesAtThatFrame) {
  ArcadeGamePage* page = openKuzelky();
  game->chooser()->variantButton("hard")->click();
  game->chooser()->startButton()->click();
  roll(page, 10);
  game->gameView()->nextButton()->click();
  roll(page, 6);
  game->gameView()->nextButton()->click();
  game->gameView()->throwButton()->click();  // frame 2's second roll, timing
  page->scaffold()->setCurrentIndex(1);
  EXPECT_FALSE(page->isPlaying());
  const auto saved = service->getSavedGame(QStringLiteral("kuzelky"), QStringLiteral("hard"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(
      saved->stateJson,
      QStringLiteral(
          R"({"ballRadius":0.18,"timingSweepSpeed":9,"frame":2,"rollInFrame":2,"rolls":[10,6]})"));
  // The score counts bonuses as far as they are known: 10 + 6 for the strike and 6 for the open
  // frame make 22, although neither frame is finished.
  EXPECT_EQ(saved->score, 22);
  // Back on the game tab the game stays as it was saved: its buttons do nothing.
  page->scaffold()->setCurrentIndex(0);
  game->gameView()->nowButton()->click();
  game->gameView()->aimSlider()->setValue(-70);
  EXPECT_EQ(game->logic()->phase(), KuzelkyPhase::timing);
  EXPECT_EQ(game->logic()->aim, 0);
  EXPECT_FALSE(game->gameView()->isEnabled());
  navigator->maybePop();

  // The saved state holds the pins knocked by each roll but not where the pins stand, so a frame
  // broken off midway starts again: the 6 is dropped and all ten pins are up.
  resumeKuzelky("hard", saved->stateJson);
  ASSERT_NE(game->logic(), nullptr);
  EXPECT_EQ(game->logic()->frame(), 2);
  EXPECT_EQ(game->logic()->rollInFrame(), 1);
  EXPECT_EQ(game->logic()->rolls(), QList<int>{10});
  EXPECT_EQ(game->logic()->standingPinCount(), 10);
  EXPECT_EQ(cellPins(1), QStringLiteral("X"));
  EXPECT_EQ(cellPins(2), QString());
}

TEST_F(KuzelkyPageTest, ASavedGameThatCannotBeReadLeavesTheChooserAndTheSavedGame) {
  // Frame 12 lies beyond the ten of a game, and `timingSweepSpeed` is absent. The helper still
  // returns normally, because the page counts as started once it shows the chooser, even with no
  // game in it.
  ArcadeGamePage* page = resumeKuzelky(
      "normal", QStringLiteral(R"({"ballRadius":0.25,"frame":12,"rollInFrame":1,"rolls":[]})"));
  EXPECT_FALSE(page->hasGame());
  EXPECT_EQ(game->logic(), nullptr);
  EXPECT_TRUE(game->chooser()->isVisibleTo(page));
  // The refused state stays stored; it is not deleted as it is when a game ends.
  EXPECT_NE(service->getSavedGame(QStringLiteral("kuzelky"), QStringLiteral("normal")), nullptr);
}

}  // namespace
