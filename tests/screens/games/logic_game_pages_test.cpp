// The logic puzzles on the game page with their real services and the stand-in endpoints: a
// seeded game played to its end (score, result metadata in order, dialog lines, history rows),
// the status lines, what each game saves when the page is left and what it resumes, and the board
// views' own rules (Picross clues over their columns, pipe drags, tents conflict marks and the
// warning line, planarity grabs judged at the release).

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "screens/games/logic/nonogram_grid_view.h"
#include "screens/games/logic/nonogram_plugin.h"
#include "screens/games/logic/pipe_board_view.h"
#include "screens/games/logic/pipe_connect_plugin.h"
#include "screens/games/logic/planarity_board_view.h"
#include "screens/games/logic/planarity_plugin.h"
#include "screens/games/logic/tents_board_view.h"
#include "screens/games/logic/tents_plugin.h"
#include "support/game_page_fixture.h"

namespace {

using endpoint_test::reply;
using testing_support::runTask;
using testing_support::waitUntil;

// A fixed clock and a fixed seed make the dealt games repeatable. The seed has a name because some
// tests feed it to a GameRandom of their own to work out the same deal as the page.
const QDateTime kLogicPagesNow(QDate(2025, 7, 5), QTime(9, 3));
constexpr std::uint64_t kLogicPagesSeed = 21;

class LogicGamePagesTest : public testing_support::GamePageTest {
 protected:
  // The window is taller than wide, so the pages open in portrait. The tents test widens it later
  // to reach the landscape layout.
  LogicGamePagesTest()
      : GamePageTest({.now = kLogicPagesNow, .seed = kLogicPagesSeed, .window = QSize(420, 760)}) {}

  template <class Plugin>
  ArcadeGamePage* open(Plugin*& game) {
    // This template hides the base class's open(), so the call must name the base; unqualified, it
    // would not find the version with the player's name.
    return GamePageTest::open(game, QStringLiteral("test"));
  }
  static void start(ArcadeGamePage* page, const char* variant) {
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->variantSelector()->buttonOf(QString::fromLatin1(variant))->click();
    page->variantSelector()->startButton()->click();
    ASSERT_TRUE(page->isPlaying());
    // With the page's clock stopped, seconds pass only through tick(). The times and scores in
    // these tests are exact for that reason.
    page->clock()->stop();
    QCoreApplication::processEvents();
  }
  QStringList dialogDetails() const {
    QStringList lines;
    for (auto* label : dialog()->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
      lines << label->text();
    return lines;
  }
  // Uses EXPECT because ASSERT needs a function returning void. With no result it hands back null,
  // so callers assert the pointer before reading it.
  std::shared_ptr<ArcadeGameResult> onlyResult(const char* game, const char* variant) {
    const auto results = history(game, variant);
    EXPECT_EQ(results.size(), 1);
    return results.isEmpty() ? nullptr : results[0];
  }
  static QStringList keysOf(const Json& metadata) { return metadataKeys(metadata); }
  // Stores a game to be resumed, with score 0. The scores expected after resuming therefore come
  // from the state and the elapsed seconds.
  void saveGame(const char* game, const char* variant, const QString& state, qint64 elapsed) {
    GamePageTest::saveGame(game, variant, state, 0, elapsed);
  }
  // Works only after a game has been saved and its page opened, since it waits for the dialog
  // offering to resume. Like start(), it stops the clock so that the resumed seconds stand still.
  void continueSaved(ArcadeGamePage* page) {
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeContinue"))->click();
    ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
    page->clock()->stop();
    QCoreApplication::processEvents();
  }
};

// ---- Picross ----

TEST_F(LogicGamePagesTest, PicrossScoresItsSizeWhateverTheTimeAndKeepsNothing) {
  NonogramPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("arcadeHelpButton")), nullptr);
  start(page, "hard");
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Těžce 10×10  |  10×10  |  00:00"));

