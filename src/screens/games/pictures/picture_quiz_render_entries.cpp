#include "screens/games/pictures/picture_quiz_render_entries.h"

#include "game_logic/arcade/game_random.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/odd_one_out_plugin.h"
#include "screens/games/pictures/picture_grid_view.h"
#include "screens/games/pictures/picture_quiz_view.h"
#include "screens/games/pictures/pixel_reveal_plugin.h"

namespace {

// Lets the page work (pictures fetched) until `done` answers true, for 5 s at most.
template <class Done>
bool waitForQuiz(Done done) {
  for (int waited = 0; waited < 5000 && !done(); waited += 50) render_steps::wait(50);
  return done();
}

// Whether the quiz's options have their pictures (or failed to get them).
bool quizSettled(const PictureQuizView* quiz) {
  for (const QString& file : quiz->options()->files())
    if (!quiz->options()->isSettled(file)) return false;
  return true;
}

// A medium mosaic over the stand-in server's pictures in its second round: eleven tiles uncovered.
bool openSeededMosaic(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<MosaicPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  page->startNewGame();
  if (!waitForQuiz([page] { return page->isPlaying(); })) return false;
  GameRandom random(47);
  GameMosaicLogic game(*page->imageFiles(), MosaicVariant::medium, random);
  game.guess(game.correctFile());
  game.advance();
  for (int i = 0; i < 11; ++i) game.revealNext();
  plugin->setGame(game, std::nullopt);
  plugin->revealTimer()->stop();  // the picture shows the seeded tiles
  return waitForQuiz(
      [plugin] { return plugin->pictureView()->isSettled() && quizSettled(plugin->quizView()); });
}

// An easy pixel-reveal round in its third phase, answered wrongly: the picture sharp, the right
// card green, the picked one red, "Znovu" shown.
bool openSeededPixelReveal(QWidget* top, bool answered) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<PixelRevealPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  page->startNewGame();
  if (!waitForQuiz([page] { return page->isPlaying(); })) return false;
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
  return waitForQuiz(
      [plugin] { return plugin->pictureView()->isSettled() && quizSettled(plugin->quizView()); });
}

// A medium odd-one-out game at level 3 with one life lost, the miss's flash still showing.
bool openSeededOddOneOut(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* plugin = page ? qobject_cast<OddOneOutPlugin*>(page->plugin()) : nullptr;
  if (!plugin) return false;
  page->startNewGame();
  if (!waitForQuiz([page] { return page->isPlaying(); })) return false;
  GameRandom random(47);
  GameOddOneOutLogic game(*page->imageFiles(), OddOneOutVariant::medium, random);
  game.guess(game.oddIndex());
  game.guess(game.oddIndex());
  plugin->setGame(game);
  plugin->tapCell(game.oddIndex() == 0 ? 1 : 0);
  plugin->feedbackTimer()->stop();  // the flash stays for the picture
  return waitForQuiz([plugin] {
    for (const QString& file : plugin->grid()->files())
      if (!plugin->grid()->isSettled(file)) return false;
    return true;
  });
}

}  // namespace

QList<RenderEntry> pictureQuizRenderEntries() {
  return {RenderEntry{QStringLiteral("games-mosaic"),
                      QStringLiteral("/home/games/mosaic"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededMosaic(page);
                      }},
          RenderEntry{QStringLiteral("games-pixel-reveal"),
                      QStringLiteral("/home/games/pixel-reveal"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededPixelReveal(page, false);
                      }},
          RenderEntry{QStringLiteral("games-pixel-reveal-answered"),
                      QStringLiteral("/home/games/pixel-reveal"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededPixelReveal(page, true);
                      }},
          RenderEntry{QStringLiteral("games-odd-one-out"),
                      QStringLiteral("/home/games/odd-one-out"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededOddOneOut(page);
                      }}};
}
