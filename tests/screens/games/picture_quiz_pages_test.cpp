// Mosaic, pixel reveal and odd one out on the game page, against the stand-in picture list: the
// rounds and their timers stepped by hand, what the views show after a pick, the stored result
// with its metadata, and a page closed mid-round whose timers would have fired.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/picture_blur.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/picture_quiz_view.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_lives_row.h"
#include "widgets/arcade/arcade_views.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// Plays the three picture quizzes on a real game page fed by a scripted server. The fixture serves
// small one-colour pictures, a test opens a page and starts a variant, then calls revealTick,
// pick, tapCell or finishFeedback on the plug-in directly instead of waiting for its timers. What
// comes out is read in three places: the quiz or grid view, the result dialog and the history the
// service stored. The order matters: replies are set before the page opens, and the dialog is
// waited for before it is read. The last tests close pages while timers or blurs are still
// running.
QString quizFile(int i) { return QStringLiteral("quiz_%1.png").arg(i); }

// The hue steps by 47 degrees, so the eight default pictures get 0, 47, 94 and so on up to 329,
// all different. PNG is lossless, which lets a test decode the same bytes again and compare pixels
// exactly. The 60 × 40 size is repeated in the resize test's pixelsNow, so change both together.
QByteArray quizPng(int i) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Shares the picture replies, the dialog reader and the closing check among the tests; the server,
// navigator, service and page helpers come from GamePageTest.
class PictureQuizPagesTest : public testing_support::GamePageTest {
 protected:
  // The clock and the seed are fixed, so each run starts from the same inputs. The tests still ask
  // the game for the correct file or the odd cell rather than relying on what this seed deals.
  PictureQuizPagesTest()
      : GamePageTest({.now = QDateTime(QDate(2025, 7, 6), QTime(10, 15)), .seed = 23}) {}
  // The base fixture is set up first, since serveImages works on its server. Eight pictures are
  // the default; a test that needs another number calls serveImages again before it opens a page.
  void SetUp() override {
    GamePageTest::SetUp();
    serveImages(8);
  }
  // `count` pictures, each served in its own colour.
  void serveImages(int count) {
    QStringList files;
    // The picture's own route is registered under the same name that goes into the list, so each
    // listed file can also be fetched.
    for (int i = 0; i < count; ++i) {
      files << quizFile(i);
      server.on("GET", QStringLiteral("/qr-label-images/") + quizFile(i),
                testing_support::ScriptedReply::text(200, quizPng(i), "image/png"));
    }
    servePictures(files);
  }
  // Needs an open dialog: neither the dialog nor the label is checked for null, so callers first
  // wait until dialog() is set.
  QString dialogScore() const {
    return dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text();
  }
  // Pops the page with its timers running and lets them run past the time they would fire; the
  // plug-in, its timers and its views go with the page.
  void closeAndWait(ArcadeGamePage* page, ArcadeGamePlugin* game, int waitMs) {
    // QPointers turn null when their object is destroyed, so they can be asked about the page,
    // plug-in and view after the raw pointers have gone stale. They have to be taken before the
    // pop.
    QPointer<ArcadeGamePage> watched(page);
    QPointer<ArcadeGamePlugin> plugin(game);
    QPointer<QWidget> view(game->view());
    navigator->maybePop();
    // Objects released with deleteLater are destroyed only when their DeferredDelete event is
    // delivered; sending those events here does it without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
    EXPECT_TRUE(plugin.isNull());
    EXPECT_TRUE(view.isNull());
    // The wait runs the event loop, so a timer that outlived the page would fire here, and a game
    // that ended because of it would show its dialog.
    QTest::qWait(waitMs);
    EXPECT_EQ(dialog(), nullptr);
  }
};

// Gives the first option that is not the answer, or an empty name if there is none.
QString mosaicWrong(const GameMosaicLogic& game) {
  for (const QString& option : game.options())
    if (option != game.correctFile()) return option;
  return {};
}