  // The switcher changes only the leaderboard.
  page->findChild<ArcadeLeaderboardVariantSwitcher*>()
      ->segmentOf(QStringLiteral("medium"))
      ->click();
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("medium"));
  // Two variants are kept apart here: the one being played, still "hard", and the one whose
  // leaderboard is shown.
  EXPECT_EQ(page->currentVariant(), QStringLiteral("hard"));

  // The hidden picture is dealt from the fixed seed, one bit per cell.
  for (int i = 0; i < 3600; ++i) page->tick();
  // Draws the picture again from the same seed. The order must be the game's own, row by row with
  // one draw per cell, since a skipped or extra draw would shift every cell after it. Only the
  // filled cells are tapped.
  GameRandom picture(kLogicPagesSeed);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c)
      if (picture.nextBool()) game->tapCell(r, c);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("arcadeResultScore"))->text(),
            QStringLiteral("Skóre: 2000"));
  // An hour of ticks leaves the score at 2000, and the time runs on in minutes as 60:00 without
  // turning into hours.
  EXPECT_EQ(dialogDetails(), QStringList{QStringLiteral("Čas: 60:00")});
  const auto result = onlyResult("nonogram", "hard");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->score, 2000);
  EXPECT_EQ(keysOf(result->metadata), (QStringList{"size", "variant"}));
  EXPECT_EQ(result->metadata["size"], 10);
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("2000 bodů  •  10×10"));
  // A stored result without metadata must still give a history row, with question marks where the
  // size is missing.
  ArcadeGameResult bare = *result;
  bare.metadata = Json::object();
  EXPECT_EQ(game->historyTitle(bare), QStringLiteral("2000 bodů  •  ?×?"));

  // A game left half-way is gone.
  dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
  start(page, "easy");
  game->tapCell(0, 0);
  // One cell has been tapped, so a game is under way when the page closes, and still no saved game
  // may be found.
  leave();
  EXPECT_EQ(service->getSavedGame(QStringLiteral("nonogram"), QStringLiteral("easy")), nullptr);
}

TEST_F(LogicGamePagesTest, PicrossColumnCluesStandOverTheirColumns) {
  // Alternate cells: five entries in every column clue and every row clue.
  QList<QList<bool>> picture;
  for (int r = 0; r < 10; ++r) {
    QList<bool> row;
    // In row 0 the cells 0, 2, 4, 6 and 8 are filled, in row 1 the cells 1, 3, 5, 7 and 9. Every
    // line thus has five runs of one, the most entries that ten cells can hold.
    for (int c = 0; c < 10; ++c) row << ((r + c) % 2 == 0);
    picture << row;
  }
  const NonogramGame game = NonogramGame::fromPicture(NonogramVariant::hard, picture);
  ASSERT_EQ(game.colClues[0].size(), 5);
  NonogramGridView view({});
  // The view gets a pointer to the game. The game is declared before the view and so outlives it.
  view.setGame(&game);
  view.resize(view.sizeHint());
  for (int c = 0; c < 10; ++c) {
    const QRect clue = view.colClueRect(c);
    const QRect cell = view.cellRect(0, c);
    EXPECT_EQ(clue.center().x(), cell.center().x()) << c;
    EXPECT_LE(clue.bottom(), cell.top());
    // The clue area is as high as its five entries, one kClue each, and ends no lower than the top
    // of the first row of cells.
    EXPECT_EQ(clue.height(), 5 * NonogramGridView::kClue);
  }
  for (int r = 0; r < 10; ++r) {
    EXPECT_EQ(view.rowClueRect(r).center().y(), view.cellRect(r, 0).center().y());
    EXPECT_LT(view.rowClueRect(r).right(), view.cellRect(r, 0).left());
  }
  // This is the widest case, with ten columns beside the longest possible row clues. The limit is
  // 480 px less 16 px for the insets.
  EXPECT_LE(view.sizeHint().width(), 464) << "fits a 480 px window with its insets";
}

// ---- Pipe connect ----

