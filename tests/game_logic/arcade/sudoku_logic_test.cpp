// Sudoku: the generator checked against an independent solver (qqwing) and against a plain
// search, the entry rules, the score and the state text.

#include "game_logic/arcade/sudoku/sudoku_logic.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include "game_logic/arcade/game_random.h"

namespace {

// Checks Sudoku generation, play, scoring and saving by comparing SudokuGame with answers worked
// out another way. Generated boards go as 81-character lines to the external qqwing program, and
// sudokuCountSolutions is compared with the slow but simple plainCount. The remaining tests play
// entries on a fixed board or turn a game into text and back, including damaged text that must be
// refused. The random seed is static state shared by all of them: the fixture sets it before each
// test and resets it afterwards, and a test that needs a particular board sets its own seed just
// before newGame.
class SudokuLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(11); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

// Writes the board in reading order with a dot for an empty cell, the form qqwing takes. A full
// board gives 81 digits, which can be compared directly with the solution qqwing prints.
QString oneLine(const SudokuGrid& grid) {
  QString line;
  for (int v : grid) line += v == 0 ? QChar(u'.') : QChar(u'0' + v);
  return line;
}

int filled(const SudokuGrid& grid) { return int(81 - std::count(grid.begin(), grid.end(), 0)); }

// The search as a plain cell-by-cell transcription: first empty cell in reading order, values 1
// to 9, capped at two.
bool plainValid(const SudokuGrid& g, int row, int col, int value) {
  // One loop covers both lines through the cell: k runs along the row as a column and down the
  // column as a row.
  for (int k = 0; k < 9; ++k)
    if (g[9 * row + k] == value || g[9 * k + col] == value) return false;
  // Integer division rounds down to the first row of the box: row 7 gives 3 * (7 / 3) = 6, so rows
  // 6 to 8 are searched.
  for (int r = 3 * (row / 3); r < 3 * (row / 3) + 3; ++r)
    for (int c = 3 * (col / 3); c < 3 * (col / 3) + 3; ++c)
      if (g[9 * r + c] == value) return false;
  return true;
}

// Takes the number of solutions found so far and returns it with those below this board added,
// stopping at two because that already disproves uniqueness. The board is changed during the
// search but is back as it was on return.
int plainCount(SudokuGrid& g, int count) {
  if (count >= 2) return count;
  const auto empty = std::find(g.begin(), g.end(), 0);
  // A board without empty cells counts as one solution, with no check that its givens agree.
  // Values are tested only when the search places them.
  if (empty == g.end()) return count + 1;
  const int i = int(empty - g.begin());
  for (int v = 1; v <= 9; ++v) {
    if (!plainValid(g, i / 9, i % 9, v)) continue;
    g[i] = v;
    count = plainCount(g, count);
    // The cell must be emptied before the early return below, or the caller would get back a board
    // with a leftover value.
    g[i] = 0;
    if (count >= 2) return count;
  }
  return count;
}

// Empties a rectangle a b / b a of `solution` whose two columns lie in different boxes and whose
// rows share a band: swapping a and b there gives a second solution.
SudokuGrid withSwappableRectangle(const SudokuGrid& solution) {
  for (int r1 = 0; r1 < 9; ++r1)
    for (int r2 = r1 + 1; r2 < 9 && r2 / 3 == r1 / 3; ++r2)
      for (int c1 = 0; c1 < 9; ++c1)
        for (int c2 = c1 + 1; c2 < 9; ++c2) {
          // With the rows in one band and the columns in different boxes, each of the two boxes
          // touched holds one a and one b. Swapping them therefore leaves every row, column and
          // box with the same values.
          if (c1 / 3 == c2 / 3) continue;
          if (solution[9 * r1 + c1] != solution[9 * r2 + c2] ||
              solution[9 * r1 + c2] != solution[9 * r2 + c1])
            continue;
          SudokuGrid puzzle = solution;
          for (int i : {9 * r1 + c1, 9 * r1 + c2, 9 * r2 + c1, 9 * r2 + c2}) puzzle[i] = 0;
          return puzzle;
        }
  // Without such a rectangle the full solution comes back, with 81 filled cells instead of 77;
  // callers notice by the cell count or the number of solutions.
  return solution;
}

// qqwing's answer for each line: the solution it found and how many it counted.
QList<QPair<QString, int>> qqwingSolve(const QStringList& puzzles) {
  QProcess process;
  process.start(
      QStringLiteral("qqwing"),
      {QStringLiteral("--solve"), QStringLiteral("--count-solutions"), QStringLiteral("--csv")});
  process.write((puzzles.join(u'\n') + u'\n').toLatin1());
  // Closing the channel marks the end of the input. Without it qqwing would keep waiting for more
  // puzzles and the wait below would run to its 60-second limit.
  process.closeWriteChannel();
  process.waitForFinished(60000);
  QList<QPair<QString, int>> answers;
  const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n');
  for (const QString& line : lines) {
    const QStringList fields = line.split(u',');
    // Only lines that start with an 81-character field are answers; this passes over other output
    // and the empty piece after the last line break. If qqwing fails, the list comes out short, so
    // callers check its size before indexing.
    if (fields.size() < 2 || fields[0].size() != 81) continue;
    answers.append({fields[0], fields[1].toInt()});
  }
  return answers;
}

TEST_F(SudokuLogicTest, DifficultiesAreLookedUpByIdAndUnknownIdsPlayMedium) {
  const SudokuDifficulty& pictures = SudokuDifficulty::byId(QStringLiteral("image_hard"));
  EXPECT_EQ(pictures.givens, 28);
  EXPECT_TRUE(pictures.useImages);
  EXPECT_EQ(pictures.label, QStringLiteral("Obrázky – Těžké"));
  // An empty id and an unknown one take the same fallback.
  for (const QString& id : {QString(), QStringLiteral("nightmare")}) {
    const SudokuDifficulty& d = SudokuDifficulty::byId(id);
    EXPECT_EQ(d.id, QStringLiteral("medium"));
    EXPECT_EQ(d.givens, 36);
    EXPECT_FALSE(d.useImages);
  }
  ASSERT_EQ(SudokuDifficulty::all().size(), 8);
  EXPECT_EQ(SudokuDifficulty::all()[3].id, QStringLiteral("expert"));
}

TEST_F(SudokuLogicTest, EveryPuzzleHasOneSolutionTheSameQqwingFinds) {
  // The skip leaves the whole test, so the two-solution check at its end does not run either.
  if (QStandardPaths::findExecutable(QStringLiteral("qqwing")).isEmpty())
    GTEST_SKIP() << "qqwing is not installed (scripts/install-deps installs it)";
  for (const char* id : {"easy", "medium", "hard", "expert"}) {
    SCOPED_TRACE(id);
    const SudokuDifficulty& difficulty = SudokuDifficulty::byId(QLatin1String(id));
    QStringList puzzles;
    QStringList solutions;
    int atGivens = 0;
    for (int seed = 0; seed < 200; ++seed) {
      // Each puzzle gets its own seed, 1000 to 1199, so a failing board can be dealt again.
      GameRandom::fixSeed(1000 + seed);
      const SudokuGame game = SudokuGame::newGame(difficulty);
      // The difficulty's givens are a lower bound: a puzzle may keep more cells when no further
      // one can go without losing uniqueness.
      ASSERT_GE(filled(game.puzzle), difficulty.givens);
      if (filled(game.puzzle) == difficulty.givens) ++atGivens;
      for (int i = 0; i < 81; ++i)
        if (game.puzzle[i] != 0) {
          ASSERT_EQ(game.puzzle[i], game.solution[i]);
        }
      // A new game starts with the givens alone on the playing grid.
      EXPECT_EQ(game.grid, game.puzzle);
      puzzles << oneLine(game.puzzle);
      solutions << oneLine(game.solution);
    }
    // All 200 puzzles go through one qqwing run, and answer k is matched with puzzle k by
    // position.
    const QList<QPair<QString, int>> answers = qqwingSolve(puzzles);
    ASSERT_EQ(answers.size(), 200);
    for (int k = 0; k < 200; ++k) {
      EXPECT_EQ(answers[k].second, 1) << puzzles[k].toStdString();
      EXPECT_EQ(answers[k].first, solutions[k]) << puzzles[k].toStdString();
    }
    // The dig reaches the aimed-at count in the usual case.
    EXPECT_GT(atGivens, 100);
  }
  // A puzzle with a swappable rectangle has two solutions for both counters.
  GameRandom::fixSeed(5);
  const SudokuGame game = SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("easy")));
  const SudokuGrid twice = withSwappableRectangle(game.solution);
  // 81 - 4 = 77 shows that a rectangle was found and emptied.
  ASSERT_EQ(filled(twice), 77);
  EXPECT_EQ(sudokuCountSolutions(twice), 2);
  const QList<QPair<QString, int>> answers = qqwingSolve({oneLine(twice)});
  ASSERT_EQ(answers.size(), 1);
  EXPECT_EQ(answers[0].second, 2);
}

