/*
 * Generates tents puzzles, follows the player's marks and saves and restores the board. Generation
 * places tents first, gives each one a tree and keeps only the trees and the hint counts, so a win
 * is judged by the rules and not against a stored answer. Each accepted tap reruns that judgement:
 * hints, then touching tents, then a one-to-one matching of trees and tents. The same matching
 * supplies getUnpaired with what is left over on an unfinished board.
 */
#include "game_logic/arcade/tents/tents_logic.h"

#include <functional>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// Orthogonal neighbours in the fixed order up, down, left, right.
QList<TentsPos> tentsOrthogonal(int r, int c, int n) {
  // The order of the list matters because tryGenerate shuffles it: another order would give
  // another puzzle for the same seed.
  QList<TentsPos> out;
  if (r > 0) out << TentsPos{r - 1, c};
  if (r < n - 1) out << TentsPos{r + 1, c};
  if (c > 0) out << TentsPos{r, c - 1};
  if (c < n - 1) out << TentsPos{r, c + 1};
  return out;
}

// The row and column distances must add up to 1: a diagonal neighbour gives 2 and the same cell 0,
// so neither counts.
bool tentsIsOrthogonal(const TentsPos& a, const TentsPos& b) {
  return std::abs(a.row - b.row) + std::abs(a.col - b.col) == 1;
}

// Both lists are indexed by position in the lists passed to the matching, not by board cell.
struct TentsMatching {
  QList<int> treeOfTent;  // by tent index, −1 unmatched
  QList<bool> treeMatched;
};

// Trees take tents by augmenting paths, in list order.
TentsMatching tentsMatchTreesToTents(const QList<TentsPos>& trees, const QList<TentsPos>& tents) {
  TentsMatching m{QList<int>(tents.size(), -1), QList<bool>(trees.size(), false)};
  QList<bool> visited;
  // Finds a tent for the tree, taking one already held if its holder can move elsewhere. Say tree
  // 0 holds tent 0 and tree 1 borders only tent 0: search(1) reaches tent 0, search(0) moves tree
  // 0 to tent 1, and tree 1 gets tent 0. Without that step the result would depend on the order of
  // the trees, and solvable boards could be refused.
  std::function<bool(int)> search = [&](int tree) {
    for (int t = 0; t < tents.size(); ++t) {
      if (!tentsIsOrthogonal(trees[tree], tents[t]) || visited[t]) continue;
      // Set before the recursive call, so that a chain of trees cannot come back to the same tent
      // and recurse forever.
      visited[t] = true;
      if (m.treeOfTent[t] < 0 || search(m.treeOfTent[t])) {
        m.treeOfTent[t] = tree;
        return true;
      }
    }
    return false;
  };
  for (int tree = 0; tree < trees.size(); ++tree) {
    // Each tree starts a fresh search, since a tent that was a dead end for an earlier tree may be
    // reachable for this one.
    visited = QList<bool>(tents.size(), false);
    // The entry stays valid later on: a later search may move a matched tree to another tent but
    // never leaves it without one.
    m.treeMatched[tree] = search(tree);
  }
  return m;
}

}  // namespace

// Positions must lie on the board, as they are used as indices unchecked. The tents only raise the
// hints and are not stored; the player's board starts empty.
TentsGame TentsGame::fromTents(int n, const QList<TentsPos>& trees, const QList<TentsPos>& tents) {
  TentsGame game;
  game.size = n;
  game.trees = QList<QList<bool>>(n, QList<bool>(n, false));
  for (const TentsPos& p : trees) game.trees[p.row][p.col] = true;
  game.rowHints = QList<int>(n, 0);
  game.colHints = QList<int>(n, 0);
  for (const TentsPos& p : tents) {
    ++game.rowHints[p.row];
    ++game.colHints[p.col];
  }
  game.player = QList<QList<TentsMark>>(n, QList<TentsMark>(n, TentsMark::empty));
  return game;
}

// Takes cells in random order and keeps each one that touches no tent kept so far, until there are
// k. Nothing is taken back, so a try can end short of k even where another arrangement would fit;
// generate answers that with a new try.
std::optional<TentsGame> TentsGame::tryGenerate(int n, int k, GameRandom& random) {
  QList<TentsPos> all;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) all << TentsPos{r, c};
  random.shuffle(all);
  QList<TentsPos> tents;
  for (const TentsPos& p : all) {
    if (tents.size() >= k) break;
    bool free = true;
    // Rows and columns both at most 1 apart means touching, diagonals included: (2,2) blocks (3,3)
    // but not (2,4).
    for (const TentsPos& t : tents)
      if (std::abs(t.row - p.row) <= 1 && std::abs(t.col - p.col) <= 1) free = false;
    if (free) tents << p;
  }
  if (tents.size() < k) return std::nullopt;
  QSet<TentsPos> tentSet(tents.begin(), tents.end());
  // Cells already given to a tent as its tree. Skipping them keeps the trees distinct, so there
  // are exactly k and the one-to-one pairing exists.
  QSet<TentsPos> used;
  QList<TentsPos> trees;
  for (const TentsPos& tent : tents) {
    QList<TentsPos> around = tentsOrthogonal(tent.row, tent.col, n);
    random.shuffle(around);
    std::optional<TentsPos> chosen;
    for (const TentsPos& p : around) {
      if (!tentSet.contains(p) && !used.contains(p)) {
        chosen = p;
        break;
      }
    }
    // One tent without a free neighbour drops the whole try, because a board with fewer trees than
    // tents could not be paired.
    if (!chosen) return std::nullopt;
    used.insert(*chosen);
    trees << *chosen;
  }
  return fromTents(n, trees, tents);
}

