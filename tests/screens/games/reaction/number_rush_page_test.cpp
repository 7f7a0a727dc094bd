// Number rush on the game page, on its own 100 ms clock: a whole game timed and stored, a wrong
// tap's flash, the saves (after right taps, at a pause, at closing) with the time in whole
// seconds, a resume at 12.3 s going on from 12 s, and "Nová hra" starting again at once.

#include <QLabel>

#include "reaction_page_fixture.h"
#include "screens/games/reaction/number_rush_plugin.h"

namespace {

using namespace reaction_test;

// Each test opens a real game page around a NumberRushPlugin and then drives that plugin directly:
// step() stands for one 100 ms tick and tapCell() for a finger, so game time is counted in calls,
// not waited for. Saves, results and dialogs arrive through the event loop, which is why they are
// awaited with waitUntil while board and counters are checked at once. The helpers reach the
// current game through the pointer set by openNumberRush, so that call must come first. A second
// suite checks how the leaderboard turns scores back into times.
class NumberRushPageTest : public ReactionPageTest {
 protected:
  ArcadeGamePage* openNumberRush() {
    auto plugin = std::make_unique<NumberRushPlugin>();
    // Taken before the move, because the page owns the plugin afterwards. Another call points this
    // at the new page's game, and the tap helpers follow it there.
    game = plugin.get();
    return openPage(std::move(plugin));
  }
  // Gives -1 when the number is not on the board at the moment.
  int tileOf(int number) const { return int(game->game()->cells.indexOf(number)); }
  void tapUpTo(int last) {
    // Goes on from the number now due, so numbers already tapped are left out, and a last number
    // below it taps nothing. The tile is looked up anew for each tap, since a right tap can put a
    // later number on the board.
    for (int n = game->game()->nextTarget; n <= last; ++n) game->tapCell(tileOf(n));
  }
  std::shared_ptr<ArcadeSavedGame> saved() const {
    return service->getSavedGame(QStringLiteral("number_rush"), QStringLiteral("5x5"));
  }
  NumberRushPlugin* game = nullptr;
};

TEST_F(NumberRushPageTest, AGameOf834StepsScoresFiveMinutesLessItsTime) {
  ArcadeGamePage* page = openNumberRush();
  start(page, "5x5");
  EXPECT_TRUE(game->stepTimer()->isActive());
  EXPECT_EQ(game->stepTimer()->interval(), 100);
  EXPECT_FALSE(page->clock()->isActive()) << "the game keeps its own time";
  // Time, the number due and how many are left: 50 at the start, 1 when 50 is due.
  EXPECT_EQ(game->shownCounters(), (QStringList{"00:00.0", "1", "50"}));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("5×5 • 1→50"));
  const int one = tileOf(1);
  game->tapCell(one);
  // The tapped tile takes the number 25 higher: 1 gives way to 26.
  EXPECT_EQ(game->game()->cells[one], 26);
  tapUpTo(49);
  // 834 steps of 100 ms are 83,400 ms, shown as 01:23.4. The loop does not return to the event
  // loop, so the running timer's own timeouts cannot add to the count.
  for (int i = 0; i < 834; ++i) game->step();
  EXPECT_EQ(game->shownCounters(), (QStringList{"01:23.4", "50", "1"}));
  game->tapCell(tileOf(50));
  EXPECT_FALSE(game->stepTimer()->isActive());
  EXPECT_EQ(game->shownCounters(), (QStringList{"01:23.4", "✓", "0"}));
  // A step after the last tap must leave the final time as it was.
  game->step();
  EXPECT_EQ(game->timeMs(), 83'400);

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* overlay = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->title(), QStringLiteral("Hotovo!"));
  EXPECT_EQ(overlay->findChild<QLabel*>(QStringLiteral("arcadeResultDetail"))->text(),
            QStringLiteral("01:23.4"));
  const auto stored = results("number_rush", "5x5");
  ASSERT_EQ(stored.size(), 1);
  // 300,000 ms less 83,400 ms; the play time beside it drops the 0.4 s and keeps 83.
  EXPECT_EQ(stored[0]->score, 216'600);
  EXPECT_EQ(stored[0]->playTimeSeconds, 83);
  EXPECT_EQ(keysOf(stored[0]->metadata), (QStringList{"time_ms", "time_display"}));
  EXPECT_EQ(stored[0]->metadata["time_ms"], 83'400);
  EXPECT_EQ(stored[0]->metadata["time_display"], "01:23.4");
  EXPECT_EQ(game->historyTitle(*stored[0]), QStringLiteral("01:23.4"));
  ASSERT_TRUE(waitUntil([this] { return saved() == nullptr; })) << "the end clears the saved game";

  // The dialog's "Nová hra" deals the next game at once.
  overlay->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->timeMs(), 0);
  EXPECT_EQ(game->game()->nextTarget, 1);
}

TEST_F(NumberRushPageTest, AWrongTapFlashesForItsMomentAndCostsNothing) {
  ArcadeGamePage* page = openNumberRush();
  start(page, "5x5");
  for (int i = 0; i < 5; ++i) game->step();
  // A copy, so that the comparison after the tap sees a change in any part its equality covers.
  const NumberRushGame before = *game->game();
  const int two = tileOf(2);
  game->tapCell(two);
  EXPECT_EQ(*game->game(), before);
  EXPECT_EQ(game->wrongCells(), QSet<int>{two});
  ASSERT_NE(game->flashTimer(two), nullptr);
  EXPECT_TRUE(game->flashTimer(two)->isActive());
  EXPECT_EQ(game->flashTimer(two)->interval(), 300);
  EXPECT_EQ(game->timeMs(), 500);
  // Ends the 300 ms flash by hand instead of waiting for its timer.
  game->finishFlash(two);
  EXPECT_TRUE(game->wrongCells().isEmpty());
  // Gives a save queued by the tap its turn, so that finding none afterwards means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(saved(), nullptr) << "a wrong tap is not saved";
  EXPECT_TRUE(page->isPlaying());
}

TEST_F(NumberRushPageTest, SavesKeepWholeSecondsAndAResumeAt12300GoesOnFrom12000) {
  ArcadeGamePage* page = openNumberRush();
  start(page, "5x5");
  // 123 steps make 12,300 ms.
  for (int i = 0; i < 123; ++i) game->step();
  tapUpTo(3);
  ASSERT_TRUE(waitUntil([this] {
    auto s = saved();
    // Each right tap saves, so a save with target 2 or 3 may be seen first; the wait is for the
    // one after the third tap.
    return s && NumberRushGame::fromJson(s->stateJson).nextTarget == 4;
  }));
  EXPECT_EQ(saved()->elapsedSeconds, 12);
  // The score keeps the tenths that the whole seconds lose: 287,700 beside 12 s.
  EXPECT_EQ(saved()->score, 300'000 - 12'300);
  // A pause and closing save too.
  for (int i = 0; i < 10; ++i) game->step();
  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] { return saved() && saved()->elapsedSeconds == 13; }));
  for (int i = 0; i < 10; ++i) game->step();
  page->onApplicationDetached();
  ASSERT_TRUE(waitUntil([this] { return saved() && saved()->elapsedSeconds == 14; }));

  // The game at 12.3 s, offered on entry.
  const NumberRushGame left = *game->game();
  // Replaces the 14 s save with the same board at 12 s, the whole seconds a save at 12.3 s would
  // hold.
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("number_rush"), QStringLiteral("5x5"), left.toJson(), 0, 12, kReactionNow)));
  ArcadeGamePage* again = openNumberRush();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([again] { return again->isPlaying(); }));
  EXPECT_EQ(game->timeMs(), 12'000);
  EXPECT_EQ(*game->game(), left);
  // One step from 12,000 ms gives 00:12.1, not 00:12.4; with 4 due, the numbers 4 to 50 are the 47
  // left.
  game->step();
  EXPECT_EQ(game->shownCounters(), (QStringList{"00:12.1", "4", "47"}));
}