TEST_F(SudokuLogicTest, CounterAnswersAsThePlainSearchDoes) {
  // The checks at the end address rows 0, 3 and 5 by index, so a new board belongs at the end of
  // the table.
  QList<QPair<const char*, SudokuGrid>> table;
  GameRandom::fixSeed(21);
  const SudokuGame easy = SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("easy")));
  const SudokuGame medium = SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("medium")));
  table.append({"a dug easy puzzle", easy.puzzle});
  table.append({"a dug medium puzzle", medium.puzzle});
  table.append({"the full solution", easy.solution});
  table.append({"a swappable rectangle", withSwappableRectangle(medium.solution)});
  SudokuGrid lessGiven = medium.puzzle;
  // Clears the first six givens in reading order; `taken` counts only cells that held a value.
  for (int i = 0, taken = 0; i < 81 && taken < 6; ++i)
    if (lessGiven[i] != 0) {
      lessGiven[i] = 0;
      ++taken;
    }
  table.append({"a medium puzzle with six givens fewer", lessGiven});
  SudokuGrid blocked = easy.solution;
  // Row 0 misses its first value, which now stands further down column 0: no value fits.
  const int first = blocked[0];
  // The value had to be saved in `first` before this, since it is written into column 0 two lines
  // further down.
  blocked[0] = 0;
  blocked[9 * 8 + 1] = 0;
  blocked[9 * 8] = first;
  table.append({"an empty cell that no value fits", blocked});
  SudokuGrid clash = easy.solution;
  // Row 0 still holds nine different values, but columns 0 and 1 now each contain a repeat. With
  // no cell left to fill, plainCount answers 1, and the real counter must agree.
  std::swap(clash[0], clash[1]);
  table.append({"a full board whose givens clash", clash});
  table.append({"the empty board", SudokuGrid{}});
  for (const auto& [name, grid] : table) {
    SCOPED_TRACE(name);
    // plainCount works in place and needs a board it may write to, while the table's entries are
    // const here.
    SudokuGrid copy = grid;
    EXPECT_EQ(sudokuCountSolutions(grid), plainCount(copy, 0));
  }
  // Fixed answers for three boards, so that two counters wrong in the same way would not pass.
  EXPECT_EQ(sudokuCountSolutions(table[0].second), 1);
  EXPECT_EQ(sudokuCountSolutions(table[3].second), 2);
  EXPECT_EQ(sudokuCountSolutions(table[5].second), 0);
}

