/*
 * Pairs the ids of the picture and memory games with the functions that make their plugins, in one
 * list built afresh for each caller.
 */
#include "screens/games/pictures/picture_games.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/bingo_plugin.h"
#include "screens/games/pictures/falling_pairs_plugin.h"
#include "screens/games/pictures/grid_memory_plugin.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/pexeso_plugin.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"
#include "screens/games/pictures/shadow_match_plugin.h"
#include "screens/games/pictures/slide_puzzle_plugin.h"
#include "screens/games/pictures/spot_it_plugin.h"
#include "screens/games/pictures/swipe_sort_plugin.h"
#include "screens/games/pictures/vanished_plugin.h"
#include "utils/clock.h"
#include "widgets/arcade/arcade_image_picker_header.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/network_image_view.h"

// The make functions are named here, not called, so asking for the list creates no plugin.
QList<ArcadeGameEntry> pictureGames() {
  // The ids are spelled with hyphens, like the last part of the /home/games/ routes the render
  // entries open. A saved game may spell its own id differently: the sliding puzzle is
  // slide-puzzle here but slide_puzzle in its saved state, so the two cannot be swapped for each
  // other.
  return {{QStringLiteral("pexeso"), makePexesoPlugin},
          {QStringLiteral("slide-puzzle"), makeSlidePuzzlePlugin},
          {QStringLiteral("jigsaw"), makeJigsawPlugin},
          {QStringLiteral("grid-memory"), makeGridMemoryPlugin},
          {QStringLiteral("spot-it"), makeSpotItPlugin},
          {QStringLiteral("bingo"), makeBingoPlugin},
          {QStringLiteral("falling-pairs"), makeFallingPairsPlugin},
          {QStringLiteral("mosaic"), makeMosaicPlugin},
          {QStringLiteral("pixel-reveal"), makePixelRevealPlugin},
          {QStringLiteral("odd-one-out"), makeOddOneOutPlugin},
          {QStringLiteral("shadow-match"), makeShadowMatchPlugin},
          {QStringLiteral("swipe-sort"), makeSwipeSortPlugin},
          {QStringLiteral("vanished"), makeVanishedPlugin}};
}
