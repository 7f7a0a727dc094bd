#include "screens/games/pictures/picture_choice_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/pictures/picture_cards_view.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/shadow_match_plugin.h"
#include "screens/games/pictures/swipe_sort_plugin.h"
#include "screens/games/pictures/vanished_plugin.h"

namespace {

// A medium shadow-match game over the stand-in server's pictures in its fourth round: two right
// answers and a time-out behind it, the bar past its red mark, the clock held there. The round's
// picture is one the stand-in draws on a transparent ground, so its silhouette is its shape.
bool openSeededShadowMatch(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<ShadowMatchPlugin>(top, page);
  if (!plugin) return false;
  const QStringList clearGround = {
      QStringLiteral("animal_sova.png"), QStringLiteral("animal_zajic.png"),
      QStringLiteral("nature_hora.png"), QStringLiteral("nature_kvetina.png"),
      QStringLiteral("food_hruska.png"), QStringLiteral("camp_ohniste.png"),
      QStringLiteral("sport_mic.png"),   QStringLiteral("sport_kompas.png")};
  std::optional<GameShadowMatchLogic> game;
  for (std::uint64_t seed = 47; !game || !clearGround.contains(game->correctFile()); ++seed) {
    // The class's own generator, seeded: the game draws on from it once shown.
    GameRandom::fixSeed(seed);
    game.emplace(*page->imageFiles(), ShadowMatchVariant::medium);
    for (int round = 0; round < 2; ++round) {
      game->pick(game->correctFile());
      game->nextRound();
    }
    while (!game->answer()) game->tick();
    game->nextRound();
    if (seed > 400) break;
  }
  GameRandom::fixSeed(std::nullopt);
  if (!clearGround.contains(game->correctFile())) return false;
  while (!game->isTimeRed()) game->tick();
  plugin->setGame(*game);
  plugin->roundTimer()->stop();
  return renderWaitFor([plugin] { return plugin->silhouette()->isSettled(); });
}

// The same game a moment later: a wrong card picked, red beside the green right one.
bool openShadowMatchAnswer(QWidget* top) {
  if (!openSeededShadowMatch(top)) return false;
  auto* plugin = qobject_cast<ShadowMatchPlugin*>(qobject_cast<ArcadeGamePage*>(top)->plugin());
  const QStringList options = plugin->game()->options();
  for (int i = 0; i < options.size(); ++i) {
    if (options[i] != plugin->game()->correctFile()) {
      plugin->tapOption(i);
      break;
    }
  }
  plugin->answerTimer()->stop();
  return plugin->game()->answer().has_value() &&
         renderWaitFor([plugin] { return renderedPicturesSettled(plugin->options()); });
}

// A swipe-sort game over the stand-in server's animals and nature: a few cards sorted, 18 s left.
bool openSeededSwipeSort(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<SwipeSortPlugin>(top, page);
  if (!plugin) return false;
  GameRandom random(47);
  std::optional<GameSwipeSortLogic> game =
      GameSwipeSortLogic::create(*page->imageFiles(), SwipeSortVariant::easy, random);
  if (!game) return false;
  for (int i = 0; i < 4; ++i) game->swipe(game->currentCard()->category == game->categoryA());
  game->swipe(game->currentCard()->category != game->categoryA());
  for (int i = 0; i < 12; ++i) game->tick();
  plugin->setGame(*game);
  plugin->countdownTimer()->stop();
  return renderWaitFor([plugin] { return plugin->isCardSettled(); });
}

// An easy vanished game at level 3 over the stand-in server's pictures, one life lost, in the
// pick: the grid one picture short above the four candidates.
bool openSeededVanished(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<VanishedPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(47);
  GameVanishedLogic game(*page->imageFiles(), VanishedVariant::easy);
  GameRandom::fixSeed(std::nullopt);
  const auto toRecall = [&game] {
    while (game.phase() == VanishedPhase::memorize) game.tickMemorize();
  };
  for (int i = 0; i < 2; ++i) {
    toRecall();
    game.pick(game.missing());
  }
  toRecall();
  for (const QString& file : game.candidates()) {
    if (file != game.missing()) {
      game.pick(file);
      break;
    }
  }
  toRecall();
  plugin->setGame(game);
  return renderWaitFor([plugin] {
    for (const QString& file : plugin->grid()->files())
      if (!plugin->grid()->isSettled(file)) return false;
    for (int i = 0; i < 4; ++i)
      if (!plugin->candidate(i)->isSettled(plugin->candidate(i)->files().value(0))) return false;
    return true;
  });
}

}  // namespace

QList<RenderEntry> pictureChoiceRenderEntries() {
  return {
      gameRenderEntry(QStringLiteral("games-shadow-match"),
                      QStringLiteral("/home/games/shadow-match"),
                      [](QWidget* page) { return openSeededShadowMatch(page); }),
      gameRenderEntry(
          QStringLiteral("games-shadow-match-answer"), QStringLiteral("/home/games/shadow-match"),
          [](QWidget* page) { return openShadowMatchAnswer(page); }, RenderCoverage::sheet),
      gameRenderEntry(QStringLiteral("games-swipe-sort"), QStringLiteral("/home/games/swipe-sort"),
                      [](QWidget* page) { return openSeededSwipeSort(page); }),
      gameRenderEntry(QStringLiteral("games-vanished"), QStringLiteral("/home/games/vanished"),
                      [](QWidget* page) { return openSeededVanished(page); })};
}
