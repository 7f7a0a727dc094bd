// Falling pairs on the game page, against the stand-in picture list: the fall on its frame clock,
// taps and landings with their flashes and lives, the stored result, and a page closed mid-fall.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/games/pictures/falling_pairs_plugin.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_lives_row.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

class FallingPairsPageTest : public testing_support::GamePageTest {
 protected:
  FallingPairsPageTest() : GamePageTest({.seed = 17}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    serveImages(40);
  }
  void serveImages(int count) { servePictures(pictureNames(QStringLiteral("pad"), count)); }
  ArcadeGamePage* openGame() { return open(game, QStringLiteral("falling-pairs")); }
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    GamePageTest::start(page, variant);
  }

  FallingPairsPlugin* game = nullptr;
};

TEST_F(FallingPairsPageTest, AGameOfTapsAndLandingsLosesItsLivesAndStoresItsImages) {
  ArcadeGamePage* page = openGame();
  start(page, "medium");
  ASSERT_TRUE(game->frameTimer()->isActive());
  // From here the test is the frame clock: a real frame on a busy machine would move the picture
  // by however long the test took.
  game->frameTimer()->stop();
  const double before = game->game()->fallProgress();
  ASSERT_LT(before, 0.5);
  EXPECT_EQ(page->livesRow()->left(), 3);
  EXPECT_TRUE(page->livesRow()->isVisibleTo(page));
  EXPECT_EQ(game->game()->fallLength(), 2200);
  // The frame clock moves the picture down; the first picture, never a pair, lands freely.
  game->advanceFrame(1100);
  EXPECT_NEAR(game->game()->fallProgress(), before + 0.5, 1e-9);
  const int halfway = game->fallingPicturePosition().y();
  EXPECT_GT(halfway, 0);
  game->advanceFrame(1100);
  EXPECT_EQ(game->game()->shown(), 1);
  EXPECT_EQ(game->fallingPicturePosition().y(), 0);
  EXPECT_FALSE(game->flash().has_value());
  EXPECT_EQ(page->livesRow()->left(), 3);

  // A right tap on a pair scores 10 with a green flash.
  while (!game->game()->isPair()) game->advanceFrame(game->game()->fallLength());
  ASSERT_EQ(page->livesRow()->left(), 3);
  game->tapPicture();
  EXPECT_EQ(game->game()->score(), 10);
  EXPECT_EQ(game->flash(), std::optional<bool>(true));
  EXPECT_EQ(game->flashTimer()->interval(), 300);
  game->finishFlash();
  EXPECT_FALSE(game->flash().has_value());

  // Behind another tab a pair that lands costs a life, with a red flash.
  page->scaffold()->setCurrentIndex(1);
  for (int i = 0; i < 7; ++i) page->tick();
  while (!game->game()->isPair()) game->advanceFrame(game->game()->fallLength());
  game->advanceFrame(game->game()->fallLength());
  EXPECT_EQ(page->livesRow()->left(), 2);
  EXPECT_EQ(game->flash(), std::optional<bool>(false));
  page->scaffold()->setCurrentIndex(0);

  // Taps on pictures that are no pair cost the rest.
  while (game->game()->isPair()) game->tapPicture();
  game->tapPicture();
  EXPECT_EQ(page->livesRow()->left(), 1);
  while (game->game()->isPair()) game->tapPicture();
  const int shownAtEnd = game->game()->shown();
  game->tapPicture();
  ASSERT_TRUE(game->game()->isOver());
  EXPECT_FALSE(game->frameTimer()->isActive());
  EXPECT_EQ(page->livesRow()->left(), 0);
  EXPECT_EQ(page->livesRow()->total(), 3);

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(page->livesRow()->left(), 0);
  const auto history =
      service->getHistory(QStringLiteral("falling_pairs"), QStringLiteral("medium"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->playTimeSeconds, 7);
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"images", "variant"}));
  EXPECT_EQ(history[0]->metadata["images"], shownAtEnd);
  EXPECT_EQ(history[0]->score, game->game()->score());
  EXPECT_EQ(game->historyTitle(*history[0]),
            QStringLiteral("%1 bodů  •  %2 obrázků").arg(history[0]->score).arg(shownAtEnd));
  // After the end nothing falls or scores.
  game->advanceFrame(5000);
  game->tapPicture();
  EXPECT_EQ(game->game()->shown(), shownAtEnd);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("falling_pairs"), QStringLiteral("medium")),
            nullptr);
}

TEST_F(FallingPairsPageTest, APageClosedMidFallAndMidFlashTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  game->tapPicture();  // the first picture is never a pair: a red flash running
  EXPECT_EQ(game->flash(), std::optional<bool>(false));
  EXPECT_EQ(page->livesRow()->left(), 2);
  ASSERT_TRUE(game->flashTimer()->isActive());
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  QTest::qWait(600);
  EXPECT_TRUE(
      service->getHistory(QStringLiteral("falling_pairs"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
