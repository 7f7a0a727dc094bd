#pragma once
// Pipe connect: a square board with pairs of coloured dots; the player joins the two dots of each
// colour by drawing a pipe through neighbouring cells and wins when every pair is joined and no
// cell is empty. A board is made from one path through every cell, cut into segments of two cells
// or more whose ends become the dots, so a full filling always exists.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <array>
#include <optional>

class GameRandom;

enum class PipeConnectVariant { easy, medium, hard };

struct PipeConnectVariantInfo {
  const char* id;
  int size;
  int pairs;
  qint64 baseScore;
};
const PipeConnectVariantInfo& pipeConnectVariantInfo(PipeConnectVariant variant);
// The variant named `id`; easy for a name it does not know.
PipeConnectVariant pipeConnectVariantFromId(const QString& id);

struct PipeCell {
  int row = 0;
  int col = 0;
  bool operator==(const PipeCell&) const = default;
};
inline size_t qHash(const PipeCell& c, size_t seed = 0) { return qHashMulti(seed, c.row, c.col); }

struct PipePath {
  int color = 0;
  QList<PipeCell> cells;  // in drawing order
};

struct PipeConnectGame {
  PipeConnectVariant variant = PipeConnectVariant::easy;
  int size = 0;
  int pairCount = 0;
  QList<std::array<PipeCell, 2>> endpoints;  // by colour
  // The pipes in the order they were begun; a restarted pipe comes last.
  QList<PipePath> paths;
  QList<QList<int>> grid;  // the colour covering each cell, −1 for none
  int moves = 0;

  static PipeConnectGame create(PipeConnectVariant variant, GameRandom& random);
  // The generator's segments for a board of `size` with `pairs` colours: one path through every
  // cell (a walk preferring the cells with fewest free neighbours, a snake after 20 short walks),
  // cut in order into segments of two cells or more.
  static QList<QList<PipeCell>> generateSegments(int size, int pairs, GameRandom& random);
  // The board whose dots are the ends of `segments` (segment i gives colour i).
  static PipeConnectGame fromSegments(PipeConnectVariant variant,
                                      const QList<QList<PipeCell>>& segments);

  // Begins the pipe of `color` again at the cell.
  void startPath(int color, int row, int col);
  // Extends the pipe with a neighbour of its end (clearing another colour's pipe there) or cuts it
  // back to the cell when the cell is already on it; false when the step is refused.
  bool addToPath(int color, int row, int col);
  bool isEndpoint(int row, int col) const;
  std::optional<int> endpointColorAt(int row, int col) const;
  bool isPathComplete(int color) const;
  bool isSolved() const;
  const PipePath* pathOf(int color) const;
  // max(0, base − 2 × moves).
  qint64 score() const;

 private:
  void _clearPath(int color);
};