TEST_F(PictureQuizPagesTest, MosaicUncoversUntilThePickAndStoresFiveRounds) {
  MosaicPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("mosaic"));
  start(page, "medium");
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Středně 6×6  |  1/5  |  00:00"));
  EXPECT_FALSE(page->offlineChip()->isVisible());
  EXPECT_EQ(game->revealTimer()->interval(), 1500);
  EXPECT_TRUE(game->revealTimer()->isActive());
  PictureQuizView* quiz = game->quizView();
  EXPECT_FALSE(quiz->nextButton()->isVisible());

  // Adds up the score the game should reach: 100 + 98 + 94 + 92 = 384, as the third round is
  // missed on purpose.
  int expected = 0;
  for (int round = 0; round < 5; ++round) {
    // Each round uncovers as many tiles as its index, so the price of a tile shows: the fourth
    // round has three tiles open and is worth 100 - 2 × 3 = 94.
    for (int i = 0; i < round; ++i) game->revealTick();
    EXPECT_EQ(quiz->shownLabel()->text(), QStringLiteral("%1/36 dílků odkryto").arg(round));
    EXPECT_EQ(quiz->pointsLabel()->text(), QStringLiteral("%1 bodů").arg(100 - 2 * round));
    const GameMosaicLogic& logic = *game->game();
    const bool right = round != 2;
    game->pick(right ? logic.correctFile() : mosaicWrong(logic));
    if (right) expected += 100 - 2 * round;
    // The reveal stops at the pick; the cover is gone and the outcome shows on the cards.
    EXPECT_FALSE(game->revealTimer()->isActive());
    // A tick that arrives after the pick must change nothing, so the count of uncovered tiles is
    // compared with the one before it.
    game->revealTick();
    EXPECT_EQ(game->game()->revealedCount(), round);
    EXPECT_EQ(quiz->shownLabel()->text(), QStringLiteral("%1/36 dílků odkryto").arg(round));
    EXPECT_TRUE(quiz->nextButton()->isVisible());
    EXPECT_EQ(quiz->nextButton()->text(), QStringLiteral("Znovu"));
    // Borders are asked for by the card's position, which is the file's index in the logic's
    // options.
    const int correct = int(logic.options().indexOf(logic.correctFile()));
    EXPECT_EQ(quiz->options()->borderOf(correct), QColor(0x4C, 0xAF, 0x50));
    if (!right) {
      const int chosen = int(logic.options().indexOf(*game->chosen()));
      EXPECT_EQ(quiz->options()->borderOf(chosen), QColor(0xF4, 0x43, 0x36));
      EXPECT_EQ(quiz->options()->borderWidthOf(chosen), 3);
    }
    // A second pick in the answered round is ignored.
    game->pick(logic.correctFile());
    EXPECT_EQ(page->plugin()->currentScore(), expected);
    // The same button leads to the next round and, after the fifth, ends the game, so the timer is
    // expected to run again only after the first four.
    quiz->nextButton()->click();
    if (round < 4) {
      EXPECT_TRUE(game->revealTimer()->isActive());
      EXPECT_FALSE(quiz->nextButton()->isVisible());
    }
  }

  // The dialog does not have to be there as soon as the click returns, so it is waited for before
  // its score is read.
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("  |  5/5  |  ")));
  EXPECT_FALSE(game->revealTimer()->isActive());
  EXPECT_EQ(dialogScore(), QStringLiteral("Skóre: %1").arg(expected));
  const auto history = service->getHistory(QStringLiteral("mosaic"), QStringLiteral("medium"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, expected);
  EXPECT_EQ(metadataKeys(history[0]->metadata), QStringList{QStringLiteral("variant")});
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("%1 bodů").arg(expected));
}

TEST_F(PictureQuizPagesTest, MosaicTilesStopComingOnceAllShow) {
  MosaicPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("mosaic"));
  start(page, "easy");
  EXPECT_EQ(game->revealTimer()->interval(), 2000);
  // The easy board has 4 × 4 = 16 tiles, so these ticks uncover the last one. The points fall from
  // 100 to 4, which is 6 a tile, and a right pick still earns those 4.
  for (int i = 0; i < 16; ++i) game->revealTick();
  EXPECT_FALSE(game->revealTimer()->isActive());
  EXPECT_EQ(game->quizView()->pointsLabel()->text(), QStringLiteral("4 bodů"));
  game->pick(game->game()->correctFile());
  EXPECT_EQ(page->plugin()->currentScore(), 4);
}

