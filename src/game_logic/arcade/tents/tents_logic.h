#pragma once
// Tents and trees: a square board of trees; the player marks cells as tents or grass. Solved when
// every row and column holds as many tents as its hint, no two tents touch (not even diagonally)
// and tents and trees pair one to one, each tent directly beside its own tree. Generated puzzles
// always have such a placement; the win accepts every one, not only the generated one. Grass
// counts exactly like an empty cell. The state text is read back with every size and mark checked;
// a text that does not read fails with ArcadeRestoreError.

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class GameRandom;

enum class TentsMark { empty, tent, grass };

struct TentsPos {
  int row = 0;
  int col = 0;
  bool operator==(const TentsPos&) const = default;
};
inline size_t qHash(const TentsPos& p, size_t seed = 0) { return qHashMulti(seed, p.row, p.col); }

struct TentsUnpaired {
  QSet<TentsPos> tents;  // tents no tree holds
  QSet<TentsPos> trees;  // trees left without a tent
};

struct TentsGame {
  int size = 0;
  QList<QList<bool>> trees;
  QList<int> rowHints;
  QList<int> colHints;
  QList<QList<TentsMark>> player;
  bool isWon = false;

  // A new puzzle of `tents` tents: up to 200 tries, then the fixed puzzle of the size.
  static TentsGame generate(int size, int tents);
  // One try from `random`; none when fewer tents fit or a tent finds no free tree cell.
  static std::optional<TentsGame> tryGenerate(int size, int tents, GameRandom& random);
  // A fixed puzzle of the size with `tents` tents, each above its own tree, none touching.
  static TentsGame fallback(int size, int tents);
  // The game of the given trees with hints from the given tent cells.
  static TentsGame fromTents(int size, const QList<TentsPos>& trees, const QList<TentsPos>& tents);

  // Cycles empty → tent → grass → empty; nothing on a tree or after the win.
  void tap(int row, int col);
  int tentCountInRow(int row) const;
  int tentCountInCol(int col) const;
  bool hintsAllCorrect() const;
  TentsUnpaired getUnpaired() const;
  // Whether a tent at the cell touches another tent.
  bool touchesTent(int row, int col) const;
  int placedTents() const;

  QString toJson() const;
  static TentsGame fromJson(const QString& text);
  bool operator==(const TentsGame&) const = default;

 private:
  bool _validate() const;
  bool _hasValidPairing() const;
};
