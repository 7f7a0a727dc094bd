// Hangman as a value: base letters standing for their accented forms, characters without a base,
// the end and the score, and the state text read back with damaged texts refused.

#include "game_logic/arcade/hangman/hangman_logic.h"

#include <gtest/gtest.h>

#include "data/word_lists.h"

namespace {

// Plays the letters in order through guess() and drops its answers, so a refused or repeated
// letter goes unnoticed here and the tests judge only the resulting state.
HangmanGame guessed(const QString& word, const QString& letters) {
  HangmanGame game = HangmanGame::newGame(word);
  for (const QChar letter : letters) game.guess(letter);
  return game;
}

TEST(HangmanLogicTest, ABaseLetterRevealsAllItsForms) {
  // The word goes in lower case and comes out in capitals; the guesses below are capitals too.
  HangmanGame game = HangmanGame::newGame(QStringLiteral("pěkné léto"));
  EXPECT_EQ(game.word(), QStringLiteral("PĚKNÉ LÉTO"));
  EXPECT_TRUE(game.guess(u'E'));
  // A form counts as revealed once its base is guessed, whether or not the word holds it: plain E
  // is not in PĚKNÉ LÉTO, yet it is revealed along with É and Ě.
  for (const QChar form : QStringLiteral("EÉĚ")) EXPECT_TRUE(game.isLetterRevealed(form));
  EXPECT_FALSE(game.isLetterRevealed(u'P'));
  EXPECT_FALSE(game.guess(u'E'));  // guessed already: nothing changes
  EXPECT_EQ(game.guessedBases(), QList<QChar>{u'E'});
  for (const QChar letter : QStringLiteral("PKNLTO")) game.guess(letter);
  // The blank has no base: never needed, never revealed.
  EXPECT_TRUE(game.isWon());
  EXPECT_FALSE(game.isLetterRevealed(u' '));
  EXPECT_EQ(game.wrongGuesses(), 0);
}

TEST(HangmanLogicTest, ALetterOutsideTheTableIsNotNeededAndStaysHidden) {
  // Ö has no base, so only K and O are needed: K alone leaves the game open and O wins it.
  HangmanGame game = guessed(QStringLiteral("ÖKO"), QStringLiteral("K"));
  EXPECT_FALSE(game.isWon());
  game.guess(u'O');
  EXPECT_TRUE(game.isWon());
  EXPECT_FALSE(game.isLetterRevealed(u'Ö'));
  EXPECT_EQ(HangmanGame::baseOf(u'Ö'), std::nullopt);
  EXPECT_EQ(HangmanGame::baseOf(u'Ů'), QChar(u'U'));
  EXPECT_EQ(HangmanGame::baseOf(u'A'), QChar(u'A'));
  // A word without any letter to guess is never won at once.
  for (const char* unplayable : {"", "   ", "12-3", "ÖÖ"}) {
    SCOPED_TRACE(unplayable);
    EXPECT_FALSE(HangmanGame::isPlayableWord(QString::fromUtf8(unplayable)));
    // With no letter needed, "every needed letter is guessed" would hold from the start, so such a
    // word must be kept from counting as won.
    EXPECT_FALSE(HangmanGame::newGame(QString::fromUtf8(unplayable)).isWon());
  }
  EXPECT_TRUE(HangmanGame::isPlayableWord(QStringLiteral("řeka")));
}

TEST(HangmanLogicTest, SixWrongLettersLoseAndTheScoreNeverFallsBelowZero) {
  HangmanGame lost = guessed(QStringLiteral("HRAD"), QStringLiteral("QWXYZB"));
  EXPECT_TRUE(lost.isLost());
  EXPECT_TRUE(lost.isFinished());
  // The sixth wrong letter ends the game, after which even H, which is in the word, is refused.
  EXPECT_FALSE(lost.canGuess(u'H'));
  EXPECT_FALSE(lost.guess(u'H'));
  // Wrong letters come back in alphabetical order, not in the order guessed: B was tried last and
  // stands first.
  EXPECT_EQ(lost.wrongLetters(), (QList<QChar>{u'B', u'Q', u'W', u'X', u'Y', u'Z'}));
  EXPECT_EQ(lost.computeScore(0), 0);

  struct Case {
    const char* word;
    const char* letters;
    qint64 seconds;
    int score;
  };
  // A won game scores 150 per character, less 100 per wrong letter and half the seconds rounded
  // down. LIŠKA: 5 * 150 = 750, less 200 for Q and W, less 75 / 2 = 37, gives 513. The first HRAD
  // comes to 600 - 500 - 300 and is held at 0. The last one still lacks D, so it scores 0 whatever
  // its letters are worth.
  for (const Case& c :
       {Case{"LIŠKA", "QWLISKA", 75, 750 - 200 - 37}, Case{"HRAD", "QWXYZHRAD", 600, 0},
        Case{"ÖKO", "KO", 1, 450},  // every character counts
        Case{"HRAD", "HRA", 10, 0}}) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(
        guessed(QString::fromUtf8(c.word), QString::fromUtf8(c.letters)).computeScore(c.seconds),
        c.score);
  }
}

