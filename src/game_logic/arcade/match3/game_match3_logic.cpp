/*
 * Plays a match-three game on an 8×8 board held as one list, where a tile is its special times 8
 * plus its kind and −1 marks a cell emptied during a move. trySwap() drives a turn: it either
 * gathers the cells that a pair of specials or a colour bomb clears, or swaps two tiles that must
 * then line up. resolveCascades() repeats finding, clearing, scoring and refilling until nothing
 * lines up, recording a step for each wave. Only then does checkEndAndShuffle() decide whether the
 * game ends or the board needs mixing. Tiles and random choices come from the one draw function,
 * so the order of draws determines the course of a game.
 */
#include "game_logic/arcade/match3/game_match3_logic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <climits>
#include <memory>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

constexpr int N = GameMatch3Logic::kSize;
constexpr int kCells = GameMatch3Logic::kCells;

// Cells count row by row from the top left: cell 19 is row 2, column 3.
int rowOf(int cell) { return cell / N; }
int columnOf(int cell) { return cell % N; }

// The kind a cell lines up by: none (−1) for an empty cell and for a colour bomb.
int matchable(int value) {
  // Callers treat −1 as no kind and test for kind >= 0, so neighbouring empty cells or colour
  // bombs never form a match with each other.
  if (value < 0 || GameMatch3Logic::specialOf(value) == GameMatch3Logic::colorBomb) return -1;
  return GameMatch3Logic::kindOf(value);
}

// A run of three or more in a row or a column (cells in scan order), or a 2×2 square.
struct Match {
  QList<int> cells;
  bool square = false;
};

// Rows top to bottom, then columns left to right, then the squares by their top-left cell.
QList<Match> findMatches(const QList<int>& board) {
  QList<Match> matches;
  // cellAt turns a position along the line into a board index, which lets one loop serve both rows
  // and columns.
  const auto scanLine = [&](auto cellAt) {
    int start = 0;
    while (start < N) {
      const int kind = matchable(board[cellAt(start)]);
      // When the kind is −1 the loop below does not advance, so such a cell is passed over singly.
      int end = start + 1;
      while (end < N && kind >= 0 && matchable(board[cellAt(end)]) == kind) ++end;
      // A run is taken at its full length: five alike give one match of five, not three
      // overlapping ones of three. specialFor() relies on that length.
      if (kind >= 0 && end - start >= 3) {
        Match run;
        for (int i = start; i < end; ++i) run.cells << cellAt(i);
        matches << run;
      }
      // The next run starts at the cell that broke this one, so runs in one line never overlap.
      start = end;
    }
  };
  for (int row = 0; row < N; ++row) scanLine([row](int i) { return row * N + i; });
  for (int column = 0; column < N; ++column) scanLine([column](int i) { return i * N + column; });
  // Both loops stop one short of the edge so that the right, lower and diagonal neighbours exist.
  // A square may overlap runs and other squares: a block of 2×3 gives two squares and two runs,
  // which groupMatches() then joins.
  for (int row = 0; row < N - 1; ++row) {
    for (int column = 0; column < N - 1; ++column) {
      const int i = row * N + column;
      const int kind = matchable(board[i]);
      if (kind >= 0 && matchable(board[i + 1]) == kind && matchable(board[i + N]) == kind &&
          matchable(board[i + N + 1]) == kind)
        matches << Match{{i, i + 1, i + N, i + N + 1}, true};
    }
  }
  return matches;
}

bool anyMatch(const QList<int>& board) { return !findMatches(board).isEmpty(); }

// Tries the exchange on the board itself and undoes it before returning, so the caller's board
// ends as it began but must be writable meanwhile.
bool exchangeLinesUp(QList<int>& board, int a, int b) {
  std::swap(board[a], board[b]);
  const bool hit = anyMatch(board);
  std::swap(board[a], board[b]);
  return hit;
}

// The right neighbour (same row) and then the lower one, where they exist.
QList<int> forwardNeighbours(int cell) {
  // Looking only right and down visits each neighbouring pair once, 112 pairs on the full board,
  // instead of twice.
  QList<int> out;
  if (columnOf(cell) < N - 1) out << cell + 1;
  if (rowOf(cell) < N - 1) out << cell + N;
  return out;
}

