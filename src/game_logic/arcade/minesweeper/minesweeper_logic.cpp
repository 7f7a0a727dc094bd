/*
 * Runs a mine field from the first uncover to a win or loss, and writes and reads it as JSON.
 * Cells lie in one row-by-row list, and forNeighbours is the shared walk behind mine placing,
 * counting, flooding and chords. The first uncover places the mines and fills in the neighbour
 * counts, which floodUncover then relies on to know where to stop. Both uncover and chord finish
 * with checkWin unless a mine was hit, and a finished field accepts no further moves.
 */
#include "game_logic/arcade/minesweeper/minesweeper_logic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// The largest field a saved game may hold; the largest variant is 16 × 30.
constexpr int kMaxSide = 100;

// Reads a cell's flag, which toJson writes as the number 0 or 1, unlike the true/false of the
// game's own flags.
int cellFlag(const QJsonObject& object, const QString& key) {
  return int(arcade_json::readInt(object, key, 0, 1));
}

}  // namespace

MinesweeperGame::MinesweeperGame(int rows, int cols, int mines)
    : _rows(rows), _cols(cols), _mines(mines), _grid(qsizetype(rows) * cols) {}

// The neighbours in their fixed order: the row above left to right, the two beside, the row below.
template <class F>
void MinesweeperGame::forNeighbours(int row, int col, F&& f) const {
  // Calls f(r, c) for the neighbours inside the field, so a corner yields 3 and an edge cell 5.
  // When f returns false the walk ends at once; chord uses that to stop at a mine.
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int r = row + dr, c = col + dc;
      if (contains(r, c)) {
        if (!f(r, c)) return;
      }
    }
}

// Needs a field without mines. It draws the mines first and counts afterwards, since a count is
// right only when every mine lies.
void MinesweeperGame::placeMines(int row, int col) {
  // A fresh generator for every field.
  GameRandom random = GameRandom::fresh(u"minesweeper");
  // The clicked cell and its neighbours stay free, which gives the clicked cell a count of 0 and
  // so makes the flood spread. That is 9 cells inside the field, 6 at an edge and 4 in a corner.
  QSet<int> excluded;
  excluded.insert(row * _cols + col);
  forNeighbours(row, col, [&](int r, int c) {
    excluded.insert(r * _cols + c);
    return true;
  });
  // Never more mines than free cells: the draws below end.
  const int toPlace = std::min<int>(_mines, int(_grid.size() - excluded.size()));
  // A draw that hits a mine or an excluded cell is thrown away without raising placed, so exactly
  // toPlace different cells end up mined.
  for (int placed = 0; placed < toPlace;) {
    const int r = random.nextInt(_rows);
    const int c = random.nextInt(_cols);
    MinesweeperCell& drawn = at(r, c);
    if (drawn.isMine || excluded.contains(r * _cols + c)) continue;
    drawn.isMine = true;
    ++placed;
  }
  for (int r = 0; r < _rows; ++r)
    for (int c = 0; c < _cols; ++c) {
      MinesweeperCell& target = at(r, c);
      // A mine keeps neighborMines at 0; flooding and chords test isMine before they look at the
      // count.
      if (target.isMine) continue;
      int count = 0;
      forNeighbours(r, c, [&](int nr, int nc) {
        count += cell(nr, nc).isMine ? 1 : 0;
        return true;
      });
      target.neighborMines = count;
    }
}

// Opens one covered cell. A flagged cell is refused before the mines are placed, so tapping a flag
// on a fresh field does not use up the first click.
void MinesweeperGame::uncover(int row, int col) {
  if (_isGameOver || _isWon) return;
  MinesweeperCell& target = at(row, col);
  if (target.isUncovered || target.isFlagged) return;
  // Placing must come before the mine test below. The clicked cell is excluded from the draw, so
  // the first uncover cannot lose.
  if (_firstClick) {
    placeMines(row, col);
    _firstClick = false;
  }
  if (target.isMine) {
    target.isUncovered = true;
    _isGameOver = true;
    revealAllMines();
    return;
  }
  floodUncover(row, col);
  checkWin();
}

