// The logic puzzles on the game page, against the stand-in endpoints: sudoku (pictures for the
// picture variants, the board's highlighting and hint switch, the status line, the new-game
// button, saving on leaving only, a solved game stored), minesweeper (select then uncover, flags,
// keys, the clock from the first uncover, saving at pause and close only, a won expert field, the
// portrait zoom and pan, the history badge and the switcher's short names),
// lights out (keys, score, saving on leaving, a win) and 2048 (pushes, swipes, saving after a
// change, the best score, a resume, and the push that ends a game).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QWheelEvent>

#include "game_logic/arcade/game_random.h"
#include "screens/games/logic/planarity_plugin.h"
#include "screens/games/logic/tents_plugin.h"
#include "screens/games/puzzles/game_2048_plugin.h"
#include "screens/games/puzzles/lights_out_plugin.h"
#include "screens/games/puzzles/minesweeper_plugin.h"
#include "screens/games/puzzles/sudoku_plugin.h"
#include "support/game_page_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// The page's clock is fixed at this moment, and the history rows built by hand below carry it as
// their date.
const QDateTime kPuzzleNow(QDate(2025, 7, 6), QTime(10, 15));
const QString kPuzzleLabelImages = QStringLiteral("/api/v2/label-images");
const QString kPuzzleResults = QStringLiteral("/api/v2/arcade/result");

Json puzzleImagesBody(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"sFile", QStringLiteral("obr_%1.png").arg(i).toStdString()}, {"sUrl", "/x"}});
  return {{"data", {{"images", list}}}};
}

QStringList puzzleMetadataKeys(const Json& metadata) {
  return testing_support::metadataKeys(metadata);
}

// sendEvent delivers the key straight to the widget before it returns, so a test can check the
// result on the next line and needs no keyboard focus. `repeat` sets the auto-repeat flag that Qt
// gives to a key held down.
void puzzleKey(QWidget* to, int key, bool repeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
  QCoreApplication::sendEvent(to, &press);
}

// Shared setup for the four games. The fixed time and seed make the dealt boards repeatable, and
// the 420×760 window is taller than wide, so pages open in the portrait layout. A test calls
// saveNow() before open() when it wants the resume question, and then answers it with
// continueSaved().
class PuzzlePageTest : public testing_support::GamePageTest {
 protected:
  PuzzlePageTest() : GamePageTest({.now = kPuzzleNow, .seed = 17, .window = QSize(420, 760)}) {}
  void SetUp() override {
    GamePageTest::SetUp();
    servePictures(pictureNames(QStringLiteral("obr"), 12));
  }

  // The plugin type is deduced from the pointer, which is filled in by reference. A second open()
  // in a test therefore points the same variable at the new page's plugin, and the old pointer
  // must not be kept.
  template <class Plugin>
  ArcadeGamePage* open(Plugin*& game) {
    return GamePageTest::open(game, QStringLiteral("test"));
  }
  // An ASSERT inside a helper returns from the helper alone, so after a failure here the test body
  // still runs on. GoogleTest also requires the helper to return void for that reason.
  static void start(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
  }
  // Puts a saved game in place as if an earlier visit had left it. `score` and `seconds` are
  // stored beside the state text, so they have to be given separately from it.
  void saveNow(const char* game, const char* variant, const QString& state, qint64 score,
               qint64 seconds) {
    saveGame(game, variant, state, score, seconds);
  }
  void continueSaved() { answer("arcadeResumeContinue"); }
  void pop() { leave(); }
};

// ---- Sudoku ----

void startSudoku(ArcadeGamePage* page, SudokuPlugin* game, const char* variant) {
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // Sudoku is started through the plugin's own panel selector, unlike the other games here, which
  // use the page's variant selector through start().
  game->panelSelector()->buttonOf(QString::fromLatin1(variant))->click();
  game->panelSelector()->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
}

TEST_F(PuzzlePageTest, SudokuPictureVariantsNeedNinePicturesAndThenShowThem) {
  // Eight pictures are one short of the nine that the digits 1 to 9 need, so the picture variant
  // is disabled while the plain one stays open.
  server.on("GET", kPuzzleLabelImages, reply(200, puzzleImagesBody(8)));
  SudokuPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  EXPECT_FALSE(game->panelSelector()->buttonOf(QStringLiteral("image_easy"))->isEnabled());
  EXPECT_TRUE(game->panelSelector()->buttonOf(QStringLiteral("easy"))->isEnabled());
  pop();

  // The picture list is cached between pages, so it has to be emptied before the answer grows to
  // twelve; otherwise the second page could go on working with eight.
  LabelImageService::clearListCache();
  server.on("GET", kPuzzleLabelImages, reply(200, puzzleImagesBody(12)));
  ArcadeGamePage* again = open(game);
  ASSERT_TRUE(waitUntil([again] { return again->isStarted(); }));
  ASSERT_TRUE(game->panelSelector()->buttonOf(QStringLiteral("image_easy"))->isEnabled());
  startSudoku(again, game, "image_easy");
  ASSERT_TRUE(game->game()->imageMapping);
  EXPECT_EQ(again->currentVariant(), QStringLiteral("image_easy"));
}

