// Match-3 on the game page with its timers fired by hand: a move shows its swap, then each wave's
// shrink and fall (150, 250, 320 ms); a swap that lines nothing up shakes for 420 ms; the hint
// comes after 3 s and goes at the next tap; moves and time left turn low at 5 moves and 10 s; a
// timed game ends at 120 s or when the move being shown has played out; the result carries its
// stars and a personal best only above the best stored before. A saved game is written while the
// game goes on, and one that does not read is refused by the page and kept.

#include <QLabel>

#include "../reaction/reaction_page_fixture.h"
#include "screens/games/action/match3_board_view.h"
#include "screens/games/action/match3_plugin.h"
#include "support/painted_area.h"
#include "widgets/common/chip.h"
#include "widgets/common/snack_bar.h"

namespace {

using namespace reaction_test;

int cellAt(int row, int column) { return row * 8 + column; }

// A still board of kinds 0..4 ((2·row + column) mod 5) with 5s where `fives` says: no move but the
// ones the 5s make.
QList<int> boardWith(const QList<int>& fives) {
  QList<int> board;
  for (int cell = 0; cell < 64; ++cell) board << (2 * (cell / 8) + cell % 8) % 5;
  for (int cell : fives) board[cell] = 5;
  return board;
}

// Row 3 holds 5 5 _ and the 5 below the gap swaps up into it: one wave of three.
const QList<int> kThreeBoard = boardWith({cellAt(3, 0), cellAt(3, 1), cellAt(4, 2)});
const int kMoveFrom = cellAt(4, 2);
const int kMoveTo = cellAt(3, 2);

// The first tiles that come in are 0, 1 and 2, the rest from a seeded generator.
Match3Draw scriptedDraw() {
  auto script = std::make_shared<QList<int>>(QList<int>{0, 1, 2});
  auto rest = std::make_shared<GameRandom>(std::uint64_t(23));
  return [script, rest](int bound) {
    return script->isEmpty() ? rest->nextInt(bound) : script->takeFirst() % bound;
  };
}

GameMatch3Logic logicOf(Match3Variant variant, const QList<int>& board = kThreeBoard) {
  return GameMatch3Logic(board, QStringLiteral("camp"), variant, scriptedDraw());
}

class Match3PageTest : public ReactionPageTest {
 protected:
  ArcadeGamePage* openMatch3() {
    // Each game ends later than the one before: the history lists them newest first.
    clock.advanceMs(60'000);
    auto plugin = std::make_unique<Match3Plugin>();
    game = plugin.get();
    ArcadeGamePage* page = openPage(std::move(plugin));
    EXPECT_TRUE(waitUntil([page] { return page->isStarted(); }));
    return page;
  }
  // Resumes `logic` as a saved game `elapsed` seconds in, then puts the same logic (with its
  // scripted draws) in place.
  void resumeWith(ArcadeGamePage* page, const GameMatch3Logic& logic, qint64 elapsed = 0) {
    const QString variant = match3VariantId(logic.variant);
    ASSERT_TRUE(page->resume(ArcadeSavedGame(QStringLiteral("match3"), variant, logic.toJson(),
                                             logic.score, elapsed, clock.now())));
    game->setGame(logic);
  }
  // The result of the game that ended last.
  std::shared_ptr<ArcadeGameResult> newest(const char* variant) const {
    std::shared_ptr<ArcadeGameResult> last;
    for (const auto& result : results("match3", variant))
      if (!last || result->playedAt > last->playedAt) last = result;
    return last;
  }
  // Back to the page below, the game page gone: by the back control (which saves a game in play)
  // or, between the cases of a test, without a save that the next page would offer.
  void leave(bool back = false) {
    if (back)
      EXPECT_TRUE(navigator->maybePop());
    else
      navigator->popWith({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void swap(int a, int b) {
    game->tapTile(a);
    game->tapTile(b);
  }
  void playOut() {
    for (int i = 0; i < 100 && game->isBusy(); ++i) game->finishWaveWait();
  }
  Match3BoardView* board() const { return game->board(); }
  QString snackBarText() const {
    SnackBar* current = SnackBarHost::of(navigator.get())->current();
    return current ? current->text() : QString();
  }
  QString progressChip() const {
    return game->view()->findChild<QLabel*>(QStringLiteral("match3ProgressValue"))->text();
  }
  Match3Plugin* game = nullptr;
};

TEST_F(Match3PageTest, AMoveShowsTheSwapThenEachWaveShrinkingAndFalling) {
  ArcadeGamePage* page = openMatch3();
  resumeWith(page, logicOf(Match3Variant::moves));
  swap(kMoveFrom, kMoveTo);
  ASSERT_TRUE(game->isBusy());
  EXPECT_FALSE(game->hintTimer()->isActive());
  EXPECT_FALSE(game->selected().has_value());
  // The pair changes places first.
  EXPECT_EQ(game->waveTimer()->interval(), 150);
  EXPECT_EQ(board()->tiles()[kMoveTo], 5);
  EXPECT_TRUE(board()->shrinking().isEmpty());
  // The score is in the status line at once.
  EXPECT_TRUE(page->scaffold()->subtitle().contains(QStringLiteral("Skóre: 30")));

  game->finishWaveWait();
  EXPECT_EQ(game->waveTimer()->interval(), 250);
  EXPECT_EQ(board()->shrinking(), (QSet<int>{cellAt(3, 0), cellAt(3, 1), cellAt(3, 2)}));
  const int generation = board()->waveGeneration();

  game->finishWaveWait();
  EXPECT_EQ(game->waveTimer()->interval(), 320);
  EXPECT_TRUE(board()->shrinking().isEmpty());
  EXPECT_EQ(board()->waveGeneration(), generation + 1);
  EXPECT_EQ(board()->drops()[cellAt(3, 0)], 1);
  EXPECT_EQ(board()->drops()[cellAt(0, 0)], 1);
  EXPECT_EQ(board()->drops()[cellAt(4, 0)], 0);

  playOut();
  EXPECT_FALSE(game->isBusy());
  EXPECT_EQ(*game->displayBoard(), game->game()->board);
  EXPECT_EQ(board()->tiles(), game->game()->board);
  EXPECT_EQ(game->game()->movesUsed, 1);
  EXPECT_EQ(progressChip(), QStringLiteral("24"));
  // Taps wait for the move; then the hint is due again.
  EXPECT_TRUE(game->hintTimer()->isActive());
  EXPECT_EQ(game->hintTimer()->interval(), 3000);
}

TEST_F(Match3PageTest, TapsSelectDeselectMoveTheSelectionAndARejectedSwapShakes) {
  ArcadeGamePage* page = openMatch3();
  resumeWith(page, logicOf(Match3Variant::moves));
  game->tapTile(cellAt(0, 0));
  EXPECT_EQ(game->selected(), cellAt(0, 0));
  game->tapTile(cellAt(0, 0));
  EXPECT_FALSE(game->selected().has_value());
  // Two cells away: the selection moves there instead of swapping.
  game->tapTile(cellAt(0, 0));
  game->tapTile(cellAt(0, 2));
  EXPECT_EQ(game->selected(), cellAt(0, 2));
  EXPECT_FALSE(game->isBusy());

  // Neighbours that line nothing up: they shake and the move does not count.
  const QList<int> before = game->game()->board;
  game->tapTile(cellAt(0, 3));
  EXPECT_FALSE(game->selected().has_value());
  EXPECT_EQ(board()->shaking(), (QSet<int>{cellAt(0, 2), cellAt(0, 3)}));
  EXPECT_EQ(game->shakeTimer()->interval(), 420);
  EXPECT_TRUE(game->shakeTimer()->isActive());
  EXPECT_EQ(game->game()->movesUsed, 0);
  EXPECT_EQ(game->game()->board, before);
  game->hintTimer()->stop();
  game->finishShake();
  EXPECT_TRUE(board()->shaking().isEmpty());
  EXPECT_TRUE(game->hintTimer()->isActive());
}

TEST_F(Match3PageTest, TheHintComesAfterThreeSecondsAndGoesAtTheNextTap) {
  ArcadeGamePage* page = openMatch3();
  resumeWith(page, logicOf(Match3Variant::moves));
  ASSERT_TRUE(game->hintTimer()->isActive());
  EXPECT_EQ(game->hintTimer()->interval(), 3000);
  EXPECT_FALSE(game->hint().has_value());
  game->showHint();
  ASSERT_TRUE(game->hint().has_value());
  EXPECT_EQ(*game->hint(), std::pair(kMoveTo, kMoveFrom));
  EXPECT_EQ(board()->hintCells(), game->hint());
  game->tapTile(cellAt(7, 7));
  EXPECT_FALSE(game->hint().has_value());
  EXPECT_FALSE(board()->hintCells().has_value());
  EXPECT_TRUE(game->hintTimer()->isActive());
}

TEST_F(Match3PageTest, MovesAndTimeRunLowAtFiveMovesAndTenSeconds) {
  struct Case {
    const char* name;
    Match3Variant variant;
    int movesUsed;
    qint64 elapsed;
    bool low;
    const char* chip;
  };
  const Case cases[] = {
      {"6 moves left", Match3Variant::moves, 19, 0, false, "6"},
      {"5 moves left", Match3Variant::moves, 20, 0, true, "5"},
      {"11 s left", Match3Variant::timed, 0, 109, false, "00:11"},
      {"10 s left", Match3Variant::timed, 0, 110, true, "00:10"},
      {"endless, never", Match3Variant::endless, 0, 600, false, "10:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcadeGamePage* page = openMatch3();
    GameMatch3Logic logic = logicOf(c.variant);
    logic.movesUsed = c.movesUsed;
    // One second short, then the clock's tick.
    resumeWith(page, logic, c.elapsed - (c.elapsed > 0 ? 1 : 0));
    if (c.elapsed > 0) page->tick();
    EXPECT_EQ(game->isLowProgress(), c.low);
    EXPECT_EQ(game->isLowProgressPulsing(), c.low);
    EXPECT_EQ(progressChip(), QString::fromUtf8(c.chip));
    // Read from the pixels: the application's sheet, not the palette, decides what is painted.
    auto* value = game->view()->findChild<QLabel*>(QStringLiteral("match3ProgressValue"));
    EXPECT_EQ(!testing_support::paintedArea(value, QColor(0xE5, 0x39, 0x35), 24).isEmpty(), c.low);
    leave();
  }
}

TEST_F(Match3PageTest, ATimedGameEndsAtTwoMinutesOrWhenTheShownMoveHasPlayedOut) {
  {
    SCOPED_TRACE("between moves");
    ArcadeGamePage* page = openMatch3();
    resumeWith(page, logicOf(Match3Variant::timed), 118);
    page->tick();
    EXPECT_TRUE(page->isPlaying());
    page->tick();
    EXPECT_FALSE(page->isPlaying());
    EXPECT_TRUE(game->game()->isGameOver);
    EXPECT_EQ(game->progressLabel(), QStringLiteral("00:00"));
    ASSERT_TRUE(waitUntil([this] { return results("match3", "timed").size() == 1; }));
    EXPECT_EQ(newest("timed")->playTimeSeconds, 120);
    leave();
  }
  {
    SCOPED_TRACE("during a move");
    ArcadeGamePage* page = openMatch3();
    resumeWith(page, logicOf(Match3Variant::timed), 119);
    swap(kMoveFrom, kMoveTo);
    ASSERT_TRUE(game->isBusy());
    page->tick();
    page->tick();
    // The clock goes on; the time left stays at zero until the move has been shown.
    EXPECT_EQ(page->elapsedSeconds(), 121);
    EXPECT_EQ(game->progressLabel(), QStringLiteral("00:00"));
    EXPECT_TRUE(page->isPlaying());
    playOut();
    EXPECT_FALSE(page->isPlaying());
    ASSERT_TRUE(waitUntil([this] { return results("match3", "timed").size() == 2; }));
    EXPECT_EQ(newest("timed")->score, 30);
  }
}

TEST_F(Match3PageTest, TheLastMoveEndsTheGameAtOnceAndItsResultWaitsForItsWaves) {
  {
    SCOPED_TRACE("played out");
    ArcadeGamePage* page = openMatch3();
    GameMatch3Logic logic = logicOf(Match3Variant::moves);
    logic.movesUsed = 24;
    resumeWith(page, logic, 40);
    swap(kMoveFrom, kMoveTo);
    ASSERT_TRUE(game->isBusy());
    // Over for the page: no clock, no saved game; the waves still show.
    EXPECT_FALSE(page->isPlaying());
    EXPECT_FALSE(page->clock()->isActive());
    ASSERT_TRUE(page->endDelayTimer()->isActive());
    // The swap and the one wave of this move.
    EXPECT_EQ(page->endDelayTimer()->interval(), 150 + 250 + 320);
    // Stored at the last move; only the dialog waits for the waves.
    ASSERT_TRUE(waitUntil([this] { return results("match3", "moves").size() == 1; }));
    EXPECT_EQ(dialog(), nullptr);
    playOut();
    EXPECT_EQ(board()->tiles(), game->game()->board);
    page->finishEndDelay();
    EXPECT_EQ(newest("moves")->score, 30);
    EXPECT_EQ(newest("moves")->playTimeSeconds, 40);
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton"))->click();
    EXPECT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    leave();
  }
  {
    SCOPED_TRACE("left during the waves");
    ArcadeGamePage* page = openMatch3();
    GameMatch3Logic logic = logicOf(Match3Variant::moves);
    logic.movesUsed = 24;
    resumeWith(page, logic, 50);
    swap(kMoveFrom, kMoveTo);
    game->finishWaveWait();
    leave(true);
    ASSERT_TRUE(waitUntil([this] { return results("match3", "moves").size() == 2; }));
    EXPECT_EQ(newest("moves")->playTimeSeconds, 50);
    // Nothing is left to resume.
    EXPECT_EQ(service->getSavedGame(QStringLiteral("match3"), QStringLiteral("moves")), nullptr);
  }
  {
    SCOPED_TRACE("the application closed during the waves");
    ArcadeGamePage* page = openMatch3();
    GameMatch3Logic logic = logicOf(Match3Variant::moves);
    logic.movesUsed = 24;
    resumeWith(page, logic, 60);
    swap(kMoveFrom, kMoveTo);
    ASSERT_TRUE(page->endDelayTimer()->isActive());
    page->onApplicationDetached();
    navigator.reset();  // the window goes with the application
    ASSERT_TRUE(waitUntil([this] { return results("match3", "moves").size() == 3; }));
    EXPECT_EQ(newest("moves")->playTimeSeconds, 60);
  }
}

TEST_F(Match3PageTest, StarsFollowTheTableOfEachVariant) {
  struct Case {
    Match3Variant variant;
    int score;
    int stars;
  };
  const Case cases[] = {
      {Match3Variant::moves, 0, 1},       {Match3Variant::moves, 1999, 1},
      {Match3Variant::moves, 2000, 2},    {Match3Variant::moves, 4999, 2},
      {Match3Variant::moves, 5000, 3},    {Match3Variant::timed, 2999, 1},
      {Match3Variant::timed, 3000, 2},    {Match3Variant::timed, 8000, 3},
      {Match3Variant::endless, 4999, 1},  {Match3Variant::endless, 5000, 2},
      {Match3Variant::endless, 14999, 2}, {Match3Variant::endless, 15000, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Match3Plugin::starsFor(c.variant, c.score), c.stars)
        << match3VariantId(c.variant).toStdString() << " " << c.score;
  }
}

TEST_F(Match3PageTest, TheResultHoldsItsStarsAndAPersonalBestOnlyAboveTheBestBefore) {
  // Ended by the time: the score is the one the game had.
  const auto finish = [this](int score) {
    ArcadeGamePage* page = openMatch3();
    GameMatch3Logic logic = logicOf(Match3Variant::timed);
    logic.score = score;
    logic.matchesTotal = 12;
    logic.maxCombo = 2;
    logic.specialsTriggered = 1;
    logic.emojiSet = QStringLiteral("fruit");
    resumeWith(page, logic, 119);
    const qsizetype before = results("match3", "timed").size();
    page->tick();
    EXPECT_TRUE(waitUntil([&] { return results("match3", "timed").size() == before + 1; }));
    EXPECT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    QStringList details;
    if (auto* overlay = dialog()) {
      for (auto* label : overlay->findChildren<QLabel*>(QStringLiteral("arcadeResultDetail")))
        details << label->text();
    }
    if (auto* overlay = dialog()) {
      if (auto* newGame = overlay->findChild<QPushButton*>(QStringLiteral("arcadeNewGameButton")))
        newGame->click();
    }
    EXPECT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    leave();
    return std::pair(newest("timed"), details);
  };

  const auto [zero, zeroDetails] = finish(0);
  EXPECT_EQ(zero->metadata["stars"], 1);
  EXPECT_EQ(zero->metadata["isPersonalBest"], false);
  EXPECT_EQ(zeroDetails.first(), QStringLiteral("★☆☆"));

  const auto [first, firstDetails] = finish(3100);
  EXPECT_EQ(keysOf(first->metadata), (QStringList{"matches", "maxCombo", "specials", "emojiSet",
                                                  "variant", "stars", "isPersonalBest"}));
  EXPECT_EQ(first->metadata["matches"], 12);
  EXPECT_EQ(first->metadata["maxCombo"], 2);
  EXPECT_EQ(first->metadata["specials"], 1);
  EXPECT_EQ(first->metadata["emojiSet"], "fruit");
  EXPECT_EQ(first->metadata["variant"], "timed");
  EXPECT_EQ(first->metadata["stars"], 2);
  EXPECT_EQ(first->metadata["isPersonalBest"], true);
  EXPECT_EQ(firstDetails, (QStringList{"★★☆", "Nový osobní rekord! 🏆", "Trojice: 12",
                                       "Nejvyšší kombo: ×2", "Bomby: 1", "Čas: 02:00"}));

  const auto [equal, equalDetails] = finish(3100);
  EXPECT_EQ(equal->metadata["isPersonalBest"], false);
  EXPECT_FALSE(equalDetails.contains(QStringLiteral("Nový osobní rekord! 🏆")));
  const auto [above, aboveDetails] = finish(3101);
  EXPECT_EQ(above->metadata["isPersonalBest"], true);
}

TEST_F(Match3PageTest, HistoryAndLeaderboardRowsNameMatchesStarsAndTime) {
  Match3Plugin plugin;
  ArcadeGameResult full(QStringLiteral("match3"), QStringLiteral("timed"), 4200, 120, clock.now(),
                        false, Json{{"matches", 31}, {"stars", 2}});
  EXPECT_EQ(plugin.historyTitle(full), QStringLiteral("4200 bodů  •  31 trojic"));
  EXPECT_EQ(plugin.historySubtitle(full, QStringLiteral("Časovka")),
            QStringLiteral("★★☆  Časovka • 02:00"));
  // An older result without the counts.
  ArcadeGameResult bare(QStringLiteral("match3"), QStringLiteral("moves"), 90, 75, clock.now(),
                        false, Json::object());
  EXPECT_EQ(plugin.historyTitle(bare), QStringLiteral("90 bodů  •  — trojic"));
  EXPECT_EQ(plugin.historySubtitle(bare, QStringLiteral("Na tahy")),
            QStringLiteral("Na tahy • 01:15"));
  ArcadeLeaderboardEntry entry;
  entry.score = 5100;
  entry.playTimeSeconds = 187;
  entry.metadata = Json{{"matches", 40}};
  EXPECT_EQ(plugin.leaderboardSubtitle(entry, QStringLiteral("Na tahy")),
            QStringLiteral("Na tahy • 40 trojic • 03:07"));
  entry.metadata = Json::object();
  EXPECT_EQ(plugin.leaderboardSubtitle(entry, QStringLiteral("Na tahy")),
            QStringLiteral("Na tahy • — trojic • 03:07"));
}

TEST_F(Match3PageTest, TheChoiceSetsTheTileSetAndTheVariantAndTheLeaderboardFollowsThePick) {
  ArcadeGamePage* page = openMatch3();
  auto* sweets = page->findChild<Chip*>(QStringLiteral("match3TileSet_sweets"));
  ASSERT_NE(sweets, nullptr);
  EXPECT_EQ(sweets->text(), QStringLiteral("🍬🍭🍩 Sladkosti"));
  EXPECT_TRUE(page->findChild<Chip*>(QStringLiteral("match3TileSet_camp"))->isChecked());
  sweets->click();
  EXPECT_TRUE(sweets->isChecked());
  auto* selector = page->findChild<ArcadeVariantSelector*>(QStringLiteral("match3VariantSelector"));
  ASSERT_NE(selector, nullptr);
  selector->buttonOf(QStringLiteral("endless"))->click();
  EXPECT_EQ(page->currentVariant(), QStringLiteral("endless"));
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("endless"));
  selector->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->game()->variant, Match3Variant::endless);
  EXPECT_EQ(game->game()->emojiSet, QStringLiteral("sweets"));
  EXPECT_TRUE(game->hintTimer()->isActive());
  EXPECT_EQ(page->scaffold()->subtitle(), QStringLiteral("Nekonečná  |  Skóre: 0  |  00:00"));
}

TEST_F(Match3PageTest, ADiscardedSavedGamePreselectsItsVariantInTheChoice) {
  runTask(service->saveGameState(std::make_shared<ArcadeSavedGame>(
      QStringLiteral("match3"), QStringLiteral("timed"), logicOf(Match3Variant::timed).toJson(), 0,
      30, clock.now())));
  auto plugin = std::make_unique<Match3Plugin>();
  game = plugin.get();
  ArcadeGamePage* page = openPage(std::move(plugin));
  ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
  auto* newGame = dialog()->findChild<QPushButton*>(QStringLiteral("arcadeResumeNewGame"));
  ASSERT_NE(newGame, nullptr);
  newGame->click();
  ASSERT_TRUE(waitUntil([page] { return page->isStarted(); }));
  auto* selector = page->findChild<ArcadeVariantSelector*>(QStringLiteral("match3VariantSelector"));
  ASSERT_NE(selector, nullptr);
  EXPECT_TRUE(selector->buttonOf(QStringLiteral("timed"))->isChecked());
  EXPECT_FALSE(selector->buttonOf(QStringLiteral("moves"))->isChecked());
  EXPECT_EQ(page->leaderboardVariant(), QStringLiteral("timed"));
  EXPECT_EQ(service->getSavedGame(QStringLiteral("match3"), QStringLiteral("timed")), nullptr);
  selector->startButton()->click();
  ASSERT_TRUE(page->isPlaying());
  EXPECT_EQ(game->game()->variant, Match3Variant::timed);
}

TEST_F(Match3PageTest, AGameIsSavedWhileItGoesOnAndAResumeRestoresItsTilesAndCounters) {
  ArcadeGamePage* page = openMatch3();
  GameMatch3Logic logic = logicOf(Match3Variant::endless);
  logic.emojiSet = QStringLiteral("fruit");
  logic.score = 420;
  logic.movesUsed = 7;
  logic.maxCombo = 3;
  resumeWith(page, logic, 61);
  EXPECT_EQ(game->emojiSetId(), QStringLiteral("fruit"));
  EXPECT_FALSE(game->selected().has_value());
  EXPECT_FALSE(game->hint().has_value());
  EXPECT_EQ(board()->tiles(), logic.board);
  EXPECT_EQ(game->view()->findChild<QLabel*>(QStringLiteral("match3ComboValue"))->text(),
            QStringLiteral("×3"));

  page->onApplicationPaused();
  ASSERT_TRUE(waitUntil([this] {
    return service->getSavedGame(QStringLiteral("match3"), QStringLiteral("endless")) != nullptr;
  }));
  const auto saved = service->getSavedGame(QStringLiteral("match3"), QStringLiteral("endless"));
  EXPECT_EQ(saved->stateJson, logic.toJson());
  EXPECT_EQ(saved->score, 420);
  EXPECT_EQ(saved->elapsedSeconds, 61);
  // The game goes on.
  EXPECT_TRUE(page->isPlaying());
  EXPECT_TRUE(page->clock()->isActive());
  page->tick();
  EXPECT_EQ(page->elapsedSeconds(), 62);

  // Leaving the page saves it again, as it stands.
  leave(true);
  ASSERT_TRUE(waitUntil([this] {
    const auto again = service->getSavedGame(QStringLiteral("match3"), QStringLiteral("endless"));
    return again && again->elapsedSeconds == 62;
  }));
}

TEST_F(Match3PageTest, ASavedGameThatDoesNotReadIsRefusedAndKept) {
  ArcadeGamePage* page = openMatch3();
  QString text = logicOf(Match3Variant::moves).toJson();
  text.replace(QStringLiteral("\"board\":[0,"), QStringLiteral("\"board\":[7,"));
  const ArcadeSavedGame damaged(QStringLiteral("match3"), QStringLiteral("moves"), text, 0, 5,
                                clock.now());
  EXPECT_FALSE(page->resume(damaged));
  EXPECT_FALSE(page->hasGame());
  EXPECT_FALSE(game->game().has_value());
  const ArcadeSavedGame notJson(QStringLiteral("match3"), QStringLiteral("moves"),
                                QStringLiteral("{\"board\":"), 0, 5, clock.now());
  EXPECT_FALSE(page->resume(notJson));
  EXPECT_FALSE(page->hasGame());
}

TEST_F(Match3PageTest, AMoveThatLeavesNoMoveShowsItsWaveThenTheShuffledBoardAndSaysSo) {
  // After the swap the board is (column + 2·row) mod 6, which has no move, once 0 1 2 come in.
  QList<int> tiles;
  for (int cell = 0; cell < 64; ++cell) tiles << (cell % 8 + 2 * (cell / 8)) % 6;
  tiles[cellAt(0, 0)] = 1;
  tiles[cellAt(0, 1)] = 1;
  tiles[cellAt(0, 2)] = 4;
  tiles[cellAt(1, 2)] = 1;
  ArcadeGamePage* page = openMatch3();
  resumeWith(page, logicOf(Match3Variant::moves, tiles));
  swap(cellAt(1, 2), cellAt(0, 2));
  game->finishWaveWait();
  game->finishWaveWait();
  QList<int> still;
  for (int cell = 0; cell < 64; ++cell) still << (cell % 8 + 2 * (cell / 8)) % 6;
  EXPECT_EQ(board()->tiles(), still);
  EXPECT_EQ(snackBarText(), QString());
  playOut();
  EXPECT_NE(board()->tiles(), still);
  EXPECT_EQ(board()->tiles(), game->game()->board);
  EXPECT_TRUE(game->game()->hasValidMove());
  EXPECT_EQ(snackBarText(), QStringLiteral("Žádný možný tah — mřížka zamíchána"));
  EXPECT_TRUE(page->isPlaying());
}

}  // namespace
