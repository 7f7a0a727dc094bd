// Bowling's rules: which pins are down after a roll (measured from the rack spot), the frames and
// the three rolls of the tenth, the release angle, the end of a roll, the frozen world between
// rolls, one roll played twice giving the same lane to the bit, the ten-pin score and sheet
// against standard score vectors, and the saved state with its resume and refusals.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/kuzelky/kuzelky_logic.h"
#include "game_logic/arcade/kuzelky/kuzelky_score.h"

namespace {

// Plays whole bowling rolls against a real GameKuzelkyLogic and its physics world, without any
// window. Most tests go through kuzelkyRollWith, which starts the timing, launches, rearranges
// bodies and then steps the world until the result shows; kuzelkyKnock and kuzelkyPlay build on it
// to produce a chosen pin count or a chosen run of rolls. A roll is recorded by the time its
// result shows, but the frame moves on only at advanceFromResult, so a test that plays another
// roll must call that in between. The scoring tests skip the world and pass plain lists of rolls
// to kuzelky_score.
constexpr double kKuzelkyStep = 1.0 / 60;
using Bowling = GameKuzelkyLogic;

// The arguments are the ball radius and the sweep speed of the timing marker, the same 0.25 and
// 6.3 that the saved-state test expects to read back.
std::unique_ptr<Bowling> normalKuzelky() { return std::make_unique<Bowling>(0.25, 6.3); }

// The body comes by value, yet it is a handle to the simulated one, so the changes reach the
// world. Both velocities are cleared because a leftover one would carry the body away from the
// place just set.
void holdKuzelkyStill(PhysicsBody body, QPointF at) {
  body.setTransform(at, 0);
  body.setLinearVelocity({0, 0});
  body.setAngularVelocity(0);
}

// A roll whose outcome the test sets: the ball is released and parked at once near the foul
// line, out of the pins' way, `place` puts pins where the test wants them, and the world runs
// until the result shows. Returns the pins down.
int kuzelkyRollWith(Bowling& logic, const std::function<void(Bowling&)>& place) {
  logic.startTiming();
  logic.update(kKuzelkyStep);
  logic.launch();
  EXPECT_EQ(logic.phase(), KuzelkyPhase::rolling);
  // A ball at rest is below the speed that ends a roll, so the world goes straight to settling and
  // no pin is hit by the ball. Only what `place` does can then change the count.
  holdKuzelkyStill(logic.ball(), {1.2, 0.6});
  place(logic);
  // Settling takes 2.2 s, about 132 steps of 1/60 s. The limit of 1000 steps keeps a roll that
  // never ends from hanging the test, and the check after the loop reports it.
  for (int i = 0; i < 1000 && logic.phase() != KuzelkyPhase::showResult; ++i)
    logic.update(kKuzelkyStep);
  EXPECT_EQ(logic.phase(), KuzelkyPhase::showResult);
  return logic.lastRollPins();
}

// Knocks the first `count` standing pins: each is laid well away from the rack.
int kuzelkyKnock(Bowling& logic, int count) {
  return kuzelkyRollWith(logic, [count](Bowling& game) {
    int moved = 0;
    for (int slot = 0; slot < Bowling::kPinCount && moved < count; ++slot) {
      // A pin taken away by an earlier roll leaves a null slot. Skipping it without counting makes
      // `count` refer to standing pins, so asking for more than are left knocks just those left.
      if (game.pins()[slot].isNull()) continue;
      // Five pins to a row keeps them apart: x runs from 0.45 to 1.97 and the second row lies at y
      // 2.1. The eighth pin moved (moved = 7) goes to x 1.21, y 2.1.
      holdKuzelkyStill(game.pins()[slot],
                       QPointF(0.45 + 0.38 * (moved % 5), 1.6 + 0.5 * (moved / 5)));
      ++moved;
    }
  });
}

// The rolls given, each followed by "Další hod".
void kuzelkyPlay(Bowling& logic, const QList<int>& rolls) {
  // Each number must be possible with the pins standing at that moment, or the count check fails.
  // The last roll is advanced too, so the caller finds the game ready for the next roll or over.
  for (int pins : rolls) {
    EXPECT_EQ(kuzelkyKnock(logic, pins), pins);
    logic.advanceFromResult();
  }
}

// The round brackets matter: they make `count` zeros, while braces would make a list of the two
// numbers `count` and 0.
QList<int> kuzelkyGutters(int count) { return QList<int>(count, 0); }

// Positions read back in the engine's single precision.
bool kuzelkyNear(QPointF a, QPointF b) {
  // The differences along both axes are added, so the tolerance covers their sum.
  return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()) < 1e-5;
}