TEST_F(PuzzlePageTest, SudokuBoardHighlightsAndTheHintSwitchChoosesTheWrongTest) {
  SudokuPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  // The switch is turned off before the start so that the game begins without the solution test,
  // which the first shownWrong() check below depends on.
  game->hintSwitch()->setChecked(false);
  startSudoku(page, game, "medium");
  // This is a reference to the running game, not a copy, so g.grid shows each later tap and erase.
  const SudokuGame& g = *game->game();
  // A hole, a cell sharing its box, a far cell holding the hole's value once it is entered.
  int hole = 0;
  while (g.puzzle[hole] != 0) ++hole;
  // Cells are numbered in reading order, so index 40 is row 4, column 4, and 9 * r + c leads back
  // to the index.
  const int r = hole / 9, c = hole % 9;
  const int value = g.solution[hole];
  // Looks for a filled cell with the same value outside the hole's band of three rows and its band
  // of three columns. Four boxes qualify, and each holds the value once in the solution, but it
  // may be a hole there too, hence the assertion. The last match wins.
  int same = -1;
  for (int i = 0; i < 81; ++i)
    if (i / 9 / 3 != r / 3 && i % 9 / 3 != c / 3 && i / 9 != r && i % 9 != c && g.grid[i] == value)
      same = i;
  ASSERT_GE(same, 0);
  game->tapCell(r, c);
  game->tapNumber(value);
  // From strongest to weakest: the selected cell, cells with the same value, and cells sharing its
  // row, column or box. A stronger shade replaces a weaker one, so the loops below skip the
  // selected cell and cells of equal value.
  const QColor blue300(0x64, 0xB5, 0xF6), blue100(0xBB, 0xDE, 0xFB), blue50(0xE3, 0xF2, 0xFD);
  EXPECT_EQ(game->background(r, c), blue300);
  EXPECT_EQ(game->background(same / 9, same % 9), blue100);
  for (int k = 0; k < 9; ++k) {
    if (k == c || g.grid[9 * r + k] == value) continue;
    EXPECT_EQ(game->background(r, k), blue50) << "the row";
  }
  for (int i = 0; i < 81; ++i) {
    const int ir = i / 9, ic = i % 9;
    if (ir == r || ic == c || (ir / 3 == r / 3 && ic / 3 == c / 3) || g.grid[i] == value) continue;
    EXPECT_EQ(game->background(ir, ic), QColor(Qt::white)) << "unrelated " << i;
  }
  game->tapCell(r, c);  // the selected cell again lets it go
  EXPECT_FALSE(game->selected());
  EXPECT_EQ(game->background(r, c), QColor(Qt::white));

  // A wrong value that repeats nothing: only the solution test marks it.
  int wrongValue = 0;
  // Tries the digits until one appears nowhere in the hole's row, column or box. The third index
  // walks the box: for r = 4, c = 7 and k = 5 it gives row 3 + 1 and column 6 + 2, index 44. The
  // right value still stands in the hole, which does no harm because it is skipped.
  for (int v = 1; v <= 9 && !wrongValue; ++v) {
    if (v == value) continue;
    bool repeats = false;
    for (int k = 0; k < 9; ++k)
      repeats = repeats || g.grid[9 * r + k] == v || g.grid[9 * k + c] == v ||
                g.grid[9 * (3 * (r / 3) + k / 3) + 3 * (c / 3) + k % 3] == v;
    if (!repeats) wrongValue = v;
  }
  // The second tap above released the cell, so it has to be selected again before erase() and
  // tapNumber() have a target.
  game->tapCell(r, c);
  game->erase();
  // The surroundings may already use up the other eight digits, and then there is no such value to
  // try.
  if (wrongValue) {
    game->tapNumber(wrongValue);
    EXPECT_FALSE(game->shownWrong(r, c));
    // The switch alone changes the verdict: the entry in the cell is the same one that was
    // accepted a line earlier.
    game->setShowHints(true);
    EXPECT_TRUE(game->shownWrong(r, c));
  }
  // A value its row holds: both tests mark it.
  const int inRow = g.grid[9 * r + (c + 1) % 9] != 0 ? g.grid[9 * r + (c + 1) % 9] : 0;
  // The value comes from the right-hand neighbour, wrapping from column 8 to column 0. Zero means
  // that the neighbour is empty, and the step is then skipped.
  if (inRow && inRow != value) {
    game->tapNumber(inRow);
    game->setShowHints(false);
    EXPECT_TRUE(game->shownWrong(r, c));
  }
  // This is a lower bound because either of the two wrong entries above may have been skipped,
  // depending on the board.
  EXPECT_GE(game->game()->mistakes, 1);
}