TEST_F(NumberRushPageTest, NewGameDiscardsTheGameAndItsSaveAndStartsAgainAtOnce) {
  ArcadeGamePage* page = openNumberRush();
  start(page, "5x5");
  for (int i = 0; i < 40; ++i) game->step();
  tapUpTo(5);
  ASSERT_TRUE(waitUntil([this] { return saved() != nullptr; }));
  // Kept by value, since the restart deals another board into the same game.
  const QList<int> cells = game->game()->cells;
  game->restartButton()->click();
  EXPECT_TRUE(page->isPlaying());
  EXPECT_EQ(game->timeMs(), 0);
  EXPECT_EQ(game->game()->nextTarget, 1);
  EXPECT_NE(game->game()->cells, cells);
  EXPECT_TRUE(game->stepTimer()->isActive());
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_TRUE(waitUntil([this] { return saved() == nullptr; }));
  // A game given up this way leaves no result.
  EXPECT_TRUE(results("number_rush", "5x5").isEmpty());
}

}  // namespace

namespace {

using namespace reaction_test;

class NumberRushLeaderboardTest : public ReactionPageTest {};

// The provider's score is 300,000 less the time in ms, so the row undoes it: 216,600 gives 83,400
// ms, or 01:23.4, and a score of 0 gives the full five minutes.
TEST_F(NumberRushLeaderboardTest, TheLeaderboardShowsEachScoreAsTheTimeItStandsFor) {
  // Set before the page opens, so the answer is ready whenever the page asks for it.
  server.on("GET", QStringLiteral("/api/v2/arcade/leaderboard"),
            reply(200, Json::array({{{"displayName", "Eva"}, {"score", 216'600}},
                                    {{"displayName", "Petr"}, {"score", 0}}})));
  ArcadeGamePage* page = openPage(std::make_unique<NumberRushPlugin>());
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->scaffold()->setCurrentIndex(2);
  ASSERT_TRUE(waitUntil([page] { return page->leaderboardTab()->state() == u"list"; }));
  ArcadeLeaderboardModel* model = page->leaderboardTab()->model();
  ASSERT_EQ(model->rowCount(), 2);
  const auto scoreText = [model](int row) {
    return model->data(model->index(row), ArcadeLeaderboardModel::ScoreTextRole).toString();
  };
  EXPECT_EQ(scoreText(0), QStringLiteral("01:23.4"));
  EXPECT_EQ(scoreText(1), QStringLiteral("05:00.0"));
  EXPECT_EQ(model->data(model->index(0), ArcadeLeaderboardModel::SubtitleRole).toString(),
            QStringLiteral("5×5"));
}

}  // namespace