TEST_F(PictureQuizPagesTest, PixelRevealSharpensByTheVariantsPhaseAndBanksOnZnovu) {
  PixelRevealPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("pixel-reveal"));
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The descriptions name the phases the game keeps.
  const QList<ArcadeVariantChoice> choices = game->variants();
  ASSERT_EQ(choices.size(), 3);
  EXPECT_EQ(choices[0].description, QStringLiteral("6 s/fáze"));
  EXPECT_EQ(choices[1].description, QStringLiteral("4 s/fáze"));
  EXPECT_EQ(choices[2].description, QStringLiteral("3 s/fáze"));
  start(page, "hard");
  EXPECT_EQ(game->revealTimer()->interval(), 3000);
  EXPECT_FALSE(page->offlineChip()->isVisible());
  PictureQuizView* quiz = game->quizView();
  BlurredPictureView* picture = game->pictureView();
  EXPECT_DOUBLE_EQ(picture->sigma(), 40.0);
  EXPECT_EQ(quiz->shownLabel()->text(), QStringLiteral("Fáze 1/8"));
  EXPECT_EQ(quiz->pointsLabel()->text(), QStringLiteral("800 bodů"));

  // The blur is worked out once for each phase of the round, ahead of it, not for every paint.
  ASSERT_TRUE(waitUntil([picture] { return picture->isSettled(); }));
  ASSERT_TRUE(waitUntil([picture] { return !picture->blurs()->isWorking(); }));
  picture->repaint();
  picture->repaint();
  // Hard has eight phases, but the last is sharp, so seven blurs cover the round. The count must
  // stay at 7 through the repaints and the tick below.
  EXPECT_EQ(picture->blurCount(), 7);
  game->revealTick();
  picture->repaint();
  picture->repaint();
  EXPECT_EQ(picture->blurCount(), 7);
  // Sigma drops by a seventh of 40 with each phase: 40 × 6 / 7 is about 34.29.
  EXPECT_NEAR(picture->sigma(), 34.29, 0.005);

  // Sharp after seven phases; then the round waits for the pick without a timer.
  for (int i = 0; i < 10; ++i) game->revealTick();
  EXPECT_EQ(quiz->shownLabel()->text(), QStringLiteral("Fáze 8/8"));
  EXPECT_FALSE(game->revealTimer()->isActive());
  EXPECT_EQ(picture->sigma(), 0.0);
  game->pick(game->game()->correctFile());
  EXPECT_EQ(quiz->pointsLabel()->text(), QStringLiteral("100 bodů"));
  // The pick only fixes the round's 100 points; they join the score when the button is clicked, so
  // it still reads 0 here.
  EXPECT_EQ(page->plugin()->currentScore(), 0);
  EXPECT_EQ(quiz->nextButton()->text(), QStringLiteral("Znovu"));
  quiz->nextButton()->click();
  EXPECT_EQ(page->plugin()->currentScore(), 100);
  EXPECT_TRUE(game->revealTimer()->isActive());
  EXPECT_DOUBLE_EQ(picture->sigma(), 40.0);

  // A wrong pick in phase 0 shows the picture sharp and scores nothing.
  const GamePixelRevealLogic& logic = *game->game();
  QString wrong;
  for (const QString& option : logic.options())
    if (option != logic.correctFile()) wrong = option;
  game->pick(wrong);
  EXPECT_EQ(picture->sigma(), 0.0);
  // The picture is already sharp, but the phase itself stays where the pick left it, even after
  // another tick.
  game->revealTick();
  EXPECT_EQ(quiz->shownLabel()->text(), QStringLiteral("Fáze 1/8"));
  quiz->nextButton()->click();
  EXPECT_EQ(page->plugin()->currentScore(), 100);

  // Rounds 3 to 5 right in phase 0: the fifth round's 800 counts too.
  for (int round = 2; round < 5; ++round) {
    EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("|  %1/5  |").arg(round + 1)));
    game->pick(game->game()->correctFile());
    quiz->nextButton()->click();
  }
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("  |  5/5  |  ")));
  // The first round gave 100, the missed second nothing and the last three 800 each: 100 + 0 +
  // 2400 = 2500.
  EXPECT_EQ(dialogScore(), QStringLiteral("Skóre: 2500"));
  const auto history = service->getHistory(QStringLiteral("pixel-reveal"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 2500);
  EXPECT_EQ(metadataKeys(history[0]->metadata), QStringList{QStringLiteral("variant")});
  EXPECT_EQ(history[0]->metadata["variant"], "hard");
}