TEST_F(PuzzlePageTest, SudokuStatusLineNewGameButtonAndSavingOnLeavingOnly) {
  SudokuPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  startSudoku(page, game, "medium");
  const SudokuGame& g = *game->game();
  int hole = 0;
  while (g.puzzle[hole] != 0) ++hole;
  game->tapCell(hole / 9, hole % 9);
  int wrong = 0;
  // Enters three different wrong digits one after another in the same hole; each counts as a
  // mistake of its own, although it replaces the one before.
  for (int v = 1; v <= 9 && wrong < 3; ++v)
    if (v != g.solution[hole]) {
      game->tapNumber(v);
      ++wrong;
    }
  for (int i = 0; i < 600; ++i) page->tick();
  // 600 ticks read as 10:00. The score fits 4500 less 3 × 100 for the mistakes and 600 / 2 for the
  // time, the same rates as in the solved easy game below.
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Střední  |  Chyby 3  |  Skóre 3900  |  10:00"));
  page->onApplicationPaused();
  page->onApplicationDetached();
  // Saving finishes through the event loop, so pending events are run first; without this an
  // unwanted save could still be waiting and the check would pass for the wrong reason.
  QCoreApplication::processEvents();
  EXPECT_FALSE(saved("sudoku", "medium")) << "pausing saves nothing";

  // The new-game button drops the game unsaved.
  QToolButton* newGame = page->findChild<QToolButton*>(QStringLiteral("arcadePageNewGame"));
  ASSERT_NE(newGame, nullptr);
  newGame->click();
  EXPECT_FALSE(page->hasGame());
  QCoreApplication::processEvents();
  EXPECT_FALSE(saved("sudoku", "medium"));

  startSudoku(page, game, "hard");
  game->tapCell(0, 0);
  for (int i = 0; i < 5; ++i) page->tick();
  // The state is read before leaving, because the page and its game are closed by pop() and can't
  // be asked afterwards.
  const QString state = game->game()->toJson();
  pop();
  ASSERT_TRUE(waitUntil([this] { return saved("sudoku", "hard") != nullptr; }));
  EXPECT_EQ(saved("sudoku", "hard")->stateJson, state);
  EXPECT_EQ(saved("sudoku", "hard")->elapsedSeconds, 5);
}

TEST_F(PuzzlePageTest, SudokuSolvedIsStoredWithItsMetadataAndTheLeaderboardFollowsTheVariant) {
  SudokuPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  startSudoku(page, game, "easy");
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
  for (int i = 0; i < 30; ++i) page->tick();
  // A copy, so that the list of holes and the solution stay fixed while the taps change the live
  // game, which ends at the last one.
  const SudokuGame start = *game->game();
  bool first = true;
  for (int i = 0; i < 81; ++i) {
    if (start.puzzle[i] != 0) continue;
    game->tapCell(i / 9, i % 9);
    // solution % 9 + 1 is the next digit, with 9 going round to 1, so it stays within 1 to 9 and
    // differs from the right one: 4 gives 5 and 9 gives 1. The right digit then replaces it.
    if (first) game->tapNumber(start.solution[i] % 9 + 1);  // one mistake
    first = false;
    game->tapNumber(start.solution[i]);
  }
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("sudoku"), QStringLiteral("easy"));
  ASSERT_EQ(history.size(), 1);
  // One mistake costs 100 and 30 seconds cost 15, which leaves 3485, the number the history title
  // repeats.
  EXPECT_EQ(history[0]->score, 3600 - 100 - 15);
  // Comparing lists checks the order as well as the names, so a renamed, added or moved key fails
  // here.
  EXPECT_EQ(puzzleMetadataKeys(history[0]->metadata),
            (QStringList{"won", "moves", "mistakes", "variant", "hints"}));
  EXPECT_EQ(history[0]->metadata["mistakes"], 1);
  EXPECT_EQ(history[0]->metadata["moves"], 37);
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("3485 bodů  •  1 chyb"));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kPuzzleResults) > 0; }));
  EXPECT_FALSE(saved("sudoku", "easy"));
}

// ---- Minesweeper ----

// A beginner field with its mines along the bottom row, at (7, 0) and (4, 8), `open` cells
// uncovered in reading order from the top and flags on the first two mines.
QString minesweeperField(int open) {
  // Eight mines in row 8, columns 0 to 7, and the two single ones make the ten that the JSON
  // declares. The corner (8, 8) stays free, and the keyboard test needs it as its last safe cell.
  QList<QList<int>> mine(9, QList<int>(9, 0));
  for (int c = 0; c < 8; ++c) mine[8][c] = 1;
  mine[7][0] = 1;
  mine[4][8] = 1;
  QStringList rows;
  int uncovered = 0;
  for (int r = 0; r < 9; ++r) {
    QStringList cells;
    for (int c = 0; c < 9; ++c) {
      int n = 0;
      // Counts mines in the eight surrounding cells; the cell itself is left out by (dr || dc),
      // and positions beyond the edge by the range checks.
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if ((dr || dc) && rr >= 0 && rr < 9 && cc >= 0 && cc < 9) n += mine[rr][cc];
        }
      // Mines are passed over without being counted. With 35 open cells, rows 0 to 2 give 27 and
      // row 3 gives columns 0 to 7, so (3, 8) is the first one still covered. Cells are opened one
      // by one here, without the spreading that play would cause.
      const bool u = !mine[r][c] && uncovered < open;
      if (u) ++uncovered;
      const bool f = (r == 8 && c < 2);
      cells << QStringLiteral("{\"m\":%1,\"u\":%2,\"f\":%3,\"n\":%4}")
                   .arg(mine[r][c])
                   .arg(u ? 1 : 0)
                   .arg(f ? 1 : 0)
                   .arg(mine[r][c] ? 0 : n);
    }
    rows << u'[' + cells.join(u',') + u']';
  }
  // firstClick is false, which says that the mines are already laid; this is what lets the clock
  // run as soon as the game is resumed.
  return QStringLiteral(
             "{\"rows\":9,\"cols\":9,\"mines\":10,\"isGameOver\":false,\"isWon\":false,"
             "\"firstClick\":false,\"grid\":[%1]}")
      .arg(rows.join(u','));
}

