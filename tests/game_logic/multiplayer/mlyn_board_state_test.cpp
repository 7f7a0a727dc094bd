// The mill board's reading of a state and the moves built by taps: placing, moving, flying, and
// a move closing a mill that waits for the stone to take.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "game_logic/multiplayer/mlyn_board_state.h"

namespace mlyn_board_state_test {

// A state with the given stones ("w"/"b" by point) and hands.
QString stateOf(const QHash<int, QString>& stones, int whiteHand, int blackHand,
                int length = mlyn::kPoints) {
  QJsonArray points;
  for (int i = 0; i < length; ++i) points.append(stones.value(i));
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"points", points},
                                {"hand", QJsonObject{{"white", whiteHand}, {"black", blackHand}}}})
          .toJson(QJsonDocument::Compact));
}

const std::optional<QString> kWhite = QStringLiteral("white");

TEST(MlynGeometryTest, LinksFollowTheDrawnLinesBothWays) {
  EXPECT_EQ(mlyn::links(4), (QList<int>{1, 3, 5, 7}));
  EXPECT_EQ(mlyn::links(0), (QList<int>{1, 9}));
  for (const int corner : {0, 2, 21, 23}) EXPECT_EQ(mlyn::links(corner).size(), 2) << corner;
  for (const int middle : {1, 9, 14, 22}) EXPECT_EQ(mlyn::links(middle).size(), 3) << middle;
  for (int a = 0; a < mlyn::kPoints; ++a) {
    for (const int b : mlyn::links(a)) {
      EXPECT_TRUE(mlyn::links(b).contains(a)) << a << "-" << b;
      // A link is a straight line: one lattice coordinate is shared.
      const QPointF pa = mlyn::centre(a);
      const QPointF pb = mlyn::centre(b);
      EXPECT_TRUE(pa.x() == pb.x() || pa.y() == pb.y()) << a << "-" << b;
    }
  }
  // Every mill is three points joined by two links.
  for (const auto& mill : mlyn::mills()) {
    EXPECT_TRUE(mlyn::links(mill[1]).contains(mill[0]) && mlyn::links(mill[1]).contains(mill[2]))
        << mill[0] << "," << mill[1] << "," << mill[2];
  }
}

// The morris package's board (tests/peers/morris_board.js): three rows of eight points each,
// counted round the square from a corner; none when node or the package is missing (a failure is
// added).
std::optional<QJsonArray> morrisPeerBoard() {
  const QString peers =
      QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(peers + QStringLiteral("/node_modules/morris/package.json"))) {
    ADD_FAILURE() << "morris is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  process.setWorkingDirectory(peers);
  process.start(node, {QStringLiteral("morris_board.js")});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

TEST(MlynGeometryTest, LinksAndMillsAgreeWithTheMorrisPackagesBoard) {
  // The package's (row, position) in our numbering: outer, middle, inner square, each clockwise
  // from its top-left corner.
  const int ours[3][8] = {
      {0, 1, 2, 14, 23, 22, 21, 9}, {3, 4, 5, 13, 20, 19, 18, 10}, {6, 7, 8, 12, 17, 16, 15, 11}};
  const std::optional<QJsonArray> board = morrisPeerBoard();
  ASSERT_TRUE(board);
  ASSERT_EQ(board->size(), mlyn::kPoints);
  auto toOurs = [&](const QJsonValue& index) {
    const QJsonObject point = (*board)[index.toInt()].toObject();
    return ours[point.value("row").toInt()][point.value("position").toInt()];
  };
  auto sortedTriple = [](std::array<int, 3> mill) {
    std::sort(mill.begin(), mill.end());
    return QList<int>(mill.begin(), mill.end());
  };
  QSet<QList<int>> theirMills;
  for (int i = 0; i < board->size(); ++i) {
    const int point = toOurs(i);
    QSet<int> neighbours;
    for (const QJsonValue& n : (*board)[i].toObject().value("neighbours").toArray())
      neighbours.insert(toOurs(n));
    const QList<int>& links = mlyn::links(point);
    EXPECT_EQ(neighbours, QSet<int>(links.begin(), links.end())) << "point " << point;
    QSet<QList<int>> through;
    for (const QJsonValue& mill : (*board)[i].toObject().value("mills").toArray()) {
      const QJsonArray m = mill.toArray();
      ASSERT_EQ(m.size(), 3);
      through.insert(sortedTriple({toOurs(m[0]), toOurs(m[1]), toOurs(m[2])}));
    }
    QSet<QList<int>> ourThrough;
    for (const auto& mill : mlyn::mills()) {
      if (std::find(mill.begin(), mill.end(), point) != mill.end())
        ourThrough.insert(sortedTriple(mill));
    }
    EXPECT_EQ(through, ourThrough) << "point " << point;
    theirMills.unite(through);
  }
  QSet<QList<int>> ourMills;
  for (const auto& mill : mlyn::mills()) ourMills.insert(sortedTriple(mill));
  EXPECT_EQ(ourMills.size(), 16);
  EXPECT_EQ(theirMills, ourMills);
}

TEST(MlynGeometryTest, ATapWithin24UnitsOfAPointHitsItAndTheCentreOfTheBoardIsNoPoint) {
  const QPointF four = mlyn::centre(4);
  EXPECT_EQ(four, QPointF(210, 90));
  EXPECT_EQ(mlyn::hitPoint(four + QPointF(24, 0)), 4);
  EXPECT_EQ(mlyn::hitPoint(four + QPointF(0, 25)), std::nullopt);
  EXPECT_EQ(mlyn::hitPoint(QPointF(210, 210)), std::nullopt);
}

TEST(MlynPositionTest, ReadsPointsAndHandsAndAnythingElseIsAFreeBoard) {
  const mlyn::Position read = mlyn::Position::read(stateOf({{0, "w"}, {5, "b"}}, 7, 8));
  EXPECT_EQ(read.points[0], QStringLiteral("w"));
  EXPECT_EQ(read.points[5], QStringLiteral("b"));
  EXPECT_EQ(read.handOf(kWhite), 7);
  EXPECT_EQ(read.handOf(QStringLiteral("black")), 8);
  for (const std::optional<QString>& bad :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("nonsense")),
        std::optional<QString>(QStringLiteral("[1,2]")),
        std::optional<QString>(stateOf({{0, "w"}}, 3, 3, 23)),
        std::optional<QString>(stateOf({{0, "w"}}, 3, 3, 25))}) {
    const mlyn::Position free = mlyn::Position::read(bad);
    EXPECT_EQ(free.points, QList<QString>(mlyn::kPoints)) << bad.value_or("(none)").toStdString();
    EXPECT_EQ(free.handOf(kWhite), 0);
  }
}