// The board is taken by value because the trial exchanges write to it.
bool hasValidMoveOn(QList<int> board) {
  // A colour bomb needs no line: trySwap() accepts its exchange with a neighbour of any kind.
  for (int value : board)
    if (GameMatch3Logic::specialOf(value) == GameMatch3Logic::colorBomb) return true;
  for (int cell = 0; cell < kCells; ++cell)
    for (int other : forwardNeighbours(cell))
      if (exchangeLinesUp(board, cell, other)) return true;
  return false;
}

using Group = QList<Match>;

// Joins matches that share a cell, so that crossing runs earn one special together. A match goes
// to the first group it touches, or else starts a new one. Rows are found before columns, so in an
// L the row is the group's first match and the column its second.
QList<Group> groupMatches(const QList<Match>& matches) {
  QList<Group> groups;
  for (const Match& match : matches) {
    // Points into groups, which is appended to only when no home was found, so the pointer is not
    // used after the list has grown.
    Group* home = nullptr;
    for (Group& group : groups) {
      for (const Match& member : group) {
        if (std::any_of(match.cells.begin(), match.cells.end(),
                        [&](int cell) { return member.cells.contains(cell); })) {
          home = &group;
          break;
        }
      }
      if (home) break;
    }
    if (home)
      *home << match;
    else
      groups << Group{match};
  }
  return groups;
}

int specialFor(const Group& group) {
  // The tests run from the strongest shape down. A run of five gives a colour bomb even when it is
  // crossed; a row of four crossed by a column of three gives a bomb and not a row clearer,
  // because the group size is tested before the length.
  for (const Match& match : group)
    if (match.cells.size() >= 5) return GameMatch3Logic::colorBomb;
  if (group.size() >= 2) return GameMatch3Logic::bomb;
  const Match& only = group.first();
  if (only.cells.size() != 4) return GameMatch3Logic::plain;
  if (only.square) return GameMatch3Logic::bomb;
  // Cells are in scan order, so the second is the first plus 1 in a row and plus 8 in a column.
  return only.cells[1] == only.cells[0] + 1 ? GameMatch3Logic::rowClearer
                                            : GameMatch3Logic::columnClearer;
}

bool groupHolds(const Group& group, int cell) {
  return std::any_of(group.begin(), group.end(),
                     [cell](const Match& match) { return match.cells.contains(cell); });
}

int creationPosition(const Group& group, int special, bool firstWaveOfSwap, int a, int b) {
  // After a player's swap the new special appears at one of the two swapped cells, with a tried
  // before b; in later waves the shape alone decides.
  if (firstWaveOfSwap) {
    if (groupHolds(group, a)) return a;
    if (groupHolds(group, b)) return b;
  }
  // The second match joined the group while the first was its only member, so the two share a cell
  // and the special sits where they cross.
  if (special == GameMatch3Logic::bomb && group.size() >= 2) {
    for (int cell : group[0].cells)
      if (group[1].cells.contains(cell)) return cell;
  }
  const Match* longest = &group.first();
  // The strict comparison keeps the earliest of equally long matches. The special then takes the
  // cell at half the length, index 2 for a run of four or five.
  for (const Match& match : group)
    if (match.cells.size() > longest->cells.size()) longest = &match;
  return longest->cells[longest->cells.size() / 2];
}

// The flags answer membership at once while the list keeps the order of adding; both must change
// together.
void addCell(QList<int>& set, QList<bool>& inSet, int cell) {
  if (inSet[cell]) return;
  inSet[cell] = true;
  set << cell;
}

QList<int> rowCells(int row) {
  QList<int> cells;
  for (int column = 0; column < N; ++column) cells << row * N + column;
  return cells;
}

QList<int> columnCells(int column) {
  QList<int> cells;
  for (int row = 0; row < N; ++row) cells << row * N + column;
  return cells;
}