TEST_F(PuzzlePageTest, MinesweeperTapSelectsThenUncoversAndTheClockStartsThere) {
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "beginner");
  EXPECT_EQ(game->banner(), QStringLiteral("Klepni na libovolnou buňku pro zahájení"));
  // Cells are addressed as row, column here, while selected() and cursor() answer with a QPoint of
  // column, row. The two look the same on the diagonal but not further down, where cell (8, 15) is
  // QPoint(15, 8).
  game->tapCell(4, 4);
  EXPECT_EQ(game->selected(), QPoint(4, 4));
  EXPECT_TRUE(game->game()->firstClick());
  game->tapCell(3, 3);  // another cell takes the selection
  EXPECT_EQ(game->selected(), QPoint(3, 3));
  // A tick before the first uncover must not count, so choosing where to start costs no time.
  game->tick();
  EXPECT_FALSE(game->isClockRunning());
  EXPECT_EQ(page->scaffold()->subtitle().right(5), QStringLiteral("00:00"));
  // The second tap on the selected cell uncovers it; that lays the mines, drops the selection and
  // starts the clock.
  game->tapCell(3, 3);
  EXPECT_FALSE(game->game()->firstClick());
  EXPECT_FALSE(game->selected());
  EXPECT_TRUE(game->isClockRunning());
  game->tick();
  game->tick();
  EXPECT_EQ(page->scaffold()->subtitle().right(5), QStringLiteral("00:02"));
  EXPECT_TRUE(game->banner().isEmpty());
  // A long press flags a covered cell and the remaining count goes down.
  int r = 0, c = 0;
  // Walks in reading order to the first covered cell. It can't run off the field, because the ten
  // mines are still covered.
  while (game->game()->cell(r, c).isUncovered) {
    if (++c == 9) {
      c = 0;
      ++r;
    }
  }
  game->longPressCell(r, c);
  EXPECT_TRUE(game->game()->cell(r, c).isFlagged);
  EXPECT_EQ(game->game()->remainingMines(), 9);
}

TEST_F(PuzzlePageTest, MinesweeperKeysMoveWithinTheFieldUncoverChordAndFlag) {
  saveNow("minesweeper", "beginner", minesweeperField(35), 0, 65);
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  // 71 is 81 cells less 10 mines, 8 is 10 mines less the two saved flags, and 65 seconds read as
  // 01:05.
  EXPECT_EQ(
      page->scaffold()->subtitle(),
      QStringLiteral("Začátečník 9×9  |  Miny 10  |  Zbývá 8  |  Odkryto 35/71  |  Čas 01:05"));
  EXPECT_TRUE(game->isClockRunning()) << "a field with mines laid resumes its clock";
  // More steps than the field has room for: the cursor stops at the edge and does not wrap, which
  // makes the later positions certain wherever it started.
  for (int i = 0; i < 3; ++i) puzzleKey(page, Qt::Key_Up);
  puzzleKey(page, Qt::Key_Left);
  EXPECT_EQ(game->cursor(), QPoint(0, 0));
  for (int i = 0; i < 12; ++i) puzzleKey(page, Qt::Key_Right);
  EXPECT_EQ(game->cursor(), QPoint(8, 0));
  puzzleKey(page, Qt::Key_Down, true);  // a key repeat does nothing
  EXPECT_EQ(game->cursor(), QPoint(8, 0));
  // Down to row 3, column 8: the first covered cell (cells 0..34 are open).
  for (int i = 0; i < 3; ++i) puzzleKey(page, Qt::Key_Down);
  ASSERT_FALSE(game->game()->cell(3, 8).isUncovered);
  puzzleKey(page, Qt::Key_F);
  EXPECT_TRUE(game->game()->cell(3, 8).isFlagged);
  // Takes the flag off again so that the uncover that follows meets a plain covered cell.
  puzzleKey(page, Qt::Key_F);
  puzzleKey(page, Qt::Key_Return);  // at once, no selection step
  EXPECT_TRUE(game->game()->cell(3, 8).isUncovered);
  // Its one mine is at (4, 8). As the number isn't zero, no area opens, and the rows below stay
  // covered for the next steps.
  EXPECT_EQ(game->game()->cell(3, 8).neighborMines, 1);
  // Row 7, column 1 borders three mines of row 8 and the one at (7, 0); flag them and chord.
  for (int i = 0; i < 4; ++i) puzzleKey(page, Qt::Key_Down);
  for (int i = 0; i < 7; ++i) puzzleKey(page, Qt::Key_Left);
  ASSERT_EQ(game->cursor(), QPoint(1, 7));
  puzzleKey(page, Qt::Key_Space);  // uncovers the covered number
  ASSERT_TRUE(game->game()->cell(7, 1).isUncovered);
  ASSERT_EQ(game->game()->cell(7, 1).neighborMines, 4);
  // With the two saved flags at (8, 0) and (8, 1), these make four around (7, 1). That equals its
  // number, which is the condition for the chord.
  game->longPressCell(7, 0);
  game->longPressCell(8, 2);
  const int before = game->game()->uncoveredSafe();
  puzzleKey(page, Qt::Key_Return);  // chords: the area of the empty (6, 2) opens
  // The chord brings the open cells from 37 to 70: 8 in row 4, 9 each in rows 5 and 6, and 7 in
  // row 7. The corner (8, 8) touches no empty cell, so the spreading does not reach it.
  EXPECT_TRUE(game->game()->cell(7, 2).isUncovered);
  EXPECT_GT(game->game()->uncoveredSafe(), before);
  EXPECT_FALSE(game->game()->isGameOver());
  // The corner under the last number is the one safe cell left: uncovering it wins.
  puzzleKey(page, Qt::Key_Down);
  // Nine steps from column 1 would pass the edge, so the cursor stops at column 8, which completes
  // 71 of 71 safe cells when it is uncovered.
  for (int i = 0; i < 9; ++i) puzzleKey(page, Qt::Key_Right);
  ASSERT_EQ(game->cursor(), QPoint(8, 8));
  puzzleKey(page, Qt::Key_Return);
  EXPECT_TRUE(game->game()->isWon());
  EXPECT_FALSE(page->isPlaying());
}

