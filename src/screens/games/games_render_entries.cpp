/*
 * Passes on the list that builtInArcadeGameRenderEntries builds, so a game added there shows up
 * here without touching this function.
 */
#include "screens/games/games_render_entries.h"

#include "providers/arcade_score_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/games_list_screen.h"
#include "screens/games/games_routes.h"

QList<RenderEntry> gamesRenderEntries() { return builtInArcadeGameRenderEntries(); }
