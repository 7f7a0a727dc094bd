#pragma once
// Sudoku: a 9 × 9 board generated with exactly one solution, the player's entries and pencil
// marks, the wrong-entry count, the score and the saved text. Cells are (row, column), each 0 to 8;
// a value is 0 (empty) to 9. Operations take only coordinates and values in range (the screen
// never passes others); a saved text with sizes or values out of range fails with
// ArcadeRestoreError.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "game_logic/arcade/arcade_restore_error.h"

struct SudokuDifficulty {
  QString id;
  QString label;  // Czech in both languages
  int givens = 0;
  bool useImages = false;

  // The eight variants in selector order: four with digits, four with pictures.
  static const QList<SudokuDifficulty>& all();
  // The entry with that id; "medium" for an id none has.
  static const SudokuDifficulty& byId(const QString& id);
};

// 81 values, row by row: the value at (r, c) is [9·r + c].
using SudokuGrid = std::array<int, 81>;

// How many ways the empty cells (0) of `grid` can be filled so that no row, column or box holds a
// value twice next to them: 0, 1, or 2 for two or more. Filled cells are taken as they stand.
int sudokuCountSolutions(const SudokuGrid& grid);

class SudokuGame {
 public:
  SudokuGrid puzzle{};
  SudokuGrid solution{};
  SudokuGrid grid{};
  // Each cell's pencil marks in the order they were set.
  std::array<QList<int>, 81> notes;
  int mistakes = 0;
  int moves = 0;
  // The picture of each value 1 to 9; none for a digit game.
  std::optional<QMap<int, QString>> imageMapping;

  // A new game; a picture difficulty with at least nine picture names maps each value to a
  // different one of them, otherwise the game is played with digits.
  static SudokuGame newGame(const SudokuDifficulty& difficulty,
                            const std::optional<QStringList>& pictureFiles = std::nullopt);
  // A full valid board and the puzzle dug from it (the generator's two steps, for the benchmark).
  static SudokuGrid generateSolution();
  static SudokuGrid removeCells(const SudokuGrid& solution, int givens);

  static int index(int row, int col) { return 9 * row + col; }
  int at(int row, int col) const { return grid[index(row, col)]; }
  bool isGiven(int row, int col) const { return puzzle[index(row, col)] != 0; }
  // False for a given and for the value the cell already holds; true counts a move (and a
  // mistake for a value other than the solution's).
  bool setCell(int row, int col, int value);
  void toggleNote(int row, int col, int value);
  void clearCell(int row, int col);
  bool isWrong(int row, int col) const;
  bool isWrongConflict(int row, int col) const;
  bool isSolved() const { return grid == solution; }
  int holes() const;
  // 100 per hole − 100 per mistake − half a point per second, never below 0.
  qint64 computeScore(qint64 elapsedSeconds) const;

  QString toJson() const;
  static SudokuGame fromJson(const QString& text);
};
