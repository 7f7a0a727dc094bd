// Picture bingo on the game page, against the stand-in picture list: the draws and their
// countdown beside the play clock, a won card stored with its score, too few pictures, and a page
// closed mid-game.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/games/pictures/bingo_plugin.h"
#include "support/game_page_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// These tests play bingo through the page and the plugin together. SetUp serves forty pictures
// before a page is opened, and openGame fills the game pointer, which is null until then. The
// tests step the play clock with page->tick() and the draw countdown with game->tickDraw(), so
// each clock can be moved without the other.
class BingoPageTest : public testing_support::GamePageTest {
 protected:
  BingoPageTest() : GamePageTest({.seed = 17}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    serveImages(40);
  }
  void serveImages(int count) { servePictures(pictureNames(QStringLiteral("obr"), count)); }
  ArcadeGamePage* openGame() { return open(game, QStringLiteral("bingo")); }
  static void start(ArcadeGamePage* page, const char* variant = "easy") {
    GamePageTest::start(page, variant);
  }

  BingoPlugin* game = nullptr;
};

TEST_F(BingoPageTest, ThreeErrorsInNinetyFiveSecondsScore720AndTheWinIsStored) {
  ArcadeGamePage* page = openGame();
  start(page, "hard");
  EXPECT_TRUE(game->drawTimer()->isActive());
  EXPECT_EQ(game->game()->drawCountdown(), 3);
  // A time-out draws the next picture with its whole time.
  const QString first = *game->game()->currentDraw();
  // Three ticks use up the countdown of 3, so the third one brings the next picture.
  for (int i = 0; i < 3; ++i) game->tickDraw();
  EXPECT_NE(*game->game()->currentDraw(), first);
  EXPECT_EQ(game->game()->drawCountdown(), 3);
  // Another tab does not stop the draws.
  page->scaffold()->setCurrentIndex(1);
  for (int i = 0; i < 95; ++i) page->tick();
  page->scaffold()->setCurrentIndex(0);

  int errors = 0;
  while (!game->game()->isWon()) {
    // indexOf gives -1 when the drawn picture is not on the card.
    const qsizetype cell = game->game()->card().indexOf(*game->game()->currentDraw());
    if (cell < 0) {
      for (int i = 0; i < 3; ++i) game->tickDraw();  // a decoy: let it go
      continue;
    }
    if (errors < 3) {
      // Finds the lowest cell that is neither the right one nor marked. Errors fall on the first
      // three draws found on the card, with at most two cells marked, so the search ends by cell
      // 3.
      int other = 0;
      while (other == cell || game->game()->marked().contains(other)) ++other;
      game->tapCell(other);
      ++errors;
      // A wrong tap leaves the countdown.
      EXPECT_EQ(game->game()->drawCountdown(), 3);
      // Moves the countdown off 3, so that the check after the right tap shows a real reset.
      game->tickDraw();
      EXPECT_EQ(game->game()->drawCountdown(), 2);
    }
    game->tapCell(int(cell));
    // The winning tap is left out, as no further draw follows it.
    if (!game->game()->isWon()) {
      EXPECT_EQ(game->game()->drawCountdown(), 3);
    }
  }
  EXPECT_EQ(game->game()->marked().size(), 16);
  // An assertion, because the score label is looked up through dialog() below.
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(game->drawTimer()->isActive());
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 720"));
  const auto history = service->getHistory(QStringLiteral("bingo"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 720);
  EXPECT_EQ(history[0]->playTimeSeconds, 95);
  // The whole key list is compared, so an extra metadata key fails the test too.
  QStringList keys;
  for (const auto& item : history[0]->metadata.items()) keys << QString::fromStdString(item.key());
  EXPECT_EQ(keys, (QStringList{"errors", "variant"}));
  EXPECT_EQ(history[0]->metadata["errors"], 3);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("720 bodů  •  3 chyb"));
}

TEST_F(BingoPageTest, FewerThanSixteenPicturesShowTheErrorView) {
  // Replaces the forty pictures from SetUp with one fewer than the sixteen cells need, before the
  // page is opened.
  serveImages(15);
  ArcadeGamePage* page = openGame();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  page->variantSelector()->startButton()->click();
  ASSERT_TRUE(waitUntil([page] { return page->imageError().has_value(); }));
  EXPECT_FALSE(page->hasGame());
}

TEST_F(BingoPageTest, APageClosedMidGameTouchesNothingLater) {
  ArcadeGamePage* page = openGame();
  start(page);
  // QPointer turns null when the page is destroyed, which a plain pointer could not show.
  QPointer<ArcadeGamePage> watched(page);
  navigator->maybePop();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
  // Keeps the event loop running after the page is gone, so that a timer left behind would get to
  // fire.
  QTest::qWait(1200);
  EXPECT_TRUE(service->getHistory(QStringLiteral("bingo"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