TEST_F(PictureQuizPagesTest, OddOneOutFeedbackHoldsTapsAndTheThirdMissEndsTheGame) {
  // Replaces the list of eight before the page opens. With two pictures, the odd cell can only
  // hold the one that is not the base.
  serveImages(2);
  OddOneOutPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("odd-one-out"));
  start(page, "easy");
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Lehce — jiný obrázek  |  Level 1  |  00:00"));
  PictureGridView* grid = game->grid();
  // Asks the logic anew at each call, because a new round may move the odd cell.
  const auto oddCell = [game] { return game->game()->oddIndex(); };
  // Two pictures: the odd cell always shows the other one.
  for (int hit = 0; hit < 2; ++hit) {
    ASSERT_EQ(grid->files().size(), 9);
    const QString base = game->game()->baseFile();
    for (int cell = 0; cell < 9; ++cell)
      EXPECT_EQ(grid->files()[cell] == base, cell != oddCell()) << cell;
    game->tapCell(oddCell());
    EXPECT_EQ(game->feedback()->second, true);
    // Taps in the feedback pause do nothing.
    game->tapCell(oddCell());
    // Tries a wrong cell as well: during the pause it must not cost a life, just as the second tap
    // on the odd cell must not raise the level.
    game->tapCell(oddCell() == 0 ? 1 : 0);
    EXPECT_EQ(game->game()->level(), hit + 2);
    EXPECT_EQ(game->game()->lives(), 3);
    // Ends the pause in place of the feedback timer; until then taps are ignored, so each hit
    // needs this call before the next one.
    game->finishFeedback();
  }
  EXPECT_EQ(page->plugin()->currentScore(), 30);

  const int odd = oddCell();
  // Some cell other than the odd one: cell 0, or cell 1 when the odd one is cell 0 itself.
  const int miss = odd == 0 ? 1 : 0;
  for (int lives = 2; lives >= 0; --lives) {
    game->tapCell(miss);
    EXPECT_EQ(game->game()->lives(), lives);
    EXPECT_EQ(grid->tints().value(miss).rgb(), QColor(0xF4, 0x43, 0x36).rgb());
    EXPECT_NEAR(grid->tints().value(miss).alphaF(), 0.5, 0.01);
    EXPECT_EQ(grid->tints().value(odd).rgb(), QColor(0x4C, 0xAF, 0x50).rgb());
    EXPECT_NEAR(grid->tints().value(odd).alphaF(), 0.4, 0.01);
    EXPECT_TRUE(page->livesRow()->isVisible());
    EXPECT_EQ(page->livesRow()->left(), lives);
    // Even with no lives left the dialog holds back while the feedback shows; it comes only after
    // finishFeedback.
    EXPECT_EQ(dialog(), nullptr);
    game->finishFeedback();
    EXPECT_EQ(oddCell(), odd);  // the round stands
    EXPECT_TRUE(grid->tints().isEmpty());
  }

  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(page->livesRow()->left(), 0);
  EXPECT_EQ(page->livesRow()->total(), 3);
  EXPECT_EQ(dialogScore(), QStringLiteral("Skóre: 30"));
  // Results are stored under odd_one_out with underscores, while the page is opened as odd-one-out
  // with hyphens.
  const auto history = service->getHistory(QStringLiteral("odd_one_out"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 30);
  EXPECT_EQ(metadataKeys(history[0]->metadata), (QStringList{"level", "variant"}));
  // Two hits led from level 1 to level 3, and the three misses left it there.
  EXPECT_EQ(history[0]->metadata["level"], 3);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("30 bodů  •  Level 3"));
  // An entry without metadata has no level to show, so the subtitle puts a dash in its place.
  ArcadeLeaderboardEntry entry;
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("Lehce")),
            QStringLiteral("Lehce • Level —"));
}

