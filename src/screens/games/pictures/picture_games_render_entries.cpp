#include "screens/games/pictures/picture_games_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/pictures/bingo_plugin.h"
#include "screens/games/pictures/falling_pairs_plugin.h"
#include "screens/games/pictures/grid_memory_plugin.h"
#include "screens/games/pictures/jigsaw_plugin.h"
#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/pexeso_plugin.h"
#include "screens/games/pictures/picture_choice_render_entries.h"
#include "screens/games/pictures/picture_games.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/picture_quiz_render_entries.h"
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
  return renderWaitFor([page] { return page->isPlaying(); });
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
  if (!renderWaitFor([page] { return page->isPlaying(); })) return false;
  const int loose = plugin->game()->trayOrder().last();
  plugin->dropPiece(loose, QPointF(2.9, 2.2));
  return plugin->game()->loosePieces().contains(loose);
}

// A medium grid-memory game at level 3, two cells of the round tapped.
bool openSeededGridMemory(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<GridMemoryPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  page->startNewGame();
  // The class's own generator, seeded: the game draws on from it once shown.
  GameRandom::fixSeed(47);
  GameGridMemoryLogic game(GridMemoryVariant::medium);
  GameRandom::fixSeed(std::nullopt);
  for (int round = 0; round < 2; ++round) {
    while (game.phase() == GridMemoryPhase::memorize) game.tickMemorize();
    const QList<int> pattern = game.pattern();
    for (int cell : pattern) game.tap(cell);
    game.startMemorize();
  }
  while (game.phase() == GridMemoryPhase::memorize) game.tickMemorize();
  game.tap(game.pattern()[0]);
  game.tap(game.pattern()[3]);
  plugin->setGame(game);
  render_steps::wait(300);
  return page->isPlaying() && plugin->game()->tappedCells().size() == 2;
}

// A medium spot-it game over the stand-in server's pictures, 8 s in: three found, one miss.
bool openSeededSpotIt(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<SpotItPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(47);
  GameSpotItLogic game(*page->imageFiles(), SpotItVariant::medium);
  GameRandom::fixSeed(std::nullopt);
  for (int i = 0; i < 3; ++i) game.tap(game.targetIndex());
  game.tap(game.targetIndex() == 0 ? 1 : 0);
  for (int i = 0; i < 5; ++i) game.tick();
  plugin->setGame(game);
  plugin->gameClock()->stop();  // the picture shows the seeded time
  return renderWaitFor([plugin] { return renderedPicturesSettled(plugin->grid()); });
}

// An easy bingo card over the stand-in server's pictures: three cells marked, one error, two
// seconds of the drawn picture gone.
bool openSeededBingo(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<BingoPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(47);
  GameBingoLogic game = GameBingoLogic::create(BingoVariant::easy, *page->imageFiles());
  GameRandom::fixSeed(std::nullopt);
  // Three cells on no common line: the corners top left and bottom right and the top middle.
  const QList<int> toMark = {0, 8, 1};
  while (game.marked().size() < toMark.size()) {
    const qsizetype cell = game.card().indexOf(*game.currentDraw());
    if (toMark.contains(int(cell)))
      game.tapCell(int(cell));
    else
      game.advanceDraw();
  }
  game.tapCell(game.card().indexOf(*game.currentDraw()) == 4 ? 3 : 4);
  game.tickDraw();
  game.tickDraw();
  plugin->setGame(game);
  plugin->drawTimer()->stop();  // the ring shows the seeded countdown
  return renderWaitFor([plugin] { return renderedPicturesSettled(plugin->card()); });
}

