#include "screens/games/pictures/picture_games.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/pexeso_plugin.h"
#include "utils/clock.h"

QList<ArcadeGameEntry> pictureGames() { return {{QStringLiteral("pexeso"), makePexesoPlugin}}; }

namespace {

// A memory-pairs game of the stand-in server's pictures after a few moves: two pairs found, one
// card of the next move open.
bool openSeededPexeso(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || !qobject_cast<PexesoPlugin*>(page->plugin())) return false;
  const QStringList pictures = {
      QStringLiteral("animal_liska.png"), QStringLiteral("animal_jezek.png"),
      QStringLiteral("nature_dub.png"),   QStringLiteral("food_jablko.png"),
      QStringLiteral("camp_stan.png"),    QStringLiteral("sport_mic.png"),
      QStringLiteral("animal_sova.png"),  QStringLiteral("nature_hora.png")};
  GameRandom::fixSeed(47);
  PexesoState state = PexesoState::create(PexesoVariant::easy, pictures);
  GameRandom::fixSeed(std::nullopt);
  for (int pair = 0; pair < 2; ++pair) {
    QList<int> cards;
    for (int i = 0; i < state.cards.size(); ++i)
      if (state.cards[i].pairId == pair) cards << i;
    state.flipCard(cards[0]);
    state.flipCard(cards[1]);
  }
  for (int i = 0; i < state.cards.size(); ++i) {
    if (!state.cards[i].isMatched) {
      state.flipCard(i);
      break;
    }
  }
  state.moves = 5;
  const ArcadeSavedGame seeded(QStringLiteral("pexeso"), QStringLiteral("easy"), state.toJson(),
                               state.computeScore(47), 47, Clock::instance().now());
  return page->resume(seeded);
}

}  // namespace

QList<RenderEntry> pictureGameRenderEntries() {
  return {RenderEntry{QStringLiteral("games-pexeso"),
                      QStringLiteral("/home/games/pexeso"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededPexeso(page);
                      }}};
}
