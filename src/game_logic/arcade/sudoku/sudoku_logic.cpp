/*
 * Creates, plays and stores sudoku boards held as 81 cells in reading order, with 0 for empty. A
 * new game fills a complete solution at random, then empties cells as long as the solution stays
 * the only one, and play starts on a copy of that puzzle. The puzzle marks which cells are fixed
 * and the solution decides what counts as a mistake, while the grid and notes change. Generator
 * and solution counter share bit masks of used values, which must be set and unset in step with
 * the cells being tried.
 */
#include "game_logic/arcade/sudoku/sudoku_logic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <bit>
#include <cstdint>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

GameRandom& sudokuRandom() { return GameRandom::forClass(u"sudoku"); }

constexpr std::uint16_t kAllValues = 0x3FE;  // bits 1 to 9

// Index 50 is row 5, column 5: 3 × (50 / 27) + 5 / 3 = 3 + 1 = 4, the middle box.
int boxOf(int index) { return 3 * (index / 27) + (index % 9) / 3; }

// The values standing in every row, column and box, one bit per value.
struct SudokuMasks {
  std::array<std::uint16_t, 9> rows{};
  std::array<std::uint16_t, 9> cols{};
  std::array<std::uint16_t, 9> boxes{};

  explicit SudokuMasks(const SudokuGrid& grid) {
    for (int i = 0; i < 81; ++i)
      if (grid[i] != 0) set(i, grid[i]);
  }
  std::uint16_t used(int i) const { return rows[i / 9] | cols[i % 9] | boxes[boxOf(i)]; }
  void set(int i, int value) {
    const auto bit = std::uint16_t(1u << value);
    rows[i / 9] |= bit;
    cols[i % 9] |= bit;
    boxes[boxOf(i)] |= bit;
  }
  // Only ever called for a value `set` placed where none stood before.
  void unset(int i, int value) {
    // A bit does not tell how many cells set it, so clearing it would also hide a second copy of
    // the value in the same row, column or box.
    const auto bit = std::uint16_t(~(1u << value));
    rows[i / 9] &= bit;
    cols[i % 9] &= bit;
    boxes[boxOf(i)] &= bit;
  }
};

// The counter fills the empty cell with the fewest candidates first, so a wrong branch dies at
// once; the fillings it counts, and so its answer, are those of a cell-by-cell search in reading
// order.
class SudokuCounter {
 public:
  // Only empty cells are searched and clashes between the given values are not looked for, so a
  // full grid counts as one filling.
  explicit SudokuCounter(const SudokuGrid& grid) : _masks(grid) {
    for (int i = 0; i < 81; ++i)
      if (grid[i] == 0) _empty[_emptyCount++] = i;
  }

  int count() {
    search(0);
    // The answers are 0, 1 and 2, where 2 means two or more, because the search stops at the
    // second filling.
    return std::min(_found, 2);
  }

 private:
  void search(int depth) {
    if (depth == _emptyCount) {
      ++_found;
      return;
    }
    int best = depth;
    std::uint16_t bestMask = 0;
    // One more than the 9 values a cell can have, so the first cell looked at is taken.
    int bestCount = 10;
    for (int k = depth; k < _emptyCount; ++k) {
      // With 1 to 7 used around the cell, bits 8 and 9 remain and the count is 2.
      const std::uint16_t mask = std::uint16_t(~_masks.used(_empty[k]) & kAllValues);
      const int n = std::popcount(mask);
      // An empty cell with no value left makes this branch hopeless; nothing has been swapped yet,
      // so there is nothing to undo.
      if (n == 0) return;
      if (n < bestCount) {
        best = k;
        bestMask = mask;
        bestCount = n;
        // One candidate leaves no choice to make, so looking further gains nothing; a cell with
        // none is found one level down.
        if (n == 1) break;
      }
    }
    // Entries before depth are the cells already filled, and the swap adds the chosen one to them.
    // The swap at the end puts the list back in order for the caller.
    std::swap(_empty[depth], _empty[best]);
    const int cell = _empty[depth];
    // Takes the candidates from the lowest up, clearing the lowest bit each time: for 3 and 5 the
    // mask is 40, which gives 3, then 40 & 39 = 32, which gives 5, then 0.
    for (std::uint16_t mask = bestMask; mask != 0; mask &= std::uint16_t(mask - 1)) {
      const int value = std::countr_zero(mask);
      _masks.set(cell, value);
      search(depth + 1);
      _masks.unset(cell, value);
      // Tested after the unset, so the masks are restored even when the search stops early.
      if (_found >= 2) break;
    }
    std::swap(_empty[depth], _empty[best]);
  }

