// Spot it on the game page, against the stand-in picture list: the game's own clock, a miss that
// ends the game at once, the stored result, a pool of one picture, and a page closed mid-game.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/games/pictures/spot_it_plugin.h"
#include "support/game_page_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Plays spot it through its page and plugin, and checks the clock, the score and what gets stored.
// SetUp serves forty pictures; a test then opens the page, starts a variant and taps cells by
// index, asking the game itself which cell is the target. Where play time matters, seconds pass by
// calling tick() directly. Outcomes are read from the subtitle, the result dialog and the arcade
// service's history.
class SpotItPageTest : public testing_support::GamePageTest {
 protected:
  SpotItPageTest() : GamePageTest({.seed = 17}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    serveImages(40);
  }
  void serveImages(int count) { servePictures(pictureNames(QStringLiteral("vec"), count)); }
  ArcadeGamePage* openGame() { return open(game, QStringLiteral("spot-it")); }
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    GamePageTest::start(page, variant);
  }
  // Reads the target at the moment of the call: target 0 gives 1, any other target gives 0. The
  // round needs at least two cells for the answer to be a real cell.
  int aMiss() const { return game->game()->targetIndex() == 0 ? 1 : 0; }

  SpotItPlugin* game = nullptr;
};

TEST_F(SpotItPageTest, AMissWithThreeSecondsLeftEndsTheGameAtOnceAndHitsAreTheScore) {
  ArcadeGamePage* page = openGame();
  start(page, "medium");
  EXPECT_EQ(game->game()->roundImages().size(), 20);
  EXPECT_TRUE(game->gameClock()->isActive());
  for (int i = 0; i < 4; ++i) game->tapCell(game->game()->targetIndex());
  game->tapCell(aMiss());
  // Another tab does not stop the clock.
  page->scaffold()->setCurrentIndex(2);
  for (int i = 0; i < 20; ++i) game->tick();
  page->scaffold()->setCurrentIndex(0);
  // 37 left after 20 ticks means 57 were left after the first miss; the 34 ticks below bring that
  // down to 3.
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Středně 4×5  |  Nalezeno: 4  |  Zbývá: 37 s"));
  for (int i = 0; i < 34; ++i) game->tick();
  EXPECT_EQ(game->game()->timeLeft(), 3);
  game->tapCell(aMiss());

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(game->gameClock()->isActive());
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Středně 4×5  |  Nalezeno: 4  |  Zbývá: 0 s"));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 4"));
  const auto history = service->getHistory(QStringLiteral("spot_it"), QStringLiteral("medium"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 4);
  // 20 + 34 ticks make 54, so the seconds a miss takes away do not count as time played.
  EXPECT_EQ(history[0]->playTimeSeconds, 54);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"errors", "variant"}));
  EXPECT_EQ(history[0]->metadata["errors"], 2);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("4 nalezeno  •  2 chyb"));
  // Taps after the end change nothing.
  game->tapCell(game->game()->targetIndex());
  EXPECT_EQ(game->game()->hits(), 4);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("spot_it"), QStringLiteral("medium")), nullptr);
}

TEST_F(SpotItPageTest, APoolOfOnePictureGivesOneCellThatAlwaysHits) {
  // Replaces SetUp's forty pictures before the page opens, so the round can fill only one cell.
  serveImages(1);
  ArcadeGamePage* page = openGame();
  start(page, "hard");
  ASSERT_EQ(game->game()->roundImages().size(), 1);
  for (int i = 0; i < 5; ++i) game->tapCell(0);
  EXPECT_EQ(game->game()->hits(), 5);
  EXPECT_EQ(game->game()->errors(), 0);
}

TEST_F(SpotItPageTest, APageClosedMidGameTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  // Runs the pending deleteLater() calls now instead of leaving them to the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  // Real time has to pass here: a one-second timer that outlived the page would fire within this
  // wait.
  QTest::qWait(1200);
  EXPECT_TRUE(service->getHistory(QStringLiteral("spot_it"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
