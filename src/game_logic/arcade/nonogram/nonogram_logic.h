#pragma once
// Picross: a square board with, for every row and column, the lengths of its runs of filled cells.
// The hidden picture is not kept: any board whose filled cells match every clue wins. A crossed
// cell is one the player marked as certainly empty; for every test it counts as not filled.

#include <QList>
#include <QString>

class GameRandom;

enum class NonogramVariant { easy, medium, hard };
enum class NonogramCell { empty, filled, crossed };

struct NonogramVariantInfo {
  const char* id;
  int size;
  qint64 score;
};
const NonogramVariantInfo& nonogramVariantInfo(NonogramVariant variant);
// The variant named `id`; easy for a name it does not know.
NonogramVariant nonogramVariantFromId(const QString& id);

struct NonogramGame {
  NonogramVariant variant = NonogramVariant::easy;
  int size = 0;
  QList<QList<NonogramCell>> cells;  // row by row
  QList<QList<int>> rowClues;
  QList<QList<int>> colClues;

  // A new game: each cell of the hidden picture filled with probability 1/2.
  static NonogramGame create(NonogramVariant variant, GameRandom& random);
  // The game whose clues are those of `picture` (size lists of size cells, true = filled).
  static NonogramGame fromPicture(NonogramVariant variant, const QList<QList<bool>>& picture);
  // The run lengths of a line in order; [0] for a line without a filled cell.
  static QList<int> runsOf(const QList<bool>& line);

  // empty → filled → crossed → empty.
  void tapCell(int row, int col);
  bool isRowSatisfied(int row) const;
  bool isColSatisfied(int col) const;
  bool isSolved() const;
  // 500, 1000 or 2000 by the size, whatever the time or the taps.
  qint64 score() const { return nonogramVariantInfo(variant).score; }
};
