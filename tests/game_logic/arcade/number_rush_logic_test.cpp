// Number rush: the deal, a whole game tapped through (each tile raised by 25, then emptied), wrong
// and late taps, the time text and score, and the saved state read back exactly or refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/number_rush/number_rush_logic.h"

namespace {

// create() takes no generator here, so the fixture pins the shared seed to make each deal
// repeatable. TearDown lifts it again, so that the pinned seed does not carry over into tests that
// run later in the same process.
class NumberRushLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(3); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(NumberRushLogicTest, ANewGameDealsOneToTwentyFiveShuffled) {
  const NumberRushGame game = NumberRushGame::create();
  // A sorted copy shows that each number occurs once, while the untouched cells are still needed
  // below to show that the order was mixed.
  QList<int> sorted = game.cells;
  std::sort(sorted.begin(), sorted.end());
  QList<int> expected;
  for (int n = 1; n <= 25; ++n) expected << n;
  EXPECT_EQ(sorted, expected);
  EXPECT_NE(game.cells, expected);
  EXPECT_EQ(game.nextTarget, 1);
  // Fifty taps for 25 tiles: each is due once with its dealt number and once more with that number
  // plus 25.
  EXPECT_EQ(game.remaining(), 50);
  EXPECT_FALSE(game.isFinished());
  // The fixed seed starts one sequence, not one per game, so a second deal goes on drawing and
  // comes out different.
  EXPECT_NE(NumberRushGame::create().cells, game.cells);
}

TEST_F(NumberRushLogicTest, TappingInOrderRaisesThenEmptiesTilesAndWrongTapsChangeNothing) {
  NumberRushGame game = NumberRushGame::create();
  // The deal is shuffled, so tiles are looked up by value. The positions stay good for the whole
  // game because a tap changes a tile in place.
  const int tileOfOne = int(game.cells.indexOf(1));
  const int tileOfTwo = int(game.cells.indexOf(2));
  const int tileOf25 = int(game.cells.indexOf(25));
  // Out of turn, off the grid: nothing.
  for (int index : {tileOfTwo, -1, 25}) {
    const NumberRushGame before = game;
    EXPECT_FALSE(game.tap(index)) << index;
    EXPECT_EQ(game, before);
  }
  EXPECT_TRUE(game.tap(tileOfOne));
  EXPECT_EQ(game.cells[tileOfOne], 26);
  EXPECT_EQ(game.nextTarget, 2);
  EXPECT_FALSE(game.tap(tileOfOne));  // 26 is not due yet
  // Raised tiles hold 26 and up, so indexOf(n) can only meet the one tile still showing n. After
  // the loop the board holds 26 to 50.
  for (int n = 2; n <= 25; ++n) ASSERT_TRUE(game.tap(int(game.cells.indexOf(n)))) << n;
  EXPECT_EQ(game.cells[tileOf25], 50);
  EXPECT_EQ(game.cells[tileOfOne], 26);
  // The second pass empties tiles instead of raising them. It stops at 49 so that the state one
  // tap before the end can be checked.
  for (int n = 26; n <= 49; ++n) {
    const int index = int(game.cells.indexOf(n));
    ASSERT_TRUE(game.tap(index)) << n;
    EXPECT_EQ(game.cells[index], 0) << n;
    EXPECT_FALSE(game.tap(index));  // an emptied tile takes nothing
  }
  EXPECT_EQ(game.remaining(), 1);
  EXPECT_FALSE(game.isFinished());
  EXPECT_TRUE(game.tap(tileOf25));
  EXPECT_TRUE(game.isFinished());
  // The target runs one past the last number, and what remains is 51 minus the target: 50 at the
  // start, 1 before the last tap, 0 now.
  EXPECT_EQ(game.nextTarget, 51);
  EXPECT_EQ(game.remaining(), 0);
  EXPECT_EQ(game.cells, QList<int>(25, 0));
  for (int i = 0; i < 25; ++i) EXPECT_FALSE(game.tap(i));
}

TEST_F(NumberRushLogicTest, TimeTextAndScore) {
  // Tenths are cut, not rounded, so 59'999 ms stays at 59.9 and does not jump to a full minute.
  // Minutes do not roll over into hours: 6'000'100 ms is 100 minutes and a tenth of a second.
  const std::pair<qint64, const char*> texts[] = {{0, "00:00.0"},
                                                  {83'400, "01:23.4"},
                                                  {59'999, "00:59.9"},
                                                  {60'000, "01:00.0"},
                                                  {6'000'100, "100:00.1"}};
  for (const auto& [ms, text] : texts) EXPECT_EQ(NumberRushGame::formatMs(ms), QLatin1String(text));
  // The score is 300'000 less the milliseconds used, held at 0: 300'000 - 83'400 = 216'600, while
  // 420'000 ms would otherwise give -120'000.
  EXPECT_EQ(NumberRushGame::scoreFor(83'400), 216'600);
  EXPECT_EQ(NumberRushGame::scoreFor(0), 300'000);
  EXPECT_EQ(NumberRushGame::scoreFor(300'000), 0);
  EXPECT_EQ(NumberRushGame::scoreFor(420'000), 0);
}

TEST_F(NumberRushLogicTest, TheStateTextReadsBackAndDamagedOnesAreRefused) {
  NumberRushGame game;
  // The board after two right taps on an unshuffled deal: 1 and 2 have become 26 and 27, and 3 is
  // due.
  game.cells = {26, 27, 3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  game.nextTarget = 3;
  const QString golden = QStringLiteral(
      "{\"cells\":[26,27,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25],"
      "\"nextTarget\":3}");
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(NumberRushGame::fromJson(golden), game);
  NumberRushGame played = NumberRushGame::create();
  // Thirty taps reach into the second pass, so the saved board mixes five emptied tiles with
  // raised ones from 31 to 50.
  for (int n = 1; n <= 30; ++n) played.tap(int(played.cells.indexOf(n)));
  EXPECT_EQ(NumberRushGame::fromJson(played.toJson()), played);
  // Zero may repeat, since it marks an emptied tile, and with the target at 51 no due number has
  // to be on the board.
  const NumberRushGame finished = NumberRushGame::fromJson(
      QStringLiteral("{\"cells\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
                     "\"nextTarget\":51}"));
  EXPECT_TRUE(finished.isFinished());

  // Each entry swaps one piece of the good text for a bad one. Refused are a wrong tile count,
  // values out of range, repeated numbers, a target that is out of range, missing, not a number or
  // not on the board, and a fraction.
  const std::pair<QString, QString> damages[] = {
      {QStringLiteral("[26,"), QStringLiteral("[")},        // 24 tiles
      {QStringLiteral("[26,"), QStringLiteral("[28,26,")},  // 26 tiles
      {QStringLiteral("[26,"), QStringLiteral("[51,")},     // beyond 50
      {QStringLiteral("[26,"), QStringLiteral("[27,")},     // 27 twice
      {QStringLiteral("[26,"), QStringLiteral("[-1,")},
      {QStringLiteral(",3,4,"), QStringLiteral(",0,4,")},  // the due number is gone
      {QStringLiteral("\"nextTarget\":3"), QStringLiteral("\"nextTarget\":0")},
      {QStringLiteral("\"nextTarget\":3"), QStringLiteral("\"nextTarget\":52")},
      {QStringLiteral("\"nextTarget\":3"), QStringLiteral("\"nextTarget\":\"3\"")},
      {QStringLiteral(",\"nextTarget\":3"), QString()},
      {QStringLiteral("[26,27,"), QStringLiteral("[26.5,27,")},
  };
  for (const auto& [from, to] : damages) {
    // replace() edits in place, so it works on a copy and the good text stays whole for the next
    // entry.
    const QString text = QString(golden).replace(from, to);
    EXPECT_THROW(NumberRushGame::fromJson(text), ArcadeRestoreError) << text.toStdString();
  }
}

}  // namespace