TEST(MlynMoveBuilderTest, PlacingThatClosesAMillWaitsForTheStoneToTake) {
  mlyn::MoveBuilder move;
  // White on 0 and 1; black on 12 (free), and 3, 4, 5 (a mill of its own).
  move.takeState(stateOf({{0, "w"}, {1, "w"}, {12, "b"}, {3, "b"}, {4, "b"}, {5, "b"}}, 5, 5));
  EXPECT_EQ(move.tap(0, true, kWhite), std::nullopt);  // own stones take no tap while placing
  EXPECT_FALSE(move.selected());
  EXPECT_EQ(move.tap(2, true, kWhite), std::nullopt);
  EXPECT_EQ(move.header(kWhite, true), QStringLiteral("Mlýn! Vyber soupeřův kámen k sebrání"));
  EXPECT_EQ(move.captures(), QSet<int>{12});
  // The stone that closed the mill stands on its point while the capture is awaited.
  EXPECT_EQ(move.shownPoints()[2], QStringLiteral("w"));
  EXPECT_TRUE(move.position().points[2].isEmpty());
  EXPECT_EQ(move.tap(4, true, kWhite), std::nullopt);  // in a mill: not offered
  EXPECT_EQ(move.tap(12, true, kWhite), QStringLiteral("P2x12"));
  EXPECT_FALSE(move.pendingMove());
  EXPECT_TRUE(move.captures().isEmpty());
}

// The capture sent stays on the board as played until the server answers: no flicker back to
// the position before it. The answer replaces it; a refusal (the same state once the move is no
// longer on its way) shows the server's position again.
TEST(MlynMoveBuilderTest, ASentCaptureStaysShownUntilTheServerAnswers) {
  const QString before =
      stateOf({{0, "w"}, {1, "w"}, {12, "b"}, {3, "b"}, {4, "b"}, {5, "b"}}, 5, 5);
  const QString answer =
      stateOf({{0, "w"}, {1, "w"}, {2, "w"}, {3, "b"}, {4, "b"}, {5, "b"}}, 4, 5);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "answered");
    mlyn::MoveBuilder move;
    move.takeState(before);
    move.tap(2, true, kWhite);
    ASSERT_EQ(move.tap(12, true, kWhite), QStringLiteral("P2x12"));
    const auto played = [&] {
      return move.shownPoints()[2] == QStringLiteral("w") && move.shownPoints()[12].isEmpty();
    };
    EXPECT_TRUE(played());
    // The page covers the board while the move is on its way: the same state again.
    move.takeState(before, true);
    EXPECT_TRUE(played());
    EXPECT_TRUE(move.position().points[2].isEmpty());  // the server's position is still the old
    if (refused) {
      move.takeState(before, false);
      EXPECT_TRUE(move.shownPoints()[2].isEmpty());
      EXPECT_EQ(move.shownPoints()[12], QStringLiteral("b"));
    } else {
      move.takeState(answer, false);
      EXPECT_EQ(move.shownPoints(), move.position().points);
      EXPECT_EQ(move.shownPoints()[2], QStringLiteral("w"));
    }
  }
}

TEST(MlynMoveBuilderTest, WhenEveryOpponentStoneStandsInAMillAllAreOffered) {
  mlyn::MoveBuilder move;
  move.takeState(stateOf({{0, "w"}, {1, "w"}, {3, "b"}, {4, "b"}, {5, "b"}}, 5, 5));
  move.tap(2, true, kWhite);
  EXPECT_EQ(move.captures(), (QSet<int>{3, 4, 5}));
}

