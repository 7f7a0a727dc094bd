// The wheel morph's rules: the terrain generator's kinds (scripted and counted over many draws),
// the strip's buffer and its refill after a resume, the reference point and the coming-terrain
// alert, the stand-still while the pad is open, the held and drifting speed factor (also over a
// long frame), the crash of a poor wheel, late answers of a pad, the score, the view's fractions,
// and the saved state against Python's json module with its refusals.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/veda_vozeda/veda_vozeda_logic.h"
#include "support/python_json.h"

namespace veda_vozeda_logic_test {

using K = TerrainKind;

// Has to equal what the generator draws for one profile. One draw more or less would shift the
// scripted queue, and profile numbers would be taken for kind decisions.
constexpr int kProfileDraws = 22;  // phase, frequency, one per sample

// The worked numbers in these tests rest on this variant: segments 5 wide and a base speed of
// 0.65.
const VedaVozedaVariantConfig& normal() {
  return findVedaVozedaVariant(QStringLiteral("normal"))->config;
}

// Draws that deal the given batches of kinds (each batch begins on asphalt, as every batch does);
// once they run out every later segment repeats its kind.
TerrainDraws scripted(const QList<QList<K>>& batches) {
  // Shared pointers, because the returned lambdas outlive this function and copies of them must go
  // on taking from the same queues.
  auto units = std::make_shared<QList<double>>();
  auto ints = std::make_shared<QList<int>>();
  for (const QList<K>& batch : batches) {
    // The batch {asphalt, mud, mud} becomes 22 halves, then 0.9 with the number of mud and 22
    // halves, then 0.0 and 22 halves. The first segment gets no kind draw, since a batch begins on
    // asphalt without one.
    for (qsizetype i = 0; i < batch.size(); ++i) {
      if (i > 0 && batch[i] == batch[i - 1]) {
        *units << 0.0;
      } else if (i > 0) {
        *units << 0.9;
        *ints << int(batch[i]);
      }
      for (int j = 0; j < kProfileDraws; ++j) *units << 0.5;
    }
  }
  // An empty queue yields 0.0, which is below the 0.4 limit and so repeats the kind before;
  // scripted({}) is thus a strip of asphalt throughout.
  return {[units] { return units->isEmpty() ? 0.0 : units->takeFirst(); },
          [ints](int bound) { return ints->isEmpty() ? 0 : ints->takeFirst() % bound; }};
}

// Clears waitingForStart whatever the caller passed, since a default progress describes a game
// still waiting to begin. By default the strip is plain asphalt.
std::unique_ptr<GameVedaVozedaLogic> running(VedaVozedaProgress progress = {},
                                             TerrainDraws draws = scripted({})) {
  progress.waitingForStart = false;
  return std::make_unique<GameVedaVozedaLogic>(normal(), progress, std::move(draws));
}

QList<K> kindsOf(const QList<TerrainSegment>& segments) {
  QList<K> kinds;
  for (const TerrainSegment& s : segments) kinds << s.kind;
  return kinds;
}

void expectContiguous(const QList<TerrainSegment>& segments) {
  for (qsizetype i = 1; i < segments.size(); ++i)
    EXPECT_DOUBLE_EQ(segments[i].startX, segments[i - 1].endX()) << "segment " << i;
}

// Opens the pad and confirms a drawing of the given similarity.
void drawWheel(GameVedaVozedaLogic& game, double similarity) {
  // The ASSERT ends this helper and not the test. The similarity passed in decides the result; the
  // empty shape merely fills the argument, with 12 matching the normal variant's grid.
  ASSERT_TRUE(game.openDrawingPad());
  game.confirmDrawing(WheelMatchResult::fromSimilarity(similarity), WheelShape::empty(12));
}

class VedaVozedaLogicTest : public ::testing::Test {
 protected:
  // Games built without scripted draws use GameRandom, so the seed makes their terrain the same on
  // each run. TearDown releases it for the tests that follow.
  void SetUp() override { GameRandom::fixSeed(58); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(VedaVozedaLogicTest, ANewGameIsEightSegmentsFromZeroStartingOnAsphalt) {
  for (const VedaVozedaVariant& variant : vedaVozedaVariants()) {
    SCOPED_TRACE(variant.id.toStdString());
    const GameVedaVozedaLogic game(variant.config);
    const QList<TerrainSegment>& segments = game.segments();
    ASSERT_EQ(segments.size(), 8);
    EXPECT_EQ(segments.first().startX, 0.0);
    EXPECT_EQ(segments.first().kind, K::asphalt);
    expectContiguous(segments);
    for (const TerrainSegment& s : segments) {
      EXPECT_EQ(s.width, variant.config.segmentWidth);
      for (double h : s.profile) {
        EXPECT_GE(h, 0.7);
        EXPECT_LE(h, 0.8);
      }
    }
    // At a width of 5 the reference point of an unscrolled game is 1.76 · 5 = 8.8, inside the
    // second segment [5, 10).
    const double w = variant.config.segmentWidth;
    EXPECT_DOUBLE_EQ(game.referenceX(), 1.76 * w);
    EXPECT_TRUE(segments[1].contains(game.referenceX()));
    EXPECT_TRUE(game.isWaitingForStart());
    EXPECT_EQ(game.currentSpeed(), variant.config.baseSpeed);
  }
}

TEST_F(VedaVozedaLogicTest, ALaterKindRepeatsOnALowDrawElseIsDrawnUntilItDiffers) {
  const struct {
    double u;
    QList<int> ints;
    K kind;
  } cases[] = {
      {0.39, {}, K::asphalt},        // below 0.4: the kind before
      {0.4, {3}, K::ice},            // from 0.4 on: a drawn kind
      {0.99, {0, 0, 4}, K::spikes},  // the kind before is drawn again until another comes
      {0.5, {0, 1}, K::mud},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    // The 22 halves are used up by the first segment's profile, which puts c.u exactly at the
    // second segment's kind decision. The emptied queue then gives 0.5 for the second profile.
    auto units = std::make_shared<QList<double>>(QList<double>(kProfileDraws, 0.5));
    *units << c.u;
    auto ints = std::make_shared<QList<int>>(c.ints);
    int intDraws = 0;
    const TerrainDraws draws{[units] { return units->isEmpty() ? 0.5 : units->takeFirst(); },
                             [ints, &intDraws](int bound) {
                               EXPECT_EQ(bound, 5);
                               ++intDraws;
                               return ints->takeFirst();
                             }};
    const QList<TerrainSegment> two = TerrainGenerator::generate(2, 5, 40, draws);
    EXPECT_EQ(kindsOf(two), (QList<K>{K::asphalt, c.kind}));
    // The scripted numbers must be used up exactly: none for a repeat, three for {0, 0, 4}, where
    // 0 is the asphalt before and is drawn again.
    EXPECT_EQ(intDraws, c.ints.size());
    // The strip was asked to begin at 40 with segments of width 5, so the second starts at 45.
    EXPECT_EQ(two[1].startX, 45.0);
  }
}

TEST_F(VedaVozedaLogicTest, OverManyDrawsAKindRepeatsFourTimesInTenAndTakesEachOtherOneInSeven) {
  // One batch of 40001 segments gives 40000 steps from a segment to the next, the number both
  // shares are divided by.
  const QList<TerrainSegment> run = TerrainGenerator::generate(40001, 1, 0);
  int repeats = 0;
  QList<int> others(5, 0);
  for (qsizetype i = 1; i < run.size(); ++i) {
    if (run[i].kind == run[i - 1].kind)
      ++repeats;
    else
      ++others[int(run[i].kind)];
  }
  EXPECT_NEAR(repeats / 40000.0, 0.4, 0.01);
  // Each kind follows the other four kinds' segments: 0.15 of all later segments in the long run.
  for (int kind = 0; kind < 5; ++kind) EXPECT_NEAR(others[kind] / 40000.0, 0.12, 0.01) << kind;
}

TEST_F(VedaVozedaLogicTest, TheBufferDropsSegmentsFarBehindAndRefillsInBatchesOfTwo) {
  const struct {
    double scroll;
    int count;
    double firstStart;
  } cases[] = {
      {0, 8, 0},       // nothing is behind yet
      {20, 9, 5},      // [0, 5) ends before 20 − 2·5; [5, 10) ends on it and stays
      {20.01, 8, 10},  // two go, seven or fewer are refilled by two
      {30, 9, 15},     // five stay, refilled twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scroll);
    auto game = running({.scrollOffset = c.scroll});
    // A step of zero seconds trims and refills the strip without moving it, so the scroll stays at
    // the case's value.
    game->update(0);
    const QList<TerrainSegment>& segments = game->segments();
    ASSERT_EQ(segments.size(), c.count);
    EXPECT_EQ(segments.first().startX, c.firstStart);
    expectContiguous(segments);
    // The view is five widths of 5 wide, so the strip has to reach at least 25 beyond the scroll.
    EXPECT_GE(segments.last().endX(), game->scrollOffset() + 5 * 5);
  }
}

TEST_F(VedaVozedaLogicTest, ARideDealsBatchesThatEachBeginOnAsphalt) {
  auto real = running({}, TerrainDraws::gameRandom());
  for (int i = 0; i < 3000; ++i) real->update(0.1);
  // The first eight segments end at 40 and are dropped once the scroll passes 50, so beyond 150
  // the strip consists of refills.
  ASSERT_GT(real->scrollOffset(), 150.0);
  for (const TerrainSegment& s : real->segments()) {
    // The refills start at the eighth segment, two by two.
    const int index = int(std::lround(s.startX / 5));
    if (index >= 8 && index % 2 == 0) {
      EXPECT_EQ(s.kind, K::asphalt) << index;
    }
  }
  expectContiguous(real->segments());
}

TEST_F(VedaVozedaLogicTest, TheCurrentKindIsTheSegmentUnderTheReferencePoint) {
  // The reference point is the scroll plus 8.8: 1.19 puts it at 9.99, still in the mud of [5, 10),
  // and 1.2 puts it at 10, which already belongs to the ice. At 6.2 it stands at 15, where the
  // stairs begin.
  const struct {
    double scroll;
    K kind;
  } cases[] = {{0, K::mud}, {1.19, K::mud}, {1.2, K::ice}, {6.2, K::stairs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scroll);
    const GameVedaVozedaLogic game(
        normal(), {.scrollOffset = c.scroll},
        scripted({{K::asphalt, K::mud, K::ice, K::stairs, K::stairs, K::mud, K::ice, K::ice}}));
    EXPECT_EQ(game.currentTerrainKind(), c.kind);
    // No step has run, so no alert is up and the pad asks for the kind under the reference point.
    EXPECT_EQ(game.drawingTargetKind(), c.kind);
  }
  // Nothing under it (before the strip): no kind, and the pad does not open.
  GameVedaVozedaLogic before(normal(), {.scrollOffset = -20}, scripted({}));
  // The reference point is at −20 + 8.8 = −11.2, ahead of the first segment at 0.
  EXPECT_EQ(before.currentTerrainKind(), std::nullopt);
  EXPECT_EQ(before.openDrawingPad(), std::nullopt);
  EXPECT_FALSE(before.isDrawing());
}

TEST_F(VedaVozedaLogicTest, TheAlertComesAtAThirdOfTheWayAndAgainAfterAnAnswer) {
  // [10, 15) is mud, [15, 20) ice: the reference point (scroll + 8.8) is 35 % into the mud at 1.75.
  const auto game = [](double scroll) {
    return running(
        {.scrollOffset = scroll},
        scripted({{K::asphalt, K::mud, K::mud, K::ice, K::ice, K::ice, K::ice, K::ice}}));
  };
  // The reference point is at 11.7, which is 1.7 of 5 into the second mud segment.
  auto early = game(2.9);  // 34 %
  early->update(0);
  EXPECT_EQ(early->upcomingKind(), std::nullopt);
  EXPECT_FALSE(early->transitionAlerted());

  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    // At 11.8 the point is 1.8 of 5 into the mud and past the limit. The first mud segment could
    // not serve here, as more mud follows it.
    auto g = game(3.0);  // 36 %
    g->update(0);
    EXPECT_EQ(g->upcomingKind(), K::ice);
    EXPECT_TRUE(g->transitionAlerted());
    EXPECT_EQ(g->drawingTargetKind(), K::ice) << "the coming kind before the current mud";
    EXPECT_EQ(g->openDrawingPad(), K::ice);
    if (confirm)
      g->confirmDrawing(WheelMatchResult::fromSimilarity(0.8), WheelShape::empty(12));
    else
      g->cancelDrawing();
    // Confirming and cancelling both clear the alert. The zero step after it leaves the point at
    // 36 %, so the same condition raises it once more.
    EXPECT_EQ(g->upcomingKind(), std::nullopt);
    EXPECT_FALSE(g->transitionAlerted());
    g->update(0);
    EXPECT_EQ(g->upcomingKind(), K::ice) << "raised again while still past a third";
  }
  // Within a run of one kind nothing is announced.
  auto same = running({.scrollOffset = 3.0}, scripted({}));
  same->update(0.5);
  EXPECT_EQ(same->upcomingKind(), std::nullopt);
}

TEST_F(VedaVozedaLogicTest, NothingMovesWhileThePadIsOpen) {
  auto game = running({.scrollOffset = 3});
  // A poor wheel and half a second of riding set the slow time, the badge and the wheel angle
  // going, so that a pad which failed to hold them would show.
  drawWheel(*game, 0.1);
  game->update(0.5);
  ASSERT_GT(game->slowTime(), 0);
  ASSERT_TRUE(game->openDrawingPad());
  const QString before = game->toJson();
  // The slow time and the wheel angle are not part of the saved text, so comparing the JSON alone
  // would miss a change in them.
  const double slow = game->slowTime();
  const double badge = game->matchBadgeTime();
  const double wheel = game->wheelAngle();
  const qsizetype segments = game->segments().size();
  // Ten seconds, far more than the two after which this poor wheel would end a moving game.
  for (int i = 0; i < 10; ++i) game->update(1.0);
  EXPECT_EQ(game->toJson(), before);
  EXPECT_EQ(game->slowTime(), slow);
  EXPECT_EQ(game->matchBadgeTime(), badge);
  EXPECT_EQ(game->wheelAngle(), wheel);
  EXPECT_EQ(game->segments().size(), segments);
  EXPECT_FALSE(game->isGameOver());
}

TEST_F(VedaVozedaLogicTest, APoorWheelEndsTheGameAfterTwoSecondsUnlessReplaced) {
  auto game = running();
  drawWheel(*game, 0.1);
  // A similarity of 0.1 gives 0.18, under the 0.3 below which the slow time counts.
  EXPECT_EQ(game->speedFactor(), 0.18);
  for (int i = 0; i < 3; ++i) game->update(0.5);
  EXPECT_EQ(game->slowTime(), 1.5);
  EXPECT_FALSE(game->isGameOver());
  drawWheel(*game, 0.1);  // another poor wheel, in time: the count starts again
  EXPECT_EQ(game->slowTime(), 0);
  for (int i = 0; i < 3; ++i) game->update(0.5);
  EXPECT_FALSE(game->isGameOver());
  // The fourth half second brings the slow time to exactly 2, and reaching it is enough to end the
  // game.
  game->update(0.5);
  EXPECT_TRUE(game->isGameOver()) << "2 s below 0.3, well inside the 4-s lock";
  EXPECT_DOUBLE_EQ(game->currentSpeed(), 0.65 * 0.18);
  const QString over = game->toJson();
  // A finished game ignores further steps, down to the last byte of its saved text.
  game->update(1);
  EXPECT_EQ(game->toJson(), over);

  // A slow wheel of 0.38 is no crash, however long it is kept.
  auto slow = running();
  // Similarity 0.3 gives a factor of 0.38, just over the limit of 0.3, so the slow time stays at
  // zero for the whole 20 seconds.
  drawWheel(*slow, 0.3);
  for (int i = 0; i < 40; ++i) slow->update(0.5);
  EXPECT_EQ(slow->slowTime(), 0);
  EXPECT_FALSE(slow->isGameOver());
  // Nor does a game without drawings ever end.
  auto plain = running();
  for (int i = 0; i < 100; ++i) plain->update(1);
  EXPECT_FALSE(plain->isGameOver());
}

TEST_F(VedaVozedaLogicTest, TheFactorHoldsFourSecondsThenDriftsTowardOneFromEitherSide) {
  // One second of drift takes away half of the gap to 1: 1.2 falls to 1.1, and 0.65 rises by half
  // of 0.35 to 0.825.
  const struct {
    double similarity;
    double held;
    double afterFifth;
  } cases[] = {{1.0, 1.2, 1.1}, {0.5, 0.65, 0.825}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.similarity);
    auto game = running();
    drawWheel(*game, c.similarity);
    // The step that uses up the fourth second still ends on the held factor; the drift shows from
    // the fifth on.
    for (int i = 0; i < 4; ++i) {
      game->update(1);
      EXPECT_DOUBLE_EQ(game->speedFactor(), c.held) << i;
      EXPECT_DOUBLE_EQ(game->currentSpeed(), 0.65 * c.held);
    }
    game->update(1);
    EXPECT_DOUBLE_EQ(game->speedFactor(), c.afterFifth);
    double last = game->speedFactor();
    for (int i = 0; i < 30; ++i) {
      game->update(0.5);
      EXPECT_LE(std::abs(game->speedFactor() - 1), std::abs(last - 1));
      EXPECT_EQ(game->speedFactor() > 1, c.held > 1) << "never crosses 1";
      last = game->speedFactor();
    }
    EXPECT_NEAR(game->speedFactor(), 1, 0.01);
  }
}

TEST_F(VedaVozedaLogicTest, ALongFrameLandsTheFactorOnOneInsteadOfTurningItRound) {
  // One similarity leaves the factor above 1 and the other below, so the landing is tried from
  // both sides.
  for (const double similarity : {1.0, 0.35}) {
    SCOPED_TRACE(similarity);
    auto game = running();
    drawWheel(*game, similarity);
    game->update(5);  // the lock runs out
    const double distance = game->distanceTraveled();
    const double bonus = game->bonusPoints();
    // Half the gap per second, stretched over 20 seconds in one go, would be ten times the gap and
    // throw the factor far past 1. It has to stop at exactly 1.0, and distance and bonus must
    // still grow in that frame.
    game->update(20);  // a stalled machine
    EXPECT_EQ(game->speedFactor(), 1.0);
    EXPECT_GT(game->distanceTraveled(), distance);
    EXPECT_GT(game->bonusPoints(), bonus);
    EXPECT_FALSE(game->isGameOver());
    game->update(1);
    EXPECT_GT(game->currentSpeed(), 0);
  }
}

TEST_F(VedaVozedaLogicTest, AnAnswerWithThePadClosedCountsNothing) {
  auto game =
      running({.scrollOffset = 3.0},
              scripted({{K::asphalt, K::mud, K::mud, K::ice, K::ice, K::ice, K::ice, K::ice}}));
  game->update(0);
  ASSERT_TRUE(game->transitionAlerted());
  // The alert is up but no pad was opened, so neither answer may count a wheel, touch the factor
  // or clear the alert.
  game->confirmDrawing(WheelMatchResult::fromSimilarity(1.0), WheelShape::empty(12));
  game->cancelDrawing();
  EXPECT_EQ(game->wheelChanges(), 0);
  EXPECT_EQ(game->speedFactor(), 1.0);
  EXPECT_TRUE(game->transitionAlerted()) << "the alert still waits for its drawing";

  // "Potvrdit" and then the time-out of the same pad: one wheel, its lock not restarted.
  drawWheel(*game, 0.8);
  game->update(1.5);
  // If this late answer counted, the factor would drop to 0.18 and the lock would start over at 4
  // seconds. Instead the first answer's lock has run from 4 down to 2.5.
  game->confirmDrawing(WheelMatchResult::fromSimilarity(0.1), WheelShape::empty(12));
  EXPECT_EQ(game->wheelChanges(), 1);
  EXPECT_EQ(game->totalWheelCount(), 1);
  EXPECT_EQ(game->correctWheelCount(), 1);
  EXPECT_EQ(game->speedFactor(), 1.0);
  EXPECT_DOUBLE_EQ(game->speedFactorLockTime(), 2.5);
}

TEST_F(VedaVozedaLogicTest, TheScoreIsTheMetresAndATenthOfTheBonusEachRounded) {
  // A distance of 12.34 is 61.7 m and rounds to 62, a bonus of 47 gives 4.7 and rounds to 5:
  // together 67, where rounding the sum 66.4 would give 66. Halves go up, as in 0.1 · 5 = 0.5 to 1
  // and 2.5 · 5 = 12.5 to 13.
  const struct {
    double distance;
    double bonus;
    int metres;
    int score;
  } cases[] = {{12.34, 47, 62, 67}, {0.1, 5, 1, 2}, {0, 4.9, 0, 0}, {2.5, 0, 13, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    const GameVedaVozedaLogic game(normal(),
                                   {.distanceTraveled = c.distance, .bonusPoints = c.bonus});
    EXPECT_EQ(game.distanceMeters(), c.metres);
    EXPECT_EQ(game.computeScore(), c.score);
  }
  // A step adds the speed to the distance and half of speed × factor to the bonus.
  auto game = running();
  game->update(2);
  EXPECT_DOUBLE_EQ(game->distanceTraveled(), 1.3);
  EXPECT_DOUBLE_EQ(game->bonusPoints(), 0.65);
  // The wheel turns by the distance times 5.5, here 1.3 · 5.5 = 7.15.
  EXPECT_DOUBLE_EQ(game->wheelAngle(), 1.3 * 5.5);
}

TEST_F(VedaVozedaLogicTest, TheViewShowsFiveWidthsWithTheScrollAtTwentyTwoPercent) {
  const GameVedaVozedaLogic game(normal(), {}, scripted({}));
  const QList<VisibleSegment> visible = game.visibleSegments(480);
  // A segment's place is 0.22 + (start − scroll) / 25. The fifth starts at 0.22 + 20 / 25 = 1.02
  // and is still listed although it begins past the right edge; a sixth would start at 1.22.
  ASSERT_EQ(visible.size(), 5);
  EXPECT_DOUBLE_EQ(visible[0].startFraction, 0.22);
  EXPECT_DOUBLE_EQ(visible[0].endFraction, 0.42);
  EXPECT_DOUBLE_EQ(visible[4].startFraction, 1.02);
  EXPECT_EQ(game.visibleSegments(1300).size(), 5) << "the width cancels out";
  const GameVedaVozedaLogic later(normal(), {.scrollOffset = 12}, scripted({}));
  // [0, 5) ends at (5 − 6.5) / 25 = −0.06: still listed; [35, 40) starts at 1.14: not.
  const QList<VisibleSegment> moved = later.visibleSegments(480);
  EXPECT_EQ(moved.first().segment.startX, 0.0);
  EXPECT_EQ(moved.last().segment.startX, 30.0);
}

TEST_F(VedaVozedaLogicTest, TheSavedStateReadsAsPythonWritesIt) {
  // The values are picked for the places where number formats differ: a whole number that needs
  // its ".0", a sum with a rounding tail, an exponent with a plus sign, a small negative number
  // and one with many digits.
  auto game = std::make_unique<GameVedaVozedaLogic>(
      normal(), VedaVozedaProgress{.scrollOffset = 120,
                                   .distanceTraveled = 0.1 + 0.2,
                                   .bonusPoints = 1e16,
                                   .speedFactor = 1.2,
                                   .wheelChanges = 3,
                                   .correctWheelCount = 2,
                                   .totalWheelCount = 3,
                                   .vehicleAngle = -0.00001,
                                   .terrainY = 0.7512345678901234});
  const QString text = game->toJson();
  // Key order is checked apart from the values, because the text is compared byte for byte and a
  // swapped pair would break that.
  EXPECT_EQ(
      testing_support::pythonKeyOrder(text.toUtf8()),
      (QStringList{"baseSpeed", "segmentWidth", "gridSize", "drawTimeLimit", "tolerance", "label",
                   "scrollOffset", "currentSpeed", "distanceTraveled", "bonusPoints", "speedFactor",
                   "speedFactorLockTime", "wheelChanges", "correctWheelCount", "totalWheelCount",
                   "isGameOver", "waitingForStart", "vehicleAngle", "terrainY"}));
  // Python parses the text and writes the same pairs again without spaces, with ensure_ascii off
  // so that the label's accented letter stays a letter instead of an escape.
  const QString python = testing_support::runPythonOverJson(
      text.toUtf8(), QStringLiteral("print(json.dumps(dict(pairs),ensure_ascii=False,"
                                    "separators=(',',':')))"));
  EXPECT_EQ(text, python);
  EXPECT_TRUE(text.contains(QStringLiteral("\"segmentWidth\":5.0,\"gridSize\":12,")));
  EXPECT_TRUE(text.contains(QStringLiteral("\"scrollOffset\":120.0,")));
  EXPECT_TRUE(text.contains(QStringLiteral("\"bonusPoints\":1e+16,")));

  const auto back = GameVedaVozedaLogic::fromJson(text);
  EXPECT_EQ(back->toJson(), text);
  EXPECT_EQ(back->config().label, QStringLiteral("Normálně"));
  // What is not saved starts afresh.
  EXPECT_FALSE(back->isDrawing());
  EXPECT_FALSE(back->wheelBitmap().has_value());
  EXPECT_FALSE(back->lastMatch().has_value());
  EXPECT_EQ(back->slowTime(), 0);
  EXPECT_EQ(back->wheelAngle(), 0);
}

// Takes a good saved text and swaps the value of one key, or drops the key when value is a null
// QString. The word "null" is an ordinary value here and is written out as JSON null.
QString savedWith(const QString& key, const QString& value) {
  QString text =
      GameVedaVozedaLogic(normal(), {.scrollOffset = 120, .waitingForStart = false}).toJson();
  // The value is matched up to the next comma or brace, which works because the state is flat and
  // its values hold neither.
  const QString pair = QStringLiteral("\"%1\":[^,}]*").arg(key);
  if (!value.isNull())
    return text.replace(QRegularExpression(pair), QStringLiteral("\"%1\":%2").arg(key, value));
  // Left out: with the comma after it, or before it for the last key.
  const QString without = QString(text).remove(QRegularExpression(pair + u','));
  // If removing the key with its trailing comma changed nothing, it is the last key, terrainY, and
  // the comma before it goes instead.
  return without != text ? without : text.remove(QRegularExpression(u',' + pair));
}

TEST_F(VedaVozedaLogicTest, ARestoredGameTakesItsTerrainFromTheScrollOffset) {
  // A lock time that is left out or null reads as 0, unlike the keys whose absence is refused.
  for (const QString& lock : {QString(), QStringLiteral("null"), QStringLiteral("1.5")}) {
    SCOPED_TRACE(lock.toStdString());
    const auto game = GameVedaVozedaLogic::fromJson(savedWith("speedFactorLockTime", lock));
    EXPECT_EQ(game->speedFactorLockTime(), lock == QStringLiteral("1.5") ? 1.5 : 0.0);
    ASSERT_EQ(game->segments().first().startX, 0.0) << "a fresh buffer until the first step";
    game->update(0);
    // The fresh strip from 0 to 40 lies wholly behind 120 − 10 and is dropped. The refill has to
    // begin at the scroll offset, since going on from 40 would leave nothing under the reference
    // point at 128.8.
    EXPECT_EQ(game->segments().first().startX, 120.0);
    EXPECT_EQ(game->segments().size(), 8);
    expectContiguous(game->segments());
    EXPECT_EQ(game->currentTerrainKind().has_value(), true);
  }
}

TEST_F(VedaVozedaLogicTest, ASavedStateOfTheWrongShapeIsRefused) {
  // Counts and the grid size must be written as whole numbers, so 12.0 and 1.0 fail; 3 and 33 lie
  // just outside the grid's limits. 1e999 is beyond the range of a double, and the flags do not
  // take 0 or null.
  const struct {
    const char* key;
    const char* value;  // none: the key is left out
  } cases[] = {
      {"gridSize", "12.0"},         {"gridSize", "3"},
      {"gridSize", "33"},           {"gridSize", "\"12\""},
      {"wheelChanges", "1.0"},      {"totalWheelCount", "-1"},
      {"correctWheelCount", "2.5"}, {"label", "7"},
      {"isGameOver", "0"},          {"waitingForStart", "null"},
      {"scrollOffset", "\"0\""},    {"segmentWidth", "0"},
      {"drawTimeLimit", "-1.0"},    {"terrainY", nullptr},
      {"baseSpeed", nullptr},       {"speedFactor", "1e999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + (c.value ? c.value : "missing"));
    const QString text =
        savedWith(QLatin1String(c.key), c.value ? QString::fromLatin1(c.value) : QString());
    EXPECT_THROW(GameVedaVozedaLogic::fromJson(text), ArcadeRestoreError) << text.toStdString();
  }
  // Nothing at all, an array instead of an object, an object lacking most keys, and text that does
  // not parse: they end in the same exception type as a bad value.
  for (const char* text : {"", "[]", "{\"gridSize\":12}", "not json"})
    EXPECT_THROW(GameVedaVozedaLogic::fromJson(QString::fromLatin1(text)), ArcadeRestoreError);
  // A grid from 4 to 32 reads; integers may stand for the decimals.
  EXPECT_EQ(GameVedaVozedaLogic::fromJson(savedWith("gridSize", "32"))->config().gridSize, 32);
  // The lower limit itself is accepted, while 3 is refused in the cases above.
  EXPECT_EQ(GameVedaVozedaLogic::fromJson(savedWith("gridSize", "4"))->config().gridSize, 4);
  // The saved text writes 5.0; a bare 5 must give the same width.
  EXPECT_EQ(GameVedaVozedaLogic::fromJson(savedWith("segmentWidth", "5"))->config().segmentWidth,
            5.0);
}

}  // namespace veda_vozeda_logic_test