TEST_F(LogicGamePagesTest, PipeConnectDrawnWithTheMouseAndSolvedScoresTheBest) {
  PipeConnectPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "easy");
  GameRandom random(kLogicPagesSeed);
  // Works out the page's deal again from the same seed, size and number of colours. The assertion
  // below compares the first dot, because every later press and drag relies on these segments.
  const QList<QList<PipeCell>> segments = PipeConnectGame::generateSegments(5, 4, random);
  ASSERT_EQ(game->game()->endpoints[0][0], segments[0].first());

  // The first pipe with the mouse: press on its dot, drag through its cells, release.
  PipeBoardView* board = game->board();
  // sendEvent() delivers at once, so the game can be checked on the next line. The last argument
  // lists the buttons held after the event, which is why the release passes none.
  const auto send = [board](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(board, &event);
  };
  const QList<PipeCell>& first = segments[0];
  send(QEvent::MouseButtonPress, board->cellCentre(first[0].row, first[0].col), Qt::LeftButton);
  // The active colour is an optional value: 0 is the first colour, and no colour at all is checked
  // with EXPECT_FALSE after the release.
  EXPECT_EQ(game->activeColor(), 0);
  for (qsizetype i = 1; i < first.size(); ++i)
    send(QEvent::MouseMove, board->cellCentre(first[i].row, first[i].col), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, board->cellCentre(first.last().row, first.last().col),
       Qt::NoButton);
  EXPECT_FALSE(game->activeColor());
  EXPECT_TRUE(game->game()->isPathComplete(0));
  // Each cell entered after the first counts as one move, so a pipe of n cells costs n - 1.
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Lehce 5×5  |  %1 tahů  |  00:00").arg(first.size() - 1));

  // A press beside the dots starts nothing.
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      // The dots are left out because a press on one does start a pipe. The cells of the pipe just
      // drawn are included, so pressing in its middle does not take it up again.
      if (game->game()->isEndpoint(r, c)) continue;
      game->pressCell(r, c);
      EXPECT_FALSE(game->activeColor()) << r << "," << c;
    }
  }

  // The other three pipes go through the plugin's own press, drag and release, as the mouse path
  // has been covered by the first one.
  for (int color = 1; color < 4; ++color) {
    game->pressCell(segments[color][0].row, segments[color][0].col);
    for (qsizetype i = 1; i < segments[color].size(); ++i)
      game->dragTo(segments[color][i].row, segments[color][i].col);
    game->release();
  }
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  // The four pipes fill all 25 cells, and each costs one move less than its cells: 25 - 4 = 21.
  EXPECT_EQ(dialogDetails(), (QStringList{"21 tahů", "Čas: 00:00"}));
  const auto result = onlyResult("pipe-connect", "easy");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->score, 458);
  EXPECT_EQ(keysOf(result->metadata), (QStringList{"moves", "size", "variant"}));
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("458 bodů  •  21 tahů"));
  ArcadeGameResult bare = *result;
  bare.score = 500;
  bare.metadata = Json::object();
  EXPECT_EQ(game->historyTitle(bare), QStringLiteral("500 bodů  •  ? tahů"));
  leave();
  // A solved game leaves nothing behind to resume, even after the page has been closed.
  EXPECT_EQ(service->getSavedGame(QStringLiteral("pipe-connect"), QStringLiteral("easy")), nullptr);
}

// ---- Tents and trees ----

// Trees at (0,1) and (3,2); the hints those of tents at (1,1) and (2,2), which touch.
QString touchingTentsState() {
  // Only the hints are taken from the tents given here: the board starts without tents and the
  // tests place them by tapping. Rows 1 and 2 and columns 1 and 2 each ask for one tent.
  return TentsGame::fromTents(5, {{0, 1}, {3, 2}}, {{1, 1}, {2, 2}}).toJson();
}

TEST_F(LogicGamePagesTest, TentsMarksConflictsAndWarnsOnlyInPortraitOnceTheHintsFit) {
  saveGame("tents_trees", "easy", touchingTentsState(), 3);
  TentsPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved(page);
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(page->currentVariant(), QStringLiteral("easy"));
  TentsBoardView* board = game->board();
  EXPECT_FALSE(game->warningRow()->isVisibleTo(page));

  game->tapCell(1, 1);
  // Row 1 asks for one tent and has it, so its hint is green. Row 2 asks for one as well and has
  // none yet.
  EXPECT_EQ(board->rowHintColor(1), QColor(0x4C, 0xAF, 0x50));
  EXPECT_NE(board->rowHintColor(2), QColor(0x4C, 0xAF, 0x50));
  game->tapCell(1, 2);  // a second tent in row 1: exceeded, and touching
  EXPECT_EQ(board->rowHintColor(1), QColor(0xF4, 0x43, 0x36));
  EXPECT_TRUE(board->isTentInConflict(1, 1));
  // A tap moves a cell on from empty to tent to grass and back to empty, so it takes two taps to
  // clear the tent.
  game->tapCell(1, 2);
  game->tapCell(1, 2);  // back to empty through grass
  EXPECT_FALSE(board->isTentInConflict(1, 1));

  // Touching tents are red at once, the hints all fit: the warning line shows, not a win.
  game->tapCell(2, 2);
  // Fitting hints are not enough to win: the tents at (1,1) and (2,2) meet at a corner, so the
  // game goes on and the warning explains why.
  EXPECT_TRUE(game->game()->hintsAllCorrect());
  EXPECT_FALSE(game->game()->isWon);
  EXPECT_TRUE(board->isTentInConflict(1, 1));
  EXPECT_TRUE(board->isTentInConflict(2, 2));
  EXPECT_TRUE(game->warningRow()->isVisibleTo(page));
  EXPECT_EQ(game->warning()->text(),
            QStringLiteral("Každý stan musí sousedit právě s jedním stromem"));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 5×5  |  00:03"));

  // Wider than high now, the page takes its landscape form. The board has not changed and the
  // hints still fit, so only the layout can have hidden the warning and the legend.
  navigator->resize(1300, 700);
  QCoreApplication::processEvents();
  // The tick adds the fourth second to the three that were resumed with the game, and the subtitle
  // is then read in its landscape form.
  page->tick();
  EXPECT_FALSE(game->warningRow()->isVisibleTo(page));
  EXPECT_FALSE(game->legend()->isVisibleTo(page));
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Lehce 5×5 • 00:04 • 5×5 • stany 2/4"));
}

