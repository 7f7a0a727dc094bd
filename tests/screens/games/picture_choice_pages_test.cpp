// Shadow match, swipe sort and vanished on the game page, against a scripted picture list: their
// rounds on fake clocks, what each shows after an answer, drags and buttons, the stored results
// with their metadata, the error of pictures without categories, and pages closed mid-round.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "screens/games/pictures/picture_cards_view.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/shadow_match_plugin.h"
#include "screens/games/pictures/swipe_sort_plugin.h"
#include "screens/games/pictures/vanished_plugin.h"
#include "support/game_page_fixture.h"
#include "widgets/arcade/arcade_lives_row.h"
#include "widgets/arcade/game_help_view.h"
#include "widgets/common/theme.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kQuizLabels = QStringLiteral("/api/v2/label-images");

// A picture on a transparent ground: an opaque red disc with a half-transparent blue rim, and
// one nearly transparent pixel in a corner.
QImage quizShapePicture() {
  // ARGB32 keeps colour and alpha apart, so a pixel of alpha 1 can still hold full white. A
  // premultiplied format would scale the colour down with the alpha.
  QImage image(40, 40, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the clear ground must be filled in before anything is
  // painted on it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x33, 0x66, 0xCC, 128));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(4, 4, 32, 32));
  p.setBrush(QColor(0xE5, 0x39, 0x35));
  p.drawEllipse(QRectF(10, 10, 20, 20));
  p.end();
  // Alpha 1 is the lowest that is not clear. The silhouette must still turn this pixel black, so a
  // cut-off at half alpha, for instance, would show up in the test.
  image.setPixelColor(0, 0, QColor(0xFF, 0xFF, 0xFF, 1));
  return image;
}

// PNG is lossless and keeps alpha, so the picture the page receives equals the painted one pixel
// for pixel. The silhouette test compares whole images and rests on that.
QByteArray quizPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Delivers one left-button event to the widget straight away, without the event queue. The caller
// supplies the timestamp, so the speed of a drag follows from the numbers in the test and not from
// how fast the machine runs.
void quizMouse(QWidget* target, QEvent::Type type, double x, ulong timestamp) {
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const QPointF at(x, 100);
  QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  event.setTimestamp(timestamp);
  QCoreApplication::sendEvent(target, &event);
}

// A drag across `target` ending at `speed` logical pixels a second over its last 100 ms.
void quizDrag(QWidget* target, double speed, ulong start) {
  // At a speed of 201 the pointer is at 210.05 after 50 ms and at 220.1 after 100 ms, which is
  // 20.1 px in a tenth of a second. A negative speed drags to the left.
  quizMouse(target, QEvent::MouseButtonPress, 200, start);
  quizMouse(target, QEvent::MouseMove, 200 + speed * 0.05, start + 50);
  quizMouse(target, QEvent::MouseButtonRelease, 200 + speed * 0.1, start + 100);
}

// Opens the three games in a portrait window with a fixed date and seed. The picture list is
// scripted by name and the served pictures have the same bytes, so the tests tell cards apart by
// file name and not by what is drawn.
class PictureChoicePagesTest : public testing_support::GamePageTest {
 protected:
  PictureChoicePagesTest()
      : GamePageTest({.now = QDateTime(QDate(2025, 7, 9), QTime(10, 15)),
                      .seed = 23,
                      .window = QSize(420, 760)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    const QByteArray png = quizPng(quizShapePicture());
    // The bytes are captured by value: the server keeps the handler and runs it after this
    // function has returned, when a reference to the local would dangle.
    server.fallback([png](const testing_support::RecordedRequest& request) {
      if (!request.path.startsWith(QStringLiteral("/qr-label-images/")))
        return testing_support::ScriptedReply::empty(404);
      return testing_support::ScriptedReply::text(200, png, "image/png");
    });
    serveImages(quizFiles(QStringLiteral("pic"), 12));
  }
  void serveImages(const QStringList& files) { servePictures(files); }
  static QStringList quizFiles(const QString& prefix, int count) {
    return pictureNames(prefix, count);
  }
  // Presses start without waiting for a game, which suits the case where none is dealt. A failed
  // ASSERT returns from this function and not from the calling test.
  static void pressStart(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
  }
  QString subtitle(ArcadeGamePage* page) const {
    return page->findChild<QLabel*>(QStringLiteral("arcadeSubtitle"))->text();
  }
};

// ---- Shadow match ----

int shadowCardOf(const ShadowMatchPlugin* game, const QString& file) {
  // The position among the cards on show, which is the index that tapOption and borderOf take, or
  // -1 when the file is not there. The test also uses it in the pause after an answer, while the
  // answered round is still displayed.
  return int(game->game()->shownOptions().indexOf(file));
}

int shadowWrongCard(const ShadowMatchPlugin* game) {
  // The result is 0, or 1 when the right card comes first. The loop counts on four options; -1
  // would mean that all four equal the right file.
  for (int i = 0; i < 4; ++i)
    if (game->game()->shownOptions()[i] != game->game()->correctFile()) return i;
  return -1;
}

// Plays one whole hard game: round 1 runs out of time, round 2 is picked wrong and rounds 3 to 10
// are right. Eight right answers at 100 points give the stored 800; the time-out and the wrong
// pick add nothing.
TEST_F(PictureChoicePagesTest, ShadowMatchRoundsTimeOutOnTheirTenthsAndTheTenthAnswerEndsLater) {
  ShadowMatchPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("shadow-match"));
  start(page, "hard");
  // The fake clock only: the test steps the round and the play time itself.
  game->roundTimer()->stop();
  page->clock()->stop();
  EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")) == nullptr);
  EXPECT_EQ(game->roundTimer()->interval(), 100);
  EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 6 s  |  Kolo 1 z 10  |  00:00"));
  // Copies of the round, taken before it is answered: the checks after the time-out compare the
  // page with them.
  const QString first = game->game()->correctFile();
  const QStringList firstOptions = game->game()->options();

  // 60 ticks of 100 ms: the bar turns red below 1.8 s, the 60th tick times the round out.
  for (int i = 0; i < 59; ++i) {
    game->tick();
    // The count goes from 60 down to 1 in this loop. After 42 ticks 18 tenths are left and the bar
    // is still purple; the 43rd leaves 17 and turns it red.
    const bool red = game->game()->tenthsLeft() < 18;
    EXPECT_EQ(game->timeBar()->fillColor(),
              red ? QColor(0xF4, 0x43, 0x36) : QColor(0x67, 0x3A, 0xB7))
        << game->game()->tenthsLeft();
  }
  ASSERT_FALSE(game->game()->answer());
  game->tick();
  ASSERT_TRUE(game->game()->answer());
  EXPECT_FALSE(game->roundTimer()->isActive());
  EXPECT_TRUE(game->answerTimer()->isActive());
  EXPECT_EQ(game->answerTimer()->interval(), 800);
  // The right card green, none red.
  for (int i = 0; i < 4; ++i) {
    const PictureCardsView::Border border = game->options()->borderOf(i);
    if (game->options()->files()[i] == first) {
      EXPECT_EQ(border.color, QColor(0x4C, 0xAF, 0x50));
      EXPECT_EQ(border.width, 3);
    } else {
      EXPECT_EQ(border.color, QColor(0xE0, 0xE0, 0xE0));
      EXPECT_EQ(border.width, 1);
    }
  }
  // During the pause taps do nothing, and the answered round stays on the page.
  for (int i = 0; i < 4; ++i) game->tapOption(i);
  // The four taps included the right card, so a score of 0 shows that none of them was taken as a
  // late answer.
  EXPECT_EQ(game->game()->score(), 0);
  EXPECT_EQ(game->options()->files(), firstOptions);
  EXPECT_EQ(game->silhouette()->file(), first);
  EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 6 s  |  Kolo 1 z 10  |  00:00"));
  // Does at once what would otherwise wait for the 800 ms: the next round is dealt, with the
  // countdown running again from the full 60 tenths.
  game->finishAnswer();
  EXPECT_TRUE(game->roundTimer()->isActive());
  EXPECT_EQ(game->game()->tenthsLeft(), 60);
  EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 6 s  |  Kolo 2 z 10  |  00:00"));
  EXPECT_EQ(game->silhouette()->file(), game->game()->correctFile());

  // A wrong pick: that card red, the right one green.
  const QString right = game->game()->correctFile();
  const int wrong = shadowWrongCard(game);
  game->tapOption(wrong);
  EXPECT_EQ(game->options()->borderOf(wrong).color, QColor(0xF4, 0x43, 0x36));
  EXPECT_EQ(game->options()->borderOf(shadowCardOf(game, right)).color, QColor(0x4C, 0xAF, 0x50));
  game->finishAnswer();

  // Rounds 3 to 10 answered right; the status shows round 10 of 10 in the last.
  for (int round = 3; round <= 10; ++round) {
    // Rounds 3 to 9 have ticked once each by now, which makes the 7 seconds in the status.
    if (round == 10) {
      EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 6 s  |  Kolo 10 z 10  |  00:07"));
    }
    // One second per round, ticked before the answer so that the tenth round's second still
    // counts: 8 in all.
    page->tick();
    game->tapOption(shadowCardOf(game, game->game()->correctFile()));
    if (round < 10) game->finishAnswer();
  }
  // The dialog waits 800 ms after the tenth answer; the play time stops at once.
  EXPECT_FALSE(page->isPlaying());
  EXPECT_TRUE(page->endDelayTimer()->isActive());
  EXPECT_EQ(page->endDelayTimer()->interval(), 800);
  EXPECT_EQ(dialog(), nullptr);
  // A tick after the last answer must not be counted: the stored play time stays 8 and does not
  // become 9.
  page->tick();
  page->finishEndDelay();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("shadow-match"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 800);
  EXPECT_EQ(history[0]->playTimeSeconds, 8);
  EXPECT_EQ(metadataKeys(history[0]->metadata), QStringList{QStringLiteral("variant")});
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("800 bodů"));
}

