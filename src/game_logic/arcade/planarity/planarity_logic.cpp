/*
 * Builds a planar graph, scatters its nodes so that edges cross, and recounts the crossings after
 * each move of a node. The edges form a ring with non-crossing diagonals, so an arrangement
 * without crossings exists. The crossing count and the set of crossing edges are derived from
 * nodes and edges, and whatever changes a position must end in a recount. Edges name nodes by id,
 * and the recount uses that id as an index, so node i must stand at place i. Saving leaves the
 * derived values out, and loading sorts the nodes, checks their ids and counts anew.
 */
#include "game_logic/arcade/planarity/planarity_logic.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

const QList<PlanarityVariant>& PlanarityVariant::all() {
  static const QList<PlanarityVariant> variants = {{"easy", "Snadné — 6 uzlů", 6, false},
                                                   {"medium", "Střední — 10 uzlů", 10, false},
                                                   {"hard", "Těžké — 15 uzlů", 15, false},
                                                   {"extreme", "Extrémní — 20 uzlů", 20, true}};
  return variants;
}

const PlanarityVariant& PlanarityVariant::byId(const QString& id) {
  for (const PlanarityVariant& v : all())
    if (id == QLatin1String(v.id)) return v;
  // An unknown id gets the second entry, medium.
  return all()[1];
}