std::string kuzelkyListed(const QList<int>& rolls) {
  QStringList texts;
  for (int pins : rolls) texts << QString::number(pins);
  return texts.join(u',').toStdString();
}

TEST(KuzelkyLogicTest, APinIsDownOnlyWhenMoreThanItsLimitFromItsRackSpot) {
  // Moved by this much on both axes, about 0.269, a pin is 0.38 from its spot in a straight line.
  // A limit checked on each axis alone or on their sum would judge the diagonal differently from
  // the distance.
  const double diagonal = 0.38 / std::numbers::sqrt2;
  struct Case {
    int slot;
    QPointF offset;
    bool down;
  };
  // A pin at exactly 0.38 still stands, even though its position passes through single precision,
  // while 0.3801 is enough to fall. Slots 0 and 9 check that each pin is measured from its own
  // spot.
  const QList<Case> cases = {
      {0, {0, 0}, false},    {0, {0, -0.38}, false},  {0, {-diagonal, -diagonal}, false},
      {9, {0.38, 0}, false}, {0, {0, -0.3801}, true}, {0, {0, -0.5}, true},
      {9, {0.385, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " by " << c.offset.x() << ", " << c.offset.y());
    auto logic = normalKuzelky();
    const int down = kuzelkyRollWith(*logic, [&](Bowling& game) {
      holdKuzelkyStill(game.pins()[c.slot], Bowling::pinPositions()[c.slot] + c.offset);
    });
    EXPECT_EQ(down, c.down ? 1 : 0);
    // The fallen pin's slot is already null while the result shows, before advanceFromResult is
    // called.
    EXPECT_EQ(logic->pins()[c.slot].isNull(), c.down);
    EXPECT_EQ(logic->standingPinCount(), c.down ? 9 : 10);
    EXPECT_EQ(logic->rolls(), QList<int>{down});
  }
}

TEST(KuzelkyLogicTest, APinNudgedInBothRollsOfAFrameFallsInTheSecond) {
  auto logic = normalKuzelky();
  const QPointF spot = Bowling::pinPositions()[0];
  // A shift of 0.3 is under the 0.38 limit, so the roll counts nothing and the pin is not removed.
  EXPECT_EQ(kuzelkyRollWith(
                *logic,
                [&](Bowling& game) { holdKuzelkyStill(game.pins()[0], spot + QPointF(0, -0.3)); }),
            0);
  logic->advanceFromResult();
  ASSERT_EQ(logic->rollInFrame(), 2);
  // It lies where the first roll left it, not back on its spot.
  EXPECT_NEAR(logic->pins()[0].position().y(), spot.y() - 0.3, 1e-5);
  // 0.2 further is 0.5 from the spot.
  EXPECT_EQ(kuzelkyRollWith(
                *logic,
                [&](Bowling& game) { holdKuzelkyStill(game.pins()[0], spot + QPointF(0, -0.5)); }),
            1);
  // If the second roll measured from where the first one left the pin, its 0.2 would be under the
  // limit and this would read 0, 0.
  EXPECT_EQ(logic->rolls(), (QList<int>{0, 1}));
}

TEST(KuzelkyLogicTest, FramesOneToNineTakeTwoRollsOrAStrikeAndTheAimIsKept) {
  auto logic = normalKuzelky();
  // Set once here and read again after three launches, so neither a launch nor a new frame may
  // reset it.
  logic->aim = 0.6;
  kuzelkyKnock(*logic, 3);
  logic->advanceFromResult();
  EXPECT_EQ(logic->frame(), 1);
  EXPECT_EQ(logic->rollInFrame(), 2);
  EXPECT_EQ(logic->standingPinCount(), 7);
  EXPECT_TRUE(kuzelkyNear(logic->ballPosition(), {1.2, 0.8}))
      << "the ball is back at the foul line";
  // Knocking every pin left counts the seven, not the three already gone.
  EXPECT_EQ(kuzelkyKnock(*logic, 10), 7);
  logic->advanceFromResult();
  EXPECT_EQ(logic->frame(), 2);
  EXPECT_EQ(logic->rollInFrame(), 1);
  EXPECT_EQ(logic->standingPinCount(), 10);
  EXPECT_EQ(kuzelkyKnock(*logic, 10), 10);
  logic->advanceFromResult();
  EXPECT_EQ(logic->frame(), 3) << "a strike skips the second roll";
  EXPECT_EQ(logic->rollInFrame(), 1);
  EXPECT_EQ(logic->standingPinCount(), 10);
  EXPECT_EQ(logic->rolls(), (QList<int>{3, 7, 10}));
  EXPECT_EQ(logic->aim, 0.6);
  EXPECT_EQ(logic->phase(), KuzelkyPhase::aiming);
}

TEST(KuzelkyLogicTest, TheTenthFrameGivesAThirdRollOnlyAfterAStrikeOrSpare) {
  // The state expected once a roll's result has been advanced. With rollInFrame 0 the `standing`
  // value is not checked.
  struct After {
    int pins;
    int rollInFrame;  // 0: the game is over
    int standing;
  };
  struct Case {
    const char* name;
    QList<After> rolls;
  };
  // Ten standing after a strike or a spare means a fresh rack within the same frame. In "X 3" the
  // strike brings ten pins, the 3 leaves seven of them for the third roll, and the 2 ends the
  // game.
  const QList<Case> cases = {
      {"X 3", {{10, 2, 10}, {3, 3, 7}, {2, 0, 0}}},
      {"X X", {{10, 2, 10}, {10, 3, 10}, {10, 0, 0}}},
      {"4 /", {{4, 2, 6}, {6, 3, 10}, {9, 0, 0}}},
      {"4 5", {{4, 2, 6}, {5, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto logic = normalKuzelky();
    // Eighteen gutters fill nine frames of two rolls, so the next roll opens the tenth.
    kuzelkyPlay(*logic, kuzelkyGutters(18));
    ASSERT_EQ(logic->frame(), 10);
    for (const After& after : c.rolls) {
      ASSERT_EQ(kuzelkyKnock(*logic, after.pins), after.pins);
      logic->advanceFromResult();
      EXPECT_EQ(logic->isGameOver(), after.rollInFrame == 0);
      if (after.rollInFrame == 0) break;
      EXPECT_EQ(logic->rollInFrame(), after.rollInFrame);
      EXPECT_EQ(logic->standingPinCount(), after.standing);
    }
    EXPECT_TRUE(logic->isGameOver());
    // The tenth adds three rolls in the first three cases and two in "4 5", which gives 21 and 20
    // rolls in all.
    EXPECT_EQ(logic->rolls().size(), 18 + c.rolls.size());
  }
}

TEST(KuzelkyLogicTest, TwentyGuttersEndTheGameAndNothingActsAfterwards) {
  auto logic = normalKuzelky();
  kuzelkyPlay(*logic, kuzelkyGutters(19));
  EXPECT_FALSE(logic->isGameOver());
  kuzelkyPlay(*logic, kuzelkyGutters(1));
  EXPECT_TRUE(logic->isGameOver());
  EXPECT_EQ(logic->computeScore(), 0);
  // With the game over, startTiming must not leave the result phase. If it did, the update would
  // run a new turn and a twenty-first roll could follow.
  logic->startTiming();
  logic->update(1);
  EXPECT_EQ(logic->phase(), KuzelkyPhase::showResult);
  EXPECT_EQ(logic->rolls().size(), 20);
}

TEST(KuzelkyLogicTest, TheReleaseBendsTheAimByTheMarker) {
  const double speed = 6.3;
  // The marker is sin(time * speed), so it first reaches +1 after a quarter of its period, about
  // 0.249 s here, and -1 after three times that.
  const double end = std::numbers::pi / 2 / speed;  // the marker at +1
  struct Case {
    double aim;
    double timingTime;
    double angle;
  };
  // The angle is aim + 0.55 * marker, held within -1 to 1, times 0.42 radians. An aim of -0.2 with
  // the marker at -1 gives -0.75 * 0.42 = -0.315, and an aim of -1 there would be -1.55 and is
  // held at -1.
  const QList<Case> cases = {
      {0, 0, 0},
      {0.3, 0, 0.3 * 0.42},
      {0, end, 0.55 * 0.42},
      {-0.2, 3 * end, (-0.2 - 0.55) * 0.42},
      {0.5, end, 0.42},  // 1.05 clamped
      {-1, 3 * end, -0.42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aim << " at " << c.timingTime);
    Bowling logic(0.25, speed);
    logic.aim = c.aim;
    logic.startTiming();
    EXPECT_EQ(logic.phase(), KuzelkyPhase::timing);
    // The whole time goes in as one update, so the marker must follow the full length of a long
    // step. At time 0 the launch comes straight after startTiming.
    if (c.timingTime > 0) logic.update(c.timingTime);
    EXPECT_DOUBLE_EQ(logic.timingValue(), std::sin(c.timingTime * speed));
    EXPECT_TRUE(kuzelkyNear(logic.ballPosition(), {1.2, 0.8})) << "the ball waits while timing";
    logic.launch();
    ASSERT_EQ(logic.phase(), KuzelkyPhase::rolling);
    const QPointF velocity = logic.ball().linearVelocity();
    // The release speed is 7 and the angle is measured from the length of the lane: angle 0 sends
    // the ball straight along y, a positive angle towards larger x.
    EXPECT_NEAR(velocity.x(), 7 * std::sin(c.angle), 1e-5);
    EXPECT_NEAR(velocity.y(), 7 * std::cos(c.angle), 1e-5);
  }
}

TEST(KuzelkyLogicTest, ARollEndsBelowAQuarterMetrePerSecondAndTheWorldRestsBetweenRolls) {
  // The two speeds lie just either side of the 0.25 limit.
  for (const auto& [speed, rolling] : {std::pair{0.26, true}, std::pair{0.24, false}}) {
    SCOPED_TRACE(speed);
    auto logic = normalKuzelky();
    logic->startTiming();
    logic->launch();
    logic->ball().setLinearVelocity({0, speed});
    // The step is only a millisecond, so that the speed set above is still on its side of the
    // limit when it is judged.
    logic->update(0.001);
    EXPECT_EQ(logic->phase(), rolling ? KuzelkyPhase::rolling : KuzelkyPhase::settling);
    if (rolling) continue;
    EXPECT_EQ(logic->ball().linearVelocity(), QPointF(0, 0));
    // The update that ends the roll already counts towards settling, and the ball is stopped in
    // that same update.
    EXPECT_DOUBLE_EQ(logic->settleTime(), 0.001);
    // This brings settling to 2.001 s, still short of 2.2; the next 0.2 makes 2.201 and shows the
    // result.
    logic->update(2.0);
    EXPECT_EQ(logic->phase(), KuzelkyPhase::settling);
    logic->update(0.2);
    EXPECT_EQ(logic->phase(), KuzelkyPhase::showResult) << "2.2 s of settling";
  }
  // Aiming, a shown result: a moving pin stays where it is.
  auto logic = normalKuzelky();
  PhysicsBody(logic->pins()[4]).setLinearVelocity({1, 1});
  // If the world ran while aiming, a speed of 1 on each axis would shift the pin by about 0.05 on
  // each.
  logic->update(0.05);
  EXPECT_EQ(logic->pins()[4].position(), Bowling::pinPositions()[4]);
  // The speed given above is still on the pin. Without this it would carry the pin off during the
  // next roll and spoil the count.
  holdKuzelkyStill(logic->pins()[4], Bowling::pinPositions()[4]);
  // Knocks slot 0 and stays at the result, as nothing is advanced; slot 4 is still standing for
  // the second check.
  kuzelkyKnock(*logic, 1);
  PhysicsBody(logic->pins()[4]).setLinearVelocity({1, 1});
  logic->update(0.05);
  EXPECT_EQ(logic->pins()[4].position(), Bowling::pinPositions()[4]);
}

// A real roll: aim, timing, a press and uneven frames, to the result.
std::unique_ptr<Bowling> kuzelkyScriptedRoll() {
  auto logic = std::make_unique<Bowling>(0.18, 9.0);
  logic->aim = -0.3;
  logic->startTiming();
  // These add up to 0.094 s, so the marker is at sin(0.846), about 0.75. With the aim of -0.3 the
  // ball leaves at about 0.047 radians, nearly straight down the lane.
  for (double dt : {0.016, 0.017, 0.05, 0.011}) logic->update(dt);
  logic->launch();
  // Both runs get this same uneven sequence. The result has to repeat for equal input, whatever
  // the lengths of the single updates.
  const double frames[] = {0.016, 0.017, 0.033, 0.05, 0.008};
  for (int i = 0; i < 5000 && logic->phase() != KuzelkyPhase::showResult; ++i)
    logic->update(frames[i % 5]);
  return logic;
}

TEST(KuzelkyLogicTest, OneScriptedRollPlayedTwiceLeavesTheSameLaneToTheBit) {
  const auto first = kuzelkyScriptedRoll();
  const auto second = kuzelkyScriptedRoll();
  ASSERT_EQ(first->phase(), KuzelkyPhase::showResult);
  // Without a hit pin the comparison below would prove little, since it would cover no collision.
  EXPECT_GT(first->lastRollPins(), 0) << "the roll reached the pins";
  EXPECT_EQ(first->rolls(), second->rolls());
  // Comparing bits is stricter than comparing numbers: it tells 0 from -0, and no tolerance can
  // hide a small drift.
  const auto bits = [](PhysicsBody body) {
    return QList<quint64>{std::bit_cast<quint64>(body.position().x()),
                          std::bit_cast<quint64>(body.position().y()),
                          std::bit_cast<quint64>(body.angle())};
  };
  EXPECT_EQ(bits(first->ball()), bits(second->ball()));
  for (int slot = 0; slot < Bowling::kPinCount; ++slot) {
    SCOPED_TRACE(slot);
    // An assertion rather than an expectation, because the bodies read below must exist in both
    // games.
    ASSERT_EQ(first->pins()[slot].isNull(), second->pins()[slot].isNull());
    if (!first->pins()[slot].isNull()) {
      EXPECT_EQ(bits(first->pins()[slot]), bits(second->pins()[slot]));
    }
  }
}

TEST(KuzelkyScoreTest, StandardScoreVectors) {
  // Five pairs of a strike and a 5 / 5 spare fill ten frames, and the last 10 is the bonus of the
  // tenth frame's spare. Each frame is worth 20: 10 + 5 + 5 for a strike, 10 + 10 for a spare.
  QList<int> strikeSpare;
  for (int i = 0; i < 5; ++i) strikeSpare << 10 << 5 << 5;
  strikeSpare << 10;
  QList<int> nines;
  for (int i = 0; i < 10; ++i) nines << 9 << 0;
  struct Case {
    const char* name;
    QList<int> rolls;
    int score;
  };
  // The total counts unfinished frames with the pins known so far. For 10, 3 the strike gives 10 +
  // 3 and the second frame 3 more, which makes 16. Twenty-one fives give 5 + 5 + 5 in each of ten
  // frames, so 150.
  const QList<Case> cases = {
      {"twelve strikes", QList<int>(12, 10), 300},
      {"twenty-one fives", QList<int>(21, 5), 150},
      {"twenty gutters", kuzelkyGutters(20), 0},
      {"twenty (9, 0)", nines, 90},
      {"strike and spare by turns", strikeSpare, 200},
      {"a strike with one bonus roll", {10, 3}, 16},
      {"one roll", {7}, 7},
      {"no roll", {}, 0},
      {"a spare waiting for its bonus", {6, 4}, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(kuzelky_score::total(c.rolls), c.score) << c.name;
}

TEST(KuzelkyScoreTest, TheSheetShowsPinsAndTotalsOfCompleteFramesOnly) {
  using Totals = QList<std::optional<int>>;
  // Running totals have an entry for each of the ten frames, so the known ones are padded with
  // nullopt up to ten.
  const auto totals = [](std::initializer_list<std::optional<int>> known) {
    Totals list(known);
    while (list.size() < 10) list << std::nullopt;
    return list;
  };
  struct Case {
    QList<int> rolls;
    QStringList texts;  // frames 1, 2, …; the rest empty
    Totals totals;
  };
  // A frame's total stays unknown until its bonus rolls are in. With 10, 7, 3 the strike is
  // complete at 20, but the spare after it still waits; with 3, 4, 10, 2 the strike lacks its
  // second bonus roll.
  const QList<Case> cases = {
      {{10}, {"X"}, totals({})},
      {{10, 7}, {"X", "7"}, totals({})},
      {{10, 7, 3}, {"X", "7 /"}, totals({20})},
      {{7, 3, 3, 4}, {"7 /", "3 4"}, totals({13, 20})},
      {{0, 0, 3}, {"0 0", "3"}, totals({0})},
      {{3, 4, 10, 2}, {"3 4", "X", "2"}, totals({7})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kuzelkyListed(c.rolls));
    for (int frame = 1; frame <= 10; ++frame)
      EXPECT_EQ(kuzelky_score::frameText(c.rolls, frame),
                frame <= c.texts.size() ? c.texts[frame - 1] : QString())
          << "frame " << frame;
    EXPECT_EQ(kuzelky_score::runningTotals(c.rolls), c.totals);
  }
  struct Tenth {
    QList<int> rolls;
    const char* text;
    std::optional<int> total;
  };
  // The tenth frame is written without spaces. Ten pins after a 0 are a spare, so 0, 10, 10 reads
  // 0/X, while a 7 and 3 after a strike stay digits. Two strikes alone leave the total open, as a
  // third roll is due.
  const QList<Tenth> tenths = {
      {{10, 10, 10}, "XXX", 30}, {{10, 7, 3}, "X73", 20},        {{9, 1, 10}, "9/X", 20},
      {{4, 5}, "45", 9},         {{10, 10}, "XX", std::nullopt}, {{0, 10, 10}, "0/X", 20},
  };
  for (const Tenth& t : tenths) {
    const QList<int> rolls = kuzelkyGutters(18) + t.rolls;
    EXPECT_EQ(kuzelky_score::frameText(rolls, 10), QString::fromLatin1(t.text));
    // Nine frames of gutters add nothing, so the running total at index 9 is the tenth frame's own
    // score.
    EXPECT_EQ(kuzelky_score::runningTotals(rolls)[9], t.total) << t.text;
    EXPECT_EQ(kuzelky_score::runningTotals(rolls)[8], 0);
  }
}

TEST(KuzelkyLogicTest, TheSavedStateKeepsItsKeysInOrder) {
  auto logic = normalKuzelky();
  EXPECT_EQ(
      logic->toJson(),
      QStringLiteral(
          R"({"ballRadius":0.25,"timingSweepSpeed":6.3,"frame":1,"rollInFrame":1,"rolls":[]})"));
  // The strike closes frame 1 and the 4 opens frame 2, so the saved frame and roll name the roll
  // to be played next.
  kuzelkyPlay(*logic, {10, 4});
  EXPECT_EQ(
      logic->toJson(),
      QStringLiteral(
          R"({"ballRadius":0.25,"timingSweepSpeed":6.3,"frame":2,"rollInFrame":2,"rolls":[10,4]})"));
}

TEST(KuzelkyLogicTest, AResumeTakesUpTheSavedFrameAtItsFirstRollWithTenPins) {
  struct Case {
    QString text;
    int frame;
    QList<int> rolls;
    double sweep;
  };
  const QString nineFrames = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  // Rolls of the unfinished frame are dropped. In the first text 10 and 3, 4 fill two frames, so
  // the 5 goes and frame 3 starts again; in the last one the tenth frame loses its 10 and 3. A
  // sweep speed that is absent or null becomes 2 * pi.
  const QList<Case> cases = {
      {R"({"ballRadius":0.33,"timingSweepSpeed":4.5,"frame":3,"rollInFrame":2,"rolls":[10,3,4,5]})",
       3,
       {10, 3, 4},
       4.5},
      {R"({"ballRadius":0.25,"frame":2,"rollInFrame":1,"rolls":[10]})",
       2,
       {10},
       2 * std::numbers::pi},
      {R"({"ballRadius":0.25,"timingSweepSpeed":null,"frame":1,"rollInFrame":2,"rolls":[6]})",
       1,
       {},
       2 * std::numbers::pi},
      {QStringLiteral(R"({"ballRadius":0.18,"timingSweepSpeed":9,"frame":10,"rollInFrame":3,)"
                      R"("rolls":[%1,10,3]})")
           .arg(nineFrames),
       10, kuzelkyGutters(18), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto logic = Bowling::fromJson(c.text);
    EXPECT_EQ(logic->frame(), c.frame);
    EXPECT_EQ(logic->rollInFrame(), 1);
    EXPECT_EQ(logic->rolls(), c.rolls);
    EXPECT_EQ(logic->timingSweepSpeed(), c.sweep);
    EXPECT_EQ(logic->standingPinCount(), 10);
    EXPECT_EQ(logic->phase(), KuzelkyPhase::aiming);
    EXPECT_FALSE(logic->isGameOver());
  }
  // The resumed game plays on from there.
  auto logic = Bowling::fromJson(cases[0].text);
  EXPECT_EQ(logic->ballRadius(), 0.33);
  // A strike completes frame 3. The list below shows that the dropped 5 does not come back.
  kuzelkyPlay(*logic, {10});
  EXPECT_EQ(logic->frame(), 4);
  EXPECT_EQ(logic->rolls(), (QList<int>{10, 3, 4, 10}));
}

TEST(KuzelkyLogicTest, ASavedStateItCannotPlayIsRefused) {
  // Each text breaks one rule: a positive numeric radius, a frame from 1 to 10, rolls from 0 to
  // 10, and no two rolls of a frame above ten pins, as in 7 + 5. The rolls must also fill the
  // frames before the saved one: for frame 3, a lone 3 is too few, and 3, 4, 5 leaves frame 2
  // open. A sweep speed may be absent but not a text.
  const QStringList texts = {
      "[]",
      R"({"timingSweepSpeed":6.3,"frame":1,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":"0.25","frame":1,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":0,"frame":1,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":0.25,"timingSweepSpeed":"fast","frame":1,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":0.25,"frame":0,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":0.25,"frame":11,"rollInFrame":1,"rolls":[]})",
      R"({"ballRadius":0.25,"frame":2,"rollInFrame":1,"rolls":[11]})",
      R"({"ballRadius":0.25,"frame":2,"rollInFrame":1,"rolls":[-1,3]})",
      R"({"ballRadius":0.25,"frame":2,"rollInFrame":1,"rolls":[7,5]})",
      R"({"ballRadius":0.25,"frame":2,"rollInFrame":1,"rolls":[3,4,10,6,5]})",
      R"({"ballRadius":0.25,"frame":3,"rollInFrame":1,"rolls":[3]})",
      R"({"ballRadius":0.25,"frame":3,"rollInFrame":1,"rolls":[3,4,5]})",
      R"({"ballRadius":0.25,"frame":2,"rollInFrame":1})",
  };
  for (const QString& text : texts)
    EXPECT_THROW(Bowling::fromJson(text), ArcadeRestoreError) << text.toStdString();
}

}  // namespace
