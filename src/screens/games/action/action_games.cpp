#include "screens/games/action/action_games.h"

#include "screens/games/action/match3_plugin.h"
#include "screens/games/action/match3_render_entries.h"
#include "screens/games/arcade_game_page.h"

QList<ArcadeGameEntry> actionGames() { return {{QStringLiteral("match3"), makeMatch3Plugin}}; }

QList<RenderEntry> actionGameRenderEntries() { return match3RenderEntries(); }
