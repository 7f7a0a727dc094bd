#include "screens/games/arcade_games_render_entries.h"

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
