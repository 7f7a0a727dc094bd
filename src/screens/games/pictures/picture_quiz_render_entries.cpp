#include "screens/games/pictures/picture_quiz_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/picture_quiz_view.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"

namespace {

// Whether the quiz's options have their pictures (or failed to get them).
bool quizSettled(const PictureQuizView* quiz) { return renderedPicturesSettled(quiz->options()); }

// A medium mosaic over the stand-in server's pictures in its second round: eleven tiles uncovered.
bool openSeededMosaic(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<MosaicPlugin>(top, page);
  if (!plugin) return false;
  GameRandom random(47);
  GameMosaicLogic game(*page->imageFiles(), MosaicVariant::medium, random);
  game.guess(game.correctFile());
  game.advance();
  for (int i = 0; i < 11; ++i) game.revealNext();
  plugin->setGame(game, std::nullopt);
  plugin->revealTimer()->stop();  // the picture shows the seeded tiles
  return renderWaitFor(
      [plugin] { return plugin->pictureView()->isSettled() && quizSettled(plugin->quizView()); });
}

// An easy pixel-reveal round in its third phase, answered wrongly: the picture sharp, the right
// card green, the picked one red, "Znovu" shown.
bool openSeededPixelReveal(QWidget* top, bool answered) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<PixelRevealPlugin>(top, page);
  if (!plugin) return false;
  GameRandom random(47);
  GamePixelRevealLogic game(*page->imageFiles(), PixelRevealVariant::easy, random);
  game.nextPhase();
  game.nextPhase();
  std::optional<QString> chosen;
  if (answered) {
    for (const QString& option : game.options())
      if (option != game.correctFile()) chosen = option;
    game.guess(*chosen);
  }
  plugin->setGame(game, chosen);
  plugin->revealTimer()->stop();
  return renderWaitFor(
      [plugin] { return plugin->pictureView()->isSettled() && quizSettled(plugin->quizView()); });
}

// A medium odd-one-out game at level 3 with one life lost, the miss's flash still showing.
bool openSeededOddOneOut(QWidget* top) {
  ArcadeGamePage* page = nullptr;
  auto* plugin = startRenderedGame<OddOneOutPlugin>(top, page);
  if (!plugin) return false;
  GameRandom random(47);
  GameOddOneOutLogic game(*page->imageFiles(), OddOneOutVariant::medium, random);
  game.guess(game.oddIndex());
  game.guess(game.oddIndex());
  plugin->setGame(game);
  plugin->tapCell(game.oddIndex() == 0 ? 1 : 0);
  plugin->feedbackTimer()->stop();  // the flash stays for the picture
  return renderWaitFor([plugin] { return renderedPicturesSettled(plugin->grid()); });
}

}  // namespace

QList<RenderEntry> pictureQuizRenderEntries() {
  return {gameRenderEntry(QStringLiteral("games-mosaic"), QStringLiteral("/home/games/mosaic"),
                          [](QWidget* page) { return openSeededMosaic(page); }),
          gameRenderEntry(QStringLiteral("games-pixel-reveal"),
                          QStringLiteral("/home/games/pixel-reveal"),
                          [](QWidget* page) { return openSeededPixelReveal(page, false); }),
          gameRenderEntry(QStringLiteral("games-pixel-reveal-answered"),
                          QStringLiteral("/home/games/pixel-reveal"),
                          [](QWidget* page) { return openSeededPixelReveal(page, true); }),
          gameRenderEntry(QStringLiteral("games-odd-one-out"),
                          QStringLiteral("/home/games/odd-one-out"),
                          [](QWidget* page) { return openSeededOddOneOut(page); })};
}
