// Word lottery as a value: the bag and its draws without replacement, the word rules with their
// refusals, letters as code points, the client's score and the state text read back.

#include "game_logic/arcade/word_lottery/word_lottery_logic.h"

#include <gtest/gtest.h>

#include <QHash>

#include "game_logic/arcade/game_random.h"

namespace {

// Splits by code points, not by QChar, so a letter stored as a surrogate pair stays one tile. A
// letter written as a base and a separate combining mark would become two tiles, so the texts need
// composed letters such as Ř.
QStringList lotteryLettersOf(const char* text) {
  QStringList letters;
  for (const char32_t point : QString::fromUtf8(text).toUcs4())
    letters << QString::fromUcs4(&point, 1);
  return letters;
}

TEST(WordLotteryLogicTest, TheBagHoldsItsTilesAndADrawNeverTakesOneTwice) {
  int tiles = 0;
  QHash<QString, int> counts;
  for (const auto& [letter, count] : WordLotteryGame::bag()) {
    tiles += count;
    // The counts are kept per letter as the upper limit for one draw; the sum over all of them is
    // checked apart as the number of tiles.
    counts[letter] = count;
  }
  EXPECT_EQ(WordLotteryGame::bag().size(), 37);
  EXPECT_EQ(tiles, 127);
  for (const char* absent : {"Y", "Q", "W", "X"})
    EXPECT_FALSE(counts.contains(QString::fromLatin1(absent)));
  GameRandom random(2024);
  QHash<QString, int> seen;
  // 10,000 draws of 12 tiles from 127 bring up a single tile about 945 times, so a letter that
  // never shows up below means a fault in the draw and not bad luck.
  for (int draw = 0; draw < 10000; ++draw) {
    const QStringList letters = WordLotteryGame::drawLetters(12, random);
    ASSERT_EQ(letters.size(), 12);
    QHash<QString, int> inDraw;
    for (const QString& letter : letters) {
      ++inDraw[letter];
      ++seen[letter];
    }
    // A draw that put tiles back would soon hold a single tile twice. A letter that is not in the
    // bag fails as well, because value() answers 0 for an unknown key.
    for (auto it = inDraw.cbegin(); it != inDraw.cend(); ++it)
      ASSERT_LE(it.value(), counts.value(it.key())) << it.key().toStdString() << " draw " << draw;
  }
  // Every letter of the bag turns up, the single tiles too.
  EXPECT_EQ(seen.size(), 37);
  // A draw asking for more than the bag holds gives the whole bag.
  EXPECT_EQ(WordLotteryGame::drawLetters(500, random).size(), 127);
}

// The cases share one game and depend on their order: "LES" is refused as a duplicate only because
// " les " was accepted before it.
TEST(WordLotteryLogicTest, WordsAreCheckedAgainstTheDrawnLetters) {
  WordLotteryGame game = WordLotteryGame::withLetters(lotteryLettersOf("LESKTOAAŘ"), 180);
  const struct {
    const char* input;
    const char* refusal;  // none: accepted
  } cases[] = {
      {"ab", "Slovo musí mít alespoň 3 písmena"},
      {"  ", "Slovo musí mít alespoň 3 písmena"},
      {" les ", nullptr},
      {"LES", "Slovo už bylo zadáno"},
      {"Les", "Slovo už bylo zadáno"},
      {"lesk", nullptr},
      {"stolek", nullptr},
      {"lessk", "Toto slovo nelze složit z dostupných písmen"},  // one S drawn
      {"kára", "Toto slovo nelze složit z dostupných písmen"},   // no Á drawn
      {"kaša", "Toto slovo nelze složit z dostupných písmen"},   // no Š drawn
      {"tata", "Toto slovo nelze složit z dostupných písmen"},   // one T drawn
      {"lata", nullptr},                                         // two A drawn: both may be used
      {"řez", "Toto slovo nelze složit z dostupných písmen"},
  };
  for (const auto& c : cases) {
    // No value means the word was accepted. Input is trimmed and upper-cased before the checks, so
    // "  " counts as too short and "Les" equals LES. Accents are not folded: Á needs its own tile.
    const std::optional<QString> refusal = game.addWord(QString::fromUtf8(c.input));
    if (c.refusal) {
      EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.input;
    } else {
      EXPECT_EQ(refusal, std::nullopt) << c.input;
    }
  }
  // Accepted words stay in the order they were entered. They do not use up tiles for later words:
  // LES, LESK and STOLEK all need the only S.
  EXPECT_EQ(game.foundWords(), (QStringList{QStringLiteral("LES"), QStringLiteral("LESK"),
                                            QStringLiteral("STOLEK"), QStringLiteral("LATA")}));
  // LATA would be worth 2 points, so the score drops from 9 to 7 and shows that it is counted from
  // the words still listed.
  game.removeWord(QStringLiteral("LATA"));
  // 3 letters 1 point, longer ones their length − 2.
  EXPECT_EQ(game.clientScore(), 1 + 2 + 4);
}

TEST(WordLotteryLogicTest, ALetterBeyondTheBasicPlaneIsOneTile) {
  // U+1D400 takes two QChars in UTF-16, so code that counts QChars would see two letters here.
  const QString wide = QString::fromUcs4(U"\U0001D400");
  const WordLotteryGame game =
      WordLotteryGame::withLetters({wide, QStringLiteral("B"), QStringLiteral("C")}, 120);
  EXPECT_TRUE(game.canFormWord(wide + QStringLiteral("BC")));
  // The word needs the wide letter twice and there is one such tile.
  EXPECT_FALSE(game.canFormWord(wide + wide + QStringLiteral("B")));
  // Four code points give 4 − 2 = 2 points; counting the five QChars would give 3. No tile holds
  // D, which does not matter because the points depend on the word alone.
  EXPECT_EQ(WordLotteryGame::wordPoints(wide + QStringLiteral("BCD")), 2);
}

TEST(WordLotteryLogicTest, TheStateTextReadsBackAndDamagedTextsAreRefused) {
  // The quotation mark and Ř are among the letters so that escaping and non-ASCII text go through
  // the round trip too.
  WordLotteryGame game = WordLotteryGame::withLetters(lotteryLettersOf("LESKŘ\"A"), 180);
  ASSERT_EQ(game.addWord(QStringLiteral("les")), std::nullopt);
  // 95 differs from the total of 180, so a mix-up of the two times would show after reading back.
  game.setRemainingSeconds(95);
  const WordLotteryGame back = WordLotteryGame::fromJson(game.toJson());
  EXPECT_EQ(back.toJson(), game.toJson());
  EXPECT_EQ(back.letters(), game.letters());
  EXPECT_EQ(back.foundWords(), QStringList{QStringLiteral("LES")});
  EXPECT_EQ(back.totalSeconds(), 180);
  EXPECT_EQ(back.remainingSeconds(), 95);
  // In order: no remaining time, a number among the words, no letters, more time left than the
  // total (121 of 120), a total of zero, and letters given as a string instead of a list.
  const char* damaged[] = {
      "{\"letters\":[\"A\"],\"foundWords\":[],\"totalSeconds\":120}",
      "{\"letters\":[\"A\"],\"foundWords\":[1],\"totalSeconds\":120,\"remainingSeconds\":5}",
      "{\"letters\":[],\"foundWords\":[],\"totalSeconds\":120,\"remainingSeconds\":5}",
      "{\"letters\":[\"A\"],\"foundWords\":[],\"totalSeconds\":120,\"remainingSeconds\":121}",
      "{\"letters\":[\"A\"],\"foundWords\":[],\"totalSeconds\":0,\"remainingSeconds\":0}",
      "{\"letters\":\"A\",\"foundWords\":[],\"totalSeconds\":120,\"remainingSeconds\":5}",
  };
  for (const char* text : damaged)
    EXPECT_THROW(WordLotteryGame::fromJson(QString::fromUtf8(text)), ArcadeRestoreError) << text;
}

TEST(WordLotteryLogicTest, VariantsAndTheirShortLabels) {
  EXPECT_EQ(WordLotteryVariant::byId(QStringLiteral("7_2min")).seconds, 120);
  EXPECT_EQ(WordLotteryVariant::byId(QStringLiteral("12_5min")).letterCount, 12);
  // An unknown id gives the nine-letter variant and no error.
  EXPECT_EQ(WordLotteryVariant::byId(QStringLiteral("nope")).id, QStringLiteral("9_3min"));
  QStringList shortLabels;
  for (const WordLotteryVariant& variant : WordLotteryVariant::all())
    shortLabels << variant.shortLabel();
  // The comparison also fixes the order of the variants, from the fewest letters to the most.
  EXPECT_EQ(shortLabels, (QStringList{QStringLiteral("7 písmen"), QStringLiteral("9 písmen"),
                                      QStringLiteral("12 písmen")}));
}

}  // namespace