TEST_F(PuzzlePageTest,
       MinesweeperIsSavedAtPauseAndCloseOnlyAndAFreshFieldResumesWithItsClockStopped) {
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "intermediate");
  // Even an untouched field is saved at a pause, still marked as waiting for its first uncover.
  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] { return saved("minesweeper", "intermediate") != nullptr; }));
  EXPECT_TRUE(saved("minesweeper", "intermediate")
                  ->stateJson.contains(QStringLiteral("\"firstClick\":true")));
  // The save is removed so that the next one can come from nothing but the close; the same is done
  // again before the page is left.
  runTask(service->clearSavedGame(QStringLiteral("minesweeper"), QStringLiteral("intermediate")));
  page->onApplicationDetached();
  ASSERT_TRUE(waitUntil([this] { return saved("minesweeper", "intermediate") != nullptr; }));
  runTask(service->clearSavedGame(QStringLiteral("minesweeper"), QStringLiteral("intermediate")));
  pop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(saved("minesweeper", "intermediate")) << "leaving the page saves nothing";

  // A 16×16 field with 40 mines and no first uncover yet. Being resumed must not start its clock,
  // unlike the field with laid mines in the test above.
  saveNow("minesweeper", "intermediate", MinesweeperGame(16, 16, 40).toJson(), 0, 0);
  ArcadeGamePage* again = open(game);
  continueSaved();
  ASSERT_TRUE(waitUntil([again] { return again->isPlaying(); }));
  EXPECT_FALSE(game->isClockRunning());
  game->tick();
  EXPECT_EQ(game->playTimeSeconds(), 0);
  game->uncoverCell(8, 8);
  EXPECT_TRUE(game->isClockRunning());
}

TEST_F(PuzzlePageTest, MinesweeperAnExpertWinIn600SecondsScores9300) {
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "expert");
  game->uncoverCell(8, 15);
  // The ticks have to come between the first uncover, which starts the clock, and the winning one,
  // after which the game is over.
  for (int i = 0; i < 600; ++i) game->tick();
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 30; ++c)
      if (!game->game()->cell(r, c).isMine) game->uncoverCell(r, c);
  ASSERT_TRUE(game->game()->isWon());
  EXPECT_EQ(game->banner(), QStringLiteral("Výhra! Všechny miny nalezeny!"));
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("minesweeper"), QStringLiteral("expert"));
  ASSERT_EQ(history.size(), 1);
  // The field has 16 × 30 = 480 cells, and 381 safe ones leave 99 mines. The score fits 100 for
  // each mine less one for each second: 9900 − 600.
  EXPECT_EQ(history[0]->score, 9300);
  EXPECT_EQ(history[0]->playTimeSeconds, 600);
  EXPECT_EQ(puzzleMetadataKeys(history[0]->metadata), (QStringList{"won", "mines", "variant"}));
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("Výhra — 9300 bodů"));
  EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("Odkryto 381/381")));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kPuzzleResults) > 0; }));
}

// `button` is the one that changed and `held` those down after the event, as Qt defines them. A
// move therefore has no changed button, and a release no longer lists the button it lets go.
void minesweeperMouse(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
  QMouseEvent event(type, at, to->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &event);
}

