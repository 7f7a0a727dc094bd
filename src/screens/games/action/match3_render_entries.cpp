#include "screens/games/action/match3_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/action/match3_plugin.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "utils/clock.h"

namespace {

Match3Plugin* match3On(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  return page ? qobject_cast<Match3Plugin*>(page->plugin()) : nullptr;
}

// A game of moves eleven moves in, with a line clearer, a bomb and a colour bomb on the board; a
// tile selected and, in `hinted`, the hint glowing. `movesUsed` 24: the next move is the last.
GameMatch3Logic match3SeededGame(int movesUsed) {
  GameRandom::fixSeed(47);
  GameMatch3Logic game = GameMatch3Logic::create(Match3Variant::moves, QStringLiteral("camp"));
  GameRandom::fixSeed(std::nullopt);
  // Specials keep their kind, so marking tiles lines nothing new up.
  game.board[19] = 1 * 8 + GameMatch3Logic::kindOf(game.board[19]);
  game.board[44] = 2 * 8 + GameMatch3Logic::kindOf(game.board[44]);
  game.board[30] = 3 * 8 + GameMatch3Logic::kindOf(game.board[30]);
  game.board[53] = 4 * 8 + GameMatch3Logic::kindOf(game.board[53]);
  game.score = 1860;
  game.movesUsed = movesUsed;
  game.matchesTotal = 27;
  game.maxCombo = 3;
  game.specialsTriggered = 4;
  return game;
}

bool openSeededMatch3(QWidget* top) {
  Match3Plugin* match3 = match3On(top);
  if (!match3) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  const GameMatch3Logic game = match3SeededGame(11);
  const ArcadeSavedGame seeded(QStringLiteral("match3"), QStringLiteral("moves"), game.toJson(),
                               game.score, 95, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  // Still between pictures: no second passes, no hint comes or goes by itself.
  page->clock()->stop();
  match3->hintTimer()->stop();
  match3->tapTile(9);
  match3->hintTimer()->stop();
  match3->showHint();
  return match3->hint().has_value() && page->isPlaying();
}

// The last move of a game of moves played out to its result.
bool openFinishedMatch3(QWidget* top) {
  Match3Plugin* match3 = match3On(top);
  if (!match3) return false;
  auto* page = static_cast<ArcadeGamePage*>(top);
  const GameMatch3Logic game = match3SeededGame(24);
  const ArcadeSavedGame seeded(QStringLiteral("match3"), QStringLiteral("moves"), game.toJson(),
                               game.score, 131, Clock::instance().now());
  // The tiles that come in are the same in every picture.
  GameRandom::fixSeed(48);
  const bool resumed = page->resume(seeded);
  GameRandom::fixSeed(std::nullopt);
  if (!resumed) return false;
  page->clock()->stop();
  const auto pair = match3->game()->findHint();
  if (!pair) return false;
  match3->tapTile(pair->first);
  match3->tapTile(pair->second);
  for (int wait = 0; wait < 200 && match3->isBusy(); ++wait) match3->finishWaveWait();
  if (!match3->isFinished()) return false;
  // The result without the wait for the waves the loop above has already shown.
  page->finishEndDelay();
  render_steps::wait(600);
  return !page->isPlaying();
}

}  // namespace

QList<RenderEntry> match3RenderEntries() {
  return {gameRenderEntry(
              QStringLiteral("games-match3-choice"), QStringLiteral("/home/games/match3"),
              [](QWidget* page) { return match3On(page) != nullptr; }, RenderCoverage::sheet),
          gameRenderEntry(QStringLiteral("games-match3"), QStringLiteral("/home/games/match3"),
                          [](QWidget* page) { return openSeededMatch3(page); }),
          gameRenderEntry(
              QStringLiteral("games-match3-result"), QStringLiteral("/home/games/match3"),
              [](QWidget* page) { return openFinishedMatch3(page); }, RenderCoverage::sheet)};
}
