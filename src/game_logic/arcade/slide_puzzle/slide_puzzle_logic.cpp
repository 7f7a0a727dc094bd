/*
 * Keeps the board as a permutation in which tiles[p] is the tile at position p and the number n² −
 * 1 marks the gap. A new game starts from the solved order and replays a random walk of the gap
 * over it, while a restored one must prove its board is a solvable permutation before it is built.
 * Play then goes through moveTile, which swaps the gap with a tile beside it and so keeps the
 * permutation whole.
 */
#include "game_logic/arcade/slide_puzzle/slide_puzzle_logic.h"

#include <algorithm>
#include <utility>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

constexpr int kSlideScrambleStepsPerRow = 60;

// Every slide is one swap of the whole board's permutation and moves the gap one cell, so a board
// can be slid back home exactly when the permutation's parity equals the parity of the gap's
// distance from the bottom-right corner.
bool slideBoardIsSolvable(const QList<int>& tiles, int n) {
  // Follows each cycle of the permutation once; a cycle of k tiles takes k − 1 swaps. On a 3 × 3
  // board with only the gap and tile 7 exchanged there is 1 swap and the gap is 1 away, so it is
  // solvable; with only tiles 0 and 1 exchanged it is 1 swap against distance 0, so it is not. The
  // tiles must already be a permutation, because they are used as indices.
  QList<bool> visited(tiles.size(), false);
  int swaps = 0;
  for (qsizetype start = 0; start < tiles.size(); ++start) {
    if (visited[start]) continue;
    int length = 0;
    for (qsizetype at = start; !visited[at]; at = tiles[at]) {
      visited[at] = true;
      ++length;
    }
    swaps += length - 1;
  }
  const int gap = int(tiles.indexOf(n * n - 1));
  const int distance = (n - 1 - gap / n) + (n - 1 - gap % n);
  return swaps % 2 == distance % 2;
}

}  // namespace

// The grid size is derived from the variant, so the two cannot disagree; the tiles are taken as
// given, so callers pass a permutation of that size.
GameSlidePuzzleLogic::GameSlidePuzzleLogic(SlidePuzzleVariant variant, QString imageFile,
                                           QList<int> tiles, int moves)
    : _variant(variant),
      _n(pictureBoardGridSize(variant)),
      _imageFile(std::move(imageFile)),
      _tiles(std::move(tiles)),
      _moves(moves) {}

QList<int> GameSlidePuzzleLogic::neighborsOf(int position, int n) {
  QList<int> around;
  if (n <= 0 || position < 0 || position >= n * n) return around;
  const int row = position / n, column = position % n;
  if (row > 0) around << position - n;
  if (row < n - 1) around << position + n;
  if (column > 0) around << position - 1;
  if (column < n - 1) around << position + 1;
  return around;
}

QList<int> GameSlidePuzzleLogic::scrambleGapPath(int n, GameRandom& random) {
  QList<int> path{n * n - 1};
  int previous = -1;
  for (int step = 0; step < n * kSlideScrambleStepsPerRow; ++step) {
    const int gap = path.last();
    QList<int> choices = neighborsOf(gap, n);
    // The first step has no previous cell, and −1 matches no position. From 2 × 2 up a cell has at
    // least two neighbours, so one choice is left after the removal.
    choices.removeAll(previous);
    previous = gap;
    path << choices[random.nextInt(int(choices.size()))];
  }
  return path;
}

GameSlidePuzzleLogic GameSlidePuzzleLogic::create(SlidePuzzleVariant variant,
                                                  const QString& imageFile) {
  return create(variant, imageFile, GameRandom::forClass(u"slide-puzzle"));
}

GameSlidePuzzleLogic GameSlidePuzzleLogic::create(SlidePuzzleVariant variant,
                                                  const QString& imageFile, GameRandom& random) {
  const int n = pictureBoardGridSize(variant);
  QList<int> tiles;
  for (int i = 0; i < n * n; ++i) tiles << i;
  // Each step of the gap swaps it with the tile it moves onto, so the board stays reachable.
  const QList<int> path = scrambleGapPath(n, random);
  // Before each swap path[i − 1] holds the gap. For n = 3 a path starting 8, 7, 4 puts tile 7 at
  // position 8, tile 4 at position 7 and the gap at 4.
  for (qsizetype i = 1; i < path.size(); ++i) std::swap(tiles[path[i - 1]], tiles[path[i]]);
  return GameSlidePuzzleLogic(variant, imageFile, std::move(tiles), 0);
}

int GameSlidePuzzleLogic::blankPosition() const { return int(_tiles.indexOf(totalTiles() - 1)); }

bool GameSlidePuzzleLogic::isSolved() const {
  for (qsizetype p = 0; p < _tiles.size(); ++p)
    if (_tiles[p] != p) return false;
  return true;
}

bool GameSlidePuzzleLogic::moveTile(int position) {
  if (isSolved()) return false;
  const int blank = blankPosition();
  if (!neighborsOf(blank, _n).contains(position)) return false;
  _tiles[blank] = _tiles[position];
  _tiles[position] = totalTiles() - 1;
  ++_moves;
  return true;
}

// A 3 × 3 board with 40 moves in 90 seconds gives 900 − 80 − 90 = 730.
qint64 GameSlidePuzzleLogic::computeScore(qint64 elapsedSeconds) const {
  return std::max<qint64>(0, 100 * qint64(totalTiles()) - 2 * qint64(_moves) - elapsedSeconds);
}

QString GameSlidePuzzleLogic::toJson() const {
  // One arg call with all four texts fills the places in a single pass, so a % sequence inside the
  // image file's name is not taken for a place.
  return QStringLiteral("{\"variant\":%1,\"imageFile\":%2,\"tiles\":%3,\"moves\":%4}")
      .arg(arcade_json::quoted(pictureBoardVariantId(_variant)), arcade_json::quoted(_imageFile),
           arcade_json::list(_tiles), QString::number(_moves));
}

GameSlidePuzzleLogic GameSlidePuzzleLogic::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const PictureBoardHead head = readPictureBoardHead(object);
  const int n = head.gridSize;
  const QList<int> tiles = arcade_json::readIntList(object, QStringLiteral("tiles"), 0, n * n - 1);
  // In range and n² long: a permutation exactly when no number repeats.
  if (tiles.size() != n * n)
    arcade_json::fail(
        QStringLiteral("\"tiles\" holds %1 numbers, the board %2").arg(tiles.size()).arg(n * n));
  QList<bool> seen(n * n, false);
  for (int tile : tiles) {
    if (seen[tile]) arcade_json::fail(QStringLiteral("\"tiles\" holds %1 twice").arg(tile));
    seen[tile] = true;
  }
  // Comes last because the cycle walk needs the length, range and uniqueness established above.
  if (!slideBoardIsSolvable(tiles, n))
    arcade_json::fail(QStringLiteral("\"tiles\" is a board that no slides can solve"));
  const int moves = int(
      arcade_json::readInt(object, QStringLiteral("moves"), 0, std::numeric_limits<int>::max()));
  return GameSlidePuzzleLogic(head.variant, head.imageFile, tiles, moves);
}
