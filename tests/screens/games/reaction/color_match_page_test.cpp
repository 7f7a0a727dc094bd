// Colour match on the game page: the feedback of a tap and the taps it refuses, the last life
// ending the game at once with its result stored and the dialog after the feedback (also when the
// page is left during it), the hearts, and saving on back navigation only.

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "reaction_page_fixture.h"
#include "screens/games/reaction/color_match_plugin.h"
#include "widgets/arcade/arcade_lives_row.h"
#include "widgets/common/theme.h"

namespace {

using namespace reaction_test;

// Plays colour match on a page and compares the plugin, the page and the stored results after each
// step. Each test opens the page with openColorMatch, starts a variant, then taps cells through
// the plugin or with the mouse. Time is moved by hand: page->tick() adds a played second,
// finishFeedback() ends the feedback and finishEndDelay() lets the dialog come. A tap is refused
// while feedback shows, so finishFeedback() has to stand between two taps that should both count.
class ColorMatchPageTest : public ReactionPageTest {
 protected:
  ArcadeGamePage* openColorMatch() {
    auto plugin = std::make_unique<ColorMatchPlugin>();
    // The raw pointer is taken before the move hands the plugin to the page. It holds for the page
    // opened last: opening another one sets it anew.
    game = plugin.get();
    return openPage(std::move(plugin));
  }
  // The cell after the odd one, wrapping at the end: with 4 cells and the odd one at 3 it gives (3
  // + 1) % 4 = 0. It follows the current round, so keep the value if it is needed after a tap.
  int wrongCell() const { return (game->game()->oddIndex + 1) % game->game()->totalCells(); }
  QColor base(int index) const {
    const ColorMatchRgb rgb = game->game()->colorForCell(index);
    return QColor(rgb.red, rgb.green, rgb.blue);
  }
  ColorMatchPlugin* game = nullptr;
};

TEST_F(ColorMatchPageTest, AMissOnTheLastLifeEndsTheGameAndItsFeedbackHoldsTheDialogBack) {
  ArcadeGamePage* page = openColorMatch();
  start(page, "hard");
  EXPECT_EQ(page->livesRow()->total(), 2);
  EXPECT_EQ(page->livesRow()->left(), 2);
  for (int i = 0; i < 4; ++i) page->tick();

  // A hit: the tapped place tinted green on the next round's grid.
  const int odd = game->game()->oddIndex;
  game->tapCell(odd);
  EXPECT_EQ(game->game()->level, 2);
  ASSERT_TRUE(game->feedback());
  EXPECT_TRUE(game->feedback()->hit);
  EXPECT_EQ(game->feedbackTimer()->interval(), 350);
  // The hit has already moved the game to the next round, so base(odd) reads the new grid's colour
  // at the old place, and the tint mixes that half and half with green.
  EXPECT_EQ(game->shownColor(odd), Theme::blend(base(odd), QColor(0x4C, 0xAF, 0x50), 0.5));
  // Taps during the feedback do nothing.
  const ColorMatchGame during = *game->game();
  game->tapCell(game->game()->oddIndex);
  // The odd cell and a wrong one are both tried, since either would change the game if it got
  // through.
  game->tapCell(wrongCell());
  EXPECT_EQ(*game->game(), during);
  game->finishFeedback();
  EXPECT_FALSE(game->feedback());

  // Two misses: the second, on the last life, ends the game once its feedback is over.
  game->tapCell(wrongCell());
  game->finishFeedback();
  EXPECT_EQ(page->livesRow()->left(), 1);
  // Both indices are taken before the tap, because the checks below need the cells as they stood
  // when it was made: the tapped one turns red, the odd one is revealed in a weaker green.
  const int tapped = wrongCell();
  const int oddNow = game->game()->oddIndex;
  game->tapCell(tapped);
  EXPECT_TRUE(game->game()->isGameOver);
  EXPECT_EQ(page->livesRow()->left(), 0);
  EXPECT_EQ(game->shownColor(tapped), Theme::blend(base(tapped), QColor(0xF4, 0x43, 0x36), 0.5));
  EXPECT_EQ(game->shownColor(oddNow), Theme::blend(base(oddNow), QColor(0x4C, 0xAF, 0x50), 0.4));
  EXPECT_FALSE(page->isPlaying()) << "over at the last miss";
  ASSERT_TRUE(waitUntil([this] { return results("color_match", "hard").size() == 1; }))
      << "stored at the last miss";
  EXPECT_TRUE(page->endDelayTimer()->isActive());
  EXPECT_EQ(page->endDelayTimer()->interval(), 350);
  EXPECT_EQ(dialog(), nullptr) << "the feedback shows first";
  game->finishFeedback();
  // The dialog waits on the page's own delay as well as on the feedback, so both are ended by hand
  // instead of waiting 350 ms.
  page->finishEndDelay();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* overlay = qobject_cast<DialogOverlay*>(dialog());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->title(), QStringLiteral("Konec hry 🎨"));
  QStringList details;
  for (auto* label : overlay->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
    details << label->text();
  EXPECT_EQ(details, (QStringList{"Level: 2", "Čas: 00:04"}));
  const auto stored = results("color_match", "hard");
  ASSERT_EQ(stored.size(), 1);
  // The one hit brought 10 points and level 2; the two misses cost lives and left the score alone.
  EXPECT_EQ(stored[0]->score, 10);
  EXPECT_EQ(stored[0]->playTimeSeconds, 4);
  EXPECT_EQ(keysOf(stored[0]->metadata), (QStringList{"won", "level", "variant"}));
  EXPECT_EQ(stored[0]->metadata["level"], 2);
  EXPECT_EQ(stored[0]->metadata["variant"], "hard");
  EXPECT_EQ(game->historyTitle(*stored[0]), QStringLiteral("10 bodů  •  Level 2"));
}

TEST_F(ColorMatchPageTest, APageLeftDuringTheLastFeedbackKeepsTheResultAndOffersNothing) {
  ArcadeGamePage* page = openColorMatch();
  start(page, "hard");
  for (int i = 0; i < 3; ++i) page->tick();
  game->tapCell(wrongCell());
  game->finishFeedback();
  game->tapCell(wrongCell());
  ASSERT_TRUE(game->feedback());
  ASSERT_TRUE(navigator->maybePop());
  // Runs the pending deleteLater() calls, so a page that was popped is really gone before its
  // result is looked for. From here the checks go through the service and not through game, until
  // openColorMatch sets it again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([this] { return results("color_match", "hard").size() == 1; }));
  EXPECT_EQ(results("color_match", "hard")[0]->playTimeSeconds, 3);
  EXPECT_EQ(service->getSavedGame(QStringLiteral("color_match"), QStringLiteral("hard")), nullptr);
  ArcadeGamePage* again = openColorMatch();
  ASSERT_TRUE(waitUntil([again] { return again->isStarted(); }));
  EXPECT_EQ(dialog(), nullptr) << "no finished game is offered";
  EXPECT_EQ(results("color_match", "hard").size(), 1);
}

TEST_F(ColorMatchPageTest, ATapOnTheBoardPicksItsTileAndTheStatusFollowsTheLevel) {
  ArcadeGamePage* page = openColorMatch();
  start(page, "normal");
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Normálně  |  Level 1  |  00:00"));
  // Lets the pending layout events run, as the click position below is worked out from the board's
  // real size.
  QCoreApplication::processEvents();
  QWidget* board = game->board();
  ASSERT_GT(board->width(), 100);
  const int side = game->game()->side();
  const int odd = game->game()->oddIndex;
  // The middle of the odd tile on the square board, 6 between tiles, centred in its space.
  const double extent = std::min(board->width(), board->height());
  // An extent of 300 with 2 tiles a side gives (300 - 6) / 2 = 147 a tile; index 3 is column 1,
  // row 1, so its middle lies at 153 + 73.5 = 226.5 both ways.
  const double cell = (extent - 6 * (side - 1)) / side;
  // The shorter side gets offset 0 and the longer one half of what is left over: a board of 400 x
  // 300 starts at (50, 0).
  const QPointF origin((board->width() - extent) / 2, (board->height() - extent) / 2);
  const QPoint at =
      (origin + QPointF((odd % side) * (cell + 6) + cell / 2, (odd / side) * (cell + 6) + cell / 2))
          .toPoint();
  QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(game->game()->level, 2);
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Normálně  |  Level 2  |  00:00"));
}

TEST_F(ColorMatchPageTest, AGameIsSavedWhenThePageIsLeftAndNotWhenTheApplicationPauses) {
  ArcadeGamePage* page = openColorMatch();
  start(page, "easy");
  game->tapCell(game->game()->oddIndex);
  game->finishFeedback();
  game->tapCell(wrongCell());
  game->finishFeedback();
  for (int i = 0; i < 9; ++i) page->tick();
  // Pausing and detaching come before the page is left, so that finding no saved game here can be
  // put down to them alone.
  page->onApplicationPaused();
  page->onApplicationDetached();
  QCoreApplication::processEvents();
  EXPECT_EQ(service->getSavedGame(QStringLiteral("color_match"), QStringLiteral("easy")), nullptr);
  // Copied before the pop, as the plugin may go away with its page.
  const ColorMatchGame left = *game->game();
  ASSERT_TRUE(navigator->maybePop());
  ASSERT_TRUE(waitUntil([this] {
    return service->getSavedGame(QStringLiteral("color_match"), QStringLiteral("easy")) != nullptr;
  }));
  const auto saved = service->getSavedGame(QStringLiteral("color_match"), QStringLiteral("easy"));
  EXPECT_EQ(saved->elapsedSeconds, 9);
  EXPECT_EQ(saved->score, 10);
  const QJsonObject state = QJsonDocument::fromJson(saved->stateJson.toUtf8()).object();
  // The count pins the saved format: a field added to or dropped from the state has to be changed
  // here too.
  EXPECT_EQ(state.size(), 14);
  EXPECT_EQ(state.value(u"baseColorA").toInt(), 255);
  EXPECT_EQ(ColorMatchGame::fromJson(saved->stateJson), left);
  EXPECT_EQ(left.lives, 4);
}

}  // namespace