// `delta` is the vertical angle in Qt's units, where one notch of a common wheel is 120, so 1200
// stands for ten notches up and a negative value turns the wheel back.
void minesweeperWheel(QWidget* to, QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(at, to->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(to, &event);
}

void minesweeperClick(QWidget* to, QPointF at) {
  minesweeperMouse(to, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  minesweeperMouse(to, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST_F(PuzzlePageTest, MinesweeperPortraitFieldZoomsToFiveTimesPansAndTapsTheCellShown) {
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "expert");
  MinesweeperBoard* board = game->board();
  // The cell rectangles depend on the board's size, so they are read after the layout has given it
  // a real width.
  ASSERT_TRUE(waitUntil([board] { return board->isVisible() && board->width() > 300; }));
  const QPointF at = board->cellRect(8, 15).center();
  const qreal pitch = board->cellRect(8, 16).x() - board->cellRect(8, 15).x();
  // 30 columns in a window 420 wide leave at most 14 for a cell.
  EXPECT_LT(pitch, 16.0) << "an expert cell is too small to hit without zoom";

  minesweeperWheel(board, at, 1200, Qt::NoModifier);
  EXPECT_TRUE(game->transformController().isIdentity()) << "the wheel alone does not zoom";
  // Ten notches would zoom past the limit, and the large turn back below would go under 1, so both
  // ends of the range are checked.
  minesweeperWheel(board, at, 1200, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(game->transformController().m11(), 5.0) << "held at 5×";
  // The cell under the pointer stays there, and a tap there selects it.
  minesweeperClick(board, at);
  EXPECT_EQ(game->selected(), QPoint(15, 8));
  minesweeperWheel(board, at, -5000, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(game->transformController().m11(), 1.0) << "held at 1×";

  // A touchpad pinch doubles it; a middle-button drag by one zoomed cell shows the next cell under
  // the same point.
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at,
                            at, board->mapToGlobal(at), 1.0, QPointF());
  // The gesture's value is a change relative to the present scale, so 1.0 adds one whole size and
  // takes 1× to 2×.
  QCoreApplication::sendEvent(board, &pinch);
  EXPECT_DOUBLE_EQ(game->transformController().m11(), 2.0);
  // At 2× a cell is twice the pitch wide. Dragging to the left by that much moves the picture one
  // column, so column 16 comes to lie where column 15 was.
  const QPointF oneCell(-2 * pitch, 0);
  minesweeperMouse(board, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
  minesweeperMouse(board, QEvent::MouseMove, at + oneCell / 2, Qt::NoButton, Qt::MiddleButton);
  minesweeperMouse(board, QEvent::MouseMove, at + oneCell, Qt::NoButton, Qt::MiddleButton);
  minesweeperMouse(board, QEvent::MouseButtonRelease, at + oneCell, Qt::MiddleButton, Qt::NoButton);
  EXPECT_EQ(game->selected(), QPoint(15, 8)) << "a drag taps nothing";
  // The same point now lies over another cell, so the tap moves the selection. Had the field not
  // moved, it would have been a second tap on (15, 8) and would have uncovered it.
  minesweeperClick(board, at);
  EXPECT_EQ(game->selected(), QPoint(16, 8));

  // Back at the choice the field is whole again.
  emit game->choiceRequested();
  EXPECT_TRUE(game->transformController().isIdentity());
  start(page, "expert");
  minesweeperWheel(board, at, 240, Qt::ControlModifier);
  EXPECT_GT(game->transformController().m11(), 1.0);
  emit game->choiceRequested();
  start(page, "beginner");
  EXPECT_TRUE(game->transformController().isIdentity()) << "a new game shows the whole field";

  // The landscape field fills the window instead and does not zoom by itself.
  navigator->resize(1300, 800);
  ASSERT_TRUE(waitUntil([page] { return page->scaffold()->isLandscape(); }));
  QCoreApplication::processEvents();
  // The rectangle is asked for again because the board has a new size and place after the turn to
  // landscape.
  minesweeperWheel(board, board->cellRect(4, 4).center(), 240, Qt::ControlModifier);
  EXPECT_TRUE(game->transformController().isIdentity());
}

TEST_F(PuzzlePageTest, MinesweeperHistoryRowsShowTheOutcomeAndTheSwitcherTheShortNames) {
  MinesweeperPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  ArcadeGameResult won(QStringLiteral("minesweeper"), QStringLiteral("beginner"), 950, 50,
                       kPuzzleNow, false, Json{{"won", true}});
  // The two results differ in the "won" entry alone, so the icon and the colour must come from the
  // metadata and not from the score.
  ArcadeGameResult lost = won;
  lost.metadata = Json{{"won", false}};
  EXPECT_EQ(game->historyBadge(won)->icon, QStringLiteral("emoji_events"));
  EXPECT_EQ(game->historyBadge(won)->color, QColor(0x4C, 0xAF, 0x50));
  EXPECT_EQ(game->historyBadge(lost)->icon, QStringLiteral("close"));
  EXPECT_EQ(game->historyBadge(lost)->color, QColor(0xF4, 0x43, 0x36));
  auto* switcher = page->leaderboardTab()->findChild<ArcadeLeaderboardVariantSwitcher*>();
  ASSERT_NE(switcher, nullptr);
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("beginner"))->text(), QStringLiteral("Začátečník"));
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("intermediate"))->text(), QStringLiteral("Střední"));
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("expert"))->text(), QStringLiteral("Expert"));
}