TEST(HangmanLogicTest, StateTextReadsBackAndDamagedTextsAreRefused) {
  const HangmanGame game = guessed(QStringLiteral("PŘÁTELÉ"), QStringLiteral("EQR"));
  // Compared as exact text, so key order and unescaped accented letters are part of the format.
  // The wrong letter Q is stored among the right ones; which is which follows from the word.
  EXPECT_EQ(
      game.toJson(),
      QStringLiteral(R"({"word":"PŘÁTELÉ","guessedBases":["E","Q","R"],"maxWrongGuesses":6})"));
  EXPECT_EQ(HangmanGame::fromJson(game.toJson()), game);
  // Words as the server sends them, signs and all, read back as they were.
  for (const char* word : {"A%1B", "B%2%3", "%1%3 PES"}) {
    // Chained QString::arg calls would also replace a %1 or %3 that came in with the word, so
    // these words catch a state text built that way.
    const HangmanGame odd = guessed(QString::fromUtf8(word), QStringLiteral("AP"));
    EXPECT_EQ(HangmanGame::fromJson(odd.toJson()), odd) << word;
  }
  // Each text breaks one rule: the root is an object, the word is present, not empty and in
  // capitals, the guesses are an array of single base letters without repeats, and the limit is a
  // number above zero.
  for (const char* damaged : {
           "[]",
           R"({"guessedBases":[],"maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":"HR","maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":["Á"],"maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":["H","H"],"maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":["HR"],"maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":[1],"maxWrongGuesses":6})",
           R"({"word":"HRAD","guessedBases":[],"maxWrongGuesses":0})",
           R"({"word":"HRAD","guessedBases":[],"maxWrongGuesses":"6"})",
           R"({"word":"","guessedBases":[],"maxWrongGuesses":6})",
           R"({"word":"hrad","guessedBases":[],"maxWrongGuesses":6})",
       }) {
    SCOPED_TRACE(damaged);
    EXPECT_THROW(HangmanGame::fromJson(QString::fromUtf8(damaged)), ArcadeRestoreError);
  }
}

TEST(HangmanWordsTest, TheFallbackListFitsTheThreeRanges) {
  EXPECT_EQ(hangmanFallbackWords().size(), 44);
  // The three ranges add up to 49, more than the 44 words, because neighbouring ranges share the
  // lengths 6 and 9.
  EXPECT_EQ(hangmanFallbackWords(4, 6).size(), 17);
  EXPECT_EQ(hangmanFallbackWords(6, 9).size(), 22);
  EXPECT_EQ(hangmanFallbackWords(9, 12).size(), 10);
  EXPECT_EQ(hangmanFallbackWords(4, 6).first(), QStringLiteral("HORA"));
  // Thirteen letters, one past the upper bound.
  EXPECT_FALSE(hangmanFallbackWords(4, 12).contains(QStringLiteral("DOBRODRUŽSTVÍ")));
}

}  // namespace