TEST_F(LogicGamePagesTest, TentsUnpairedTreesAndTentsShowOnceEveryHintFits) {
  // A tent only diagonal to the tree left over.
  saveGame("tents_trees", "medium",
           TentsGame::fromTents(5, {{0, 0}, {3, 3}}, {{1, 0}, {4, 4}}).toJson(), 0);
  TentsPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved(page);
  game->tapCell(4, 4);
  // The tent at (4,4) has no tree beside it from the start, but this is held back while the hints
  // for (1,0) are still unmet. Marking it earlier would give away a mistake in an unfinished
  // board.
  EXPECT_FALSE(game->board()->isTentInConflict(4, 4)) << "hints do not fit yet";
  EXPECT_FALSE(game->board()->isTreeUnpaired(3, 3));
  game->tapCell(1, 0);
  // With both tents placed every hint fits, and the pairing is shown. The tent at (1,0) stands
  // under the tree at (0,0), while (4,4) touches the tree at (3,3) only at a corner, so both of
  // those are marked.
  EXPECT_TRUE(game->board()->isTentInConflict(4, 4));
  EXPECT_TRUE(game->board()->isTreeUnpaired(3, 3));
  EXPECT_FALSE(game->board()->isTreeUnpaired(0, 0));
  EXPECT_TRUE(game->warningRow()->isVisibleTo(page));
}

TEST_F(LogicGamePagesTest, TentsIsSavedOnLeavingAndAWinAfter100SecondsScores700) {
  TentsPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "easy");
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("easy"));
  for (int i = 0; i < 40; ++i) page->tick();
  game->tapCell(4, 4);
  // The state is read before leaving, because the page and its game must not be used after that.
  const QString state = game->game()->toJson();
  leave();
  const auto saved = service->getSavedGame(QStringLiteral("tents_trees"), QStringLiteral("easy"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->stateJson, state);
  EXPECT_EQ(saved->elapsedSeconds, 40);
  // The score saved with the game fits 1000 less 3 for each second: 1000 - 3 × 40 = 880.
  EXPECT_EQ(saved->score, 880);

  // Played on to the win: trees at (0,1) and (1,0), tents at (0,0) and (0,2).
  saveGame("tents_trees", "easy",
           TentsGame::fromTents(5, {{0, 1}, {1, 0}}, {{0, 0}, {0, 2}}).toJson(), 99);
  TentsPlugin* again = nullptr;
  ArcadeGamePage* reopened = open(again);
  continueSaved(reopened);
  EXPECT_EQ(reopened->elapsedSeconds(), 99);
  // Brings the resumed 99 seconds to 100, which the dialog shows as 01:40 and which scores 1000 -
  // 300 = 700.
  reopened->tick();
  // The tent at (0,0) stands beside both trees, the one at (0,2) only beside (0,1). One pairing is
  // left, (0,0) with the tree at (1,0), and with an empty cell between the tents the second tap
  // wins.
  again->tapCell(0, 0);
  again->tapCell(0, 2);
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialogDetails(), QStringList{QStringLiteral("Čas: 01:40")});
  const auto result = onlyResult("tents_trees", "easy");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->score, 700);
  EXPECT_EQ(keysOf(result->metadata), (QStringList{"won", "size", "variant"}));
  EXPECT_EQ(again->historyTitle(*result), QStringLiteral("700 bodů"));
  // The history rows start with the tent badge; the leaderboard switcher names the variants by
  // their first word.
  scores->loadHistory(QStringLiteral("tents_trees"), QStringLiteral("easy"));
  ArcadeHistoryModel* rows = reopened->historyTab()->model();
  // History rows arrive some time after loadHistory() has been called, so the test waits for the
  // first one before reading its badge.
  ASSERT_TRUE(waitUntil([rows] { return rows->rowCount() > 0; }));
  EXPECT_EQ(rows->index(0).data(ArcadeHistoryModel::BadgeEmojiRole).toString(),
            QStringLiteral("⛺"));
  auto* switcher = reopened->leaderboardTab()->findChild<ArcadeLeaderboardVariantSwitcher*>();
  ASSERT_NE(switcher, nullptr);
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("easy"))->text(), QStringLiteral("Lehce"));
  EXPECT_EQ(switcher->segmentOf(QStringLiteral("hard"))->text(), QStringLiteral("Těžce"));
  // At 300 seconds the score has come down to 1000 - 900 = 100, and it stays there however long
  // the game takes.
  EXPECT_EQ(TentsPlugin::scoreAfter(300), 100);
  EXPECT_EQ(TentsPlugin::scoreAfter(5000), 100);
  // The saved game is removed with some delay after the win, so its absence is waited for and not
  // checked once.
  ASSERT_TRUE(waitUntil([this] {
    return !service->getSavedGame(QStringLiteral("tents_trees"), QStringLiteral("easy"));
  }));
}

