// The wolves and sheep board's lattice, steps, jumps and the jump chain built on its own copy.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "game_logic/multiplayer/vlci_ovce_board_state.h"

namespace vlci_ovce_board_state_test {

QString stateOf(const QHash<int, QString>& pieces, int length = vlci_ovce::kPoints) {
  QJsonArray points;
  for (int i = 0; i < length; ++i) points.append(pieces.value(i));
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"points", points}}).toJson(QJsonDocument::Compact));
}

const std::optional<QString> kWolf = QStringLiteral("wolf");
const std::optional<QString> kSheep = QStringLiteral("sheep");

TEST(VlciOvceGeometryTest, NeighboursAreUpDownLeftRightAsFarAsTheyExist) {
  const QList<std::pair<int, QList<int>>> cases = {
      {16, {9, 23, 15, 17}}, {0, {3, 1}},          {6, {13, 7}},   {5, {2, 10, 4}},
      {11, {18, 10, 12}},    {10, {5, 17, 9, 11}}, {32, {29, 31}}, {20, {13, 21}},
  };
  for (const auto& [point, expected] : cases)
    EXPECT_EQ(vlci_ovce::adjacency().value(point), expected) << point;
  int links = 0;
  for (int p = 0; p < vlci_ovce::kPoints; ++p) {
    for (const int n : vlci_ovce::adjacency().value(p)) {
      EXPECT_TRUE(vlci_ovce::adjacency().value(n).contains(p)) << p << "-" << n;
      ++links;
    }
  }
  // Eight short rows and columns of two lines each, six long ones of six.
  EXPECT_EQ(links / 2, 52);
  EXPECT_EQ(vlci_ovce::centre(16), QPointF(210, 210));
  EXPECT_EQ(vlci_ovce::jumpMidpoint(16, 4), 9);
  EXPECT_EQ(vlci_ovce::jumpMidpoint(8, 10), 9);
  EXPECT_EQ(vlci_ovce::jumpMidpoint(8, 24), std::nullopt);   // diagonal
  EXPECT_EQ(vlci_ovce::jumpMidpoint(16, 17), std::nullopt);  // a step
  EXPECT_EQ(vlci_ovce::jumpMidpoint(6, 0), std::nullopt);    // no such line
}

TEST(VlciOvceMoveBuilderTest, AWolfsSingleJumpGoesOutAtOnceAndAStepToo) {
  vlci_ovce::MoveBuilder move;
  move.takeState(stateOf({{16, "w"}, {9, "s"}, {23, "s"}}));
  EXPECT_EQ(move.tap(16, true, kWolf), std::nullopt);
  // Steps to 15 and 17, the jump over 9 to 4 and over 23 to 28.
  EXPECT_EQ(move.targets(), (QSet<int>{15, 17, 4, 28}));
  EXPECT_EQ(move.tap(4, true, kWolf), QStringLiteral("16-4"));
  EXPECT_TRUE(move.chain().isEmpty());

  vlci_ovce::MoveBuilder step;
  step.takeState(stateOf({{16, "w"}, {9, "s"}}));
  step.tap(16, true, kWolf);
  EXPECT_EQ(step.tap(17, true, kWolf), QStringLiteral("16-17"));
}