// The variant choice is headed by what it asks, not by the game's name.
TEST_F(PuzzlePageTest, TheVariantChoiceAsksForTheDifficultyOrTheSize) {
  // Each row pairs a plugin factory with the heading expected above its choice. The 2048 variants
  // are board sizes and not levels, so its question differs from the other four.
  const struct {
    std::unique_ptr<ArcadeGamePlugin> (*make)();
    const char* heading;
  } rows[] = {{makeMinesweeperPlugin, "Vyber obtížnost"},
              {makeLightsOutPlugin, "Vyber obtížnost"},
              {makeTentsPlugin, "Vyber obtížnost"},
              {makePlanarityPlugin, "Vyber obtížnost"},
              {makeGame2048Plugin, "Velikost pole"}};
  for (const auto& row : rows) {
    // The page takes over the plugin that the factory returns. It is left again at the end of each
    // turn, so the next row starts without the former page on top.
    auto* page = new ArcadeGamePage(row.make(), scores.get());
    navigator->push(page, QStringLiteral("/home/games/test"));
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    auto* heading =
        page->variantSelector()->findChild<QLabel*>(QStringLiteral("arcadeVariantTitle"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QString::fromUtf8(row.heading))
        << page->plugin()->title().toStdString();
    pop();
  }
}

// ---- Lights out ----

TEST_F(PuzzlePageTest, LightsOutKeysPressTheCursorsLightAndTheGameIsSavedOnLeaving) {
  LightsOutPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "easy");
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
  // Up and Left first bring the cursor to the corner (0, 0). Seven steps down then stop at row 4,
  // the last of five, and one to the right gives the light (4, 1) used below.
  puzzleKey(page, Qt::Key_Up);
  puzzleKey(page, Qt::Key_Left);
  EXPECT_EQ(game->board()->cursorRow(), 0);
  for (int i = 0; i < 7; ++i) puzzleKey(page, Qt::Key_Down);
  EXPECT_EQ(game->board()->cursorRow(), 4);
  puzzleKey(page, Qt::Key_Right);
  // A copy of the board before any press, for comparison after pairs of presses that should cancel
  // out.
  const LightsOutGame before = *game->game();
  const auto sameLights = [&] {
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        if (game->game()->isLit(r, c) != before.isLit(r, c)) return false;
    return true;
  };
  // If a held key counted, its repeats would keep switching the same lights back and forth and add
  // moves.
  puzzleKey(page, Qt::Key_Space, true);
  EXPECT_EQ(game->game()->moves(), 0) << "a key repeat presses nothing";
  puzzleKey(page, Qt::Key_Return);
  EXPECT_EQ(game->game()->moves(), 1);
  EXPECT_EQ(game->game()->isLit(4, 1), !before.isLit(4, 1));
  puzzleKey(page, Qt::Key_Space);
  EXPECT_TRUE(sameLights()) << "the same light twice restores the board";
  // Eight more presses make ten in all. An even number on the same light leaves the board as it
  // was dealt, so the game is still unfinished and can be saved.
  for (int i = 0; i < 8; ++i) puzzleKey(page, Qt::Key_Return);
  for (int i = 0; i < 60; ++i) page->tick();
  ASSERT_EQ(game->game()->moves(), 10);
  // This fits 1000 less 15 for a move and 2 for a second: 1000 − 150 − 120. The won game below
  // gives the same rates, 60 for 4 moves and 14 for 7 seconds.
  EXPECT_EQ(game->currentScore(), 730);
  page->onApplicationPaused();
  QCoreApplication::processEvents();
  EXPECT_FALSE(saved("lights_out", "easy")) << "pausing saves nothing";
  pop();
  ASSERT_TRUE(waitUntil([this] { return saved("lights_out", "easy") != nullptr; }));
  EXPECT_EQ(saved("lights_out", "easy")->score, 730);
  EXPECT_EQ(saved("lights_out", "easy")->elapsedSeconds, 60);
}

TEST_F(PuzzlePageTest, LightsOutTheLastLightOffWinsAndIsStored) {
  // The five lit cells form a plus around (2, 2), which is just what one press there switches, so
  // a single move puts out the last lights. The three saved moves then become four.
  saveNow("lights_out", "hard",
          QStringLiteral("{\"size\":6,\"grid\":[[0,0,0,0,0,0],[0,0,1,0,0,0],[0,1,1,1,0,0],"
                         "[0,0,1,0,0,0],[0,0,0,0,0,0],[0,0,0,0,0,0]],\"moves\":3,\"isWon\":false}"),
          940, 7);
  LightsOutPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Těžce 6×6  |  💡 5  |  00:07"));
  game->press(2, 2);
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const auto history = service->getHistory(QStringLiteral("lights_out"), QStringLiteral("hard"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 1000 - 60 - 14);
  EXPECT_EQ(puzzleMetadataKeys(history[0]->metadata), (QStringList{"won", "moves", "variant"}));
  EXPECT_EQ(game->historyTitle(*history[0]), QStringLiteral("926 bodů  •  4 tahů"));
  EXPECT_FALSE(saved("lights_out", "hard"));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kPuzzleResults) > 0; }));
}

// ---- 2048 ----