TentsGame TentsGame::fallback(int n, int k) {
  // Tents on every second cell of every second row, each with its tree right below: no two touch.
  QList<TentsPos> tents;
  QList<TentsPos> trees;
  // The bound r + 1 < n keeps the tree row on the board. For n = 5 the tents go to rows 0 and 2,
  // columns 0, 2 and 4, which is room for 6.
  for (int r = 0; r + 1 < n && tents.size() < k; r += 2) {
    for (int c = 0; c < n && tents.size() < k; c += 2) {
      tents << TentsPos{r, c};
      trees << TentsPos{r + 1, c};
    }
  }
  return fromTents(n, trees, tents);
}

// All tries draw from the same generator, so each continues its sequence and sees a different
// shuffle.
TentsGame TentsGame::generate(int n, int k) {
  GameRandom& random = GameRandom::forClass(u"tents_trees");
  for (int attempt = 0; attempt < 200; ++attempt)
    if (std::optional<TentsGame> game = tryGenerate(n, k, random)) return *game;
  return fallback(n, k);
}

void TentsGame::tap(int row, int col) {
  // The range tests must come before trees[row][col], which would otherwise be read outside the
  // board.
  if (isWon || row < 0 || col < 0 || row >= size || col >= size || trees[row][col]) return;
  TentsMark& mark = player[row][col];
  mark = mark == TentsMark::empty  ? TentsMark::tent
         : mark == TentsMark::tent ? TentsMark::grass
                                   : TentsMark::empty;
  // Checked after every change, grass and clearing included, since removing a surplus tent can
  // also complete the board.
  isWon = _validate();
}

int TentsGame::tentCountInRow(int row) const {
  int count = 0;
  for (const TentsMark mark : player[row]) count += mark == TentsMark::tent;
  return count;
}

int TentsGame::tentCountInCol(int col) const {
  int count = 0;
  for (int r = 0; r < size; ++r) count += player[r][col] == TentsMark::tent;
  return count;
}

int TentsGame::placedTents() const {
  int count = 0;
  for (int r = 0; r < size; ++r) count += tentCountInRow(r);
  return count;
}

bool TentsGame::hintsAllCorrect() const {
  for (int r = 0; r < size; ++r)
    if (tentCountInRow(r) != rowHints[r]) return false;
  for (int c = 0; c < size; ++c)
    if (tentCountInCol(c) != colHints[c]) return false;
  return true;
}

bool TentsGame::touchesTent(int row, int col) const {
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const int r = row + dr;
      const int c = col + dc;
      // dr || dc leaves out the cell itself, so a tent does not count as touching itself.
      if ((dr || dc) && r >= 0 && c >= 0 && r < size && c < size && player[r][c] == TentsMark::tent)
        return true;
    }
  }
  return false;
}

// The cheap tests run first, and the recursive matching is reached only when the hints fit and no
// tents touch.
bool TentsGame::_validate() const {
  if (!hintsAllCorrect()) return false;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c)
      if (player[r][c] == TentsMark::tent && touchesTent(r, c)) return false;
  return _hasValidPairing();
}

namespace {

// Lists both kinds row by row. This order decides which of several possible pairings the matching
// settles on.
void tentsListTreesAndTents(const TentsGame& g, QList<TentsPos>& trees, QList<TentsPos>& tents) {
  for (int r = 0; r < g.size; ++r) {
    for (int c = 0; c < g.size; ++c) {
      if (g.trees[r][c]) trees << TentsPos{r, c};
      if (g.player[r][c] == TentsMark::tent) tents << TentsPos{r, c};
    }
  }
}

}  // namespace

bool TentsGame::_hasValidPairing() const {
  QList<TentsPos> treeList;
  QList<TentsPos> tentList;
  tentsListTreesAndTents(*this, treeList, tentList);
  // With equal counts, every tree having its own tent also means that no tent is left over, so
  // checking treeMatched alone is enough.
  if (treeList.size() != tentList.size()) return false;
  const TentsMatching m = tentsMatchTreesToTents(treeList, tentList);
  for (const bool matched : m.treeMatched)
    if (!matched) return false;
  return true;
}