TEST_F(SudokuLogicTest, PicturesMapEveryValueToADifferentNameOnlyFromNineNames) {
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight << QStringLiteral("obr_%1.png").arg(i);
  const SudokuDifficulty& pictures = SudokuDifficulty::byId(QStringLiteral("image_easy"));
  EXPECT_FALSE(SudokuGame::newGame(pictures, eight).imageMapping);
  EXPECT_FALSE(SudokuGame::newGame(pictures).imageMapping);
  QStringList twelve = eight;
  for (int i = 8; i < 12; ++i) twelve << QStringLiteral("obr_%1.png").arg(i);
  EXPECT_FALSE(
      SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("easy")), twelve).imageMapping);
  const SudokuGame game = SudokuGame::newGame(pictures, twelve);
  ASSERT_TRUE(game.imageMapping);
  // Nine keys, one for each cell value; 0 stands for an empty cell and has no picture.
  EXPECT_EQ(game.imageMapping->keys(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  QSet<QString> names;
  for (const QString& name : *game.imageMapping) {
    EXPECT_TRUE(twelve.contains(name));
    names.insert(name);
  }
  // Nine names in the set mean that no two values share a picture.
  EXPECT_EQ(names.size(), 9);
}

// Sets its own seed over the fixture's, so every test that calls it plays the same medium board.
SudokuGame fixedGame() {
  GameRandom::fixSeed(3);
  return SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("medium")));
}