// The cells of the square of `radius` around `cell`, clipped at the edges, in index order.
QList<int> blockCells(int cell, int radius) {
  // Radius 1 gives 3×3 and radius 2 gives 5×5 cells; in a corner, radius 1 leaves 4.
  QList<int> cells;
  for (int row = std::max(0, rowOf(cell) - radius); row <= std::min(N - 1, rowOf(cell) + radius);
       ++row)
    for (int column = std::max(0, columnOf(cell) - radius);
         column <= std::min(N - 1, columnOf(cell) + radius); ++column)
      cells << row * N + column;
  return cells;
}

// Five specials with eight slots each make 40 codes, but slots at or above kKinds stand for no
// tile and are refused.
bool isValidTile(qint64 value) {
  return value >= 0 && value < 5 * 8 &&
         GameMatch3Logic::kindOf(int(value)) < GameMatch3Logic::kKinds;
}

}  // namespace

QString match3VariantId(Match3Variant variant) {
  switch (variant) {
    case Match3Variant::timed:
      return QStringLiteral("timed");
    case Match3Variant::endless:
      return QStringLiteral("endless");
    case Match3Variant::moves:
      break;
  }
  return QStringLiteral("moves");
}

Match3Variant match3VariantFromId(const QString& id) {
  if (id == u"timed") return Match3Variant::timed;
  if (id == u"endless") return Match3Variant::endless;
  // An unknown id falls back to moves, which is also how fromJson() treats a missing variant.
  return Match3Variant::moves;
}

Match3Draw match3GameRandomDraw() {
  // The generator is shared because the returned function may be copied: all copies continue one
  // series rather than each repeating the same numbers.
  auto random = std::make_shared<GameRandom>(GameRandom::fresh(u"match3"));
  return [random](int bound) { return random->nextInt(bound); };
}

GameMatch3Logic::GameMatch3Logic(QList<int> board, QString emojiSet, Match3Variant variant,
                                 Match3Draw draw)
    : variant(variant),
      emojiSet(std::move(emojiSet)),
      board(std::move(board)),
      _draw(draw ? std::move(draw) : match3GameRandomDraw()) {}

GameMatch3Logic GameMatch3Logic::create(Match3Variant variant, const QString& emojiSet,
                                        Match3Draw draw) {
  GameMatch3Logic game({}, emojiSet, variant, std::move(draw));
  // generateBoard() rules out ready matches but does not ensure that a move exists, so boards are
  // made until one has a move.
  do {
    game.board = game.generateBoard();
  } while (!game.hasValidMove());
  return game;
}

QList<int> GameMatch3Logic::generateBoard() {
  QList<int> fresh(kCells, 0);
  for (int cell = 0; cell < kCells; ++cell) {
    const int row = rowOf(cell);
    const int column = columnOf(cell);
    int kind = 0;
    // Filling goes row by row, so only the cells to the left and above can complete a match. The
    // run to the left and the square both refuse the left neighbour's kind, and the run above
    // refuses the upper one's, so at most two kinds are refused and the loop ends once a third is
    // drawn.
    for (;;) {
      kind = draw(kKinds);
      const bool rowRun = column >= 2 && fresh[cell - 1] == kind && fresh[cell - 2] == kind;
      const bool columnRun = row >= 2 && fresh[cell - N] == kind && fresh[cell - 2 * N] == kind;
      const bool square = row >= 1 && column >= 1 && fresh[cell - 1] == kind &&
                          fresh[cell - N] == kind && fresh[cell - N - 1] == kind;
      if (!rowRun && !columnRun && !square) break;
    }
    fresh[cell] = kind;
  }
  return fresh;
}

bool GameMatch3Logic::hasValidMove() const { return hasValidMoveOn(board); }