// Opens the start cell and, where its count is 0, spreads through its neighbours up to and
// including the numbered cells at the rim. Flagged cells stay covered and block the spread.
void MinesweeperGame::floodUncover(int row, int col) {
  // An explicit stack: the area of an empty field is as large as the field.
  QList<int> stack{row * _cols + col};
  while (!stack.isEmpty()) {
    const int i = stack.takeLast();
    // Undoes row * _cols + col: with 30 columns, cell (2, 5) is stored as 65, and 65 / 30 = 2, 65
    // % 30 = 5.
    const int r = i / _cols, c = i % _cols;
    MinesweeperCell& open = at(r, c);
    // A cell can be pushed by several neighbours before it is taken; skipping open ones here
    // handles the duplicates and makes the loop end.
    if (open.isUncovered || open.isFlagged || open.isMine) continue;
    open.isUncovered = true;
    if (open.neighborMines != 0) continue;
    forNeighbours(r, c, [&](int nr, int nc) {
      stack << nr * _cols + nc;
      return true;
    });
  }
}

void MinesweeperGame::revealAllMines() {
  for (MinesweeperCell& cell : _grid)
    if (cell.isMine) cell.isUncovered = true;
}

// The win depends on open safe cells alone, not on flags: a 9 × 9 field with 10 mines is won at
// 71. Mines are counted on the grid rather than taken from _mines, because placeMines may place
// fewer than asked.
void MinesweeperGame::checkWin() {
  if (uncoveredSafe() !=
      _grid.size() - std::count_if(_grid.begin(), _grid.end(),
                                   [](const MinesweeperCell& c) { return c.isMine; }))
    return;
  _isWon = true;
  // Flags the mines the player left unmarked, so a won field shows them all flagged.
  for (MinesweeperCell& cell : _grid)
    if (cell.isMine) cell.isFlagged = true;
}

void MinesweeperGame::toggleFlag(int row, int col) {
  if (_isGameOver || _isWon) return;
  MinesweeperCell& target = at(row, col);
  if (!target.isUncovered) target.isFlagged = !target.isFlagged;
}

// Compares only the number of flags with the cell's count, not their positions. With a 2 and two
// flags, one of them wrong, an unflagged mine remains among the neighbours and the chord loses the
// game.
bool MinesweeperGame::chord(int row, int col) {
  if (_isGameOver || _isWon) return false;
  const MinesweeperCell& number = cell(row, col);
  if (!number.isUncovered || number.isMine || number.neighborMines == 0) return false;
  int flags = 0;
  forNeighbours(row, col, [&](int r, int c) {
    flags += cell(r, c).isFlagged ? 1 : 0;
    return true;
  });
  if (flags != number.neighborMines) return false;
  forNeighbours(row, col, [&](int r, int c) {
    MinesweeperCell& next = at(r, c);
    // Tested afresh for each neighbour, because the flood from an earlier one may already have
    // opened this one.
    if (next.isUncovered || next.isFlagged) return true;
    // Neighbours opened earlier in the walk stay open; the later ones are not visited. The chord
    // still counts as made, so the method returns true.
    if (next.isMine) {
      next.isUncovered = true;
      _isGameOver = true;
      revealAllMines();
      return false;
    }
    floodUncover(r, c);
    return true;
  });
  if (!_isGameOver) checkWin();
  return true;
}

int MinesweeperGame::flagsPlaced() const {
  return int(std::count_if(_grid.begin(), _grid.end(),
                           [](const MinesweeperCell& c) { return c.isFlagged; }));
}

// Mines are left out because a loss marks them uncovered too.
int MinesweeperGame::uncoveredSafe() const {
  return int(std::count_if(_grid.begin(), _grid.end(),
                           [](const MinesweeperCell& c) { return c.isUncovered && !c.isMine; }));
}