TEST_F(SudokuLogicTest, EntriesCountMovesAndEveryWrongEntry) {
  SudokuGame game = fixedGame();
  int given = 0;
  while (game.puzzle[given] == 0) ++given;
  int hole = 0;
  while (game.puzzle[hole] != 0) ++hole;
  const int r = hole / 9, c = hole % 9;
  const int right = game.solution[hole];
  QList<int> wrong;
  // Collects the three smallest values that are not the solution's: for a right value of 2 these
  // are 1, 3 and 4.
  for (int v = 1; v <= 9 && wrong.size() < 3; ++v)
    if (v != right) wrong << v;

  // The next digit, with 9 wrapping to 1, always differs from the given, so the refusal comes from
  // the cell being a given and not from an unchanged value.
  EXPECT_FALSE(game.setCell(given / 9, given % 9, game.solution[given] % 9 + 1));
  EXPECT_EQ(game.grid[given], game.puzzle[given]);
  game.toggleNote(r, c, 4);
  game.toggleNote(r, c, 2);
  game.toggleNote(r, c, 4);
  game.toggleNote(r, c, 7);
  // The second toggle of 4 removed it, and the marks left are in ascending order although 4 came
  // before 2.
  EXPECT_EQ(game.notes[hole], (QList<int>{2, 7}));
  EXPECT_EQ(game.moves, 0);
  // Each value differs from the one before it, so all three entries count as moves and as
  // mistakes. The first of them also has to wipe the notes.
  for (int v : wrong) EXPECT_TRUE(game.setCell(r, c, v));
  EXPECT_TRUE(game.notes[hole].isEmpty());
  EXPECT_EQ(game.mistakes, 3);
  EXPECT_EQ(game.moves, 3);
  EXPECT_TRUE(game.isWrong(r, c));
  EXPECT_FALSE(game.setCell(r, c, wrong.last()));  // the value it holds: nothing counted
  EXPECT_EQ(game.moves, 3);
  game.toggleNote(r, c, 5);  // a filled cell takes no marks
  EXPECT_TRUE(game.notes[hole].isEmpty());
  // Clearing takes the value away but costs no move, unlike entering 0 further down, and it does
  // not take back mistakes.
  game.clearCell(r, c);
  EXPECT_EQ(game.grid[hole], 0);
  EXPECT_EQ(game.mistakes, 3);
  EXPECT_EQ(game.moves, 3);
  EXPECT_TRUE(game.setCell(r, c, right));
  EXPECT_FALSE(game.isWrong(r, c));
  EXPECT_EQ(game.mistakes, 3);
  EXPECT_EQ(game.moves, 4);
  EXPECT_TRUE(game.setCell(r, c, 0));  // erasing through an entry counts a move, no mistake
  EXPECT_EQ(game.moves, 5);
  EXPECT_EQ(game.mistakes, 3);
  game.clearCell(given / 9, given % 9);
  EXPECT_EQ(game.grid[given], game.puzzle[given]);
}

TEST_F(SudokuLogicTest, AConflictIsARepeatInRowColumnOrBoxAndSolvedIsTheSolution) {
  SudokuGame game = fixedGame();
  QList<int> holes;
  for (int i = 0; i < 81; ++i)
    if (game.puzzle[i] == 0) holes << i;
  // Every hole filled right except the last: no conflict anywhere, still not solved.
  for (int k = 0; k + 1 < holes.size(); ++k)
    game.setCell(holes[k] / 9, holes[k] % 9, game.solution[holes[k]]);
  EXPECT_FALSE(game.isSolved());
  const int last = holes.last();
  // The neighbour used below is the next column, with column 8 wrapping to 0. It already holds its
  // solution value, because this hole is the only one still open.
  const int r = last / 9, c = last % 9;
  // A value the row already holds conflicts, and so does the cell it repeats.
  const int inRow = game.solution[9 * r + (c + 1) % 9];
  game.setCell(r, c, inRow);
  EXPECT_TRUE(game.isWrongConflict(r, c));
  EXPECT_TRUE(game.isWrongConflict(r, (c + 1) % 9));
  EXPECT_TRUE(game.isWrong(r, c));
  // isWrong compares a cell with the solution, while isWrongConflict looks for repeats. The
  // neighbour is therefore in conflict and yet right.
  EXPECT_FALSE(game.isWrong(r, (c + 1) % 9));
  game.setCell(r, c, game.solution[last]);
  EXPECT_FALSE(game.isWrongConflict(r, c));
  EXPECT_TRUE(game.isSolved());
}

TEST_F(SudokuLogicTest, ScoreTable) {
  SudokuGame game = fixedGame();  // medium: 45 holes
  ASSERT_EQ(game.holes(), 45);
  struct Case {
    int mistakes;
    qint64 seconds;
    qint64 score;
  };
  // With no mistakes and no time, 45 holes give 4500, or 100 a hole. 600 and 601 seconds score the
  // same, so one second more need not cost a point. Many mistakes or a very long time stop at 0
  // instead of going negative.
  for (const Case& c : {Case{3, 600, 3900}, Case{3, 601, 3900}, Case{0, 0, 4500}, Case{50, 0, 0},
                        Case{0, 100000, 0}}) {
    game.mistakes = c.mistakes;
    EXPECT_EQ(game.computeScore(c.seconds), c.score) << c.mistakes << " " << c.seconds;
  }
}

