// Colour match: the difference, grid and points of each level played through, the floor of the
// difference, lives and the end, the tiles' colours against color-convert (tests/peers), and the
// saved state read back exactly or refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/color_match/color_match_logic.h"
#include "game_logic/arcade/game_random.h"

namespace {

// Plays ColorMatchGame by reading its answer: oddIndex passed to guess() is a hit, and the next
// index, wrapped at totalCells(), is a sure miss. A hit replaces the round, so whatever a test
// wants to know about a round is read before the guess. The fixture fixes the random seed before
// each test and releases it afterwards, which keeps the rounds repeatable and the seed out of
// other tests. Tile colours are checked against a Node process that exchanges JSON with the test.
class ColorMatchLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(5); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

// One level as it stood before its hit; the points can only be filled in afterwards, from the
// change in the score.
struct Level {
  int level;
  double diff;
  int side;
  int points;
};

// Plays hits up to `last` and records each level as it was played.
QList<Level> playHits(const QString& variant, int last) {
  ColorMatchGame game = ColorMatchGame::create(colorMatchVariant(variant));
  QList<Level> levels;
  // The loop ends because each hit raises the level by one, which also puts level n at index n - 1
  // of the result.
  while (game.level <= last) {
    const int before = game.score;
    const Level seen{game.level, game.colorDiff, game.side(), 0};
    EXPECT_LT(game.oddIndex, game.totalCells());
    EXPECT_TRUE(game.guess(game.oddIndex));
    levels << Level{seen.level, seen.diff, seen.side, game.score - before};
  }
  return levels;
}

TEST_F(ColorMatchLogicTest, DifferenceGridAndPointsByLevel) {
  const QList<Level> normal = playHits(QStringLiteral("normal"), 20);
  // The difference falls by 0.015 a level from 0.25: level 9 has 0.25 - 8 · 0.015 = 0.13, and
  // level 17 would have 0.01 but is held at 0.015. The side starts at 2 and grows after every
  // three levels, so level 16 gives 2 + 15 / 3 = 7 and level 20 gives 2 + 19 / 3 = 8 in whole
  // numbers.
  struct Case {
    int level;
    double diff;
    int side;
    int points;
  };
  // Levels 3 and 4 would score 4 and 7 but for the least of 10.
  const Case cases[] = {{1, 0.25, 2, 10},    {3, 0.22, 2, 10},   {4, 0.205, 3, 10},
                        {7, 0.16, 4, 25},    {9, 0.13, 4, 43},   {16, 0.025, 7, 144},
                        {17, 0.015, 7, 160}, {20, 0.015, 8, 188}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const Level& seen = normal[c.level - 1];
    EXPECT_NEAR(seen.diff, c.diff, 1e-12);
    EXPECT_EQ(seen.side, c.side);
    EXPECT_EQ(seen.points, c.points);
  }
  // Every hit scores at least 10, and the first of every variant exactly 10.
  for (const Level& l : normal) EXPECT_GE(l.points, 10) << l.level;
  for (const char* id : {"easy", "hard"})
    EXPECT_EQ(playHits(QLatin1String(id), 1)[0].points, 10) << id;
  // The sum of the round points is the score.
  ColorMatchGame game = ColorMatchGame::create(colorMatchVariant(QStringLiteral("normal")));
  int sum = 0;
  for (const Level& l : normal) sum += l.points;
  // The same twenty hits in a second game: its total must match whatever rounds it draws, so the
  // points may not depend on the colour or the odd tile's place.
  for (int i = 0; i < 20; ++i) game.guess(game.oddIndex);
  EXPECT_EQ(game.score, sum);
}

TEST_F(ColorMatchLogicTest, TheDifferenceReachesItsFloorAtTheVariantsLevel) {
  // The first level at which the floor applies; the level before must still lie above it. The
  // floor is compared exactly, and fifty levels further on the unbounded line would long be
  // negative.
  const std::pair<const char*, int> floors[] = {{"normal", 17}, {"hard", 15}, {"easy", 35}};
  for (const auto& [id, level] : floors) {
    const ColorMatchVariantInfo& v = colorMatchVariant(QLatin1String(id));
    EXPECT_GT(ColorMatchGame::diffAt(v.startDiff, v.diffDecay, level - 1), 0.015) << id;
    EXPECT_EQ(ColorMatchGame::diffAt(v.startDiff, v.diffDecay, level), 0.015) << id;
    EXPECT_EQ(ColorMatchGame::diffAt(v.startDiff, v.diffDecay, level + 50), 0.015) << id;
  }
}

TEST_F(ColorMatchLogicTest, MissesCostLivesAndTheLastOneEndsTheGame) {
  ColorMatchGame game = ColorMatchGame::create(colorMatchVariant(QStringLiteral("hard")));
  EXPECT_EQ(game.lives, 2);
  // The smallest grid has four tiles, so the neighbouring index, wrapped at the end, is never the
  // odd one. It serves for the second miss too, because a miss leaves the round as it was.
  const int wrong = (game.oddIndex + 1) % game.totalCells();
  const ColorMatchGame round = game;
  EXPECT_FALSE(game.guess(wrong));
  EXPECT_EQ(game.lives, 1);
  EXPECT_FALSE(game.isGameOver);
  // A miss keeps the round.
  EXPECT_EQ(game.oddIndex, round.oddIndex);
  EXPECT_EQ(game.baseColor, round.baseColor);
  EXPECT_FALSE(game.guess(wrong));
  EXPECT_EQ(game.lives, 0);
  EXPECT_TRUE(game.isGameOver);
  const ColorMatchGame over = game;
  // Even the right tile is refused once the game is over, and comparing the whole game shows that
  // score, level and round stay untouched.
  EXPECT_FALSE(game.guess(game.oddIndex));
  EXPECT_EQ(game, over);
}

TEST_F(ColorMatchLogicTest, RoundsDrawColoursInTheirRangesAndTheOddTileDiffersInLightnessOnly) {
  ColorMatchGame game = ColorMatchGame::create(colorMatchVariant(QStringLiteral("easy")));
  int brighter = 0;
  for (int i = 0; i < 300; ++i) {
    const ColorMatchHsl c = game.baseColor;
    ASSERT_EQ(c.alpha, 1);
    ASSERT_GE(c.hue, 0);
    ASSERT_LT(c.hue, 360);
    ASSERT_GE(c.saturation, 0.55);
    ASSERT_LT(c.saturation, 0.85);
    ASSERT_GE(c.lightness, 0.35);
    ASSERT_LT(c.lightness, 0.65);
    const int other = (game.oddIndex + 1) % game.totalCells();
    // Only the lightness of the copy is changed, up or down by the round's difference; the
    // expected tile is then converted by the same function as the others, so the two must agree
    // exactly.
    ColorMatchHsl odd = c;
    odd.lightness += game.oddBrighter ? game.colorDiff : -game.colorDiff;
    EXPECT_EQ(game.colorForCell(game.oddIndex), colorMatchToRgb(odd));
    EXPECT_EQ(game.colorForCell(other), colorMatchToRgb(c));
    brighter += game.oddBrighter ? 1 : 0;
    // Keeps the levels at 31 or below, before the easy variant reaches its floor at 35. The guess
    // that follows already answers the new game's first round, so the next pass looks at level 2.
    if (game.level > 30) game = ColorMatchGame::create(colorMatchVariant(QStringLiteral("easy")));
    game.guess(game.oddIndex);
  }
  // Within these ranges the direction is always drawn, about half each way.
  EXPECT_GT(brighter, 100);
  // Three hundred even draws average 150 with a standard deviation of about 8.7, so both limits
  // lie more than five deviations away.
  EXPECT_LT(brighter, 200);
}

QString colorPeersDir() {
  // Found from the path of this source file, so the test needs the source tree when it runs, not
  // only the built program.
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

TEST_F(ColorMatchLogicTest, TileColoursEqualColorConvertOnAThousandColours) {
  // A missing Node or package fails the test instead of skipping it, so the comparison cannot drop
  // out unnoticed.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  ASSERT_FALSE(node.isEmpty()) << "node is not installed (scripts/install-deps installs it)";
  ASSERT_TRUE(QFileInfo::exists(colorPeersDir() + "/node_modules/color-convert/package.json"))
      << "color-convert is missing in tests/peers: run scripts/install-deps";
  // A generator of its own with its own seed: the colours do not depend on what the fixture's seed
  // gives the games.
  GameRandom random(99);
  QList<ColorMatchHsl> colours;
  // The full circle and every saturation and lightness, the edges included.
  colours << ColorMatchHsl{1, 0, 0, 0.5} << ColorMatchHsl{1, 359.99, 1, 1}
          << ColorMatchHsl{1, 120, 1, 0} << ColorMatchHsl{1, 240, 0.5, 0.5};
  while (colours.size() < 1000)
    colours << ColorMatchHsl{1, random.nextDouble() * 360, random.nextDouble(),
                             random.nextDouble()};
  // The hue goes over in degrees, saturation and lightness in percent, so 0.5 is sent as 50.
  QJsonArray input;
  for (const ColorMatchHsl& c : colours)
    input.append(QJsonArray{c.hue, c.saturation * 100, c.lightness * 100});
  QProcess process;
  // The script is named without a path, so Node has to start in the folder that holds it and its
  // packages.
  process.setWorkingDirectory(colorPeersDir());
  process.start(node, {QStringLiteral("hsl_rgb.mjs")});
  process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
  // Closing the channel marks the end of the input; a script that reads to the end would otherwise
  // wait until the timeout.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QJsonArray output = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
  ASSERT_EQ(output.size(), colours.size());
  for (qsizetype i = 0; i < colours.size(); ++i) {
    const QJsonArray rgb = output[i].toArray();
    const ColorMatchRgb ours = colorMatchToRgb(colours[i]);
    // Whole channel values without any tolerance, so the rounding has to agree as well as the
    // formula.
    ASSERT_EQ((QList<int>{ours.red, ours.green, ours.blue}),
              (QList<int>{rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()}))
        << "hsl " << colours[i].hue << " " << colours[i].saturation << " " << colours[i].lightness;
  }
}

TEST_F(ColorMatchLogicTest, TheStateTextReadsBackAndDamagedOnesAreRefused) {
  // Filled in by hand, without create(), so no draw is involved and the text can be fixed in full.
  // The values fit together: level 4 has the difference 0.25 - 3 · 0.015 = 0.205 and a grid of
  // 3×3, where index 7 exists.
  ColorMatchGame game;
  game.startDiff = 0.25;
  game.diffDecay = 0.015;
  game.startLives = 3;
  game.lives = 2;
  game.level = 4;
  game.score = 53;
  game.baseColor = {1, 200.5, 0.6, 0.4};
  game.oddIndex = 7;
  game.colorDiff = 0.205;
  game.oddBrighter = false;
  const QString golden = QStringLiteral(
      "{\"startDiff\":0.25,\"diffDecay\":0.015,\"startLives\":3,\"level\":4,\"lives\":2,"
      "\"score\":53,\"isGameOver\":false,\"baseColorA\":255,\"baseColorH\":200.5,"
      "\"baseColorS\":0.6,\"baseColorL\":0.4,\"oddIndex\":7,\"colorDiff\":0.205,"
      "\"oddBrighter\":false}");
  // Compared as text, which fixes the order of the keys and the form of the numbers; the alpha of
  // 1 is written as 255.
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(QJsonDocument::fromJson(golden.toUtf8()).object().size(), 14);
  EXPECT_EQ(ColorMatchGame::fromJson(golden), game);

  ColorMatchGame played = ColorMatchGame::create(colorMatchVariant(QStringLiteral("easy")));
  // Seven hits and a miss leave a drawn colour, a raised level and a lost life, so the round trip
  // covers more than starting values.
  for (int i = 0; i < 7; ++i) played.guess(played.oddIndex);
  played.guess((played.oddIndex + 1) % played.totalCells());
  EXPECT_EQ(ColorMatchGame::fromJson(played.toJson()), played);
  // Integers stand for reals.
  EXPECT_EQ(ColorMatchGame::fromJson(
                QString(golden).replace(QStringLiteral("200.5"), QStringLiteral("200")))
                .baseColor.hue,
            200.0);

  // Each pair spoils one field: an index off the grid, more lives than the game began with, a
  // level of zero or with a fraction, an alpha or hue out of range, a number in place of a truth
  // value, a zero starting difference, a missing key.
  const std::pair<QString, QString> damages[] = {
      {QStringLiteral("\"oddIndex\":7"), QStringLiteral("\"oddIndex\":9")},  // 3×3 has 0 to 8
      {QStringLiteral("\"oddIndex\":7"), QStringLiteral("\"oddIndex\":-1")},
      {QStringLiteral("\"lives\":2"), QStringLiteral("\"lives\":4")},
      {QStringLiteral("\"level\":4"), QStringLiteral("\"level\":0")},
      {QStringLiteral("\"level\":4"), QStringLiteral("\"level\":4.5")},
      {QStringLiteral("\"baseColorA\":255"), QStringLiteral("\"baseColorA\":256")},
      {QStringLiteral("\"baseColorA\":255"), QStringLiteral("\"baseColorA\":254.5")},
      {QStringLiteral("\"baseColorH\":200.5"), QStringLiteral("\"baseColorH\":361")},
      {QStringLiteral("\"isGameOver\":false"), QStringLiteral("\"isGameOver\":0")},
      {QStringLiteral("\"startDiff\":0.25"), QStringLiteral("\"startDiff\":0")},
      {QStringLiteral(",\"oddBrighter\":false"), QString()},
  };
  for (const auto& [from, to] : damages) {
    // Each damage starts from a fresh copy, so they do not add up. A pattern that no longer occurs
    // in the text would leave it valid, and the missing exception would show it.
    const QString text = QString(golden).replace(from, to);
    EXPECT_THROW(ColorMatchGame::fromJson(text), ArcadeRestoreError) << text.toStdString();
  }
}

}  // namespace
