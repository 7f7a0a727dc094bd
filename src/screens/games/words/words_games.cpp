/*
 * Supplies the word games as pairs of an id and the function that makes the plugin. The functions
 * are handed over uncalled, so building the list creates no plugin.
 */
#include "screens/games/words/words_games.h"

#include <QPushButton>

#include "game_logic/arcade/anagram/anagram_logic.h"
#include "game_logic/arcade/hangman/hangman_logic.h"
#include "game_logic/arcade/word_lottery/word_lottery_logic.h"
#include "game_logic/arcade/wordle/wordle_logic.h"
#include "registry/app_provider_registry.h"
#include "screens/games/arcade_game_page.h"
#include "screens/games/words/anagram_plugin.h"
#include "screens/games/words/hangman_plugin.h"
#include "screens/games/words/typing_race_plugin.h"
#include "screens/games/words/word_lottery_plugin.h"
#include "screens/games/words/wordle_plugin.h"
#include "services/api/api_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/arcade/report_word_dialog.h"

// The ids are spelled as in the games' page routes. They are not always the saved-game keys: the
// lottery is "word-lottery" here but its games are saved under "word_lottery".
QList<ArcadeGameEntry> wordsGames() {
  return {{QStringLiteral("wordle"), makeWordlePlugin},
          {QStringLiteral("hangman"), makeHangmanPlugin},
          {QStringLiteral("anagram"), makeAnagramPlugin},
          {QStringLiteral("word-lottery"), makeWordLotteryPlugin},
          {QStringLiteral("typing-race"), makeTypingRacePlugin}};
}