TEST_F(SudokuLogicTest, StateTextIsGoldenAndReadsBackByteForByte) {
  SudokuGame game;
  // Builds a valid board without the generator: each row shifts by 3 and each band by 1 more. Cell
  // 27, the start of row 3, gives (9 + 1 + 0) % 9 + 1 = 2.
  for (int i = 0; i < 81; ++i) game.solution[i] = (i / 9 * 3 + i / 27 + i % 9) % 9 + 1;
  game.puzzle = game.solution;
  game.puzzle[1] = 0;
  game.puzzle[80] = 0;
  game.grid = game.puzzle;
  game.grid[1] = 5;
  // Deliberately out of order: the text must keep the marks as they stand, so sorting them on
  // writing or reading would fail.
  game.notes[80] = {9, 1};
  game.mistakes = 1;
  game.moves = 2;
  const QString row0 = QStringLiteral("[1,2,3,4,5,6,7,8,9]");
  const QString golden = QStringLiteral(
      "{\"puzzle\":[[1,0,3,4,5,6,7,8,9],[4,5,6,7,8,9,1,2,3],[7,8,9,1,2,3,4,5,6],"
      "[2,3,4,5,6,7,8,9,1],[5,6,7,8,9,1,2,3,4],[8,9,1,2,3,4,5,6,7],[3,4,5,6,7,8,9,1,2],"
      "[6,7,8,9,1,2,3,4,5],[9,1,2,3,4,5,6,7,0]],"
      "\"solution\":[[1,2,3,4,5,6,7,8,9],[4,5,6,7,8,9,1,2,3],[7,8,9,1,2,3,4,5,6],"
      "[2,3,4,5,6,7,8,9,1],[5,6,7,8,9,1,2,3,4],[8,9,1,2,3,4,5,6,7],[3,4,5,6,7,8,9,1,2],"
      "[6,7,8,9,1,2,3,4,5],[9,1,2,3,4,5,6,7,8]],"
      "\"grid\":[[1,5,3,4,5,6,7,8,9],[4,5,6,7,8,9,1,2,3],[7,8,9,1,2,3,4,5,6],"
      "[2,3,4,5,6,7,8,9,1],[5,6,7,8,9,1,2,3,4],[8,9,1,2,3,4,5,6,7],[3,4,5,6,7,8,9,1,2],"
      "[6,7,8,9,1,2,3,4,5],[9,1,2,3,4,5,6,7,0]],"
      "\"notes\":[[[],[],[],[],[],[],[],[],[]],[[],[],[],[],[],[],[],[],[]],"
      "[[],[],[],[],[],[],[],[],[]],[[],[],[],[],[],[],[],[],[]],[[],[],[],[],[],[],[],[],[]],"
      "[[],[],[],[],[],[],[],[],[]],[[],[],[],[],[],[],[],[],[]],[[],[],[],[],[],[],[],[],[]],"
      "[[],[],[],[],[],[],[],[],[9,1]]],\"mistakes\":1,\"moves\":2}");
  ASSERT_TRUE(golden.contains(row0));
  // The comparison is exact, so key order, the lack of spaces and the absence of an imageMapping
  // key in a game without pictures are all part of the format.
  EXPECT_EQ(game.toJson(), golden);
  EXPECT_EQ(SudokuGame::fromJson(golden).toJson(), golden);
  EXPECT_EQ(SudokuGame::fromJson(golden).notes[80], (QList<int>{9, 1}));
  EXPECT_FALSE(SudokuGame::fromJson(golden).imageMapping);
  QString withNull = golden;
  // Goes in just before the closing brace. A null mapping reads as no mapping, and writing the
  // game again leaves the key out.
  withNull.insert(withNull.size() - 1, QStringLiteral(",\"imageMapping\":null"));
  EXPECT_FALSE(SudokuGame::fromJson(withNull).imageMapping);
  EXPECT_EQ(SudokuGame::fromJson(withNull).toJson(), golden);
  // A repeated mark counts once.
  QString repeated = golden;
  repeated.replace(QStringLiteral("[9,1]"), QStringLiteral("[9,1,9]"));
  EXPECT_EQ(SudokuGame::fromJson(repeated).notes[80], (QList<int>{9, 1}));

  QStringList pictures;
  // The quotes and the space in the names make the writer escape them and the reader undo it.
  for (int i = 0; i < 9; ++i) pictures << QStringLiteral("znak \"%1\".png").arg(i);
  GameRandom::fixSeed(8);
  const SudokuGame pictured =
      SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("image_medium")), pictures);
  const QString text = pictured.toJson();
  EXPECT_TRUE(text.contains(QStringLiteral(",\"imageMapping\":{\"1\":\"znak \\\"")));
  const SudokuGame back = SudokuGame::fromJson(text);
  EXPECT_EQ(back.imageMapping, pictured.imageMapping);
  EXPECT_EQ(back.toJson(), text);
}