  SudokuMasks _masks;
  std::array<int, 81> _empty{};
  int _emptyCount = 0;
  int _found = 0;
};

// Fills the empty cells with values tried in a shuffled order, backtracking on a dead end. The
// cell filled next is the one with the fewest values left (the first in reading order among
// equals): in reading order alone a dead end can be found late, and a few boards in a thousand
// took tens of milliseconds.
bool solveRandom(SudokuGrid& grid, SudokuMasks& masks, GameRandom& random) {
  int cell = -1;
  int fewest = 10;
  for (int i = 0; i < 81; ++i) {
    if (grid[i] != 0) continue;
    const int n = std::popcount(std::uint16_t(~masks.used(i) & kAllValues));
    if (n < fewest) {
      cell = i;
      fewest = n;
    }
  }
  // No empty cell was found, so the grid is complete.
  if (cell < 0) return true;
  if (fewest == 0) return false;
  QList<int> values{1, 2, 3, 4, 5, 6, 7, 8, 9};
  random.shuffle(values);
  // Can be read once for the whole loop, because every failed try is taken back before the next. A
  // successful one returns with the grid and masks left filled.
  const std::uint16_t used = masks.used(cell);
  for (int value : values) {
    if (used & (1u << value)) continue;
    grid[cell] = value;
    masks.set(cell, value);
    if (solveRandom(grid, masks, random)) return true;
    masks.unset(cell, value);
    grid[cell] = 0;
  }
  return false;
}

QString gridJson(const SudokuGrid& grid) {
  QString out = QStringLiteral("[");
  for (int r = 0; r < 9; ++r) {
    if (r > 0) out += u',';
    out += arcade_json::list(QList<int>(grid.begin() + 9 * r, grid.begin() + 9 * r + 9));
  }
  return out + u']';
}

// The lowest value allowed is 0 for grids that may have empty cells and 1 for the solution, which
// must be full.
SudokuGrid readGrid(const QJsonObject& object, const QString& key, int low) {
  const QJsonArray rows = arcade_json::readArray(object, key);
  if (rows.size() != 9) arcade_json::fail(QStringLiteral("\"%1\" has not 9 rows").arg(key));
  SudokuGrid grid{};
  for (int r = 0; r < 9; ++r) {
    if (!rows[r].isArray() || rows[r].toArray().size() != 9)
      arcade_json::fail(QStringLiteral("a row of \"%1\" has not 9 cells").arg(key));
    const QJsonArray row = rows[r].toArray();
    for (int c = 0; c < 9; ++c) {
      if (!arcade_json::isWholeNumber(row[c], low, 9))
        arcade_json::fail(
            QStringLiteral("\"%1\" holds a value that is not from %2 to 9").arg(key).arg(low));
      grid[9 * r + c] = int(row[c].toDouble());
    }
  }
  return grid;
}

}  // namespace

const QList<SudokuDifficulty>& SudokuDifficulty::all() {
  static const QList<SudokuDifficulty> list = {
      {QStringLiteral("easy"), QStringLiteral("Snadné"), 45, false},
      {QStringLiteral("medium"), QStringLiteral("Střední"), 36, false},
      {QStringLiteral("hard"), QStringLiteral("Těžké"), 28, false},
      {QStringLiteral("expert"), QStringLiteral("Expert"), 24, false},
      {QStringLiteral("image_easy"), QStringLiteral("Obrázky – Snadné"), 45, true},
      {QStringLiteral("image_medium"), QStringLiteral("Obrázky – Střední"), 36, true},
      {QStringLiteral("image_hard"), QStringLiteral("Obrázky – Těžké"), 28, true},
      {QStringLiteral("image_expert"), QStringLiteral("Obrázky – Expert"), 24, true},
  };
  return list;
}

const SudokuDifficulty& SudokuDifficulty::byId(const QString& id) {
  for (const SudokuDifficulty& d : all())
    if (d.id == id) return d;
  // An unknown id gets the second entry, medium, so the order of the list matters.
  return all()[1];
}

int sudokuCountSolutions(const SudokuGrid& grid) { return SudokuCounter(grid).count(); }