std::optional<std::pair<int, int>> GameMatch3Logic::findHint() const {
  // Hints come in the order colour bomb, two neighbouring specials, ordinary match. The first two
  // need no trial, since trySwap() accepts them whatever their kinds.
  for (int cell = 0; cell < kCells; ++cell) {
    if (specialOf(board[cell]) != colorBomb) continue;
    for (int other : forwardNeighbours(cell))
      if (board[other] >= 0) return std::pair{cell, other};
  }
  for (int cell = 0; cell < kCells; ++cell) {
    if (specialOf(board[cell]) == plain) continue;
    for (int other : forwardNeighbours(cell))
      if (specialOf(board[other]) != plain) return std::pair{cell, other};
  }
  // A copy, because this method is const and the trial exchanges write to the board.
  QList<int> probe = board;
  for (int cell = 0; cell < kCells; ++cell)
    for (int other : forwardNeighbours(cell))
      if (exchangeLinesUp(probe, cell, other)) return std::pair{cell, other};
  return std::nullopt;
}

void GameMatch3Logic::shuffle() {
  for (int attempt = 0; attempt < kShuffleTries; ++attempt) {
    // A Fisher–Yates shuffle: going from the end, each cell trades with one drawn from position 0
    // up to itself. Tiles only change places, so specials survive.
    for (qsizetype i = board.size() - 1; i > 0; --i) {
      const qsizetype j = draw(int(i + 1));
      if (j != i) std::swap(board[i], board[j]);
    }
    // The new order must have no ready match, which would clear without a move, and must offer at
    // least one move.
    if (!anyMatch(board) && hasValidMove()) return;
  }
  // Some sets of tiles may hardly allow such an order, hence the limit on tries. The fresh board
  // consists of plain tiles only, so specials are lost on this path.
  do {
    board = generateBoard();
  } while (!hasValidMove());
}

Match3SwapResult GameMatch3Logic::trySwap(int a, int b) {
  Match3SwapResult result;
  if (isGameOver || a < 0 || b < 0 || a >= kCells || b >= kCells) return result;
  // Comparing rows as well as columns matters: cells 7 and 8 follow each other in the list but lie
  // at opposite edges.
  const bool sideBySide = rowOf(a) == rowOf(b) && std::abs(columnOf(a) - columnOf(b)) == 1;
  const bool aboveBelow = columnOf(a) == columnOf(b) && std::abs(rowOf(a) - rowOf(b)) == 1;
  if (!sideBySide && !aboveBelow) return result;

  const int sa = specialOf(board[a]);
  const int sb = specialOf(board[b]);
  // Two specials are tested first, so a colour bomb beside another special is combined and does
  // not take the single-bomb path. On both paths the tiles stay where they are; only the plain
  // path below swaps them.
  if (sa != plain && sb != plain) {
    ++movesUsed;
    result.steps = resolveCascades(combineSpecials(a, b, sa, sb), a, b);
  } else if (sa == colorBomb || sb == colorBomb) {
    ++movesUsed;
    result.steps = resolveCascades(colorBombTargets(a, b), a, b);
  } else {
    std::swap(board[a], board[b]);
    if (!anyMatch(board)) {
      // A swap that lines nothing up is undone before returning and costs no move.
      std::swap(board[a], board[b]);
      return result;
    }
    ++movesUsed;
    // Without a given set, the first wave searches the board itself and uses a and b to place any
    // new special.
    result.steps = resolveCascades(std::nullopt, a, b);
  }
  result.accepted = true;
  // Must follow the cascades, because both the end of the game and the need to shuffle are judged
  // on the settled board.
  result.shuffled = checkEndAndShuffle();
  return result;
}

QList<int> GameMatch3Logic::colorBombTargets(int a, int b) {
  const int bombCell = specialOf(board[a]) == colorBomb ? a : b;
  const int partner = bombCell == a ? b : a;
  ++specialsTriggered;
  // The bomb becomes a plain tile before it is cleared; otherwise expandSpecials() would set it
  // off again with a drawn kind. That is also why it is counted here.
  board[bombCell] = kindOf(board[bombCell]);
  const int kind = kindOf(board[partner]);
  QList<int> set{bombCell};
  for (int cell = 0; cell < kCells; ++cell) {
    const int value = board[cell];
    // The partner has this kind itself and so is included. Row clearers, column clearers and bombs
    // of the kind are included too, and expandSpecials() sets them off.
    if (cell != bombCell && value >= 0 && specialOf(value) != colorBomb && kindOf(value) == kind)
      set << cell;
  }
  return set;
}