TEST_F(SudokuLogicTest, DamagedTextsFailWithTheTypedError) {
  GameRandom::fixSeed(8);
  QStringList pictures;
  for (int i = 0; i < 9; ++i) pictures << QStringLiteral("p%1.png").arg(i);
  SudokuGame game =
      SudokuGame::newGame(SudokuDifficulty::byId(QStringLiteral("image_easy")), pictures);
  // Known marks in the first two cells give the replacements below a fixed piece of text to find.
  game.notes[0] = {3};
  game.notes[1] = {4};
  const QString good = game.toJson();
  // The undamaged text has to read back first; otherwise the throws below would prove nothing
  // about the damage.
  ASSERT_NO_THROW(SudokuGame::fromJson(good));
  // Replaces the first occurrence of `from` in a copy of the good text. The check on `at` reports
  // a piece that is no longer there, as after a format change.
  const auto damaged = [&good](const QString& from, const QString& to) {
    QString text = good;
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
  };
  // The text starts with {"puzzle":[[ so the first row's bracket is at index 11. With the closing
  // bracket at p, the length p - 10 includes both brackets.
  const QString firstRow = good.mid(11, good.indexOf(u']') - 10);  // "[..9 values..]"
  // Covers text that is no JSON object, rows or boards with one item too many, values and marks
  // out of range or of the wrong type, a negative count, a missing key, and mapping keys or values
  // that are not allowed. The `moves` entry can be removed with its comma because a picture game
  // writes imageMapping after it.
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("[]"),
      damaged(QStringLiteral("{\"puzzle\":[["), QStringLiteral("{\"puzzle\":[[0,")),
      damaged(QStringLiteral("{\"puzzle\":["), QStringLiteral("{\"puzzle\":[") + firstRow + u','),
      damaged(QStringLiteral("\"solution\":[["), QStringLiteral("\"solution\":[[0,")),
      damaged(QStringLiteral("\"grid\":[["), QStringLiteral("\"grid\":[[10,")),
      damaged(QStringLiteral("\"notes\":[[[3]"), QStringLiteral("\"notes\":[[[0]")),
      damaged(QStringLiteral("\"notes\":[[[3]"), QStringLiteral("\"notes\":[[[\"3\"]")),
      damaged(QStringLiteral("\"notes\":[[[3]"), QStringLiteral("\"notes\":[[[3],[]")),
      damaged(QStringLiteral("\"mistakes\":0"), QStringLiteral("\"mistakes\":-1")),
      damaged(QStringLiteral("\"moves\":0"), QStringLiteral("\"moves\":\"0\"")),
      damaged(QStringLiteral("\"moves\":0,"), QStringLiteral("")),
      damaged(QStringLiteral("{\"1\":"), QStringLiteral("{\"0\":")),
      damaged(QStringLiteral("{\"1\":"), QStringLiteral("{\"10\":")),
      damaged(QStringLiteral("\"imageMapping\":{"), QStringLiteral("\"imageMapping\":{\"x\":1,")),
      damaged(QStringLiteral("\"imageMapping\":{"),
              QStringLiteral("\"imageMapping\":\"p.png\",\"x\":{")),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.left(120).toStdString());
    EXPECT_THROW(SudokuGame::fromJson(text), ArcadeRestoreError);
  }
  // A mapping without the picture of one value.
  QString missing = good;
  const qsizetype one = missing.indexOf(QStringLiteral("\"1\":"));
  // Removes from the key through the comma after its value, so the text stays valid JSON and only
  // the entry for 1 is gone.
  missing.remove(one, missing.indexOf(u',', one) - one + 1);
  EXPECT_THROW(SudokuGame::fromJson(missing), ArcadeRestoreError);
}

}  // namespace