TEST(VlciOvceMoveBuilderTest, AChainGoesOnOverTheNextSheepOrEndsEarly) {
  const QString state = stateOf({{8, "w"}, {9, "s"}, {17, "s"}});
  for (const bool early : {false, true}) {
    vlci_ovce::MoveBuilder move;
    move.takeState(state);
    move.tap(8, true, kWolf);
    EXPECT_EQ(move.tap(10, true, kWolf), std::nullopt);
    EXPECT_EQ(move.chain(), (QList<int>{8, 10}));
    EXPECT_TRUE(move.canEndChain(kWolf));
    EXPECT_EQ(move.header(kWolf, true),
              QStringLiteral("Hraješ jako vlk — pokračuj ve skoku, nebo ukonči tah"));
    // The chain board: the wolf on 10, the sheep on 9 taken; the server's points unchanged.
    EXPECT_EQ(move.shownPoints()[10], QStringLiteral("w"));
    EXPECT_TRUE(move.shownPoints()[9].isEmpty());
    EXPECT_EQ(move.points()[9], QStringLiteral("s"));
    // Taps on the wolf, a free neighbour, the start and a sheep do nothing.
    for (const int other : {10, 11, 8, 17, 5})
      EXPECT_EQ(move.tap(other, true, kWolf), std::nullopt) << other;
    EXPECT_EQ(move.chain(), (QList<int>{8, 10}));
    if (early) {
      EXPECT_EQ(move.endChain(), QStringLiteral("8-10"));
    } else {
      EXPECT_EQ(move.tap(24, true, kWolf), QStringLiteral("8-10-24"));
    }
    EXPECT_TRUE(move.chain().isEmpty());
    EXPECT_FALSE(move.canEndChain(kWolf));
    EXPECT_EQ(move.endChain(), std::nullopt);
  }
}

TEST(VlciOvceMoveBuilderTest, SheepNeverJumpAndWithoutARoleThePlayerIsTheSheep) {
  vlci_ovce::MoveBuilder move;
  // A sheep on 22 next to a wolf on 15 with 8 free behind it: no jump for the sheep.
  move.takeState(stateOf({{22, "s"}, {15, "w"}, {16, "w"}}));
  EXPECT_EQ(move.header(std::nullopt, true), QStringLiteral("Hraješ jako ovce — vyber figuru"));
  EXPECT_EQ(move.tap(15, true, std::nullopt), std::nullopt);  // a wolf: not the user's
  EXPECT_FALSE(move.selected());
  move.tap(22, true, kSheep);
  EXPECT_EQ(move.targets(), (QSet<int>{27, 21, 23}));  // any free neighbour, back too
  EXPECT_EQ(move.header(kSheep, true), QStringLiteral("Hraješ jako ovce — klepni na cílový bod"));
  EXPECT_EQ(move.tap(8, true, kSheep), std::nullopt);
  EXPECT_EQ(move.tap(27, true, kSheep), QStringLiteral("22-27"));
  // A board that takes no move (the game over or waiting, the wolves' turn) asks for none.
  EXPECT_EQ(move.header(kSheep, false), QStringLiteral("Hraješ jako ovce"));
  EXPECT_EQ(move.header(kWolf, false), QStringLiteral("Hraješ jako vlk"));
}

TEST(VlciOvceMoveBuilderTest, ADiagonalSheepCannotBeJumped) {
  vlci_ovce::MoveBuilder move;
  move.takeState(stateOf({{16, "w"}, {8, "s"}}));
  move.tap(16, true, kWolf);
  EXPECT_EQ(move.targets(), (QSet<int>{9, 23, 15, 17}));
}

TEST(VlciOvceMoveBuilderTest, AListOfAnotherLengthIsAFreeBoardAndANewStateDropsAChain) {
  for (const int length : {32, 34})
    EXPECT_EQ(vlci_ovce::readPoints(stateOf({{0, "w"}}, length)), QList<QString>(33)) << length;
  EXPECT_EQ(vlci_ovce::readPoints(QStringLiteral("{")), QList<QString>(33));

  const QString state = stateOf({{8, "w"}, {9, "s"}, {17, "s"}});
  vlci_ovce::MoveBuilder move;
  move.takeState(state);
  move.tap(8, true, kWolf);
  move.tap(10, true, kWolf);
  move.takeState(state);
  EXPECT_EQ(move.chain(), (QList<int>{8, 10}));
  move.takeState(stateOf({{8, "w"}, {9, "s"}, {17, "s"}, {30, "s"}}));
  EXPECT_TRUE(move.chain().isEmpty());
  EXPECT_EQ(move.shownPoints()[8], QStringLiteral("w"));
  EXPECT_EQ(move.tap(24, true, kWolf), std::nullopt);
  EXPECT_EQ(move.tap(8, false, kWolf), std::nullopt);  // cannot act
  EXPECT_FALSE(move.selected());
}

}  // namespace vlci_ovce_board_state_test
