// Grid memory on the game page: the rules in the landscape panel and no help button, a game
// played through three levels and failed at the fourth (taps while memorising and in the pause
// after a right round taken by nothing), its stored result, the clock running behind another tab,
// nothing saved, and a page closed mid-round.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "screens/games/pictures/grid_memory_board_view.h"
#include "screens/games/pictures/grid_memory_plugin.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/game_help_view.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

class GridMemoryPageTest : public testing_support::GamePageTest {
 protected:
  // The fixed seed makes the patterns the same in every run. The tests still read them from the
  // game and do not write cells down.
  GridMemoryPageTest() : GamePageTest({.seed = 13}) {}

  // Fills the game member as well as returning the page. The other helpers use that pointer, so
  // this call has to come first in a test.
  ArcadeGamePage* openGame() { return open(game, QStringLiteral("grid-memory")); }
  // Starts the variant that is selected already, which the results below show to be "easy". A
  // failed ASSERT in here only leaves this helper, so the tests check afterwards that play has
  // begun where it matters.
  static void start(ArcadeGamePage* page) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->startButton()->click();
  }
  // Runs the memorising seconds by hand, so no test waits for the one-second timer. Called when
  // the phase is over already, it does nothing.
  void toRecall() {
    while (game->game()->phase() == GridMemoryPhase::memorize) game->tickMemorize();
  }
  void tapPattern() {
    // The pattern is kept in a local list, so the loop goes on over the same cells even if the
    // last right tap changes the game's own.
    const QList<int> pattern = game->game()->pattern();
    for (int cell : pattern) game->tapCell(cell);
  }
  QString heading() const {
    return game->view()->findChild<QLabel*>(QStringLiteral("gridMemoryHeading"))->text();
  }

  GridMemoryPlugin* game = nullptr;
};

TEST_F(GridMemoryPageTest, ThreeLevelsClearedAndTheFourthFailedScoreSixty) {
  ArcadeGamePage* page = openGame();
  start(page);
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")), nullptr);
  EXPECT_NE(page->findChild<GameHelpContent*>(), nullptr);
  EXPECT_TRUE(game->memorizeTimer()->isActive());
  EXPECT_EQ(game->memorizeTimer()->interval(), 1000);
  EXPECT_EQ(heading(), QStringLiteral("Zapamatuj si!  (3 s)"));

  // Each level asks for two cells more than its number: 3 at level 1, 4 at level 2 and 5 at level
  // 3. The subtitle moves on to the next level as soon as the round is right, before the pause has
  // ended.
  for (int level = 1; level <= 3; ++level) {
    // Taps while the pattern shows are taken by nothing.
    game->tapCell(game->game()->pattern()[0]);
    EXPECT_TRUE(game->game()->tappedCells().isEmpty());
    toRecall();
    EXPECT_FALSE(game->memorizeTimer()->isActive());
    EXPECT_EQ(heading(), QStringLiteral("Tapni zbývající %1 buněk").arg(level + 2));
    tapPattern();
    EXPECT_EQ(page->scaffold()->subtitle(),
              QStringLiteral("Lehce 4×4  |  Level %1  |  00:00").arg(level + 1));
    // In the pause before the next pattern shows, every cell may be tapped: none is judged.
    EXPECT_TRUE(game->pauseTimer()->isActive());
    EXPECT_EQ(game->pauseTimer()->interval(), 400);
    for (int cell = 0; cell < 16; ++cell) game->tapCell(cell);
    EXPECT_TRUE(page->isPlaying());
    // Ends the pause directly instead of waiting 400 ms. The memorising timer must be running
    // again afterwards, or the next toRecall() would start from a stopped round.
    game->finishPause();
    EXPECT_TRUE(game->memorizeTimer()->isActive());
  }
  // These ticks fall in the memorising phase of level 4, so the 42 seconds in the result show that
  // the play time also runs while the pattern is visible.
  for (int i = 0; i < 42; ++i) page->tick();
  toRecall();
  QList<int> wrong;
  // Gathers as many wrong cells as the pattern has, 6 at level 4. The 4×4 board has 10 cells
  // outside the pattern, so the loop finds enough of them before it leaves the board.
  for (int cell = 0; wrong.size() < game->game()->patternCount(); ++cell)
    if (!game->game()->pattern().contains(cell)) wrong << cell;
  for (int cell : wrong) game->tapCell(cell);

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 60"));
  // The level shown and stored is the one that was failed, 4, and not the last one cleared.
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 4×4  |  Level 4  |  00:42"));
  const auto history = service->getHistory(QStringLiteral("grid-memory"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 60);
  EXPECT_EQ(history[0]->playTimeSeconds, 42);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  // The whole key list is compared, so an added, missing or reordered metadata entry fails the
  // test.
  EXPECT_EQ(keys, (QStringList{"level", "variant"}));
  EXPECT_EQ(history[0]->metadata["level"], 4);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("60 bodů  •  Level 4"));
  for (const char* variant : {"easy", "medium", "hard"})
    EXPECT_EQ(service->getSavedGame(QStringLiteral("grid-memory"), QString::fromLatin1(variant)),
              nullptr);

  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  ASSERT_TRUE(waitUntil([page] { return !page->hasGame(); }));
}

TEST_F(GridMemoryPageTest, TheBoardKeepsItsPlaceWhenTheCountAppears) {
  ArcadeGamePage* page = openGame();
  start(page);
  GridMemoryBoardView* board = game->board();
  // The geometry means something only once the layout has run, so the test waits for a visible
  // board with a height before it remembers the rectangle.
  ASSERT_TRUE(waitUntil([board] { return board->isVisible() && board->height() > 0; }));
  auto* count = game->view()->findChild<QLabel*>(QStringLiteral("gridMemoryCount"));
  EXPECT_FALSE(count->isVisible());
  const QRect memorizing = board->geometry();
  toRecall();
  ASSERT_TRUE(waitUntil([count] { return count->isVisible(); }));
  QCoreApplication::processEvents();
  // The rectangles must be equal in position and size: room for the count is kept while it is
  // hidden, so the cells do not move between memorising and tapping.
  EXPECT_EQ(board->geometry(), memorizing);
}

TEST_F(GridMemoryPageTest, ThePlayTimeRunsBehindAnotherTabAndLeavingSavesNothing) {
  ArcadeGamePage* page = openGame();
  start(page);
  page->scaffold()->setCurrentIndex(1);
  for (int i = 0; i < 5; ++i) page->tick();
  EXPECT_EQ(page->elapsedSeconds(), 5);
  page->scaffold()->setCurrentIndex(0);
  toRecall();
  // One right tap leaves the round half done, so the page is left with a game in progress that
  // could have been saved.
  game->tapCell(game->game()->pattern()[0]);

  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const char* variant : {"easy", "medium", "hard"})
    EXPECT_EQ(service->getSavedGame(QStringLiteral("grid-memory"), QString::fromLatin1(variant)),
              nullptr);
}

TEST_F(GridMemoryPageTest, APageClosedInThePauseAfterARightRoundTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  toRecall();
  tapPattern();
  ASSERT_TRUE(game->pauseTimer()->isActive());
  // The guarded pointer turns null when the page is destroyed, which proves the page is gone
  // before the wait starts. From there on the test uses only the service and no longer the game
  // pointer.
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  // The pause and a memorising second would both have ended by now.
  QTest::qWait(1200);
  EXPECT_TRUE(service->getHistory(QStringLiteral("grid-memory"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