SudokuGrid SudokuGame::generateSolution() {
  GameRandom& random = sudokuRandom();
  SudokuGrid grid{};
  // The three boxes of the diagonal share no row, column or box: any filling of them fits.
  for (int box = 0; box < 3; ++box) {
    QList<int> values{1, 2, 3, 4, 5, 6, 7, 8, 9};
    random.shuffle(values);
    // Box 1 with k = 5 is row 3 + 1 = 4, column 3 + 2 = 5.
    for (int k = 0; k < 9; ++k) grid[index(3 * box + k / 3, 3 * box + k % 3)] = values[k];
  }
  SudokuMasks masks(grid);
  // The result needs no check: three filled diagonal boxes can always be completed to a full grid.
  solveRandom(grid, masks, random);
  return grid;
}

// Tries each cell once in random order. A cell that had to be put back need not be tried again,
// since emptying others can only add solutions. The number of givens is therefore a goal, not a
// promise: if the cells run out first, the puzzle keeps more.
SudokuGrid SudokuGame::removeCells(const SudokuGrid& solution, int givens) {
  SudokuGrid puzzle = solution;
  int remaining = 81;
  QList<int> order;
  for (int i = 0; i < 81; ++i) order << i;
  sudokuRandom().shuffle(order);
  for (int i : order) {
    if (remaining <= givens) break;
    const int value = puzzle[i];
    puzzle[i] = 0;
    if (sudokuCountSolutions(puzzle) == 1) {
      --remaining;
    } else {
      puzzle[i] = value;
    }
  }
  return puzzle;
}

SudokuGame SudokuGame::newGame(const SudokuDifficulty& difficulty,
                               const std::optional<QStringList>& pictureFiles) {
  SudokuGame game;
  game.solution = generateSolution();
  game.puzzle = removeCells(game.solution, difficulty.givens);
  game.grid = game.puzzle;
  // With fewer than nine pictures the mapping stays unset, as in a game without pictures.
  if (difficulty.useImages && pictureFiles && pictureFiles->size() >= 9) {
    QStringList files = *pictureFiles;
    sudokuRandom().shuffle(files);
    QMap<int, QString> mapping;
    for (int value = 1; value <= 9; ++value) mapping.insert(value, files[value - 1]);
    game.imageMapping = mapping;
  }
  return game;
}

// Refuses the puzzle's own cells and a value already there. Each wrong entry counts for good:
// where the solution is 5, entering 3, 4 and then 5 makes 3 moves and 2 mistakes. Writing 0 is a
// move too, but leaves the notes alone.
bool SudokuGame::setCell(int row, int col, int value) {
  const int i = index(row, col);
  if (puzzle[i] != 0 || grid[i] == value) return false;
  ++moves;
  grid[i] = value;
  if (value == 0) return true;
  notes[i].clear();
  if (value != solution[i]) ++mistakes;
  return true;
}

void SudokuGame::toggleNote(int row, int col, int value) {
  const int i = index(row, col);
  if (puzzle[i] != 0 || grid[i] != 0) return;
  // removeOne reports whether the value was there, so a missing one is added at the end and notes
  // stay in the order of entry.
  if (!notes[i].removeOne(value)) notes[i] << value;
}

// Unlike setCell with 0, this counts no move and also drops the notes.
void SudokuGame::clearCell(int row, int col) {
  const int i = index(row, col);
  if (puzzle[i] != 0) return;
  grid[i] = 0;
  notes[i].clear();
}

// Measured against the solution, so a value can be wrong without clashing with anything on the
// board.
bool SudokuGame::isWrong(int row, int col) const {
  const int i = index(row, col);
  return grid[i] != 0 && grid[i] != solution[i];
}

// Looks only at the values on the board, so a correct value is reported as well when a wrong one
// repeats it in its row, column or box.
bool SudokuGame::isWrongConflict(int row, int col) const {
  const int value = at(row, col);
  if (value == 0) return false;
  for (int k = 0; k < 9; ++k) {
    if (k != col && at(row, k) == value) return true;
    if (k != row && at(k, col) == value) return true;
  }
  const int r0 = 3 * (row / 3);
  const int c0 = 3 * (col / 3);
  for (int r = r0; r < r0 + 3; ++r)
    for (int c = c0; c < c0 + 3; ++c)
      if ((r != row || c != col) && at(r, c) == value) return true;
  return false;
}

// Counted in the puzzle and not in the grid, so the number stays the same as the player fills
// cells.
int SudokuGame::holes() const { return int(std::count(puzzle.begin(), puzzle.end(), 0)); }

