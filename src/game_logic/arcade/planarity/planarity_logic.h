#pragma once
// Planarity: a planar graph (a polygon's cycle and n − 3 diagonals that do not cross on the convex
// polygon) drawn with its nodes scattered so that edges cross; the player moves nodes until no two
// edges cross. Positions are fractions of the board. Two edges cross wherever they meet except at
// an end they share: touching counts, and a node lying on an edge not its own crosses it. The state
// text is read back with its ids checked; a text that does not read fails with ArcadeRestoreError.

#include <QList>
#include <QSet>
#include <QString>

class GameRandom;

struct PlanarityNode {
  int id = 0;
  double x = 0.5;
  double y = 0.5;
  bool operator==(const PlanarityNode&) const = default;
};

struct PlanarityEdge {
  int a = 0;
  int b = 0;
  bool operator==(const PlanarityEdge&) const = default;
};

struct PlanarityVariant {
  const char* id;
  const char* label;
  int nodeCount;
  bool triangulate;
  static const QList<PlanarityVariant>& all();
  // The variant named `id`; medium for any other text.
  static const PlanarityVariant& byId(const QString& id);
};

struct PlanarityPoint {
  double x = 0;
  double y = 0;
};

struct PlanarityGame {
  QList<PlanarityNode> nodes;  // node i at index i
  QList<PlanarityEdge> edges;
  int moves = 0;
  int crossingCount = 0;
  QSet<int> crossingEdges;  // indices into edges

  static PlanarityGame newGame(const PlanarityVariant& variant);
  static PlanarityGame newGame(const PlanarityVariant& variant, GameRandom& random);
  // The edges of a variant: the cycle, then the fan from node 0 or a random triangulation.
  static QList<PlanarityEdge> edgesOf(const PlanarityVariant& variant, GameRandom& random);
  static PlanarityGame fromLayout(const QList<PlanarityNode>& nodes,
                                  const QList<PlanarityEdge>& edges);

  // Moves the node, each coordinate held within 0.02 to 0.98, and counts again.
  void updateNodePosition(int index, double x, double y);
  void recordMove() { ++moves; }
  bool isSolved() const { return crossingCount == 0; }

  QString toJson() const;
  static PlanarityGame fromJson(const QString& text);

  // Whether the segments AB and CD have a point in common (touching included); a coordinate that
  // is no number answers no.
  static bool segmentsIntersect(PlanarityPoint a, PlanarityPoint b, PlanarityPoint c,
                                PlanarityPoint d);
  static bool pointOnSegment(PlanarityPoint p, PlanarityPoint a, PlanarityPoint b);
  void updateCrossings();
};
