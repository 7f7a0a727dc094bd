/*
 * Turns a picture into row and column clues and judges the player's board against them. Both sides
 * go through runsOf, so a line is satisfied exactly when its run lengths equal the stored clue. No
 * solved flag is kept: each query works from the current cells.
 */
#include "game_logic/arcade/nonogram/nonogram_logic.h"

#include "game_logic/arcade/game_random.h"

namespace {

// Indexed by the enum's value, so the rows must stand in the order of NonogramVariant.
const NonogramVariantInfo kNonogramVariants[] = {
    {"easy", 5, 500}, {"medium", 7, 1000}, {"hard", 10, 2000}};

}  // namespace

const NonogramVariantInfo& nonogramVariantInfo(NonogramVariant variant) {
  return kNonogramVariants[int(variant)];
}

NonogramVariant nonogramVariantFromId(const QString& id) {
  for (int i = 0; i < 3; ++i)
    if (id == QLatin1String(kNonogramVariants[i].id)) return NonogramVariant(i);
  return NonogramVariant::easy;
}

// Filled, filled, empty, filled gives [2, 1]: a run is stored when a gap follows it.
QList<int> NonogramGame::runsOf(const QList<bool>& line) {
  QList<int> runs;
  int run = 0;
  for (const bool filled : line) {
    if (filled) {
      ++run;
    } else if (run > 0) {
      runs << run;
      run = 0;
    }
  }
  // A run that reaches the end of the line has no gap after it and is stored here.
  if (run > 0) runs << run;
  if (runs.isEmpty()) runs << 0;
  return runs;
}

NonogramGame NonogramGame::create(NonogramVariant variant, GameRandom& random) {
  const int n = nonogramVariantInfo(variant).size;
  QList<QList<bool>> picture(n, QList<bool>(n, false));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) picture[r][c] = random.nextBool();
  return fromPicture(variant, picture);
}

// The picture is read only for its clues. A missing row or cell counts as not filled, since
// value() returns a default instead of failing.
NonogramGame NonogramGame::fromPicture(NonogramVariant variant, const QList<QList<bool>>& picture) {
  NonogramGame game;
  game.variant = variant;
  game.size = nonogramVariantInfo(variant).size;
  const int n = game.size;
  for (int r = 0; r < n; ++r) game.rowClues << runsOf(picture.value(r));
  for (int c = 0; c < n; ++c) {
    QList<bool> column;
    for (int r = 0; r < n; ++r) column << picture.value(r).value(c, false);
    game.colClues << runsOf(column);
  }
  game.cells = QList<QList<NonogramCell>>(n, QList<NonogramCell>(n, NonogramCell::empty));
  return game;
}

// Taps outside the board are ignored; the satisfied tests below make no such check and need a
// valid index.
void NonogramGame::tapCell(int row, int col) {
  if (row < 0 || col < 0 || row >= size || col >= size) return;
  NonogramCell& cell = cells[row][col];
  cell = cell == NonogramCell::empty    ? NonogramCell::filled
         : cell == NonogramCell::filled ? NonogramCell::crossed
                                        : NonogramCell::empty;
}

// Lines are compared by run lengths, not positions: in a row of five with clue [2], any two
// adjacent filled cells satisfy it.
bool NonogramGame::isRowSatisfied(int row) const {
  QList<bool> line;
  for (const NonogramCell cell : cells[row]) line << (cell == NonogramCell::filled);
  return runsOf(line) == rowClues[row];
}

bool NonogramGame::isColSatisfied(int col) const {
  QList<bool> line;
  for (int r = 0; r < size; ++r) line << (cells[r][col] == NonogramCell::filled);
  return runsOf(line) == colClues[col];
}

// Rows and columns must both match, since a board can fit every row clue and still miss a
// column's.
bool NonogramGame::isSolved() const {
  for (int r = 0; r < size; ++r)
    if (!isRowSatisfied(r)) return false;
  for (int c = 0; c < size; ++c)
    if (!isColSatisfied(c)) return false;
  return true;
}