QList<int> GameMatch3Logic::combineSpecials(int a, int b, int sa, int sb) {
  // Puts a lone colour bomb into a, so the cases below need to look for it on one side only.
  if (sb == colorBomb && sa != colorBomb) {
    std::swap(a, b);
    std::swap(sa, sb);
  }
  specialsTriggered += 2;
  QList<int> set;
  QList<bool> inSet(kCells, false);
  const auto addAll = [&](const QList<int>& cells) {
    for (int cell : cells) addCell(set, inSet, cell);
  };
  if (sa == colorBomb && sb == colorBomb) {
    // Both become plain so that neither draws a kind later on. The other specials on the board
    // still go off in expandSpecials(), though with every cell already in the set they add none.
    board[a] = kindOf(board[a]);
    board[b] = kindOf(board[b]);
    for (int cell = 0; cell < kCells; ++cell)
      if (board[cell] >= 0) addCell(set, inSet, cell);
    return set;
  }
  if (sa == colorBomb) {
    // Every tile of the partner's kind becomes the partner's special, so all of them go off.
    const int kind = kindOf(board[b]);
    board[a] = kindOf(board[a]);
    board[b] = kindOf(board[b]);
    addCell(set, inSet, a);
    addCell(set, inSet, b);
    for (int cell = 0; cell < kCells; ++cell)
      if (board[cell] >= 0 && specialOf(board[cell]) == plain && kindOf(board[cell]) == kind)
        addCell(set, inSet, cell);
    // Runs after the set is complete and also gives b its special back, since b was made plain
    // above. With kind 2 and a bomb as partner, each plain 2 in the set becomes bomb * 8 + 2 and
    // goes off in expandSpecials().
    for (int cell : set)
      if (specialOf(board[cell]) == plain && kindOf(board[cell]) == kind)
        board[cell] = sb * 8 + kind;
    return set;
  }
  const bool lines =
      (sa == rowClearer && sb == columnClearer) || (sa == columnClearer && sb == rowClearer);
  if (lines) {
    // With a at row 3, column 3 and b at row 3, column 4, this takes row 3 and column 4, 15 cells
    // in all; addCell() keeps the crossing from being taken twice.
    addAll(rowCells(rowOf(a)));
    addAll(columnCells(columnOf(b)));
  } else if (sa == rowClearer || sb == rowClearer) {
    // Reached by two row clearers or by one with a bomb: three rows around a's, or two when a lies
    // in the top or bottom row.
    for (int row = std::max(0, rowOf(a) - 1); row <= std::min(N - 1, rowOf(a) + 1); ++row)
      addAll(rowCells(row));
  } else if (sa == columnClearer || sb == columnClearer) {
    // The larger column is the centre, so a pair in columns 3 and 4 clears columns 3 to 5.
    const int c = std::max(columnOf(a), columnOf(b));
    for (int column = std::max(0, c - 1); column <= std::min(N - 1, c + 1); ++column)
      addAll(columnCells(column));
  } else {
    // Only two bombs are left here, and they clear 5×5 cells around a.
    addAll(blockCells(a, 2));
  }
  return set;
}

// Sets off every special among the cells to be cleared, and in turn those they hit. New cells are
// added to removal in place, and the number returned is what resolveCascades() scores as extras.
// The board is only read here, so each special is still seen as it stood before clearing.
int GameMatch3Logic::expandSpecials(QList<int>& removal, QList<bool>& inRemoval,
                                    const QList<bool>& isCreation) {
  QList<int> stack = removal;
  int extra = 0;
  while (!stack.isEmpty()) {
    const int cell = stack.takeLast();
    const int value = board[cell];
    if (value < 0) continue;
    QList<int> targets;
    switch (specialOf(value)) {
      case rowClearer:
        targets = rowCells(rowOf(cell));
        break;
      case columnClearer:
        targets = columnCells(columnOf(cell));
        break;
      case bomb:
        targets = blockCells(cell, 1);
        break;
      case colorBomb: {
        // A colour bomb hit by another tile has no partner to name a kind, so one is drawn. If no
        // tile of that kind is on the board, it adds nothing and is not counted.
        const int kind = draw(kKinds);
        for (int other = 0; other < kCells; ++other) {
          const int v = board[other];
          if (v >= 0 && specialOf(v) != colorBomb && kindOf(v) == kind) targets << other;
        }
        break;
      }
      default:
        break;
    }
    if (targets.isEmpty()) continue;
    ++specialsTriggered;
    for (int target : targets) {
      // Cells about to hold a new special are spared. The removal flag lets a cell onto the stack
      // only once, so two clearers that hit each other do not loop.
      if (isCreation[target] || inRemoval[target]) continue;
      addCell(removal, inRemoval, target);
      stack << target;
      ++extra;
    }
  }
  return extra;
}

