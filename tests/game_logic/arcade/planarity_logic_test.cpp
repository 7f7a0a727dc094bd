// Planarity: the edge lists of the variants (the extreme triangulation planar on the polygon), the
// crossing test against robust-segment-intersect (tests/peers) in general position, the degenerate
// cases (shared nodes, an end or a node on a segment, edges overlapping along one line, every node
// heaped on one spot), clamping, and the
// state text read back byte for byte with damaged texts refused.

#include "game_logic/arcade/planarity/planarity_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <limits>

#include "game_logic/arcade/arcade_restore_error.h"
#include "game_logic/arcade/game_random.h"

namespace {

// The path is built from where this source file lies, two directories up and then into peers, so
// the sources must still be there when the test runs. If the compiler was given a relative path,
// it resolves against the working directory.
QString planarityPeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// robust-segment-intersect's answers for the pairs, in one run of node.
std::optional<QList<bool>> planarityPeerAnswers(const QJsonArray& pairs) {
  // A missing tool is reported as a failure, not skipped, so the comparison cannot silently drop
  // out of a test run. The empty optional then stops the caller at its ASSERT_TRUE.
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(planarityPeersDir() +
                         QStringLiteral("/node_modules/robust-segment-intersect/package.json"))) {
    ADD_FAILURE() << "robust-segment-intersect is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  process.setWorkingDirectory(planarityPeersDir());
  process.start(node, {QStringLiteral("segment_intersect.js")});
  process.write(QJsonDocument(pairs).toJson(QJsonDocument::Compact));
  // Closing the channel gives the script the end of its input. A script that reads standard input
  // to the end would otherwise wait until the timeout.
  process.closeWriteChannel();
  // waitForFinished also returns false when the process could not start or needs more than 60
  // seconds.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  // Output that is not a JSON array gives an empty list here and no error. The caller's size
  // comparison catches that, so it has to come before any indexing.
  QList<bool> answers;
  for (const QJsonValue& v : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
    answers << v.toBool();
  return answers;
}

// Ids are the positions in the point list, so an edge {2, 3} joins points[2] and points[3].
PlanarityGame planarityLayout(const QList<PlanarityPoint>& points,
                              const QList<PlanarityEdge>& edges) {
  QList<PlanarityNode> nodes;
  for (int i = 0; i < points.size(); ++i) nodes << PlanarityNode{i, points[i].x, points[i].y};
  return PlanarityGame::fromLayout(nodes, edges);
}

// Nodes follow the circle in id order, which makes a convex polygon on which the edges of every
// variant lie without crossing. With radius 0.4 around 0.5 the positions stay between 0.1 and 0.9,
// so the clamping of moved nodes does not distort them.
QList<PlanarityNode> planarityOnCircle(int n) {
  QList<PlanarityNode> nodes;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    nodes << PlanarityNode{i, 0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)};
  }
  return nodes;
}

}  // namespace

