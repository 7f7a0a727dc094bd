// Flappy on the game page, driven by a manual frame ticker: the first frame after a start or a
// resume moves nothing and a stall moves at most 0.05 s; the flap keys on key-down only; leaving
// the game tab pauses and saves, and coming back does not resume; the end stores its result and
// shows its dialog.

#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "reaction_page_fixture.h"
#include "screens/games/reaction/flappy_plugin.h"

namespace {

using namespace reaction_test;

class FlappyPageTest : public ReactionPageTest {
 protected:
  ArcadeGamePage* openFlappy() {
    auto ticker = std::make_unique<ManualFrameTicker>();
    frames = ticker.get();
    auto plugin = std::make_unique<FlappyPlugin>(std::move(ticker));
    game = plugin.get();
    return openPage(std::move(plugin));
  }
  void press(ArcadeGamePage* page, int key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(page, &event);
  }
  FlappyPlugin* game = nullptr;
  ManualFrameTicker* frames = nullptr;
};

TEST_F(FlappyPageTest, TheFirstFrameMovesNothingAndAStallMovesAtMostOneTwentiethOfASecond) {
  ArcadeGamePage* page = openFlappy();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The plain page starts at "normal".
  EXPECT_EQ(page->currentVariant(), QStringLiteral("normal"));
  QStringList headings;
  for (auto* label : page->variantSelector()->findChildren<QLabel*>()) headings << label->text();
  EXPECT_TRUE(headings.contains(QStringLiteral("Vyber obtížnost")))
      << headings.join(u'|').toStdString();
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  EXPECT_TRUE(frames->isRunning());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Normálně  |  🏆 0  |  00:00"));
  // The bird waits for its first flap.
  frames->advance(16'000);
  frames->advance(16'000);
  EXPECT_EQ(game->game()->birdY, 0.45);
  QTest::mouseClick(game->playArea(), Qt::LeftButton);
  EXPECT_EQ(game->game()->birdVelocity, -0.65);

  // A fresh start: its first frame only sets the clock.
  page->startNewGame();
  game->tap();
  FlappyGame expected = *game->game();
  frames->advance(5'000'000);
  EXPECT_EQ(*game->game(), expected);
  // A stall of two seconds is one step of 0.05 s, not a fall through the ground.
  frames->advance(2'000'000);
  expected.update(0.05);
  EXPECT_EQ(*game->game(), expected);
  frames->advance(10'000);
  expected.update(0.01);
  EXPECT_EQ(game->game()->birdY, expected.birdY);
  EXPECT_FALSE(game->game()->isGameOver);
}

TEST_F(FlappyPageTest, SpaceEnterUpAndWFlapOnKeyDownOnly) {
  ArcadeGamePage* page = openFlappy();
  start(page, "easy");
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_W}) {
    SCOPED_TRACE(key);
    page->startNewGame();
    press(page, key, true);
    EXPECT_TRUE(game->game()->waitingForStart) << "a repeat does nothing";
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &release);
    EXPECT_TRUE(game->game()->waitingForStart) << "a release does nothing";
    press(page, key);
    EXPECT_FALSE(game->game()->waitingForStart);
    EXPECT_EQ(game->game()->birdVelocity, -0.65);
  }
  page->startNewGame();
  for (int key : {Qt::Key_Down, Qt::Key_A, Qt::Key_Escape}) press(page, key);
  EXPECT_TRUE(game->game()->waitingForStart);
}

TEST_F(FlappyPageTest, LeavingTheGameTabPausesAndSavesAndComingBackDoesNotResume) {
  ArcadeGamePage* page = openFlappy();
  start(page, "hard");
  // Left while the bird waits: saved waiting.
  page->scaffold()->setCurrentIndex(2);
  EXPECT_TRUE(page->isPaused());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(frames->isRunning());
  ASSERT_TRUE(waitUntil([this] {
    return service->getSavedGame(QStringLiteral("flappy"), QStringLiteral("hard")) != nullptr;
  }));
  auto saved = service->getSavedGame(QStringLiteral("flappy"), QStringLiteral("hard"));
  EXPECT_TRUE(FlappyGame::fromJson(saved->stateJson).waitingForStart);

  // A game in flight, left after 3 s of play.
  page->scaffold()->setCurrentIndex(0);
  EXPECT_FALSE(page->isPlaying()) << "coming back does not resume";
  page->startNewGame();
  game->tap();
  for (int i = 0; i < 3; ++i) page->tick();
  frames->advance(16'000);
  frames->advance(16'000);
  page->scaffold()->setCurrentIndex(1);
  const FlappyGame paused = *game->game();
  ASSERT_TRUE(waitUntil([this] {
    auto s = service->getSavedGame(QStringLiteral("flappy"), QStringLiteral("hard"));
    return s && !FlappyGame::fromJson(s->stateJson).waitingForStart;
  }));
  saved = service->getSavedGame(QStringLiteral("flappy"), QStringLiteral("hard"));
  EXPECT_EQ(FlappyGame::fromJson(saved->stateJson), paused);
  EXPECT_EQ(saved->elapsedSeconds, 3);
  page->scaffold()->setCurrentIndex(0);
  frames->advance(16'000);
  game->tap();
  press(page, Qt::Key_Space);
  page->tick();
  EXPECT_EQ(*game->game(), paused);
  EXPECT_EQ(page->elapsedSeconds(), 3);
  EXPECT_TRUE(page->isPaused());
}

TEST_F(FlappyPageTest, AResumedGameContinuesFromItsPositionAfterOneStillFrame) {
  FlappyGame flying = FlappyGame::create(flappyVariant(QStringLiteral("easy")));
  flying.flap();
  flying.update(0.2);
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("flappy"), QStringLiteral("easy"), flying.toJson(), 0, 12, kReactionNow)));
  ArcadeGamePage* page = openFlappy();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(page->elapsedSeconds(), 12);
  frames->advance(40'000);
  EXPECT_EQ(*game->game(), flying);
  frames->advance(20'000);
  flying.update(0.02);
  EXPECT_EQ(*game->game(), flying);
}

TEST_F(FlappyPageTest, ACrashStoresTheResultWithItsPipeAndShowsTheDialog) {
  ArcadeGamePage* page = openFlappy();
  start(page, "normal");
  for (int i = 0; i < 7; ++i) page->tick();
  // The next step scores the pipe the bird's rear half still touches, and hits it.
  FlappyGame g = *game->game();
  g.waitingForStart = false;
  g.birdY = 0.5;
  g.pipes = {FlappyPipe{0.06 + 0.3 * 0.05, 0.5, 0.8, false}};
  game->setGame(g);
  frames->advance(16'000);
  frames->advance(50'000);
  EXPECT_TRUE(game->game()->isGameOver);
  EXPECT_FALSE(frames->isRunning());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* overlay = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->title(), QStringLiteral("Auč! 🐦"));
  QStringList details;
  for (auto* label : overlay->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
    details << label->text();
  EXPECT_EQ(details, (QStringList{"Překážek: 1", "Čas: 00:07"}));
  const auto stored = results("flappy", "normal");
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0]->score, 1);
  EXPECT_EQ(stored[0]->playTimeSeconds, 7);
  EXPECT_EQ(keysOf(stored[0]->metadata), (QStringList{"won", "pipes", "variant"}));
  EXPECT_EQ(stored[0]->metadata["won"], false);
  EXPECT_EQ(stored[0]->metadata["pipes"], 1);
  EXPECT_EQ(stored[0]->metadata["variant"], "normal");
  EXPECT_EQ(game->historyTitle(*stored[0]), QStringLiteral("1 bodů  •  🏆 1 překážek"));
  // Its history row starts with the bird.
  scores->loadHistory(QStringLiteral("flappy"), QStringLiteral("normal"));
  ASSERT_EQ(page->historyTab()->model()->rowCount(), 1);
  EXPECT_EQ(
      page->historyTab()->model()->index(0).data(ArcadeHistoryModel::BadgeEmojiRole).toString(),
      QStringLiteral("🐦"));
  // The crash took the saved game of its variant along.
  EXPECT_EQ(service->getSavedGame(QStringLiteral("flappy"), QStringLiteral("normal")), nullptr);
}

}  // namespace