// ---- Planarity ----

// Two edges crossing in an X, and node 4 on its own beside node 0.
QString crossedPlanarityLayout(int moves) {
  // Coordinates are fractions of the board. The edges 0–1 and 2–3 are its two diagonals and cross
  // at (0.5, 0.5). Node 4 has no edge, so grabbing it cannot change the crossings.
  return QStringLiteral(
             "{\"nodes\":[{\"id\":0,\"x\":0.2,\"y\":0.2},{\"id\":1,\"x\":0.8,\"y\":0.8},"
             "{\"id\":2,\"x\":0.2,\"y\":0.8},{\"id\":3,\"x\":0.8,\"y\":0.2},"
             "{\"id\":4,\"x\":0.25,\"y\":0.2}],"
             "\"edges\":[{\"a\":0,\"b\":1},{\"a\":2,\"b\":3}],\"moves\":%1}")
      .arg(moves);
}

TEST_F(LogicGamePagesTest, PlanarityGrabsTheNearestNodeAndJudgesAtTheRelease) {
  saveGame("planarity", "hard", crossedPlanarityLayout(11), 95);
  PlanarityPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved(page);
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("hard"));
  PlanarityBoardView* board = game->board();
  ASSERT_GT(board->width(), 100);
  const double w = board->width();
  const double h = board->height();
  const QPointF node0 = board->nodeCentre(0);
  const QPointF node4 = board->nodeCentre(4);

  // Nearest first: a press nearer node 4 takes it; 32 px or more from every node takes nothing.
  game->press((node0 * 0.4 + node4 * 0.6));
  EXPECT_EQ(game->draggedNode(), 4);
  game->release();
  EXPECT_EQ(game->game()->moves, 12) << "a grab without a move is a move";
  game->press(board->nodeCentre(1) + QPointF(0, 32));
  EXPECT_FALSE(game->draggedNode());
  // A release without a grabbed node is not a move, so the count stays at 12.
  game->release();
  EXPECT_EQ(game->game()->moves, 12);
  // The score is 1000 less 10 for each move and 1 for each full five seconds: 1000 - 120 - 19 =
  // 861 for 12 moves and 95 seconds.
  EXPECT_EQ(page->scaffold()->subtitle(),
            QStringLiteral("Těžké — 15 uzlů  |  Křížení 1  |  Tahy 12  |  Skóre 861  |  01:35"));

  // Crossings gone in the middle of a drag and back before the release: no win.
  game->press(board->nodeCentre(3));
  // Moves node 3 to the same side of the edge 0–1 as node 2, which takes the crossing away while
  // the node is still held.
  game->drag(QPointF(0.1 * w, 0.7 * h));
  EXPECT_EQ(game->game()->crossingCount, 0);
  game->drag(QPointF(0.8 * w, 0.2 * h));
  // This release is move 13. The edges cross again by now, so the game must still be running.
  game->release();
  EXPECT_TRUE(page->isPlaying());

  // Dragged past the board, held 2 % inside, and released uncrossed: the win.
  game->press(board->nodeCentre(3));
  game->drag(QPointF(-50, 2 * h));
  // The pointer is left of the board and far below it, and each coordinate is held on its own: x
  // at 0.02 and y at 0.98. From there the edge to node 2 no longer meets the other one.
  EXPECT_EQ(game->game()->nodes[3].x, 0.02);
  EXPECT_EQ(game->game()->nodes[3].y, 0.98);
  game->release();
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  EXPECT_EQ(dialogDetails(), (QStringList{"Tahy: 14", "Čas: 01:35"}));
  const auto result = onlyResult("planarity", "hard");
  ASSERT_TRUE(result);
  // Two more moves since the subtitle was read, the drag there and back and the winning one, make
  // 14. The seconds are still 95.
  EXPECT_EQ(result->score, 1000 - 140 - 19);
  EXPECT_EQ(keysOf(result->metadata), (QStringList{"won", "moves", "variant"}));
  EXPECT_EQ(game->historyTitle(*result), QStringLiteral("841 bodů  •  14 tahů"));
  EXPECT_EQ(PlanarityPlugin::scoreOf(12, 95), 861);
  EXPECT_EQ(PlanarityPlugin::scoreOf(0, 4), 1000);
  // The time costs its first point at the fifth second. Below, 100 moves use up the whole 1000 and
  // the score stops at 0.
  EXPECT_EQ(PlanarityPlugin::scoreOf(0, 5), 999);
  EXPECT_EQ(PlanarityPlugin::scoreOf(100, 0), 0);
}