QList<int> GameMatch3Logic::applyGravityAndRefill() {
  QList<int> drops(kCells, 0);
  for (int column = 0; column < N; ++column) {
    // The lowest cell not yet filled. Going upwards from the bottom keeps the order of the tiles
    // and never writes over one still to be moved.
    int target = N - 1;
    for (int row = N - 1; row >= 0; --row) {
      const int value = board[row * N + column];
      if (value < 0) continue;
      // Emptied before the tile is written, because target may be this same row; the other way
      // round would erase a tile that does not fall.
      board[row * N + column] = -1;
      board[target * N + column] = value;
      drops[target * N + column] = target - row;
      --target;
    }
    // The number of cells left empty at the top. If rows 5 and 6 were cleared, the tile from row 4
    // lands in row 6 with a drop of 2, and two new tiles fill rows 0 and 1, each with a drop of 2
    // as if it came from above the board.
    const int fresh = target + 1;
    for (int row = 0; row < fresh; ++row) {
      board[row * N + column] = draw(kKinds);
      drops[row * N + column] = fresh;
    }
  }
  return drops;
}

QList<Match3Step> GameMatch3Logic::resolveCascades(std::optional<QList<int>> initial, int a,
                                                   int b) {
  QList<Match3Step> steps;
  for (int wave = 1;; ++wave) {
    QList<int> removal;
    QList<bool> inRemoval(kCells, false);
    QList<bool> isCreation(kCells, false);
    QList<Creation> creations;
    int base = 0;
    // A set from a special scores 10 for each distinct cell; it makes no new specials and adds
    // nothing to matchesTotal.
    if (wave == 1 && initial) {
      for (int cell : *initial) addCell(removal, inRemoval, cell);
      base = 10 * int(removal.size());
    } else {
      const QList<Group> groups = groupMatches(findMatches(board));
      if (groups.isEmpty()) break;
      const bool firstWaveOfSwap = wave == 1 && !initial;
      for (const Group& group : groups) {
        for (const Match& match : group) {
          // Points go by match, not by cell: two crossing runs of three give 60, though they cover
          // only five cells.
          base += 10 * int(match.cells.size());
          for (int cell : match.cells) addCell(removal, inRemoval, cell);
        }
        matchesTotal += int(group.size());
        const int special = specialFor(group);
        if (special != plain) {
          const int at = creationPosition(group, special, firstWaveOfSwap, a, b);
          // The new special keeps the kind of the tile at that spot. The value waits in creations,
          // since expandSpecials() still has to read the old board.
          creations << Creation{at, special * 8 + kindOf(board[at])};
          isCreation[at] = true;
        }
      }
      // A tile that becomes a special stays on the board.
      removal.removeIf([&](int cell) { return isCreation[cell]; });
      // Keeps the flags in step with the list just shortened.
      for (const Creation& creation : creations) inRemoval[creation.cell] = false;
    }
    const int extra = expandSpecials(removal, inRemoval, isCreation);
    // The wave number multiplies everything: a run of three with 5 extra cells in the second wave
    // gives 2 * (30 + 25) = 110.
    const int points = wave * (base + 5 * extra);
    score += points;
    maxCombo = std::max(maxCombo, wave);
    // Clearing and placing come before gravity, so a new special falls along with the tiles above
    // the gaps.
    for (int cell : removal) board[cell] = -1;
    for (const Creation& creation : creations) board[creation.cell] = creation.value;
    Match3Step step;
    step.removed = removal;
    // The list is in the order the cells were found, which depends on how specials set each other
    // off; the step gives them in index order.
    std::sort(step.removed.begin(), step.removed.end());
    step.points = points;
    step.drops = applyGravityAndRefill();
    // A copy of the refilled board for each wave, so the steps can be shown one after another once
    // the whole cascade has been worked out.
    step.board = board;
    steps << step;
  }
  return steps;
}