QString MinesweeperGame::toJson() const {
  const auto flag = [](bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
  };
  QString grid = QStringLiteral("[");
  for (int r = 0; r < _rows; ++r) {
    if (r > 0) grid += u',';
    grid += u'[';
    for (int c = 0; c < _cols; ++c) {
      if (c > 0) grid += u',';
      const MinesweeperCell& written = cell(r, c);
      grid += QStringLiteral("{\"m\":%1,\"u\":%2,\"f\":%3,\"n\":%4}")
                  .arg(int(written.isMine))
                  .arg(int(written.isUncovered))
                  .arg(int(written.isFlagged))
                  .arg(written.neighborMines);
    }
    grid += u']';
  }
  grid += u']';
  // After the three numbers, the last arg call fills %4 to %7 in one pass, so the inserted grid
  // text is not searched for place markers.
  return QStringLiteral(
             "{\"rows\":%1,\"cols\":%2,\"mines\":%3,\"isGameOver\":%4,\"isWon\":%5,"
             "\"firstClick\":%6,\"grid\":%7}")
      .arg(_rows)
      .arg(_cols)
      .arg(_mines)
      .arg(flag(_isGameOver), flag(_isWon), flag(_firstClick), grid);
}

// Checks sizes before the field is allocated and each cell as it is read. The neighbour counts are
// taken from the text within 0 to 8, not recomputed from the mines.
MinesweeperGame MinesweeperGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  const QJsonArray rows = arcade_json::readArray(object, QStringLiteral("grid"));
  const int rowCount = int(arcade_json::readInt(object, QStringLiteral("rows"), 1, kMaxSide));
  const int colCount = int(arcade_json::readInt(object, QStringLiteral("cols"), 1, kMaxSide));
  const int mines =
      int(arcade_json::readInt(object, QStringLiteral("mines"), 0, rowCount * colCount));
  const auto readFlag = [&object](const QString& key) {
    const QJsonValue value = arcade_json::required(object, key);
    if (!value.isBool()) arcade_json::fail(QStringLiteral("\"%1\" is not true or false").arg(key));
    return value.toBool();
  };
  MinesweeperGame game(rowCount, colCount, mines);
  game._isGameOver = readFlag(QStringLiteral("isGameOver"));
  game._isWon = readFlag(QStringLiteral("isWon"));
  // A text without this key, or with null, is read as a field whose mines already lie, so the next
  // uncover does not place new ones.
  const QJsonValue first = object.value(u"firstClick");
  if (first.isBool()) {
    game._firstClick = first.toBool();
  } else if (first.isUndefined() || first.isNull()) {
    game._firstClick = false;
  } else {
    arcade_json::fail(QStringLiteral("\"firstClick\" is not true or false"));
  }
  if (rows.size() != rowCount)
    arcade_json::fail(QStringLiteral("\"grid\" does not have \"rows\" rows"));
  for (int r = 0; r < rowCount; ++r) {
    // toArray gives an empty list for a value that is not an array, so the type is tested along
    // with the length.
    const QJsonArray row = rows[r].toArray();
    if (!rows[r].isArray() || row.size() != colCount)
      arcade_json::fail(QStringLiteral("a row of \"grid\" does not have \"cols\" cells"));
    for (int c = 0; c < colCount; ++c) {
      if (!row[c].isObject()) arcade_json::fail(QStringLiteral("a cell is not an object"));
      const QJsonObject o = row[c].toObject();
      MinesweeperCell& read = game.at(r, c);
      read.isMine = cellFlag(o, QStringLiteral("m")) == 1;
      read.isUncovered = cellFlag(o, QStringLiteral("u")) == 1;
      read.isFlagged = cellFlag(o, QStringLiteral("f")) == 1;
      read.neighborMines = int(arcade_json::readInt(o, QStringLiteral("n"), 0, 8));
    }
  }
  // Before the first uncover no mine lies and nothing is open; the first uncover places them all.
  if (game._firstClick &&
      std::any_of(game._grid.begin(), game._grid.end(),
                  [](const MinesweeperCell& c) { return c.isMine || c.isUncovered; }))
    arcade_json::fail(QStringLiteral("a field before its first uncover holds mines or open cells"));
  return game;
}