TEST_F(LogicGamePagesTest, PlanarityLayoutSavedWithoutCrossingsResumesStoppedAndIsNotOfferedAgain) {
  QString solved = crossedPlanarityLayout(3);
  // Node 3 goes to the side of node 2, so the saved layout has no crossing. The replacement needs
  // the exact text written by the helper above; if that changes, nothing is replaced and the
  // layout stays crossed.
  solved.replace(QStringLiteral("{\"id\":3,\"x\":0.8,\"y\":0.2}"),
                 QStringLiteral("{\"id\":3,\"x\":0.1,\"y\":0.9}"));
  saveGame("planarity", "easy", solved, 20);
  PlanarityPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  continueSaved(page);
  // The layout is shown but play does not start: the page has a game, while its clock stands still
  // and its nodes cannot be moved.
  EXPECT_TRUE(page->hasGame());
  EXPECT_FALSE(page->isPlaying());
  EXPECT_FALSE(page->clock()->isActive());
  game->press(game->board()->nodeCentre(0));
  EXPECT_FALSE(game->draggedNode()) << "no node can be grabbed";
  ASSERT_TRUE(waitUntil([this] {
    return !service->getSavedGame(QStringLiteral("planarity"), QStringLiteral("easy"));
  }));
  // A layout that was solved when it was loaded does not count as a win, so no history row is
  // written, although its saved game is removed.
  EXPECT_TRUE(service->getHistory(QStringLiteral("planarity"), QStringLiteral("easy")).isEmpty());
  leave();

  PlanarityPlugin* again = nullptr;
  ArcadeGamePage* reopened = open(again);
  ASSERT_TRUE(waitUntil([reopened] { return reopened->isStarted(); }));
  // The page has finished starting, so a missing dialog means that no game was offered and not
  // that the dialog was still to come.
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(LogicGamePagesTest, PlanarityIsSavedOnLeavingWithItsScore) {
  PlanarityPlugin* game = nullptr;
  ArcadeGamePage* page = open(game);
  start(page, "extreme");
  EXPECT_EQ(game->game()->nodes.size(), 20);
  // This page has no variant switcher for the leaderboard, unlike those of Picross and tents; the
  // leaderboard follows the variant that was started.
  EXPECT_EQ(page->findChild<ArcadeLeaderboardVariantSwitcher*>(), nullptr);
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("extreme"));
  for (int i = 0; i < 10; ++i) page->tick();
  game->press(game->board()->nodeCentre(0));
  // Pressing and releasing without a drag counts as one move, so the saved state differs from the
  // fresh deal.
  game->release();
  const QString state = game->game()->toJson();
  leave();
  const auto saved = service->getSavedGame(QStringLiteral("planarity"), QStringLiteral("extreme"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->stateJson, state);
  // One move costs 10 and ten seconds cost 2, which leaves 988. The score is saved with the
  // unfinished game although the layout still has to be solved.
  EXPECT_EQ(saved->score, 1000 - 10 - 2);
  EXPECT_EQ(saved->elapsedSeconds, 10);
}

}  // namespace