// The function is checked on its own first; its result then serves as the expected image for the
// page.
TEST_F(PictureChoicePagesTest, TheSilhouetteIsBlackWhereThePictureIsNotClearAndClearElsewhere) {
  // The fixture's pixels, exactly: clear, nearly clear, half clear, opaque.
  const QImage picture = quizShapePicture();
  // QImage takes the format into account when it tests for equality, so both sides are brought to
  // ARGB32 before they are compared.
  const QImage shape = pictureSilhouette(picture).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shape.size(), picture.size());
  int black = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor source = picture.pixelColor(x, y);
      const QColor got = shape.pixelColor(x, y);
      // The alpha has to be carried over unchanged, soft edges included. ASSERT stops at the first
      // wrong pixel, where EXPECT could report up to 1600.
      ASSERT_EQ(got.alpha(), source.alpha()) << x << "," << y;
      if (source.alpha() > 0) {
        ++black;
        // QColor::rgb puts an opaque alpha in the top byte, so the mask leaves just red, green and
        // blue.
        ASSERT_EQ(got.rgb() & 0xFFFFFF, 0u) << x << "," << y;
      }
    }
  }
  // Makes sure that the loop met a real shape and not an empty picture. The rim's circle has a
  // radius of 16, so about 804 pixels are painted, well over 400.
  EXPECT_GT(black, 400);

  // On the page: the served picture's silhouette, drawn black on its panel.
  ShadowMatchPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("shadow-match"));
  start(page, "easy");
  // The picture comes from the server, so the silhouette may still be null when the round starts.
  ASSERT_TRUE(waitUntil([game] { return !game->silhouette()->silhouette().isNull(); }));
  EXPECT_EQ(game->silhouette()->silhouette().convertToFormat(QImage::Format_ARGB32), shape);
  const QImage shot = game->silhouette()->grab().toImage();
  // The centre of the shape falls in the opaque disc, so no panel colour shines through and pure
  // black is expected.
  const QPointF middle = game->silhouette()->shapeRect().center();
  EXPECT_EQ(shot.pixelColor(middle.toPoint()), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(2, shot.height() / 2), QColor(0xF5, 0xF5, 0xF5));
}

