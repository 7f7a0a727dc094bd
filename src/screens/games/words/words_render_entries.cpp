#include "screens/games/words/words_render_entries.h"

#include <QPushButton>

#include "game_logic/arcade/anagram/anagram_logic.h"
#include "game_logic/arcade/hangman/hangman_logic.h"
#include "game_logic/arcade/word_lottery/word_lottery_logic.h"
#include "game_logic/arcade/wordle/wordle_logic.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/arcade_games_render_entries.h"
#include "screens/games/words/anagram_plugin.h"
#include "screens/games/words/hangman_plugin.h"
#include "screens/games/words/typing_race_plugin.h"
#include "screens/games/words/word_lottery_plugin.h"
#include "screens/games/words/wordle_plugin.h"
#include "screens/games/words/words_games.h"
#include "services/api/api_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/arcade/report_word_dialog.h"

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

// A game left by an earlier picture of the same page is offered on entry: it is put aside, so
// that each picture starts from its own seeded game.
void dropOfferedGame(QWidget* page) {
  for (auto* button :
       page->window()->findChildren<QPushButton*>(QStringLiteral("arcadeResumeNewGame"))) {
    if (button->isVisible()) button->click();
  }
  render_steps::wait(100);
}

// An anagram of a medium word just after a wrong answer: the letters back in the pool, the
// answer box marked red.
bool openSeededAnagram(QWidget* top, bool solved) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* anagram = page ? qobject_cast<AnagramPlugin*>(page->plugin()) : nullptr;
  if (!anagram) return false;
  dropOfferedGame(top);
  const AnagramGame game = AnagramGame::newGame(QStringLiteral("zahrada"),
                                                AnagramVariant::byId(QStringLiteral("medium")));
  const ArcadeSavedGame seeded(QStringLiteral("anagram"), QStringLiteral("medium"), game.toJson(),
                               0, 47, Clock::instance().now());
  if (!page->resume(seeded)) return false;
  if (solved) {
    for (const QString& letter : AnagramGame::splitLetters(QStringLiteral("ZAHRADA")))
      anagram->tapFromPool(int(anagram->game()->pool().indexOf(letter)));
    anagram->submit();
    return anagram->isFinished();
  }
  while (!anagram->game()->pool().isEmpty()) anagram->tapFromPool(0);
  anagram->submit();
  return anagram->isWrongAnswer();
}

// A word lottery of nine letters with three words found and 95 seconds left; `ended`: its time
// run out and the stand-in's verdict shown.
bool openSeededWordLottery(QWidget* top, bool ended) {
  auto* page = qobject_cast<ArcadeGamePage*>(top);
  auto* lottery = page ? qobject_cast<WordLotteryPlugin*>(page->plugin()) : nullptr;
  if (!lottery) return false;
  dropOfferedGame(top);
  QStringList letters;
  for (const QChar letter : QStringLiteral("LESKTOAAŘ")) letters << QString(letter);
  WordLotteryGame game = WordLotteryGame::withLetters(letters, 180);
  for (const char* word : {"les", "lesk", "stolek", "losat"}) game.addWord(QString::fromUtf8(word));
  game.setRemainingSeconds(ended ? 1 : 95);
  const ArcadeSavedGame seeded(QStringLiteral("word_lottery"), QStringLiteral("9_3min"),
                               game.toJson(), game.clientScore(), 180 - game.remainingSeconds(),
                               Clock::instance().now());
  if (!page->resume(seeded)) return false;
  if (ended) lottery->tick();
  return true;
}

}  // namespace

QList<RenderEntry> wordsGameRenderEntries() {
  return {
      gameRenderEntry(QStringLiteral("games-wordle"), QStringLiteral("/home/games/wordle"),
                      [](QWidget* page) { return openSeededWordle(page); }),
      gameRenderEntry(QStringLiteral("games-hangman"), QStringLiteral("/home/games/hangman"),
                      [](QWidget* page) { return openSeededHangman(page); }),
      // Hangman's own panel before the game: the four variants and the start button.
      gameRenderEntry(
          QStringLiteral("games-hangman-choice"), QStringLiteral("/home/games/hangman"),
          [](QWidget* page) { return qobject_cast<ArcadeGamePage*>(page) != nullptr; },
          RenderCoverage::sheet),
      gameRenderEntry(
          QStringLiteral("games-report-word"), QStringLiteral("/home/games/hangman"),
          [](QWidget* page) {
            if (!openSeededHangman(page)) return false;
            spawn(showReportWordDialog(page->window(), AppProviderRegistry::lookup<ApiService>(),
                                       QStringLiteral("hangman"), QStringLiteral("ZÁHRADA")),
                  QStringLiteral("report word"));
            render_steps::wait(300);
            return true;
          },
          RenderCoverage::sheet),
      gameRenderEntry(QStringLiteral("games-anagram"), QStringLiteral("/home/games/anagram"),
                      [](QWidget* page) { return openSeededAnagram(page, false); }),
      gameRenderEntry(
          QStringLiteral("games-anagram-result"), QStringLiteral("/home/games/anagram"),
          [](QWidget* page) {
            const bool shown = openSeededAnagram(page, true);
            render_steps::wait(300);
            return shown;
          },
          RenderCoverage::sheet),
      // Anagram's own panel before the game: the four variants, the daily one online only.
      gameRenderEntry(
          QStringLiteral("games-anagram-choice"), QStringLiteral("/home/games/anagram"),
          [](QWidget* page) {
            dropOfferedGame(page);
            return qobject_cast<ArcadeGamePage*>(page) != nullptr;
          },
          RenderCoverage::sheet),
      // The lottery's three variants before a game.
      gameRenderEntry(
          QStringLiteral("games-word-lottery-choice"), QStringLiteral("/home/games/word-lottery"),
          [](QWidget* page) {
            dropOfferedGame(page);
            return qobject_cast<ArcadeGamePage*>(page) != nullptr;
          },
          RenderCoverage::sheet),
      gameRenderEntry(QStringLiteral("games-word-lottery"),
                      QStringLiteral("/home/games/word-lottery"),
                      [](QWidget* page) { return openSeededWordLottery(page, false); }),
      gameRenderEntry(
          QStringLiteral("games-word-lottery-result"), QStringLiteral("/home/games/word-lottery"),
          [](QWidget* page) {
            const bool shown = openSeededWordLottery(page, true);
            render_steps::wait(800);
            return shown;
          },
          RenderCoverage::sheet),
      // A race of the stand-in's words, the first one on screen.
      gameRenderEntry(
          QStringLiteral("games-typing-race"), QStringLiteral("/home/games/typing-race"),
          [](QWidget* top) {
            auto* page = qobject_cast<ArcadeGamePage*>(top);
            auto* race = page ? qobject_cast<TypingRacePlugin*>(page->plugin()) : nullptr;
            if (!race) return false;
            race->requestStart();
            // Forty words, one after another, from the stand-in's pool.
            for (int i = 0; i < 50 && !page->isPlaying(); ++i) render_steps::wait(200);
            return page->isPlaying();
          }),
      gameRenderEntry(
          QStringLiteral("games-typing-race-choice"), QStringLiteral("/home/games/typing-race"),
          [](QWidget* page) { return qobject_cast<ArcadeGamePage*>(page) != nullptr; },
          RenderCoverage::sheet)};
}
