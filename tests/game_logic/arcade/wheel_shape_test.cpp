// The wheel morph's target patterns (their sizes on the three grids and the 8 × 8 pictures) and
// how a drawing scores against one: the similarity, its speed factor at each threshold, the
// percentage, and a pattern with no cells.

#include <gtest/gtest.h>

#include "game_logic/arcade/veda_vozeda/wheel_shape.h"

namespace wheel_shape_test {

using K = TerrainKind;

// Rows of '#' (set) and '.' (not set).
WheelGrid gridOf(const QStringList& rows) {
  // Any character but '#' counts as not set, and row lengths are not checked, so the caller must
  // give as many rows as each row has characters.
  WheelGrid grid;
  for (const QString& row : rows) {
    QList<bool> cells;
    for (QChar c : row) cells << (c == u'#');
    grid << cells;
  }
  return grid;
}

// The reverse of gridOf. Comparing pictures as text lets a failure print the rows as they look
// instead of nested lists of bools.
QStringList rowsOf(const WheelGrid& grid) {
  QStringList rows;
  for (const QList<bool>& row : grid) {
    QString text;
    for (bool cell : row) text += cell ? u'#' : u'.';
    rows << text;
  }
  return rows;
}

WheelGrid full(int n) { return WheelGrid(n, QList<bool>(n, true)); }

// The 8 × 8 counts can be added up from the pictures in the next test: asphalt has 2 + 4 + 4 + 4 +
// 4 + 2 = 20 set cells. For stairs 36, 100 and 144 are the squares of 6, 10 and 12, the grid's
// side less two.
TEST(WheelShapeTest, EachPatternHasItsCellCountOnEachGrid) {
  const struct {
    K kind;
    int n8, n12, n14;
  } cases[] = {{K::asphalt, 20, 56, 76},
               {K::mud, 20, 48, 64},
               {K::stairs, 36, 100, 144},
               {K::ice, 18, 30, 60},
               {K::spikes, 14, 40, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(WheelShape::cellCount(WheelShape::idealBitmap(c.kind, 8)), c.n8);
    EXPECT_EQ(WheelShape::cellCount(WheelShape::idealBitmap(c.kind, 12)), c.n12);
    EXPECT_EQ(WheelShape::cellCount(WheelShape::idealBitmap(c.kind, 14)), c.n14);
    // cellCount sees only set cells, so a grid with too many or too few empty rows would pass the
    // counts above; the number of rows is checked separately.
    EXPECT_EQ(WheelShape::idealBitmap(c.kind, 14).size(), 14);
  }
}

TEST(WheelShapeTest, TheEightByEightPatternsAreTheirPictures) {
  const struct {
    K kind;
    QStringList rows;
  } cases[] = {
      {K::asphalt,
       {"........", "...##...", "..####..", ".##..##.", ".##..##.", "..####..", "...##...",
        "........"}},
      {K::mud,
       {"........", "........", "..####..", ".######.", ".######.", "..####..", "........",
        "........"}},
      {K::stairs,
       {"........", ".######.", ".######.", ".######.", ".######.", ".######.", ".######.",
        "........"}},
      {K::ice,
       {"........", "........", "........", ".######.", ".######.", ".######.", "........",
        "........"}},
      {K::spikes,
       {"........", "........", "...##...", ".######.", "...##...", "..####..", "........",
        "........"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(rowsOf(WheelShape::idealBitmap(c.kind, 8)), c.rows);
  }
}

// The similarity is 0.6 × (cells in both / cells in either) + 0.4 × (pattern cells drawn / pattern
// cells). Drawing too much lowers only the first part, which is why a full grid still reaches
// 0.7375 over the square: 0.3375 + 0.4.
TEST(WheelShapeTest, ADrawingScoresItsOverlapAndCoverage) {
  const WheelGrid stairs = WheelShape::idealBitmap(K::stairs, 8);
  const WheelGrid ring = WheelShape::idealBitmap(K::asphalt, 8);
  const struct {
    const char* what;
    WheelGrid drawn;
    WheelGrid ideal;
    double similarity;
    double factor;
    int percent;
  } cases[] = {
      {"the pattern itself", ring, ring, 1.0, 1.2, 100},
      {"nothing drawn", WheelShape::empty(8), ring, 0.0, 0.18, 0},
      // 0.6 × 36/64 + 0.4 × 36/36.
      {"every cell over the square", full(8), stairs, 0.7375, 1.0, 74},
      // 0.6 × 20/64 + 0.4 × 20/20.
      {"every cell over the ring", full(8), ring, 0.5875, 0.65, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WheelMatchResult result = WheelShape::evaluate(c.drawn, c.ideal);
    EXPECT_DOUBLE_EQ(result.similarity(), c.similarity);
    EXPECT_DOUBLE_EQ(result.speedFactor(), c.factor);
    // The percentage is rounded, not cut off: 73.75 gives 74 and 58.75 gives 59.
    EXPECT_EQ(result.percent(), c.percent);
  }
  // Five of the square's six rows drawn and nothing else: a correct wheel; four are not.
  const WheelGrid partly = gridOf({"........", ".######.", ".######.", ".######.", ".######.",
                                   ".######.", "........", "........"});
  // 30 of the 36 cells are drawn and none outside, so both parts are 30/36 and the similarity is
  // about 0.833, above the 0.7 that a correct wheel needs.
  EXPECT_TRUE(WheelShape::evaluate(partly, stairs).isCorrect());
  EXPECT_DOUBLE_EQ(WheelShape::evaluate(partly, stairs).similarity(),
                   0.6 * 30 / 36 + 0.4 * 30 / 36);
  const WheelGrid less = gridOf({"........", ".######.", ".######.", ".######.", ".######.",
                                 "........", "........", "........"});
  // Here 24 of 36 cells are drawn, about 0.667, which falls just short of 0.7.
  EXPECT_FALSE(WheelShape::evaluate(less, stairs).isCorrect());
}

TEST(WheelShapeTest, EachSimilarityThresholdStartsItsFactor) {
  const struct {
    double similarity;
    double factor;
  } cases[] = {{1.0, 1.2},  {0.95, 1.1},    {0.9, 1.0},  {0.8999, 1.0},  {0.7, 1.0}, {0.6999, 0.65},
               {0.5, 0.65}, {0.4999, 0.38}, {0.3, 0.38}, {0.2999, 0.18}, {0.0, 0.18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.similarity);
    EXPECT_DOUBLE_EQ(WheelMatchResult::fromSimilarity(c.similarity).speedFactor(), c.factor);
  }
  // 0.125 × 100 is exactly 12.5 in binary, so this case tells rounding away from zero (13) from
  // rounding to even (12).
  EXPECT_EQ(WheelMatchResult::fromSimilarity(0.125).percent(), 13) << "halves away from zero";
  EXPECT_TRUE(WheelMatchResult::fromSimilarity(0.7).isCorrect());
  EXPECT_FALSE(WheelMatchResult::fromSimilarity(0.6999).isCorrect());
}

// With no pattern cells the coverage would divide by zero, and with an empty drawing the overlap
// would too, so this case needs an answer of its own.
TEST(WheelShapeTest, APatternWithNoCellsAcceptsAnyDrawing) {
  for (const WheelGrid& drawn : {WheelShape::empty(8), full(8)}) {
    const WheelMatchResult result = WheelShape::evaluate(drawn, WheelShape::empty(8));
    EXPECT_EQ(result.similarity(), 1.0);
    // The factor is 1.0 although fromSimilarity(1.0) gives 1.2: an empty pattern neither slows
    // down nor earns the bonus of a perfect drawing.
    EXPECT_EQ(result.speedFactor(), 1.0);
  }
}

}  // namespace wheel_shape_test
