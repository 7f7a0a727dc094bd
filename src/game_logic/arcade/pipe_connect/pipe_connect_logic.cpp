/*
 * Generates boards for a pipe-drawing puzzle and applies the player's strokes to them. A single
 * path through all cells is cut into one piece per colour, and the ends of each piece become that
 * colour's dots. Play keeps two views of the same pipes that must change together: the list of
 * paths with their cells in order, and the grid with the colour on each cell. Extending, cutting
 * back and clearing update both, and the solved test reads both.
 */
#include "game_logic/arcade/pipe_connect/pipe_connect_logic.h"

#include <algorithm>
#include <cstdlib>

#include "game_logic/arcade/game_random.h"

namespace {

const PipeConnectVariantInfo kPipeVariants[] = {
    {"easy", 5, 4, 500}, {"medium", 7, 5, 1000}, {"hard", 9, 7, 2000}};

bool pipeOnBoard(int n, int row, int col) { return row >= 0 && col >= 0 && row < n && col < n; }

// Right, left, down, up.
constexpr int kPipeSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

// Walks from the start, stepping each time to a free neighbour that has the fewest free neighbours
// itself, since such cells are the easiest to strand. The walk can still run into a dead end, so
// the path may hold fewer than n × n cells and the caller must check its length.
QList<PipeCell> pipeWarnsdorff(int n, PipeCell start, GameRandom& random) {
  QList<QList<bool>> visited(n, QList<bool>(n, false));
  QList<PipeCell> path{start};
  visited[start.row][start.col] = true;
  PipeCell current = start;
  for (int step = 1; step < n * n; ++step) {
    QList<PipeCell> candidates;
    // Higher than any possible count of free neighbours, so the first candidate sets the bound.
    int bound = 5;
    for (const auto& d : kPipeSteps) {
      const PipeCell next{current.row + d[0], current.col + d[1]};
      if (!pipeOnBoard(n, next.row, next.col) || visited[next.row][next.col]) continue;
      int degree = 0;
      for (const auto& e : kPipeSteps) {
        const int r = next.row + e[0];
        const int c = next.col + e[1];
        if (pipeOnBoard(n, r, c) && !visited[r][c]) ++degree;
      }
      // A strictly lower count discards the candidates so far; equal ones gather, and the shuffle
      // below picks among them.
      if (degree < bound) {
        bound = degree;
        candidates.clear();
      }
      if (degree == bound) candidates << next;
    }
    if (candidates.isEmpty()) break;
    random.shuffle(candidates);
    current = candidates.first();
    visited[current.row][current.col] = true;
    path << current;
  }
  return path;
}

// Even rows run right and odd rows left, so each row starts under the end of the one above: for n
// = 5, (0,4) is followed by (1,4).
QList<PipeCell> pipeSnakePath(int n) {
  QList<PipeCell> path;
  for (int r = 0; r < n; ++r)
    for (int i = 0; i < n; ++i) path << PipeCell{r, r % 2 == 0 ? i : n - 1 - i};
  return path;
}

}  // namespace

const PipeConnectVariantInfo& pipeConnectVariantInfo(PipeConnectVariant variant) {
  return kPipeVariants[int(variant)];
}

PipeConnectVariant pipeConnectVariantFromId(const QString& id) {
  for (int i = 0; i < 3; ++i)
    if (id == QLatin1String(kPipeVariants[i].id)) return PipeConnectVariant(i);
  return PipeConnectVariant::easy;
}

QList<QList<PipeCell>> PipeConnectGame::generateSegments(int n, int pairs, GameRandom& random) {
  QList<PipeCell> path;
  for (int attempt = 0; attempt < 20 && path.size() < n * n; ++attempt) {
    const int row = random.nextInt(n);
    const int col = random.nextInt(n);
    path = pipeWarnsdorff(n, {row, col}, random);
  }
  // The snake covers any board, so the cutting below can count on n × n cells.
  if (path.size() < n * n) path = pipeSnakePath(n);
  QList<int> lengths(pairs, 2);
  // Each colour starts with two cells so that its dots are distinct, and the rest go out one at a
  // time at random. On easy, 4 pairs take 8 of 25 cells and 17 are handed out. The lengths add up
  // to the whole path only if 2 × pairs is at most n × n.
  for (int rest = n * n - 2 * pairs; rest > 0; --rest) ++lengths[random.nextInt(pairs)];
  QList<QList<PipeCell>> segments;
  qsizetype at = 0;
  for (const int length : lengths) {
    segments << path.mid(at, length);
    at += length;
  }
  return segments;
}

PipeConnectGame PipeConnectGame::fromSegments(PipeConnectVariant variant,
                                              const QList<QList<PipeCell>>& segments) {
  PipeConnectGame game;
  game.variant = variant;
  game.size = pipeConnectVariantInfo(variant).size;
  game.pairCount = int(segments.size());
  // Each segment must hold at least one cell, since first and last are not defined on an empty
  // list.
  for (const QList<PipeCell>& segment : segments)
    game.endpoints << std::array<PipeCell, 2>{segment.first(), segment.last()};
  game.grid = QList<QList<int>>(game.size, QList<int>(game.size, -1));
  return game;
}