// ---- Swipe sort ----

TEST_F(PictureChoicePagesTest, SwipeSortSortsByQuickDragsAndButtonsThenShowsTheScoreUntilTheEnd) {
  // The pictures have the same bytes, so the names are what tells their categories apart. The 39
  // pictures are more than the deck of 30.
  serveImages(quizFiles(QStringLiteral("Nature"), 15) + quizFiles(QStringLiteral("food"), 15) +
              quizFiles(QStringLiteral("forest"), 9));
  SwipeSortPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("swipe-sort"));
  start(page, "medium");
  // The two clocks are separate: a tick of the game takes a second off the countdown, a tick of
  // the page adds one to the play time.
  game->countdownTimer()->stop();
  page->clock()->stop();
  EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")) == nullptr);
  EXPECT_TRUE(page->findChild<GameHelpContent*>() == nullptr);
  ASSERT_EQ(game->game()->items().size(), 30);
  EXPECT_EQ(subtitle(page), QStringLiteral("Středně 25 s  |  0 ✓  |  25s"));
  // Category A is the left side: the left button carries its label, and the wrong-side clicks
  // below rely on that.
  const QString leftLabel = GameSwipeSortLogic::categoryLabel(game->game()->categoryA());
  EXPECT_EQ(game->leftButton()->text(), leftLabel);

  // Drags slower than 200 px/s sort nothing; faster ones sort to their side.
  QWidget* view = game->view();
  // These two stay 1 px/s under the limit, one on each side. The start times lie a second apart,
  // so each drag stands on its own.
  quizDrag(view, -199, 1000);
  quizDrag(view, 199, 2000);
  EXPECT_EQ(game->game()->index(), 0);
  EXPECT_EQ(game->cardOffset(), 0);
  quizDrag(view, -201, 3000);
  EXPECT_EQ(game->game()->index(), 1);
  // The sign follows the side: -300 after a sort to the left, 300 after one to the right, and 0
  // again once the slide is finished.
  EXPECT_EQ(game->cardOffset(), -300);
  EXPECT_TRUE(game->slideBackTimer()->isActive());
  EXPECT_EQ(game->slideBackTimer()->interval(), 250);
  game->finishSlide();
  EXPECT_EQ(game->cardOffset(), 0);
  quizDrag(view, 201, 4000);
  EXPECT_EQ(game->game()->index(), 2);
  EXPECT_EQ(game->cardOffset(), 300);

  // Every other card to its wrong side by the buttons.
  while (game->game()->hasCard()) {
    // A card of category A belongs left, so the right button is its wrong side, and the other way
    // round. No slide is finished between the clicks, so the loop can end only because sorts are
    // taken during a slide as well.
    const bool left = game->game()->currentCard()->category == game->game()->categoryA();
    (left ? game->rightButton() : game->leftButton())->click();
  }
  // Only the two drags can have been right, so correct is 0, 1 or 2 depending on the deal, and the
  // checks work with the counts read here. With 1 right and 29 wrong the score is 10 - 145 = -135.
  const int correct = game->game()->correct();
  const int wrong = game->game()->wrong();
  EXPECT_EQ(correct + wrong, 30);
  // The deck is used up: the score shows until the countdown ends; sorts do nothing.
  EXPECT_TRUE(game->scoreLabel()->isVisibleTo(page));
  EXPECT_EQ(game->scoreLabel()->text(), QStringLiteral("Skóre: %1").arg(10 * correct - 5 * wrong));
  game->swipe(true);
  quizDrag(view, 500, 5000);
  EXPECT_EQ(game->game()->index(), 30);
  // 24 of the 25 seconds. A used-up deck does not end the game early, so the page is still playing
  // with 1 s left.
  for (int i = 0; i < 24; ++i) game->tick();
  EXPECT_TRUE(page->isPlaying());
  EXPECT_EQ(subtitle(page), QStringLiteral("Středně 25 s  |  %1 ✓  |  1s").arg(correct));
  // Three seconds of play time against 25 of countdown: the stored 3 shows that the play time
  // comes from the page's ticks.
  for (int i = 0; i < 3; ++i) page->tick();
  game->tick();
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(game->countdownTimer()->isActive());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("swipe-sort"), QStringLiteral("medium"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 10 * correct - 5 * wrong);
  EXPECT_EQ(history[0]->playTimeSeconds, 3);
  // The lists are compared in order: the game's own keys come first and the variant last.
  EXPECT_EQ(metadataKeys(history[0]->metadata), (QStringList{"correct", "wrong", "variant"}));
  EXPECT_EQ(history[0]->metadata["correct"], correct);
  EXPECT_EQ(history[0]->metadata["wrong"], wrong);
  EXPECT_EQ(game->historyTitle(*history[0]),
            QStringLiteral("%1 bodů  •  %2/30 správně").arg(history[0]->score).arg(correct));
}