// A medium falling-pairs game over the stand-in server's pictures: a few pictures dealt, one life
// lost, a pair halfway down, the frame clock held so the picture stays there.
bool openSeededFallingPairs(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<FallingPairsPlugin>(top, page);
  if (!plugin) return false;
  GameRandom::fixSeed(47);
  GameFallingPairsLogic game(*page->imageFiles(), FallingPairsVariant::medium);
  GameRandom::fixSeed(std::nullopt);
  game.tap();  // the first picture is never a pair: a life lost
  game.next();
  while (game.shown() < 6 || !game.isPair()) {
    if (game.isPair()) game.tap();
    game.next();
  }
  game.advanceFall(game.fallLength() / 2);
  plugin->setGame(game);
  plugin->frameTimer()->stop();
  return renderWaitFor([plugin] {
    const PictureGridView* picture = plugin->fallingPicture();
    return !picture->files().isEmpty() && picture->isSettled(picture->files().first());
  });
}

// The picker before a game: the list loaded and the fox chosen.
bool openPicker(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || page->plugin()->pictures() != ArcadePictures::sections) return false;
  if (!renderWaitFor([page] { return page->pickerHeader() != nullptr; })) return false;
  page->selectImage(QStringLiteral("animal_liska.png"));
  render_steps::wait(300);
  return page->pickerHeader() != nullptr && page->pickerHeader()->isVisible();
}

// The picker's gallery over the jigsaw's choice: the sheet at its opening height, its pictures
// loaded.
bool openPickerGallery(QWidget* top) {
  if (!openPicker(top)) return false;
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  page->pickerHeader()->pickFromGallery();
  return renderWaitFor([page] {
    const ModalOverlay* sheet = ModalOverlay::topmost(page);
    if (!sheet) return false;
    const QList<NetworkImageView*> pictures =
        sheet->findChildren<NetworkImageView*>(QStringLiteral("arcadePickerCellPicture"));
    if (pictures.isEmpty()) return false;
    for (const NetworkImageView* picture : pictures)
      if (picture->state() == NetworkImageView::State::Loading) return false;
    return true;
  });
}

}  // namespace

static QList<RenderEntry> pictureFrameRenderEntries() {
  return {gameRenderEntry(QStringLiteral("games-pexeso"), QStringLiteral("/home/games/pexeso"),
                          [](QWidget* page) { return openSeededPexeso(page); }),
          gameRenderEntry(QStringLiteral("games-slide-puzzle"),
                          QStringLiteral("/home/games/slide-puzzle"),
                          [](QWidget* page) { return openSeededSlidePuzzle(page); }),
          gameRenderEntry(QStringLiteral("games-jigsaw"), QStringLiteral("/home/games/jigsaw"),
                          [](QWidget* page) { return openSeededJigsaw(page); }),
          gameRenderEntry(QStringLiteral("games-grid-memory"),
                          QStringLiteral("/home/games/grid-memory"),
                          [](QWidget* page) { return openSeededGridMemory(page); }),
          gameRenderEntry(QStringLiteral("games-spot-it"), QStringLiteral("/home/games/spot-it"),
                          [](QWidget* page) { return openSeededSpotIt(page); }),
          gameRenderEntry(QStringLiteral("games-bingo"), QStringLiteral("/home/games/bingo"),
                          [](QWidget* page) { return openSeededBingo(page); }),
          gameRenderEntry(QStringLiteral("games-falling-pairs"),
                          QStringLiteral("/home/games/falling-pairs"),
                          [](QWidget* page) { return openSeededFallingPairs(page); }),
          RenderEntry{QStringLiteral("games-jigsaw-picker"),
                      QStringLiteral("/home/games/jigsaw"),
                      RenderAccount::leader,
                      {},
                      openPicker,
                      RenderCoverage::sheet},
          RenderEntry{QStringLiteral("games-jigsaw-gallery"),
                      QStringLiteral("/home/games/jigsaw"),
                      RenderAccount::leader,
                      {},
                      openPickerGallery,
                      RenderCoverage::sheet}};
}

QList<RenderEntry> pictureGameRenderEntries() {
  return pictureFrameRenderEntries() + pictureQuizRenderEntries() + pictureChoiceRenderEntries();
}
