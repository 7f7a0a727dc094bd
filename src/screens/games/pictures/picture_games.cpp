#include "screens/games/pictures/picture_games.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/pexeso_plugin.h"
#include "screens/games/pictures/slide_puzzle_plugin.h"
#include "utils/clock.h"
#include "widgets/arcade/arcade_image_picker_header.h"

QList<ArcadeGameEntry> pictureGames() {
  return {{QStringLiteral("pexeso"), makePexesoPlugin},
          {QStringLiteral("slide-puzzle"), makeSlidePuzzlePlugin},
          {QStringLiteral("jigsaw"), makeJigsawPlugin}};
}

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

// Lets the page work (a picture decoded, a list loaded) until `done` answers true, for 5 s at most.
template <class Done>
bool waitForPage(Done done) {
  for (int waited = 0; waited < 5000 && !done(); waited += 50) render_steps::wait(50);
  return done();
}

// The sliding puzzle over the fox, resumed 61 s into a game: a scramble of the medium board, then
// a few slides back towards home.
bool openSeededSlidePuzzle(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || !qobject_cast<SlidePuzzlePlugin*>(page->plugin())) return false;
  GameRandom random(47), samePath(47);
  GameSlidePuzzleLogic game = GameSlidePuzzleLogic::create(
      SlidePuzzleVariant::medium, QStringLiteral("animal_liska.png"), random);
  // Undo the last slides of the scramble: the tiles near the gap come home.
  const QList<int> path = GameSlidePuzzleLogic::scrambleGapPath(4, samePath);
  for (qsizetype i = path.size() - 2; i >= path.size() - 4; --i) game.moveTile(path[i]);
  const ArcadeSavedGame seeded(QStringLiteral("slide_puzzle"), QStringLiteral("medium"),
                               game.toJson(), game.computeScore(61), 61, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  return waitForPage([page] { return page->isPlaying(); });
}

// The jigsaw over the fox, resumed 95 s into a medium game: six pieces placed, then one dropped
// wide of its place, lying loose on the board.
bool openSeededJigsaw(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<JigsawPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  GameRandom random(47);
  GameJigsawLogic game =
      GameJigsawLogic::create(JigsawVariant::medium, QStringLiteral("animal_liska.png"), random);
  for (int piece : {0, 1, 2, 4, 5, 8}) game.placeCorrect(piece);
  const ArcadeSavedGame seeded(QStringLiteral("jigsaw"), QStringLiteral("medium"), game.toJson(),
                               game.computeScore(95), 95, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  if (!waitForPage([page] { return page->isPlaying(); })) return false;
  const int loose = plugin->game()->trayOrder().last();
  plugin->dropPiece(loose, QPointF(2.9, 2.2));
  return plugin->game()->loosePieces().contains(loose);
}

// The picker before a game: the list loaded and the fox chosen.
bool openPicker(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || page->plugin()->pictures() != ArcadePictures::sections) return false;
  if (!waitForPage([page] { return page->pickerHeader() != nullptr; })) return false;
  page->selectImage(QStringLiteral("animal_liska.png"));
  render_steps::wait(300);
  return page->pickerHeader() != nullptr && page->pickerHeader()->isVisible();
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
                      }},
          RenderEntry{QStringLiteral("games-slide-puzzle"),
                      QStringLiteral("/home/games/slide-puzzle"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededSlidePuzzle(page);
                      }},
          RenderEntry{QStringLiteral("games-jigsaw"),
                      QStringLiteral("/home/games/jigsaw"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededJigsaw(page);
                      }},
          RenderEntry{QStringLiteral("games-jigsaw-picker"),
                      QStringLiteral("/home/games/jigsaw"),
                      RenderAccount::leader,
                      {},
                      openPicker,
                      RenderCoverage::sheet}};
}