bool GameMatch3Logic::checkEndAndShuffle() {
  // The move limit is tested before anything else, so a game that has just ended is not shuffled.
  if (variant == Match3Variant::moves && movesUsed >= kMoves) isGameOver = true;
  if (isGameOver || hasValidMove()) return false;
  // A board without moves ends an endless game, while the other variants get a shuffle, reported
  // by returning true.
  if (variant == Match3Variant::endless) {
    isGameOver = true;
    return false;
  }
  shuffle();
  return true;
}

QString GameMatch3Logic::toJson() const {
  return QStringLiteral(
             "{\"variant\":\"%1\",\"emojiSet\":%2,\"board\":%3,\"score\":%4,\"movesUsed\":%5,"
             "\"matchesTotal\":%6,\"maxCombo\":%7,\"specialsTriggered\":%8,\"isGameOver\":%9}")
      .arg(match3VariantId(variant), arcade_json::quoted(emojiSet), arcade_json::list(board))
      .arg(score)
      .arg(movesUsed)
      .arg(matchesTotal)
      .arg(maxCombo)
      .arg(specialsTriggered)
      .arg(arcade_json::boolean(isGameOver));
}

GameMatch3Logic GameMatch3Logic::fromJson(const QString& text, Match3Draw draw) {
  using namespace arcade_json;
  const QJsonObject object = parseObject(text);
  const QJsonValue variantValue = object.value(u"variant");
  const Match3Variant variant = match3VariantFromId(variantValue.toString());
  QString emojiSet = QStringLiteral("camp");
  const QJsonValue emojiValue = object.value(u"emojiSet");
  // A missing or null set keeps the default, but a value of another type fails.
  if (emojiValue.isString())
    emojiSet = emojiValue.toString();
  else if (!emojiValue.isUndefined() && !emojiValue.isNull())
    fail(QStringLiteral("\"emojiSet\" is not a text"));

  const QJsonArray cells = readArray(object, QStringLiteral("board"));
  // The length is checked before the game is built, because the board methods index all cells
  // without checking.
  if (cells.size() != kCells) fail(QStringLiteral("\"board\" does not hold 64 tiles"));
  QList<int> board;
  for (const QJsonValue& cell : cells) {
    // The whole-number test comes first, so the conversion sees neither fractions nor values
    // outside 0 to 39. An emptied cell, −1, is refused as well: between moves the board is full.
    if (!isWholeNumber(cell, 0, 39) || !isValidTile(qint64(cell.toDouble())))
      fail(QStringLiteral("\"board\" holds a value that is no tile"));
    board << int(cell.toDouble());
  }
  GameMatch3Logic game(std::move(board), std::move(emojiSet), variant, std::move(draw));
  game.score = int(readInt(object, QStringLiteral("score"), 0, INT_MAX));
  game.movesUsed = int(readInt(object, QStringLiteral("movesUsed"), 0, INT_MAX));
  game.matchesTotal = int(readInt(object, QStringLiteral("matchesTotal"), 0, INT_MAX));
  game.maxCombo = int(readInt(object, QStringLiteral("maxCombo"), 0, INT_MAX));
  const QJsonValue specials = object.value(u"specialsTriggered");
  // This counter may be missing or null and then keeps its initial value; the four above go
  // straight to readInt().
  if (!specials.isUndefined() && !specials.isNull())
    game.specialsTriggered = int(readInt(object, QStringLiteral("specialsTriggered"), 0, INT_MAX));
  game.isGameOver = readBool(object, QStringLiteral("isGameOver"));
  return game;
}