TEST(PlanarityLogicTest, FanVariantsHaveTheCycleThenTheFanFromNodeZero) {
  GameRandom random(3);
  const QList<PlanarityEdge> easy =
      PlanarityGame::edgesOf(PlanarityVariant::byId(QStringLiteral("easy")), random);
  EXPECT_EQ(easy, (QList<PlanarityEdge>{
                      {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {0, 2}, {0, 3}, {0, 4}}));
  for (const auto& [id, count] : QList<std::pair<const char*, int>>{{"medium", 17}, {"hard", 27}}) {
    const PlanarityVariant& v = PlanarityVariant::byId(QString::fromLatin1(id));
    const QList<PlanarityEdge> edges = PlanarityGame::edgesOf(v, random);
    ASSERT_EQ(edges.size(), count);
    for (int i = 0; i < v.nodeCount; ++i)
      EXPECT_EQ(edges[i], (PlanarityEdge{i, (i + 1) % v.nodeCount}));
    // Nodes 1 and nodeCount - 1 are already joined to node 0 by the cycle, so the fan covers 2 to
    // nodeCount - 2. With 10 nodes these are the 7 edges at indexes 10 to 16, which gives the 17
    // of medium.
    for (int i = 2; i <= v.nodeCount - 2; ++i)
      EXPECT_EQ(edges[v.nodeCount + i - 2], (PlanarityEdge{0, i}));
  }
  const PlanarityVariant& unknown = PlanarityVariant::byId(QStringLiteral("unknown"));
  // An unknown id falls back to medium and does not fail.
  EXPECT_STREQ(unknown.id, "medium");
  EXPECT_EQ(PlanarityVariant::byId(QStringLiteral("extreme")).nodeCount, 20);
  EXPECT_TRUE(PlanarityVariant::byId(QStringLiteral("extreme")).triangulate);
}

TEST(PlanarityLogicTest, ExtremeTriangulationsArePlanarOnThePolygon) {
  const PlanarityVariant& extreme = PlanarityVariant::byId(QStringLiteral("extreme"));
  for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
    GameRandom random(seed);
    const QList<PlanarityEdge> edges = PlanarityGame::edgesOf(extreme, random);
    // 20 sides plus 17 diagonals. A convex polygon with n corners takes at most n - 3 diagonals
    // that do not cross, so 17 different ones without a crossing divide it fully into triangles.
    ASSERT_EQ(edges.size(), 37);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(edges[i], (PlanarityEdge{i, (i + 1) % 20}));
    QSet<std::pair<int, int>> seen;
    for (int i = 20; i < 37; ++i) {
      // The ends are put in ascending order so that {3, 7} and {7, 3} count as the same diagonal
      // in the set.
      const int a = std::min(edges[i].a, edges[i].b);
      const int b = std::max(edges[i].a, edges[i].b);
      ASSERT_TRUE(a >= 0 && b < 20);
      // The second condition is needed because 0 and 19 are neighbours around the polygon although
      // their ids differ by 19.
      ASSERT_FALSE(b - a == 1 || (a == 0 && b == 19)) << "neighbours joined, seed " << seed;
      ASSERT_FALSE(seen.contains({a, b})) << "repeated, seed " << seed;
      seen.insert({a, b});
    }
    // On a convex polygon in id order the diagonals cross nothing.
    ASSERT_EQ(PlanarityGame::fromLayout(planarityOnCircle(20), edges).crossingCount, 0) << seed;
  }
}

TEST(PlanarityLogicTest, NewGamesScatterTheNodesWithCrossings) {
  for (const PlanarityVariant& v : PlanarityVariant::all()) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      GameRandom random(seed);
      const PlanarityGame game = PlanarityGame::newGame(v, random);
      ASSERT_EQ(game.nodes.size(), v.nodeCount);
      // The fan and the triangulation have the same size: nodeCount sides and nodeCount - 3 inner
      // edges.
      EXPECT_EQ(game.edges.size(), 2 * v.nodeCount - 3);
      EXPECT_EQ(game.moves, 0);
      EXPECT_GT(game.crossingCount, 0);
      for (int i = 0; i < game.nodes.size(); ++i) {
        EXPECT_EQ(game.nodes[i].id, i);
        // The upper bound is exclusive. The range lies inside the 0.02 to 0.98 that a moved node
        // is clamped to, so a new game has no node on the border.
        EXPECT_TRUE(game.nodes[i].x >= 0.1 && game.nodes[i].x < 0.9);
        EXPECT_TRUE(game.nodes[i].y >= 0.1 && game.nodes[i].y < 0.9);
      }
    }
  }
}

TEST(PlanarityLogicTest, CrossingTestAgreesWithRobustSegmentIntersect) {
  // The fixed seed gives the same 10000 pairs on every run, so a reported pair number can be
  // looked at again.
  GameRandom random(2024);
  QJsonArray pairs;
  QList<bool> ours;
  for (int i = 0; i < 10000; ++i) {
    // Two segments in a row: p[0] to p[3] are the ends of the first, p[4] to p[7] those of the
    // second. Random positions practically never touch or line up, which is why those cases have a
    // test of their own.
    double p[8];
    QJsonArray pair;
    for (double& v : p) {
      v = random.nextDouble();
      pair << v;
    }
    // All pairs are collected first and sent together, because starting a process for each of them
    // would be far too slow.
    pairs << pair;
    ours << PlanarityGame::segmentsIntersect({p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]},
                                             {p[6], p[7]});
  }
  const std::optional<QList<bool>> theirs = planarityPeerAnswers(pairs);
  ASSERT_TRUE(theirs);
  ASSERT_EQ(theirs->size(), ours.size());
  int crossing = 0;
  for (int i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i], (*theirs)[i]) << "pair " << i;
    crossing += ours[i];
  }
  // Both answers occur often.
  EXPECT_GT(crossing, 1000);
  // Together with the lower bound this keeps the agreement meaningful: two tests that both gave
  // one constant answer would agree on every pair too.
  EXPECT_LT(crossing, 9000);
}

