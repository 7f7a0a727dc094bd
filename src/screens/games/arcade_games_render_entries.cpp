/*
 * Joins the render entries of the game groups, in the same order as builtInArcadeGames joins the
 * games, and offers two helpers for making them: one fills in the settings the entries share, the
 * other polls a condition.
 */
#include "screens/games/arcade_games_render_entries.h"

#include <utility>

#include "screens/games/action/action_games.h"
#include "screens/games/action/action_render_entries.h"
#include "screens/games/arcade_games.h"
#include "screens/games/logic/logic_games.h"
#include "screens/games/logic/logic_render_entries.h"
#include "screens/games/pictures/picture_games.h"
#include "screens/games/pictures/picture_games_render_entries.h"
#include "screens/games/puzzles/puzzles_games.h"
#include "screens/games/puzzles/puzzles_render_entries.h"
#include "screens/games/reaction/reaction_games.h"
#include "screens/games/reaction/reaction_render_entries.h"
#include "screens/games/words/words_games.h"
#include "screens/games/words/words_render_entries.h"

QList<RenderEntry> builtInArcadeGameRenderEntries() {
  QList<RenderEntry> entries;
  entries << pictureGameRenderEntries();
  entries << reactionGameRenderEntries();
  entries << wordsGameRenderEntries();
  entries << puzzlesGameRenderEntries();
  entries << logicGameRenderEntries();
  entries << actionGameRenderEntries();
  return entries;
}

RenderEntry gameRenderEntry(QString name, QString location, std::function<bool(QWidget*)> open,
                            RenderCoverage coverage, int settleMs) {
  // `open` is moved into the closure, because the entry runs it long after this call has returned.
  return RenderEntry{std::move(name),
                     std::move(location),
                     RenderAccount::leader,
                     {},
                     [open = std::move(open), settleMs](QWidget* page) {
                       render_steps::wait(settleMs);
                       return open(page);
                     },
                     coverage};
}

bool renderWaitFor(const std::function<bool()>& done) {
  // At most 100 waits of 50 ms make up the 5 s; a condition that already holds costs no wait.
  for (int waited = 0; waited < 5000 && !done(); waited += 50) render_steps::wait(50);
  // Asked once more, so a condition met during the last wait still counts. `done` must therefore
  // bear being called again after it answered true.
  return done();
}