PipeConnectGame PipeConnectGame::create(PipeConnectVariant variant, GameRandom& random) {
  const PipeConnectVariantInfo& info = pipeConnectVariantInfo(variant);
  return fromSegments(variant, generateSegments(info.size, info.pairs, random));
}

// The pointer leads into the list of paths and must not be kept across a change to it; null when
// the colour has no pipe.
const PipePath* PipeConnectGame::pathOf(int color) const {
  for (const PipePath& path : paths)
    if (path.color == color) return &path;
  return nullptr;
}

void PipeConnectGame::_clearPath(int color) {
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (paths[i].color != color) continue;
    // Dots keep their colour once a pipe has touched them.
    for (const PipeCell& cell : paths[i].cells)
      if (!isEndpoint(cell.row, cell.col)) grid[cell.row][cell.col] = -1;
    paths.removeAt(i);
    return;
  }
}

void PipeConnectGame::startPath(int color, int row, int col) {
  if (!pipeOnBoard(size, row, col) || color < 0 || color >= pairCount) return;
  // Removing the old pipe first keeps at most one path per colour, which the searches by colour
  // rely on.
  _clearPath(color);
  paths << PipePath{color, {PipeCell{row, col}}};
  grid[row][col] = color;
}

bool PipeConnectGame::addToPath(int color, int row, int col) {
  if (!pipeOnBoard(size, row, col) || color < 0 || color >= pairCount) return false;
  const std::optional<int> dot = endpointColorAt(row, col);
  // A pipe may cover its own dots but not those of another colour.
  if (dot && *dot != color) return false;
  qsizetype index = -1;
  for (qsizetype i = 0; i < paths.size(); ++i)
    if (paths[i].color == color) index = i;
  if (index < 0) {
    paths << PipePath{color, {}};
    index = paths.size() - 1;
  }
  const PipeCell cell{row, col};
  const qsizetype at = paths[index].cells.indexOf(cell);
  if (at < 0) {
    if (!paths[index].cells.isEmpty()) {
      const PipeCell last = paths[index].cells.last();
      // The distance in rows plus columns must be 1, which rules out diagonals and jumps. A pipe
      // without cells has no end to measure from and takes any cell the checks above let through.
      if (std::abs(last.row - row) + std::abs(last.col - col) != 1) return false;
    }
    const int other = grid[row][col];
    if (other >= 0 && other != color) {
      // A pipe that is crossed loses all its cells, not just those beyond the crossing.
      _clearPath(other);
      // Clearing may have moved this pipe in the list.
      for (qsizetype i = 0; i < paths.size(); ++i)
        if (paths[i].color == color) index = i;
    }
    paths[index].cells << cell;
    grid[row][col] = color;
    ++moves;
    return true;
  }
  QList<PipeCell>& cells = paths[index].cells;
  // The cell itself stays as the new end: going back to index 2 of five cells removes indices 4
  // and 3. Cutting back counts no move.
  for (qsizetype i = cells.size() - 1; i > at; --i) {
    const PipeCell removed = cells[i];
    if (!isEndpoint(removed.row, removed.col)) grid[removed.row][removed.col] = -1;
    cells.removeAt(i);
  }
  return true;
}

bool PipeConnectGame::isEndpoint(int row, int col) const {
  return endpointColorAt(row, col).has_value();
}

std::optional<int> PipeConnectGame::endpointColorAt(int row, int col) const {
  const PipeCell cell{row, col};
  for (int i = 0; i < endpoints.size(); ++i)
    if (endpoints[i][0] == cell || endpoints[i][1] == cell) return i;
  return std::nullopt;
}

bool PipeConnectGame::isPathComplete(int color) const {
  const PipePath* path = pathOf(color);
  if (!path || path->cells.size() < 2 || color < 0 || color >= endpoints.size()) return false;
  const PipeCell first = path->cells.first();
  const PipeCell last = path->cells.last();
  const auto& dots = endpoints[color];
  // The pipe may have been drawn from either dot.
  return (first == dots[0] && last == dots[1]) || (first == dots[1] && last == dots[0]);
}

bool PipeConnectGame::isSolved() const {
  for (int color = 0; color < pairCount; ++color)
    if (!isPathComplete(color)) return false;
  for (const QList<int>& row : grid)
    for (const int cell : row)
      if (cell < 0) return false;
  return true;
}

qint64 PipeConnectGame::score() const {
  // On easy, 30 moves leave 500 − 60 = 440, and from 250 moves on the score is 0.
  return std::max<qint64>(0, pipeConnectVariantInfo(variant).baseScore - 2 * qint64(moves));
}