TEST(PlanarityLogicTest, CrossingCountsInDegenerateLayouts) {
  struct Case {
    const char* name;
    QList<PlanarityPoint> points;
    QList<PlanarityEdge> edges;
    int crossings;
    // Indexes into edges, not node ids.
    QSet<int> crossingEdges;
  };
  // Comparisons with NaN are false, and the expected result is that an edge with such an end
  // crosses nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Edges without a common node cross as soon as they touch, even end to end. Edges with a common
  // node do not cross by meeting there, but only when the other end of one lies on the other edge.
  // With node 0 at (0.1, 0.5) and edges to (0.9, 0.5) and (0.5, 0.5), node 2 lies on the first
  // edge and the pair counts as 1. Swapping the common node to the middle one makes the edges
  // point apart and the count 0.
  const QList<Case> cases = {
      {"an X", {{0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.9, 0.1}}, {{0, 1}, {2, 3}}, 1, {0, 1}},
      {"parallel", {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.5}, {0.9, 0.5}}, {{0, 1}, {2, 3}}, 0, {}},
      {"a shared node, one edge along the other",
       {{0.1, 0.5}, {0.9, 0.5}, {0.5, 0.5}},
       {{0, 1}, {0, 2}},
       1,
       {0, 1}},
      {"a shared node, the edges apart on one line",
       {{0.1, 0.5}, {0.9, 0.5}, {0.5, 0.5}},
       {{2, 0}, {2, 1}},
       0,
       {}},
      {"a shared node, the other ends on one spot",
       {{0.1, 0.5}, {0.9, 0.1}, {0.9, 0.1}},
       {{0, 1}, {0, 2}},
       1,
       {0, 1}},
      {"a node on the shared node's spot lies on the other edge",
       {{0.1, 0.5}, {0.1, 0.5}, {0.9, 0.5}},
       {{0, 1}, {0, 2}},
       1,
       {0, 1}},
      {"a shared node at an angle", {{0.5, 0.5}, {0.9, 0.5}, {0.5, 0.9}}, {{0, 1}, {0, 2}}, 0, {}},
      {"an end on the other segment",
       {{0.1, 0.5}, {0.9, 0.5}, {0.5, 0.5}, {0.5, 0.9}},
       {{0, 1}, {2, 3}},
       1,
       {0, 1}},
      {"ends touching on one line",
       {{0.1, 0.5}, {0.3, 0.5}, {0.3, 0.5}, {0.6, 0.5}},
       {{0, 1}, {2, 3}},
       1,
       {0, 1}},
      {"ends touching at an angle",
       {{0.1, 0.5}, {0.3, 0.5}, {0.3, 0.5}, {0.3, 0.9}},
       {{0, 1}, {2, 3}},
       1,
       {0, 1}},
      // Every node lies on every edge not its own: each pair crosses, neighbours too.
      {"a cycle heaped on one spot",
       {{0.4, 0.4}, {0.4, 0.4}, {0.4, 0.4}, {0.4, 0.4}},
       {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
       6,
       {0, 1, 2, 3}},
      {"overlapping along one line",
       {{0.02, 0.1}, {0.02, 0.6}, {0.02, 0.4}, {0.02, 0.9}},
       {{0, 1}, {2, 3}},
       1,
       {0, 1}},
      {"one inside the other on a slant",
       {{0.1, 0.1}, {0.9, 0.9}, {0.3, 0.3}, {0.5, 0.5}},
       {{0, 1}, {2, 3}},
       1,
       {0, 1}},
      {"apart on one line",
       {{0.1, 0.5}, {0.3, 0.5}, {0.4, 0.5}, {0.6, 0.5}},
       {{0, 1}, {2, 3}},
       0,
       {}},
      {"a position that is no number",
       {{nan, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.9, 0.1}},
       {{0, 1}, {2, 3}},
       0,
       {}},
      {"three edges crossing each other",
       {{0.1, 0.5}, {0.9, 0.5}, {0.5, 0.1}, {0.5, 0.9}, {0.2, 0.2}, {0.8, 0.8}},
       {{0, 1}, {2, 3}, {4, 5}},
       // The three meet in one point inside each: all three pairs.
       3,
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const PlanarityGame game = planarityLayout(c.points, c.edges);
    // The count is of pairs while the set holds the edges involved, so the two can differ: the
    // heaped cycle has 4 edges but 4 * 3 / 2 = 6 crossing pairs.
    EXPECT_EQ(game.crossingCount, c.crossings) << c.name;
    EXPECT_EQ(game.crossingEdges, c.crossingEdges) << c.name;
  }
}

TEST(PlanarityLogicTest, HeapingEveryNodeOnOneSpotIsNoWin) {
  for (const PlanarityVariant& variant : PlanarityVariant::all()) {
    const char* id = variant.id;
    GameRandom random(9);
    PlanarityGame game = PlanarityGame::newGame(variant, random);
    // With every node on one spot the edges shrink to points. If such edges did not count as
    // crossing, piling up the nodes would win any board.
    for (int i = 0; i < game.nodes.size(); ++i) game.updateNodePosition(i, 0.5, 0.5);
    EXPECT_GT(game.crossingCount, 0) << id;
    EXPECT_FALSE(game.isSolved()) << id;
    // Untangled on the circle it is solved.
    const QList<PlanarityNode> circle = planarityOnCircle(int(game.nodes.size()));
    // Only the position after the last move matters, as the crossings follow each change. No move
    // is recorded here, so being solved does not depend on the move counter.
    for (int i = 0; i < circle.size(); ++i) game.updateNodePosition(i, circle[i].x, circle[i].y);
    EXPECT_TRUE(game.isSolved()) << id;
  }
}

TEST(PlanarityLogicTest, LiningNodesUpAgainstAnEdgeIsNoWin) {
  GameRandom random(5);
  PlanarityGame game =
      PlanarityGame::newGame(PlanarityVariant::byId(QStringLiteral("easy")), random);
  // Every node dragged past the left edge, each at its own height.
  for (int i = 0; i < game.nodes.size(); ++i) game.updateNodePosition(i, -1, 0.1 + 0.1 * i);
  // The exact comparison works because clamping returns the limit itself, with no arithmetic on
  // it.
  for (const PlanarityNode& node : game.nodes) EXPECT_EQ(node.x, 0.02);
  // The nodes now stand on one vertical line at heights 0.1 to 0.6. The edge between nodes 5 and 0
  // spans all of it and runs over nodes 1 to 4, so edges that overlap along a line have to count.
  EXPECT_GT(game.crossingCount, 0);
  // Untangled on the circle it is solved.
  const QList<PlanarityNode> circle = planarityOnCircle(6);
  for (int i = 0; i < 6; ++i) game.updateNodePosition(i, circle[i].x, circle[i].y);
  EXPECT_EQ(game.crossingCount, 0);
  EXPECT_TRUE(game.isSolved());

  // Each axis is clamped on its own: x goes up to the lower limit and y down to the upper one.
  game.updateNodePosition(2, -5, 2);
  EXPECT_EQ(game.nodes[2].x, 0.02);
  EXPECT_EQ(game.nodes[2].y, 0.98);
}

TEST(PlanarityLogicTest, StateTextReadsBackByteForByte) {
  PlanarityGame game =
      planarityLayout({{0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.9, 0.1}}, {{0, 1}, {2, 3}});
  // Fifteen decimals show that the text keeps a position's full precision. The node moves but its
  // edge still crosses the other one, so the count expected after reading is 1.
  game.updateNodePosition(0, 0.123456789012345, 0.5);
  // Moving a node does not count as a move by itself. The counter rises only here, to the 2 in the
  // text.
  game.recordMove();
  game.recordMove();
  // The order of the keys is part of the format. QJsonObject keeps its keys sorted and would put
  // edges before nodes, so a writer built on it would not give this text.
  const QString golden = QStringLiteral(
      "{\"nodes\":[{\"id\":0,\"x\":0.123456789012345,\"y\":0.5},{\"id\":1,\"x\":0.9,\"y\":0.9},"
      "{\"id\":2,\"x\":0.1,\"y\":0.9},{\"id\":3,\"x\":0.9,\"y\":0.1}],"
      "\"edges\":[{\"a\":0,\"b\":1},{\"a\":2,\"b\":3}],\"moves\":2}");
  EXPECT_EQ(game.toJson(), golden);
  const PlanarityGame back = PlanarityGame::fromJson(golden);
  EXPECT_EQ(back.toJson(), golden);
  EXPECT_EQ(back.nodes, game.nodes);
  // The text holds no crossings, so reading has to work them out again from the nodes and edges.
  EXPECT_EQ(back.crossingCount, 1);
  EXPECT_EQ(back.moves, 2);

  // Random positions come back exactly.
  GameRandom random(8);
  const PlanarityGame hard =
      PlanarityGame::newGame(PlanarityVariant::byId(QStringLiteral("hard")), random);
  const PlanarityGame hardBack = PlanarityGame::fromJson(hard.toJson());
  // Positions are compared as exact doubles, so the text must carry enough digits for each value
  // to come back unchanged.
  EXPECT_EQ(hardBack.nodes, hard.nodes);
  EXPECT_EQ(hardBack.edges, hard.edges);
  EXPECT_EQ(hardBack.crossingEdges, hard.crossingEdges);
  EXPECT_EQ(hardBack.toJson(), hard.toJson());

  // Nodes out of id order come back sorted.
  const PlanarityGame sorted = PlanarityGame::fromJson(
      QStringLiteral("{\"nodes\":[{\"id\":1,\"x\":0.9,\"y\":0.9},{\"id\":0,\"x\":0.1,\"y\":1}],"
                     "\"edges\":[{\"a\":1,\"b\":0}],\"moves\":0}"));
  // The position 1.0 is kept although a dragged node would stop at 0.98: reading does not clamp.
  EXPECT_EQ(sorted.nodes, (QList<PlanarityNode>{{0, 0.1, 1.0}, {1, 0.9, 0.9}}));
  // The ends of an edge keep their written order, and they name ids, so sorting the nodes does not
  // change them.
  EXPECT_EQ(sorted.edges, (QList<PlanarityEdge>{PlanarityEdge{1, 0}}));
}

TEST(PlanarityLogicTest, DamagedStateTextsAreRefused) {
  const QString ok = QStringLiteral(
      "{\"nodes\":[{\"id\":0,\"x\":0.1,\"y\":0.1},{\"id\":1,\"x\":0.9,\"y\":0.9}],"
      "\"edges\":[{\"a\":0,\"b\":1}],\"moves\":3}");
  // The undamaged text has to be accepted first. Otherwise the refusals below could come from a
  // fault in the template and not from the one change made to it.
  ASSERT_NO_THROW(PlanarityGame::fromJson(ok));
  // Replaces one piece of the good text. The check inside guards against a pattern that matches
  // nothing, which would hand back the good text under the name of a damaged one.
  const auto damaged = [&ok](const char* from, const char* to) {
    QString text = ok;
    text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    EXPECT_NE(text, ok) << from;
    return text;
  };
  // Apart from the first two, each text has a single fault. A number in quotes is not converted, 7
  // is too far out for a position, a missing move count gets no default, 1.5 is not rounded, and
  // an edge that is no object is not skipped.
  const QStringList texts = {
      QStringLiteral("{}"),
      QStringLiteral("nodes"),
      damaged("\"id\":1", "\"id\":2"),  // a gap in the ids
      damaged("\"id\":1", "\"id\":0"),  // an id twice
      damaged("\"b\":1", "\"b\":2"),    // an edge to no node
      damaged("\"a\":0", "\"a\":-1"),
      damaged("\"x\":0.1", "\"x\":\"0.1\""),
      damaged("\"y\":0.9", "\"y\":7"),
      damaged(",\"moves\":3", ""),
      damaged("\"moves\":3", "\"moves\":1.5"),
      damaged("\"edges\":[{", "\"edges\":[7,{"),
  };
  for (const QString& text : texts)
    EXPECT_THROW(PlanarityGame::fromJson(text), ArcadeRestoreError) << text.toStdString();
}