qint64 SudokuGame::computeScore(qint64 elapsedSeconds) const {
  // With 45 holes, 2 mistakes and 301 seconds: 4500 − 200 − 150 = 4150.
  return std::max<qint64>(0, 100 * holes() - 100 * qint64(mistakes) - elapsedSeconds / 2);
}

QString SudokuGame::toJson() const {
  QString notesText = QStringLiteral("[");
  for (int r = 0; r < 9; ++r) {
    if (r > 0) notesText += u',';
    notesText += u'[';
    for (int c = 0; c < 9; ++c) {
      if (c > 0) notesText += u',';
      notesText += arcade_json::list(notes[index(r, c)]);
    }
    notesText += u']';
  }
  notesText += u']';
  // The four texts put in first hold only numbers and brackets, so the later arg calls find no
  // stray places in them. Picture names, which may hold a %, are appended afterwards.
  QString out = QStringLiteral(
                    "{\"puzzle\":%1,\"solution\":%2,\"grid\":%3,\"notes\":%4,\"mistakes\":%5,"
                    "\"moves\":%6")
                    .arg(gridJson(puzzle), gridJson(solution), gridJson(grid), notesText)
                    .arg(mistakes)
                    .arg(moves);
  if (imageMapping) {
    out += QStringLiteral(",\"imageMapping\":{");
    bool first = true;
    for (auto it = imageMapping->cbegin(); it != imageMapping->cend(); ++it) {
      if (!first) out += u',';
      first = false;
      out += QStringLiteral("\"%1\":").arg(it.key()) + arcade_json::quoted(it.value());
    }
    out += u'}';
  }
  return out + u'}';
}

SudokuGame SudokuGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  SudokuGame game;
  game.puzzle = readGrid(object, QStringLiteral("puzzle"), 0);
  game.solution = readGrid(object, QStringLiteral("solution"), 1);
  game.grid = readGrid(object, QStringLiteral("grid"), 0);
  const QJsonArray noteRows = arcade_json::readArray(object, QStringLiteral("notes"));
  if (noteRows.size() != 9) arcade_json::fail(QStringLiteral("\"notes\" has not 9 rows"));
  for (int r = 0; r < 9; ++r) {
    const QJsonArray row = noteRows[r].toArray();
    if (!noteRows[r].isArray() || row.size() != 9)
      arcade_json::fail(QStringLiteral("a row of \"notes\" has not 9 cells"));
    for (int c = 0; c < 9; ++c) {
      if (!row[c].isArray()) arcade_json::fail(QStringLiteral("a cell's notes are not a list"));
      for (const QJsonValue& value : row[c].toArray()) {
        if (!arcade_json::isWholeNumber(value, 1, 9))
          arcade_json::fail(QStringLiteral("\"notes\" holds a value that is not from 1 to 9"));
        QList<int>& marks = game.notes[index(r, c)];
        // Repeats are dropped because toggleNote removes a single copy, and a second would survive
        // being switched off.
        if (!marks.contains(int(value.toDouble()))) marks << int(value.toDouble());
      }
    }
  }
  game.mistakes = int(arcade_json::readInt(object, QStringLiteral("mistakes"), 0, 1'000'000'000));
  game.moves = int(arcade_json::readInt(object, QStringLiteral("moves"), 0, 1'000'000'000));
  // Absent or null means a game without pictures; any other value that is no object is refused.
  const QJsonValue mapping = object.value(u"imageMapping");
  if (mapping.isObject()) {
    const QJsonObject pictures = mapping.toObject();
    QMap<int, QString> read;
    for (auto it = pictures.constBegin(); it != pictures.constEnd(); ++it) {
      bool ok = false;
      const int value = it.key().toInt(&ok);
      if (!ok || value < 1 || value > 9)
        arcade_json::fail(QStringLiteral("\"imageMapping\" names a value that is not from 1 to 9"));
      if (!it.value().isString())
        arcade_json::fail(QStringLiteral("\"imageMapping\" holds a picture that is not a text"));
      read.insert(value, it.value().toString());
    }
    // The keys are known to be from 1 to 9, so nine entries name each value once. Keys such as "1"
    // and "01" fall together and leave too few.
    if (read.size() != 9)
      arcade_json::fail(QStringLiteral("\"imageMapping\" does not name a picture for every value"));
    game.imageMapping = read;
  } else if (!mapping.isNull() && !mapping.isUndefined()) {
    arcade_json::fail(QStringLiteral("\"imageMapping\" is not an object"));
  }
  return game;
}
