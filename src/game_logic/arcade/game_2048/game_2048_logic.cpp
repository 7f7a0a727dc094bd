/*
 * Plays 2048 on a square grid and reads and writes that grid as nested JSON lists. The four pushes
 * share applyMove, which reads each row or column from the edge the tiles move toward, has
 * mergeLine slide and merge it, and writes it back the same way. Only a push that changed the grid
 * goes on to add a tile and count a move. Restoring takes two steps: gridFromJson checks the text,
 * then the constructor takes the grid over as it is.
 */
#include "game_logic/arcade/game_2048/game_2048_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// A tile no game reaches: 2^30 leaves room below the integer limit for the score.
constexpr int kLargestTile = 1 << 30;

// A power of two has a single bit set, so value & (value - 1) is 0: 8 & 7 = 0, but 6 & 5 = 4. The
// lower bound keeps out 1, which would pass that test.
bool isTile(int value) {
  return value == 0 || (value >= 2 && value <= kLargestTile && (value & (value - 1)) == 0);
}

}  // namespace

Game2048::Game2048(int size) : _size(size), _grid(size, QList<int>(size, 0)) {
  addRandomTile();
  addRandomTile();
}

// Adds no tile and leaves the move count at 0. The grid's size is not checked here, though the
// loops index it by `_size`.
Game2048::Game2048(int size, const Grid2048& grid, qint64 score)
    : _size(size), _grid(grid), _score(score) {}

// Drops the gaps first, so equal tiles with only empty cells between them meet, then merges pairs
// from the front and pads with zeros to `_size`. The score grows by each merged tile: 2 0 2 4
// becomes 4 4 0 0 and adds 4.
QList<int> Game2048::mergeLine(const QList<int>& line) {
  QList<int> tiles;
  for (int value : line)
    if (value != 0) tiles << value;
  QList<int> merged;
  for (qsizetype i = 0; i < tiles.size(); ++i) {
    if (i + 1 < tiles.size() && tiles[i] == tiles[i + 1]) {
      merged << 2 * tiles[i];
      _score += 2 * tiles[i];
      // Skips the partner just used up. Merged tiles go to another list and are not compared
      // again, so 2 2 2 2 gives 4 4 0 0, not 8 0 0 0.
      ++i;
    } else {
      merged << tiles[i];
    }
  }
  while (merged.size() < _size) merged << 0;
  return merged;
}

bool Game2048::applyMove(Direction direction) {
  const Grid2048 before = _grid;
  for (int k = 0; k < _size; ++k) {
    // Line k read from the edge the tiles move toward.
    QList<int> line;
    for (int j = 0; j < _size; ++j) {
      const int far = _size - 1 - j;
      switch (direction) {
        case Direction::left:
          line << _grid[k][j];
          break;
        case Direction::right:
          line << _grid[k][far];
          break;
        case Direction::up:
          line << _grid[j][k];
          break;
        case Direction::down:
          line << _grid[far][k];
          break;
      }
    }
    // merged[0] belongs at the edge the tiles move toward, so writing back must use the same index
    // mapping as reading, or the line would come out mirrored.
    const QList<int> merged = mergeLine(line);
    for (int j = 0; j < _size; ++j) {
      const int far = _size - 1 - j;
      switch (direction) {
        case Direction::left:
          _grid[k][j] = merged[j];
          break;
        case Direction::right:
          _grid[k][far] = merged[j];
          break;
        case Direction::up:
          _grid[j][k] = merged[j];
          break;
        case Direction::down:
          _grid[far][k] = merged[j];
          break;
      }
    }
  }
  // A merge always lowers the number of tiles, so an unchanged grid also means that mergeLine left
  // the score alone.
  if (_grid == before) return false;
  addRandomTile();
  ++_moves;
  return true;
}

bool Game2048::moveLeft() { return applyMove(Direction::left); }
bool Game2048::moveRight() { return applyMove(Direction::right); }
bool Game2048::moveUp() { return applyMove(Direction::up); }
bool Game2048::moveDown() { return applyMove(Direction::down); }

void Game2048::addRandomTile() {
  QList<QPair<int, int>> free;
  for (int r = 0; r < _size; ++r)
    for (int c = 0; c < _size; ++c)
      if (_grid[r][c] == 0) free.append({r, c});
  // On a full board there is nothing to choose from, and index 0 of an empty list would be out of
  // range.
  if (free.isEmpty()) return;
  // A new generator for the cell and another for the value.
  const auto [row, col] = free[GameRandom::fresh(u"2048").nextInt(int(free.size()))];
  _grid[row][col] = GameRandom::fresh(u"2048").nextDouble() < 0.9 ? 2 : 4;
}

bool Game2048::isGameOver() const {
  for (int r = 0; r < _size; ++r)
    for (int c = 0; c < _size; ++c) {
      const int value = _grid[r][c];
      if (value == 0) return false;
      // Looking right and down is enough: each pair of neighbours is seen from its left or upper
      // cell.
      if (c + 1 < _size && _grid[r][c + 1] == value) return false;
      if (r + 1 < _size && _grid[r + 1][c] == value) return false;
    }
  return true;
}

int Game2048::highestTile() const {
  int highest = 0;
  for (const QList<int>& row : _grid)
    for (int value : row) highest = std::max(highest, value);
  return highest;
}

QString Game2048::toJson() const {
  QString out = QStringLiteral("[");
  for (int r = 0; r < _size; ++r) {
    if (r > 0) out += u',';
    out += arcade_json::list(_grid[r]);
  }
  return out + u']';
}

Grid2048 Game2048::gridFromJson(const QString& text, int size) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray())
    arcade_json::fail(QStringLiteral("the saved board is not a list"));
  const QJsonArray rows = document.array();
  if (rows.size() != size)
    arcade_json::fail(QStringLiteral("the saved board does not have %1 rows").arg(size));
  Grid2048 grid;
  for (const QJsonValue& rowValue : rows) {
    const QJsonArray row = rowValue.toArray();
    // toArray gives an empty list for a value that is no array, so the type is tested as well as
    // the length.
    if (!rowValue.isArray() || row.size() != size)
      arcade_json::fail(
          QStringLiteral("a row of the saved board does not have %1 cells").arg(size));
    QList<int> values;
    for (const QJsonValue& cell : row) {
      // A real number is cut toward zero.
      const double number = cell.isDouble() ? std::trunc(cell.toDouble()) : -1;
      // The range is tested before the conversion, because turning a double outside int's range
      // into an int is undefined. A cell that is no number arrives as -1 and fails here; 2.9
      // arrives as 2 and passes.
      if (!(number >= 0 && number <= kLargestTile) || !isTile(int(number)))
        arcade_json::fail(QStringLiteral("the saved board holds a value that is no tile"));
      values << int(number);
    }
    grid << values;
  }
  return grid;
}