namespace {

// Splits the polygon by a random diagonal and does the same with both parts until triangles are
// left, adding n − 3 edges in all. Diagonals of separate parts cannot cross when the ring is drawn
// convex, so the graph stays planar.
void planarityTriangulate(QList<PlanarityEdge>& edges, const QList<int>& polygon,
                          GameRandom& random) {
  const int n = int(polygon.size());
  if (n <= 3) return;
  const int r = random.nextInt(n);
  // Rotating the corners lets the diagonal start at any of them, while the code below can work
  // from q[0].
  const QList<int> q = polygon.mid(r) + polygon.mid(0, r);
  // Gives 2 to n − 2, which leaves out the neighbours of q[0], already joined to it by the
  // polygon's sides. For n = 5, j = 2 leaves a triangle of q0, q1, q2 and a four-sided part of q2,
  // q3, q4, q0.
  const int j = random.nextInt(n - 3) + 2;
  edges << PlanarityEdge{q[0], q[j]};
  planarityTriangulate(edges, q.mid(0, j + 1), random);
  planarityTriangulate(edges, q.mid(j) + QList<int>{q[0]}, random);
}

double planarityCross(PlanarityPoint u, PlanarityPoint v) { return u.x * v.y - u.y * v.x; }
PlanarityPoint planarityMinus(PlanarityPoint a, PlanarityPoint b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

QList<PlanarityEdge> PlanarityGame::edgesOf(const PlanarityVariant& variant, GameRandom& random) {
  const int n = variant.nodeCount;
  QList<PlanarityEdge> edges;
  for (int i = 0; i < n; ++i) edges << PlanarityEdge{i, (i + 1) % n};
  if (!variant.triangulate) {
    // A fan from node 0; nodes 1 and n − 1 are skipped because the ring already joins them to it.
    // Six nodes get 6 ring edges and 3 diagonals.
    for (int i = 2; i <= n - 2; ++i) edges << PlanarityEdge{0, i};
  } else {
    QList<int> polygon;
    for (int i = 0; i < n; ++i) polygon << i;
    planarityTriangulate(edges, polygon, random);
  }
  return edges;
}

PlanarityGame PlanarityGame::newGame(const PlanarityVariant& variant) {
  return newGame(variant, GameRandom::forClass(u"planarity"));
}

PlanarityGame PlanarityGame::newGame(const PlanarityVariant& variant, GameRandom& random) {
  PlanarityGame game;
  game.edges = edgesOf(variant, random);
  for (int i = 0; i < variant.nodeCount; ++i) game.nodes << PlanarityNode{i, 0.5, 0.5};
  // A scatter without crossings would be solved from the start, so positions are drawn again until
  // something crosses. After 200 tries the last layout is kept as it is.
  for (int attempt = 0; attempt < 200; ++attempt) {
    for (PlanarityNode& node : game.nodes) {
      node.x = 0.1 + 0.8 * random.nextDouble();
      node.y = 0.1 + 0.8 * random.nextDouble();
    }
    game.updateCrossings();
    if (game.crossingCount > 0) break;
  }
  return game;
}

// Takes the layout as given, without checks: node ids must match their places, and edges must name
// existing nodes.
PlanarityGame PlanarityGame::fromLayout(const QList<PlanarityNode>& nodes,
                                        const QList<PlanarityEdge>& edges) {
  PlanarityGame game;
  game.nodes = nodes;
  game.edges = edges;
  game.updateCrossings();
  return game;
}

// The sign of each cross product tells on which side of the other segment's line an end lies. If
// both pairs of ends lie on opposite sides, the segments cross. For (0,0)–(2,2) and (0,2)–(2,0)
// the products are −4, 4, 4 and −4, so they do.
bool PlanarityGame::segmentsIntersect(PlanarityPoint a, PlanarityPoint b, PlanarityPoint c,
                                      PlanarityPoint d) {
  const double d1 = planarityCross(planarityMinus(d, c), planarityMinus(a, c));
  const double d2 = planarityCross(planarityMinus(d, c), planarityMinus(b, c));
  const double d3 = planarityCross(planarityMinus(b, a), planarityMinus(c, a));
  const double d4 = planarityCross(planarityMinus(b, a), planarityMinus(d, a));
  // Without this, a product of zero beside one that is not a number could still count as touching.
  if (std::isnan(d1) || std::isnan(d2) || std::isnan(d3) || std::isnan(d4)) return false;
  const bool abApart = (d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0);
  const bool cdApart = (d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0);
  if (abApart && cdApart) return true;
  // Touching counts too: otherwise nodes heaped on one spot, or laid on the other edges, would
  // leave a tangle that reads as solved.
  const auto within = [](PlanarityPoint p, PlanarityPoint from, PlanarityPoint to) {
    // The bounding box is enough here because it is asked after a zero product, when the point is
    // known to lie on the segment's line. The bounds are inclusive, so ends count.
    return std::min(from.x, to.x) <= p.x && p.x <= std::max(from.x, to.x) &&
           std::min(from.y, to.y) <= p.y && p.y <= std::max(from.y, to.y);
  };
  return (d1 == 0 && within(a, c, d)) || (d2 == 0 && within(b, c, d)) ||
         (d3 == 0 && within(c, a, b)) || (d4 == 0 && within(d, a, b));
}

bool PlanarityGame::pointOnSegment(PlanarityPoint p, PlanarityPoint a, PlanarityPoint b) {
  // A segment of no length from p to p has no two sides, so just the touching tests can succeed,
  // and they hold when p lies on a–b, ends included.
  return segmentsIntersect(p, p, a, b);
}

// Compares each pair of edges once and counts pairs, so an edge crossing three others adds three
// to the count but appears once in the set. The work grows with the square of the edges: the 37
// edges of the 20-node graph make 666 pairs.
void PlanarityGame::updateCrossings() {
  crossingCount = 0;
  crossingEdges.clear();
  const auto at = [this](int id) { return PlanarityPoint{nodes[id].x, nodes[id].y}; };
  for (int i = 0; i < edges.size(); ++i) {
    for (int j = i + 1; j < edges.size(); ++j) {
      const PlanarityEdge& e = edges[i];
      const PlanarityEdge& f = edges[j];
      const bool eaShared = e.a == f.a || e.a == f.b;
      const bool ebShared = e.b == f.a || e.b == f.b;
      bool crossing = false;
      if (eaShared && ebShared) {
        crossing = false;  // the same edge twice
      } else if (eaShared || ebShared) {
        // Edges from one node meet there; they cross when either's other end lies on the other
        // edge (along it, or a node laid on an edge not its own).
        const int eOther = eaShared ? e.b : e.a;
        // For edges 0–1 and 0–4 the shared node is 0 and the other ends are 1 and 4. The general
        // test would report the common node as a touch and mark every such pair as crossing.
        const int shared = eaShared ? e.a : e.b;
        const int fOther = f.a == shared ? f.b : f.a;
        crossing = pointOnSegment(at(eOther), at(f.a), at(f.b)) ||
                   pointOnSegment(at(fOther), at(e.a), at(e.b));
      } else {
        crossing = segmentsIntersect(at(e.a), at(e.b), at(f.a), at(f.b));
      }
      if (crossing) {
        crossingEdges.insert(i);
        crossingEdges.insert(j);
        ++crossingCount;
      }
    }
  }
}

// Ignores an unknown index and keeps the node within 0.02 to 0.98 on both axes. The move counter
// is left alone here.
void PlanarityGame::updateNodePosition(int index, double x, double y) {
  if (index < 0 || index >= nodes.size()) return;
  // A coordinate that is no number stays where it was.
  if (!std::isnan(x)) nodes[index].x = std::clamp(x, 0.02, 0.98);
  if (!std::isnan(y)) nodes[index].y = std::clamp(y, 0.02, 0.98);
  updateCrossings();
}

namespace {

QString planarityShortest(double value) {
  // The shortest digits that read back as the same double, so saving and loading do not shift a
  // node.
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Written as a double, as the saved games have always had it.
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

}  // namespace

QString PlanarityGame::toJson() const {
  QString out = QStringLiteral("{\"nodes\":[");
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += u',';
    out += QStringLiteral("{\"id\":%1,\"x\":%2,\"y\":%3}")
               .arg(nodes[i].id)
               .arg(planarityShortest(nodes[i].x), planarityShortest(nodes[i].y));
  }
  out += QStringLiteral("],\"edges\":[");
  for (qsizetype i = 0; i < edges.size(); ++i) {
    if (i > 0) out += u',';
    out += QStringLiteral("{\"a\":%1,\"b\":%2}").arg(edges[i].a).arg(edges[i].b);
  }
  return out + QStringLiteral("],\"moves\":%1}").arg(moves);
}

PlanarityGame PlanarityGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  PlanarityGame game;
  for (const QJsonValue& value : arcade_json::readArray(object, QStringLiteral("nodes"))) {
    if (!value.isObject())
      arcade_json::fail(QStringLiteral("\"nodes\" holds a value that is no node"));
    const QJsonObject node = value.toObject();
    const auto coordinate = [&node](const QString& key) {
      const QJsonValue v = arcade_json::required(node, key);
      // Allows the whole range from 0 to 1, wider than the limits for a moved node.
      if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0 || v.toDouble() > 1)
        arcade_json::fail(QStringLiteral("a node's \"%1\" is not a number from 0 to 1").arg(key));
      return v.toDouble();
    };
    const int id = int(arcade_json::readInt(node, QStringLiteral("id"), 0, 999));
    game.nodes << PlanarityNode{id, coordinate(QStringLiteral("x")),
                                coordinate(QStringLiteral("y"))};
  }
  // The file may list nodes in any order, but edges are resolved by index, so they are put in
  // order of id first.
  std::stable_sort(game.nodes.begin(), game.nodes.end(),
                   [](const PlanarityNode& a, const PlanarityNode& b) { return a.id < b.id; });
  // After sorting, a gap or a duplicate shows as an id that differs from its place: 0, 2, 2 fails
  // at place 1.
  for (int i = 0; i < game.nodes.size(); ++i)
    if (game.nodes[i].id != i)
      arcade_json::fail(
          QStringLiteral("the node ids are not 0 to %1 each once").arg(game.nodes.size() - 1));
  const int n = int(game.nodes.size());
  for (const QJsonValue& value : arcade_json::readArray(object, QStringLiteral("edges"))) {
    if (!value.isObject())
      arcade_json::fail(QStringLiteral("\"edges\" holds a value that is no edge"));
    const QJsonObject edge = value.toObject();
    // The upper bound is held at 0 when there are no nodes, which would let an edge 0–0 through;
    // the check for n == 0 below refuses it.
    const int a = int(arcade_json::readInt(edge, QStringLiteral("a"), 0, std::max(0, n - 1)));
    const int b = int(arcade_json::readInt(edge, QStringLiteral("b"), 0, std::max(0, n - 1)));
    if (n == 0) arcade_json::fail(QStringLiteral("an edge names a node that does not exist"));
    game.edges << PlanarityEdge{a, b};
  }
  game.moves = int(arcade_json::readInt(object, QStringLiteral("moves"), 0, 1000000000));
  // Must come after both lists are complete, since it looks up the nodes of each edge.
  game.updateCrossings();
  return game;
}