TEST_F(PuzzlePageTest, Game2048PushesBySwipesAndKeysAndSavesOnlyAChange) {
  // The state holds the bare grid, without a move count; score and time come from the saved
  // record. That is why the resumed game has 1340 points but 0 moves.
  const QString packed = QStringLiteral("[[2,4,0,0],[8,0,0,0],[0,0,0,0],[16,0,0,0]]");
  saveNow("2048", "4x4", packed, 1340, 221);
  Game2048Plugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  const QString question = dialog()->findChild<QLabel*>(QStringLiteral("arcadeResumeText"))->text();
  // The label is written with the letter x and not the multiplication sign, and the two look
  // nearly alike, so both are checked.
  EXPECT_TRUE(question.contains(QStringLiteral("4x4"))) << question.toStdString();
  EXPECT_FALSE(question.contains(QStringLiteral("4×4"))) << question.toStdString();
  continueSaved();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  EXPECT_EQ(game->game()->score(), 1340);
  EXPECT_EQ(game->game()->moves(), 0);
  EXPECT_EQ(page->elapsedSeconds(), 221);
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Skóre: 1340  |  Nejlepší: -  |  4x4  |  03:41"));

  // Everything lies left already: a push left, by key or by a drag let go at rest, changes
  // nothing, counts nothing and saves nothing.
  puzzleKey(page, Qt::Key_Left);
  // The first argument is how far the drag went and the second its speed on release. At zero speed
  // even a drag to the right, where tiles could move, is no push.
  game->swipe(QPointF(-80, 5), QPointF(0, 0));
  game->swipe(QPointF(80, 5), QPointF(0, 0));
  EXPECT_EQ(game->game()->moves(), 0);
  EXPECT_EQ(game->game()->toJson(), packed);
  QCoreApplication::processEvents();
  EXPECT_EQ(saved("2048", "4x4")->stateJson, packed);
  // A drag still moving right pushes right, and the change is saved.
  game->swipe(QPointF(80, 5), QPointF(300, 0));
  // Row 0 goes from 2, 4, 0, 0 to 0, 0, 2, 4. The new tile lands in an empty cell at random, so
  // the test looks at a place it can't change.
  EXPECT_EQ(game->game()->grid()[0][3], 4);
  EXPECT_EQ(game->game()->moves(), 1);
  ASSERT_TRUE(waitUntil([this, game] {
    const auto s = saved("2048", "4x4");
    return s && s->stateJson == game->game()->toJson();
  }));
  // A vertical drag ending downwards pushes down.
  game->swipe(QPointF(3, 90), QPointF(0, 400));
  EXPECT_EQ(game->game()->moves(), 2);
  // The 16 is already at the bottom of the last column, and a tile arriving above it can't merge
  // with it: it is an 8, or a new tile.
  EXPECT_EQ(game->game()->grid()[3][3], 16);
  puzzleKey(page, Qt::Key_Up, true);
  EXPECT_EQ(game->game()->moves(), 2) << "a key repeat pushes nothing";
  puzzleKey(page, Qt::Key_Up);
  EXPECT_EQ(game->game()->moves(), 3);
}

TEST_F(PuzzlePageTest, Game2048ThePushThatEndsSavesNothingAndTheEndForgetsTheSavedGame) {
  // The push left turns the last row into 16, 64 and a free cell, where the new tile must go. Its
  // neighbours are 8 and 64, so neither a 2 nor a 4 can merge, and the game ends whatever is
  // drawn. Nothing merges on the way, so the score stays 500.
  saveNow("2048", "3x3", QStringLiteral("[[2,4,2],[8,32,8],[0,16,64]]"), 500, 40);
  Game2048Plugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved();
  ASSERT_TRUE(waitUntil([page] { return page->isPlaying(); }));
  ASSERT_TRUE(game->push(Game2048Plugin::Push::left));
  EXPECT_TRUE(game->game()->isGameOver());
  EXPECT_FALSE(page->isPlaying());
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_FALSE(saved("2048", "3x3")) << "a board without a move is never offered again";
  const auto history = service->getHistory(QStringLiteral("2048"), QStringLiteral("3x3"));
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0]->score, 500);
  EXPECT_EQ(puzzleMetadataKeys(history[0]->metadata),
            (QStringList{"bestTile", "moves", "boardSize"}));
  EXPECT_EQ(history[0]->metadata["bestTile"], 64);
  // The caller's label has the multiplication sign, but the row is expected with the letter x, as
  // in the resume question.
  EXPECT_EQ(game->historySubtitle(*history[0], QStringLiteral("3×3")),
            QStringLiteral("3x3 • Nejlepší dlaždice: 64 • 00:40"));
  ArcadeLeaderboardEntry entry;
  entry.playTimeSeconds = 40;
  EXPECT_EQ(game->leaderboardSubtitle(entry, QStringLiteral("3×3")), QStringLiteral("3x3 • 00:40"));
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("game2048Over"))->isVisible());
  EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("Nejlepší: 500")));
  ASSERT_TRUE(waitUntil([this] { return server.count("POST", kPuzzleResults) > 0; }));
  // The end dialog is closed through its own button before the page is left, so that it does not
  // stand in the way of the second visit.
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  pop();

  // A board saved already without a move is shown over, not played, and forgotten.
  saveNow("2048", "3x3", QStringLiteral("[[2,4,2],[8,32,8],[4,16,64]]"), 520, 41);
  // The saved board is full and no two neighbours are equal, so no push can change it. The page
  // still shows it as a game, but not as one being played.
  ArcadeGamePage* again = open(game);
  continueSaved();
  ASSERT_TRUE(waitUntil([again] { return again->hasGame(); }));
  EXPECT_FALSE(again->isPlaying());
  EXPECT_TRUE(again->findChild<QLabel*>(QStringLiteral("game2048Over"))->isVisible());
  EXPECT_FALSE(game->push(Game2048Plugin::Push::right));
  // The record is removed some time after the board is shown, so the test waits for it to go.
  ASSERT_TRUE(waitUntil([this] { return !saved("2048", "3x3"); }));
}

}  // namespace