// Of two tents beside a single tree, the later one in row order is reported: for a tree at (1,1)
// with tents at (0,1) and (1,0), the tree takes (0,1) and (1,0) comes back unpaired.
TentsUnpaired TentsGame::getUnpaired() const {
  QList<TentsPos> treeList;
  QList<TentsPos> tentList;
  tentsListTreesAndTents(*this, treeList, tentList);
  TentsUnpaired out;
  if (treeList.isEmpty() && tentList.isEmpty()) return out;
  const TentsMatching m = tentsMatchTreesToTents(treeList, tentList);
  for (int t = 0; t < tentList.size(); ++t)
    if (m.treeOfTent[t] < 0) out.tents.insert(tentList[t]);
  for (int i = 0; i < treeList.size(); ++i)
    if (!m.treeMatched[i]) out.trees.insert(treeList[i]);
  return out;
}

QString TentsGame::toJson() const {
  // Writes nested lists as JSON arrays; `number` turns a cell into an integer, so trees and marks
  // share the code. Marks are saved as their enum values (empty 0, tent 1, grass 2), which makes
  // the order of TentsMark part of the saved format.
  const auto grid = [](const auto& rows, auto number) {
    QString out = QStringLiteral("[");
    for (qsizetype r = 0; r < rows.size(); ++r) {
      if (r > 0) out += u',';
      out += u'[';
      for (qsizetype c = 0; c < rows[r].size(); ++c) {
        if (c > 0) out += u',';
        out += QString::number(number(rows[r][c]));
      }
      out += u']';
    }
    return out + u']';
  };
  return QStringLiteral(
             "{\"size\":%1,\"trees\":%2,\"rowHints\":%3,\"colHints\":%4,\"player\":%5,"
             "\"isWon\":%6}")
      .arg(size)
      .arg(grid(trees, [](bool t) { return t ? 1 : 0; }))
      .arg(arcade_json::list(rowHints))
      .arg(arcade_json::list(colHints))
      .arg(grid(player, [](TentsMark m) { return int(m); }))
      .arg(isWon ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// A size × size grid of integers from `low` to `high`.
QList<QList<int>> tentsReadGrid(const QJsonObject& object, const QString& key, int size, int low,
                                int high) {
  const QJsonArray rows = arcade_json::readArray(object, key);
  if (rows.size() != size)
    arcade_json::fail(QStringLiteral("\"%1\" does not hold %2 rows").arg(key).arg(size));
  QList<QList<int>> out;
  for (const QJsonValue& row : rows) {
    if (!row.isArray() || row.toArray().size() != size)
      arcade_json::fail(
          QStringLiteral("\"%1\" holds a row that is not %2 cells").arg(key).arg(size));
    QList<int> cells;
    for (const QJsonValue& cell : row.toArray()) {
      // The range is checked before the cast, because converting a double that does not fit an int
      // is undefined.
      if (!arcade_json::isWholeNumber(cell, low, high))
        arcade_json::fail(QStringLiteral("\"%1\" holds a value that is not from %2 to %3")
                              .arg(key)
                              .arg(low)
                              .arg(high));
      cells << int(cell.toDouble());
    }
    out << cells;
  }
  return out;
}

}  // namespace

TentsGame TentsGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  TentsGame game;
  // Read first, because every later check measures rows, hints and cells against it.
  game.size = int(arcade_json::readInt(object, QStringLiteral("size"), 1, 30));
  const int n = game.size;
  // Any number is no tree but 1, as the boards have always been read.
  for (const QList<int>& row :
       tentsReadGrid(object, QStringLiteral("trees"), n, std::numeric_limits<int>::min(),
                     std::numeric_limits<int>::max())) {
    QList<bool> cells;
    for (const int cell : row) cells << (cell == 1);
    game.trees << cells;
  }
  game.rowHints = arcade_json::readIntList(object, QStringLiteral("rowHints"), 0, n);
  game.colHints = arcade_json::readIntList(object, QStringLiteral("colHints"), 0, n);
  if (game.rowHints.size() != n || game.colHints.size() != n)
    arcade_json::fail(QStringLiteral("the hints do not hold %1 numbers").arg(n));
  for (const QList<int>& row : tentsReadGrid(object, QStringLiteral("player"), n, 0, 2)) {
    QList<TentsMark> marks;
    // The grid was read with the limits 0 to 2, so each number is one of the three marks.
    for (const int mark : row) marks << TentsMark(mark);
    game.player << marks;
  }
  // tap never marks a tree cell, so play cannot produce such a board.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (game.trees[r][c] && game.player[r][c] != TentsMark::empty)
        arcade_json::fail(QStringLiteral("a tree cell holds a mark"));
  const QJsonValue won = arcade_json::required(object, QStringLiteral("isWon"));
  if (!won.isBool()) arcade_json::fail(QStringLiteral("\"isWon\" is not true or false"));
  game.isWon = won.toBool();
  return game;
}
