#include "screens/games/words/words_games.h"

#include "app/app_provider_registry.h"
#include "game_logic/arcade/hangman/hangman_logic.h"
#include "game_logic/arcade/wordle/wordle_logic.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/words/hangman_plugin.h"
#include "screens/games/words/wordle_plugin.h"
#include "services/api/api_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/arcade/report_word_dialog.h"

QList<ArcadeGameEntry> wordsGames() {
  return {{QStringLiteral("wordle"), makeWordlePlugin},
          {QStringLiteral("hangman"), makeHangmanPlugin}};
}

namespace {

// A free wordle game after three guesses, two letters of the fourth typed.
bool openSeededWordle(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* wordle = page ? qobject_cast<WordlePlugin*>(page->plugin()) : nullptr;
  if (!wordle) return false;
  WordleGame game(false, QStringLiteral("KOTVA"));
  for (const QString& guess :
       {QStringLiteral("HOUBA"), QStringLiteral("KOLEM"), QStringLiteral("KOTEL")}) {
    for (const QChar letter : guess) game.addLetter(letter);
    game.submitGuess();
  }
  game.addLetter(u'K');
  game.addLetter(u'O');
  const ArcadeSavedGame seeded(QStringLiteral("wordle"), QStringLiteral("free"), game.toJson(), 0,
                               0, Clock::instance().now());
  return page->resume(seeded);
}

// A hangman game of a medium word with five letters guessed, two of them wrong.
bool openSeededHangman(QWidget* top) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  if (!page || !qobject_cast<HangmanPlugin*>(page->plugin())) return false;
  HangmanGame game = HangmanGame::newGame(QStringLiteral("ZÁHRADA"));
  for (const QChar letter : QStringLiteral("AEZKR")) game.guess(letter);
  const ArcadeSavedGame seeded(QStringLiteral("hangman"), QStringLiteral("medium"), game.toJson(),
                               0, 83, Clock::instance().now());
  return page->resume(seeded);
}

}  // namespace

QList<RenderEntry> wordsGameRenderEntries() {
  return {RenderEntry{QStringLiteral("games-wordle"),
                      QStringLiteral("/home/games/wordle"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededWordle(page);
                      }},
          RenderEntry{QStringLiteral("games-hangman"),
                      QStringLiteral("/home/games/hangman"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return openSeededHangman(page);
                      }},
          // Hangman's own panel before the game: the four variants and the start button.
          RenderEntry{QStringLiteral("games-hangman-choice"),
                      QStringLiteral("/home/games/hangman"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        return qobject_cast<ArcadeGamePage*>(page) != nullptr;
                      },
                      RenderCoverage::sheet},
          RenderEntry{QStringLiteral("games-report-word"),
                      QStringLiteral("/home/games/hangman"),
                      RenderAccount::leader,
                      {},
                      [](QWidget* page) {
                        render_steps::wait(300);
                        if (!openSeededHangman(page)) return false;
                        spawn(showReportWordDialog(
                                  page->window(), AppProviderRegistry::lookup<ApiService>(),
                                  QStringLiteral("hangman"), QStringLiteral("ZÁHRADA")),
                              QStringLiteral("report word"));
                        render_steps::wait(300);
                        return true;
                      },
                      RenderCoverage::sheet}};
}