TEST_F(PictureChoicePagesTest, ThirtyWrongSortsStoreMinusOneHundredFifty) {
  // 35 pictures are more than the deck of 30, so the lowest score can be reached: 30 sorts at -5
  // give -150, with no floor at 0.
  serveImages(quizFiles(QStringLiteral("camp"), 20) + quizFiles(QStringLiteral("sport"), 15));
  SwipeSortPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("swipe-sort"));
  start(page, "hard");
  game->countdownTimer()->stop();
  // The argument of swipe is true for left. A card that is not of category A goes left and one of
  // A goes right, so each sort is wrong.
  while (game->game()->hasCard())
    game->swipe(game->game()->currentCard()->category != game->game()->categoryA());
  for (int i = 0; i < 20; ++i) game->tick();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("swipe-sort"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, -150);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("-150 bodů  •  0/30 správně"));
  EXPECT_TRUE(dialog()->findChild<QLabel*>() != nullptr);
  bool shown = false;
  for (QLabel* label : dialog()->findChildren<QLabel*>())
    shown = shown || label->text() == QStringLiteral("Skóre: -150");
  EXPECT_TRUE(shown);
}

TEST_F(PictureChoicePagesTest, PicturesWithoutTwoCategoriesOfFiveDealNoGameAndSaySo) {
  // 15 pictures in all, but only food reaches five; camp is one short, and nature and forest have
  // one each. What is refused is thus the spread over categories, not the number of pictures.
  serveImages(quizFiles(QStringLiteral("food"), 9) + quizFiles(QStringLiteral("camp"), 4) +
              QStringList{QStringLiteral("nature.png"), QStringLiteral("forest_tree.png")});
  SwipeSortPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("swipe-sort"));
  pressStart(page, "easy");
  // Before the list has loaded there is no game anyway, and the checks below would prove nothing.
  ASSERT_TRUE(waitUntil([page] { return page->imageFiles().has_value(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(game->game());
  auto* tab = page->findChild<QStackedWidget*>(QStringLiteral("arcadeGameTab"));
  ASSERT_NE(tab, nullptr);
  QWidget* refusal = tab->currentWidget();
  EXPECT_EQ(refusal->objectName(), QStringLiteral("swipeSortNoCategories"));
  auto* notice = refusal->findChild<QLabel*>(QStringLiteral("swipeSortNoCategoriesText"));
  EXPECT_EQ(notice->text(),
            QStringLiteral("Nedostatek obrázků s kategoriemi. Nejprve pojmenujte obrázky na "
                           "serveru."));
  // It follows a switch of the language while it is shown.
  AppLocalizations::setLocale(QStringLiteral("en"));
  // The text is polled, as it may change a little after setLocale returns. EXPECT lets the test go
  // on after a failure, so the language is still set back below.
  EXPECT_TRUE(waitUntil([notice] {
    return notice->text() ==
           QStringLiteral(
               "Not enough categorized images. Please rename images on the server first.");
  })) << notice->text().toStdString();
  // The locale belongs to the whole program, and other tests compare Czech texts, so it must be
  // Czech again.
  AppLocalizations::setLocale(QStringLiteral("cs"));
  EXPECT_TRUE(
      waitUntil([notice] { return notice->text().startsWith(QStringLiteral("Nedostatek")); }));
  EXPECT_TRUE(refusal->findChildren<QPushButton*>().isEmpty());
  EXPECT_FALSE(page->variantSelector()->isVisibleTo(page));
  EXPECT_FALSE(game->countdownTimer()->isActive());
  QTest::qWait(50);
  EXPECT_FALSE(page->isPlaying());
  // Its picture in both schemes, to be looked at.
  const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const auto& [mode, name] :
       {std::pair{ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}}) {
    Theme::instance().setMode(mode);
    QTest::qWait(50);
    EXPECT_TRUE(navigator->grab().save(
        folder +
        QStringLiteral("/swipe-sort-no-categories-%1.png").arg(QString::fromLatin1(name))));
  }
  // The theme is one shared instance, so the scheme has to be put back for the tests that follow.
  Theme::instance().setMode(ThemeMode::light);
}

// ---- Vanished ----

QString vanishedWrong(const VanishedPlugin* game) {
  for (const QString& file : game->game()->candidates())
    if (file != game->game()->missing()) return file;
  return {};
}

// Counts the memorising down by hand, whatever time is left. It does nothing if the question is
// already up.
void vanishedToRecall(VanishedPlugin* game) {
  while (game->game()->phase() == VanishedPhase::memorize) game->tickMemorize();
}

TEST_F(PictureChoicePagesTest, VanishedMemorisesThenPicksAndItsThirdMissEndsTheGame) {
  serveImages(quizFiles(QStringLiteral("pic"), 7));
  VanishedPlugin* game = nullptr;
  ArcadeGamePage* page = open(game, QStringLiteral("vanished"));
  start(page, "hard");
  game->memorizeTimer()->stop();
  page->clock()->stop();
  EXPECT_TRUE(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")) != nullptr);
  EXPECT_EQ(page->livesRow()->left(), 3);
  EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 8 obrázků  |  Level 1  |  00:00"));
  // Seven pictures: a grid of four, 2 × 2, whatever the variant.
  EXPECT_EQ(game->grid()->files(), game->game()->roundImages());
  EXPECT_EQ(game->grid()->files().size(), 4);
  EXPECT_EQ(game->heading()->text(), QStringLiteral("Zapamatuj si!  (3 s)"));
  EXPECT_FALSE(game->candidatesRow()->isVisibleTo(page));
  const QRectF firstCell = game->grid()->cellRect(0), lastCell = game->grid()->cellRect(3);
  // Cells 0 and 2 share a left edge and cell 3 lies below cell 0, which together means two columns
  // and two rows.
  EXPECT_NEAR(firstCell.left(), game->grid()->cellRect(2).left(), 0.5);
  EXPECT_GT(lastCell.top(), firstCell.bottom());
  // Taps while memorising do nothing.
  for (int i = 0; i < 4; ++i) game->tapCandidate(i);
  EXPECT_EQ(page->livesRow()->left(), 3);
  EXPECT_EQ(game->game()->level(), 1);

  game->tickMemorize();
  EXPECT_EQ(game->heading()->text(), QStringLiteral("Zapamatuj si!  (2 s)"));
  game->tickMemorize();
  game->tickMemorize();
  EXPECT_EQ(game->heading()->text(), QStringLiteral("Který obrázek zmizel?"));
  EXPECT_FALSE(game->memorizeTimer()->isActive());
  EXPECT_TRUE(game->candidatesRow()->isVisibleTo(page));
  EXPECT_EQ(game->grid()->files(), game->game()->remaining());
  EXPECT_EQ(game->candidate(0)->borderOf(0).width, 2);

  // A right pick: level 2 and a new grid to memorise at once.
  game->tapCandidate(int(game->game()->candidates().indexOf(game->game()->missing())));
  EXPECT_EQ(game->game()->level(), 2);
  EXPECT_EQ(game->heading()->text(), QStringLiteral("Zapamatuj si!  (3 s)"));
  // The timer had been stopped since the start of the test; dealing a new grid sets it going
  // again.
  EXPECT_TRUE(game->memorizeTimer()->isActive());
  EXPECT_EQ(subtitle(page), QStringLiteral("Těžce 8 obrázků  |  Level 2  |  00:00"));
  // Two wrong picks with lives left deal new grids at the same level.
  for (int lives = 2; lives >= 1; --lives) {
    // Each deal begins with memorising, and taps do nothing until the question is up, so the
    // count-down has to be run before a pick.
    vanishedToRecall(game);
    // One second for each of these two misses. The third comes without a tick, so the stored play
    // time is 2.
    page->tick();
    game->tapCandidate(int(game->game()->candidates().indexOf(vanishedWrong(game))));
    EXPECT_EQ(page->livesRow()->left(), lives);
    EXPECT_EQ(game->game()->level(), 2);
    EXPECT_EQ(game->game()->phase(), VanishedPhase::memorize);
    EXPECT_EQ(game->grid()->files().size(), 4);
  }
  vanishedToRecall(game);
  game->tapCandidate(int(game->game()->candidates().indexOf(vanishedWrong(game))));
  EXPECT_FALSE(page->isPlaying());
  EXPECT_EQ(page->livesRow()->left(), 0);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("vanished"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  // The one right pick gave 10 points; the three misses took none away.
  EXPECT_EQ(history[0]->score, 10);
  EXPECT_EQ(history[0]->playTimeSeconds, 2);
  EXPECT_EQ(metadataKeys(history[0]->metadata), (QStringList{"level", "variant"}));
  EXPECT_EQ(history[0]->metadata["level"], 2);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("10 bodů  •  Level 2"));
  // After the end taps change nothing.
  game->tapCandidate(0);
  EXPECT_EQ(game->game()->lives(), 0);
}

TEST_F(PictureChoicePagesTest,
       VanishedShowsTheOfflineChipInBothOrientationsAndShadowMatchInNeither) {
  // The order matters: the list has to be fetched and cached while the server still answers, and
  // the endpoint is made to fail after that.
  LabelImageService images(api.get());
  runTask(images.getAllFiles());  // the list is cached
  server.on("GET", kQuizLabels, testing_support::ScriptedReply::empty(503));
  VanishedPlugin* vanished = nullptr;
  ArcadeGamePage* page = open(vanished, QStringLiteral("vanished"));
  start(page, "easy");
  EXPECT_TRUE(page->offlineChip()->isVisibleTo(page));
  navigator->resize(1200, 600);
  QCoreApplication::processEvents();
  page->tick();
  EXPECT_TRUE(page->offlineChip()->isVisibleTo(page));

  // The server still answers 503, so shadow match has to do with the cached list as well, yet it
  // shows no chip.
  navigator->resize(420, 760);
  ShadowMatchPlugin* shadow = nullptr;
  ArcadeGamePage* second = open(shadow, QStringLiteral("shadow-match"));
  start(second, "easy");
  EXPECT_FALSE(second->offlineChip()->isVisibleTo(second));
}

// ---- Every game ----

TEST_F(PictureChoicePagesTest, APageClosedMidRoundTouchesNothingWhenItsTimersWouldHaveFired) {
  // Two categories with eight pictures each, because swipe sort deals no game without two of at
  // least five.
  serveImages(quizFiles(QStringLiteral("animal"), 8) + quizFiles(QStringLiteral("nature"), 8));
  struct Case {
    QString route;
    QString resultId;
    std::function<ArcadeGamePage*()> open;
  };
  // Set by the lambdas, which use them before they return. Once a page is closed its pointer
  // dangles, so the loop watches the objects through QPointer instead.
  ShadowMatchPlugin* shadow = nullptr;
  SwipeSortPlugin* swipe = nullptr;
  VanishedPlugin* vanished = nullptr;
  const Case cases[] = {{QStringLiteral("shadow-match"), QStringLiteral("shadow-match"),
                         [&] {
                           ArcadeGamePage* page = open(shadow, QStringLiteral("shadow-match"));
                           start(page, "hard");
                           shadow->tapOption(0);  // the answer's pause running beside the clocks
                           return page;
                         }},
                        {QStringLiteral("swipe-sort"), QStringLiteral("swipe-sort"),
                         [&] {
                           ArcadeGamePage* page = open(swipe, QStringLiteral("swipe-sort"));
                           start(page, "hard");
                           swipe->swipe(true);  // the slide back running
                           return page;
                         }},
                        {QStringLiteral("vanished"), QStringLiteral("vanished"), [&] {
                           ArcadeGamePage* page = open(vanished, QStringLiteral("vanished"));
                           start(page, "hard");
                           return page;
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route.toStdString());
    QPointer<ArcadeGamePage> watched(c.open());
    ASSERT_TRUE(watched && watched->isPlaying());
    // The plug-in, whose timers are running, and its view go with the page.
    QPointer<ArcadeGamePlugin> plugin(watched->plugin());
    QPointer<QWidget> view(plugin->view());
    navigator->maybePop();
    // Objects given to deleteLater normally wait for control to return to the event loop; this
    // deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([&watched] { return watched.isNull(); }));
    EXPECT_TRUE(plugin.isNull());
    EXPECT_TRUE(view.isNull());
    // Longer than the 800 ms answer pause and the 250 ms slide back, so a timer that outlived its
    // page would fire within this wait.
    QTest::qWait(1200);
    EXPECT_EQ(dialog(), nullptr);
    // Results are looked up by variant, so all three are checked: an abandoned game must not leave
    // a result under any of them.
    for (const char* variant : {"easy", "medium", "hard"})
      EXPECT_TRUE(service->getHistory(c.resultId, QString::fromLatin1(variant)).isEmpty());
  }
}

}  // namespace