TEST_F(PictureQuizPagesTest, OddOneOutTurnsTheOddPictureAndHardStartsLarger) {
  // Variant, quarter turns of the odd picture, and side of the grid.
  const std::tuple<const char*, int, int> cases[] = {
      {"easy", 0, 3}, {"medium", 1, 3}, {"hard", 2, 4}};
  for (const auto& [variant, turns, size] : cases) {
    OddOneOutPlugin* game = nullptr;
    ArcadeGamePage* page = open(game, QStringLiteral("odd-one-out"));
    start(page, variant);
    const int odd = game->game()->oddIndex();
    EXPECT_EQ(game->grid()->files().size(), size * size) << variant;
    // value() gives 0 for a cell without an entry, so this alone could not tell "not turned" from
    // "turned by 0"; the size check below shows that only a turned odd cell has an entry.
    EXPECT_EQ(game->grid()->quarterTurns().value(odd), turns) << variant;
    EXPECT_EQ(game->grid()->quarterTurns().size(), turns ? 1 : 0) << variant;
    // The page is popped and destroyed before the next variant opens its own.
    navigator->maybePop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The view resized while its phases are blurred: the blurs of the old size stay under that size
// (the job stops after the one it was in), each phase of the new size is worked out once, from the
// picture at that size; then the page closed while a blur runs touches nothing when it ends.
TEST_F(PictureQuizPagesTest, PixelRevealResizedOrClosedWhileBlurringKeepsEachSizesPhases) {
  PixelRevealPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("pixel-reveal"));
  start(page, "hard");
  BlurredPictureView* picture = game->pictureView();
  PictureBlurCache* blurs = picture->blurs();
  ASSERT_TRUE(waitUntil([picture] { return picture->isSettled(); }));
  const QString file = game->game()->correctFile();
  // The size the 60 × 40 picture takes inside the view with its proportions kept: a 300 × 300 view
  // would give 300 × 200. The blur cache is asked by this size, not by the view's.
  const auto pixelsNow = [picture] {
    return QSizeF(60, 40).scaled(QSizeF(picture->size()), Qt::KeepAspectRatio).toSize();
  };
  const QSize before = pixelsNow();
  // The resize must land in the middle of the job; had all seven blurs finished already, the count
  // below 7 checked later could not hold.
  ASSERT_TRUE(blurs->isWorking());
  navigator->resize(700, 900);
  ASSERT_TRUE(waitUntil([&] { return pixelsNow() != before; }));
  const QSize after = pixelsNow();
  ASSERT_TRUE(waitUntil([blurs] { return !blurs->isWorking(); }, 60000));
  EXPECT_LT(blurs->blurCountAt(before), 7);
  EXPECT_EQ(blurs->blurCountAt(after), 7);
  for (int phase = 0; phase <= GamePixelRevealLogic::kLastPhase; ++phase) {
    const double sigma = GamePixelRevealLogic::blurOf(PixelRevealVariant::hard, phase);
    ASSERT_TRUE(blurs->isReady(file, after, sigma)) << phase;
    EXPECT_EQ(blurs->phase(file, after, sigma).size(), after) << phase;
  }
  // What is shown is the picture scaled to the new size and blurred there.
  int served = 0;
  while (quizFile(served) != file) ++served;
  const QImage decoded = QImage::fromData(quizPng(served));
  // The pixels must match exactly, so the order counts: scaled to the new size first, then blurred
  // with sigma 40. Blurring first and scaling afterwards would give another picture.
  EXPECT_EQ(blurs->phase(file, after, 40.0),
            gaussianBlurred(decoded.scaled(after, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                            40.0));
  // Painting and the next phase blur nothing more.
  picture->repaint();
  game->revealTick();
  picture->repaint();
  EXPECT_EQ(blurs->blurCountAt(after), 7);

  // A third size has no blurs yet, so a new job starts and the page can be closed while it runs.
  navigator->resize(420, 900);
  ASSERT_TRUE(waitUntil([&] { return pixelsNow() != after; }));
  ASSERT_TRUE(blurs->isWorking());
  closeAndWait(page, game, 0);
  // Lets the running blur end after its view is gone, then delivers whatever it posted; a result
  // still aimed at the closed page would show up here.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(
      service->getHistory(QStringLiteral("pixel-reveal"), QStringLiteral("hard")).isEmpty());
}

TEST_F(PictureQuizPagesTest, PagesClosedMidRoundTouchNothingWhenTheirTimersWouldFire) {
  {
    MosaicPlugin* game = nullptr;
    ArcadeGamePage* page = open(game, QStringLiteral("mosaic"));
    start(page, "hard");
    // Changing the interval of a running QTimer restarts it with the new one, so about 15 ticks
    // would fit into the 300 ms waited after closing.
    game->revealTimer()->setInterval(20);
    ASSERT_TRUE(game->revealTimer()->isActive());
    closeAndWait(page, game, 300);
  }
  {
    PixelRevealPlugin* game = nullptr;
    ArcadeGamePage* page = open(game, QStringLiteral("pixel-reveal"));
    start(page, "hard");
    game->revealTimer()->setInterval(20);
    ASSERT_TRUE(game->revealTimer()->isActive());
    closeAndWait(page, game, 300);
  }
  {
    OddOneOutPlugin* game = nullptr;
    ArcadeGamePage* page = open(game, QStringLiteral("odd-one-out"));
    start(page, "easy");
    // The third miss's feedback is still showing when the page goes.
    const int miss = game->game()->oddIndex() == 0 ? 1 : 0;
    // Two misses with their feedback finished leave one life; the next tap takes it, but the game
    // would end only when that feedback does.
    for (int i = 0; i < 2; ++i) {
      game->tapCell(miss);
      game->finishFeedback();
    }
    game->tapCell(miss);
    ASSERT_TRUE(game->feedbackTimer()->isActive());
    closeAndWait(page, game, 600);
  }
  // A game left before its end stores no result, not even the one that had just lost its last
  // life.
  EXPECT_TRUE(service->getHistory(QStringLiteral("mosaic"), QStringLiteral("hard")).isEmpty());
  EXPECT_TRUE(
      service->getHistory(QStringLiteral("pixel-reveal"), QStringLiteral("hard")).isEmpty());
  EXPECT_TRUE(service->getHistory(QStringLiteral("odd_one_out"), QStringLiteral("easy")).isEmpty());
}

}  // namespace