TEST(MlynMoveBuilderTest, MovingGoesAlongTheLinksAndFlyingWithThreeStonesGoesAnywhere) {
  mlyn::MoveBuilder move;
  // Four white stones: moving. 9's free neighbours are 10 and 21 (0 is taken).
  move.takeState(stateOf({{9, "w"}, {0, "w"}, {5, "w"}, {17, "w"}, {20, "b"}}, 0, 0));
  EXPECT_EQ(move.header(kWhite, true), QStringLiteral("Hraješ jako bílý — vyber kámen k přesunu"));
  move.tap(9, true, kWhite);
  EXPECT_EQ(move.targets(), (QSet<int>{10, 21}));
  EXPECT_EQ(move.header(kWhite, true), QStringLiteral("Hraješ jako bílý — klepni na cílový bod"));
  EXPECT_EQ(move.tap(23, true, kWhite), std::nullopt);  // not a neighbour
  EXPECT_EQ(move.tap(9, true, kWhite), std::nullopt);   // again: deselects
  EXPECT_FALSE(move.selected());
  move.tap(9, true, kWhite);
  EXPECT_EQ(move.tap(10, true, kWhite), QStringLiteral("9-10"));

  // Three white stones, an empty hand: any free point.
  mlyn::MoveBuilder flying;
  flying.takeState(stateOf({{0, "w"}, {5, "w"}, {17, "w"}, {20, "b"}}, 0, 0));
  EXPECT_EQ(flying.header(kWhite, true),
            QStringLiteral("Hraješ jako bílý — vyber kámen (létání: kamkoli)"));
  flying.tap(0, true, kWhite);
  EXPECT_EQ(flying.targets().size(), mlyn::kPoints - 4);
  EXPECT_EQ(flying.tap(23, true, kWhite), QStringLiteral("0-23"));
}

// The line is Czech, and a board that takes no move (the game over or waiting, the other's turn)
// names the player's side without asking for a move.
TEST(MlynMoveBuilderTest, TheHeaderNamesTheSideInCzechAndAsksForAMoveOnlyWhenOneCanBeMade) {
  struct Row {
    std::optional<QString> role;
    bool canAct;
    const char* header;
  };
  mlyn::MoveBuilder move;
  move.takeState(stateOf({{9, "w"}, {0, "w"}, {5, "w"}, {17, "w"}, {20, "b"}}, 0, 0));
  for (const Row& row : {
           Row{kWhite, false, "Hraješ jako bílý"},
           Row{QStringLiteral("black"), false, "Hraješ jako černý"},
           Row{std::nullopt, false, "Hraješ jako ?"},
           Row{kWhite, true, "Hraješ jako bílý — vyber kámen k přesunu"},
           Row{QStringLiteral("black"), true, "Hraješ jako černý — vyber kámen k přesunu"},
       }) {
    EXPECT_EQ(move.header(row.role, row.canAct), QString::fromUtf8(row.header));
  }
}

TEST(MlynMoveBuilderTest, AMoveThatLeavesAMillPointFreeClosesNoMillThroughIt) {
  // 1-4 with 4 moving away from {3, 4, 5} would not close it; moving 7 to 4 closes {3, 4, 5}.
  mlyn::MoveBuilder move;
  move.takeState(stateOf({{3, "w"}, {5, "w"}, {7, "w"}, {1, "w"}, {20, "b"}}, 0, 0));
  move.tap(7, true, kWhite);
  EXPECT_EQ(move.tap(4, true, kWhite), std::nullopt);
  // Shown moved while the capture is awaited: on 4, gone from 7.
  EXPECT_EQ(move.shownPoints()[4], QStringLiteral("w"));
  EXPECT_TRUE(move.shownPoints()[7].isEmpty());
  EXPECT_EQ(move.tap(20, true, kWhite), QStringLiteral("7-4x20"));
}

TEST(MlynMoveBuilderTest, ANewStateDropsAPendingCaptureAndTheSameStateKeepsIt) {
  const QString before = stateOf({{0, "w"}, {1, "w"}, {12, "b"}}, 5, 5);
  mlyn::MoveBuilder move;
  move.takeState(before);
  move.tap(2, true, kWhite);
  move.takeState(before);
  EXPECT_EQ(move.pendingMove(), QStringLiteral("P2"));
  EXPECT_EQ(move.captures(), QSet<int>{12});
  move.takeState(stateOf({{0, "w"}, {1, "w"}, {12, "b"}, {13, "b"}}, 5, 4));
  EXPECT_FALSE(move.pendingMove());
  EXPECT_TRUE(move.captures().isEmpty());
  EXPECT_EQ(move.tap(12, true, kWhite), std::nullopt);  // occupied, nothing pending
}

TEST(MlynMoveBuilderTest, NothingHappensWhileThePlayerCannotAct) {
  mlyn::MoveBuilder move;
  move.takeState(stateOf({}, 9, 9));
  EXPECT_EQ(move.tap(3, false, kWhite), std::nullopt);
  EXPECT_EQ(move.tap(3, true, kWhite), QStringLiteral("P3"));
}

}  // namespace mlyn_board_state_test
