// Anagram as a value: the Czech letters composed from a base and its mark (checked against
// Python's own normalisation), letters as code points, the shuffle that hides the word, a wrong
// and a right answer, the score's bounds and the state text read back with damaged texts refused.

#include "game_logic/arcade/anagram/anagram_logic.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "data/word_lists.h"
#include "game_logic/arcade/game_random.h"
#include "support/python_json.h"

namespace {

class AnagramLogicTest : public testing::Test {
 protected:
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

QStringList anagramSorted(QStringList letters) {
  std::sort(letters.begin(), letters.end());
  return letters;
}

TEST_F(AnagramLogicTest, TheFifteenCzechPairsComposeAsPythonsNfcDoes) {
  // Each base letter followed by its combining mark, as a server may deliver it.
  const QList<QPair<char16_t, char16_t>> pairs = {
      {u'a', 0x0301}, {u'c', 0x030C}, {u'd', 0x030C}, {u'e', 0x0301}, {u'e', 0x030C},
      {u'i', 0x0301}, {u'n', 0x030C}, {u'o', 0x0301}, {u'r', 0x030C}, {u's', 0x030C},
      {u't', 0x030C}, {u'u', 0x0301}, {u'u', 0x030A}, {u'y', 0x0301}, {u'z', 0x030C}};
  QJsonArray decomposed;
  QStringList ours;
  for (const auto& [base, mark] : pairs) {
    const QString text = QString(QChar(base)) + QChar(mark);
    decomposed.append(text);
    const QString composed = AnagramGame::normalizeWord(text);
    EXPECT_EQ(composed.size(), 1) << text.toStdString();
    ours << composed;
  }
  const QString python = testing_support::runPythonOverJson(
      QJsonDocument(decomposed).toJson(QJsonDocument::Compact),
      QStringLiteral("import unicodedata\n"
                     "print(json.dumps([unicodedata.normalize('NFC', w) for w in pairs]))"));
  const QJsonArray nfc = QJsonDocument::fromJson(python.toUtf8()).array();
  ASSERT_EQ(nfc.size(), ours.size());
  for (qsizetype i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], nfc[i].toString()) << i;
  EXPECT_EQ(anagramSorted(ours).size(), 15);
}

TEST_F(AnagramLogicTest, OnlyThoseFifteenPairsAreMerged) {
  // "a" + combining diaeresis is no Czech letter: it stays two characters (Python would merge it).
  const QString umlaut = QStringLiteral("a") + QChar(0x0308);
  EXPECT_EQ(AnagramGame::normalizeWord(umlaut), umlaut);
  EXPECT_EQ(AnagramGame::splitLetters(AnagramGame::normalizeWord(umlaut)).size(), 2);
  // A mark at the start has nothing to merge with; trimming and lower case come first.
  const QString loose = QString(QChar(0x030C)) + QStringLiteral("a");
  EXPECT_EQ(AnagramGame::normalizeWord(loose), loose);
  EXPECT_EQ(
      AnagramGame::normalizeWord(QStringLiteral("  R") + QChar(0x030C) + QStringLiteral("EKA ")),
      QStringLiteral("řeka"));
}

TEST_F(AnagramLogicTest, ADecomposedWordGivesThePoolOfItsComposedLetters) {
  GameRandom::fixSeed(3);
  const QString word = QStringLiteral("r") + QChar(0x030C) + QStringLiteral("eka");
  const AnagramGame game = AnagramGame::newGame(word, AnagramVariant::byId(QStringLiteral("easy")));
  EXPECT_EQ(game.target(), QStringLiteral("řeka"));
  EXPECT_EQ(game.wordLength(), 4);
  EXPECT_EQ(anagramSorted(game.pool()), anagramSorted({QStringLiteral("Ř"), QStringLiteral("E"),
                                                       QStringLiteral("K"), QStringLiteral("A")}));
}

TEST_F(AnagramLogicTest, ALetterBeyondTheBasicPlaneIsOneLetter) {
  const QString word = QStringLiteral("o") + QString::fromUcs4(U"\U0001D400") + QStringLiteral("k");
  const AnagramGame game = AnagramGame::newGame(word, AnagramVariant::byId(QStringLiteral("easy")));
  EXPECT_EQ(game.wordLength(), 3);
  EXPECT_EQ(game.pool().size(), 3);
  for (const QString& letter : game.pool()) EXPECT_EQ(letter.toUcs4().size(), 1);
}

TEST_F(AnagramLogicTest, ThePoolSpellsTheWordOnlyAfterFiveShufflesThatAllDid) {
  const AnagramVariant& easy = AnagramVariant::byId(QStringLiteral("easy"));
  // Two letters come out in the word's order half the time; five tries in a row, once in 32.
  int spelled = 0;
  for (std::uint64_t seed = 1; seed <= 320; ++seed) {
    GameRandom::fixSeed(seed);
    if (AnagramGame::newGame(QStringLiteral("ab"), easy).pool().join(QString()) == u"AB") ++spelled;
  }
  EXPECT_LT(spelled, 30);
  // Every word of the built-in list starts hidden.
  GameRandom::fixSeed(11);
  for (const QString& word : anagramFallbackWords()) {
    const AnagramGame game = AnagramGame::newGame(word, easy);
    EXPECT_NE(game.pool().join(QString()), word.toUpper()) << word.toStdString();
  }
  // A word of one repeated letter can only spell itself: the last shuffle stays.
  EXPECT_EQ(AnagramGame::newGame(QStringLiteral("aaaa"), easy).pool().join(QString()),
            QStringLiteral("AAAA"));
}

TEST_F(AnagramLogicTest, AWrongAnswerGoesBackIntoTheReshuffledPoolAndARightOneWins) {
  GameRandom::fixSeed(7);
  AnagramGame game =
      AnagramGame::newGame(QStringLiteral("liška"), AnagramVariant::byId(QStringLiteral("easy")));
  const QStringList all = anagramSorted(game.pool());
  while (!game.pool().isEmpty()) game.tapFromPool(0);
  ASSERT_TRUE(game.answerIsFull());
  ASSERT_NE(game.answer().join(QString()), QStringLiteral("LIŠKA"));
  EXPECT_FALSE(game.submit());
  EXPECT_TRUE(game.answer().isEmpty());
  EXPECT_EQ(anagramSorted(game.pool()), all);
  EXPECT_FALSE(game.isFinished());
  EXPECT_EQ(game.computeScore(), 0);
  // Tapped in the word's order.
  for (const QString& letter : AnagramGame::splitLetters(QStringLiteral("LIŠKA")))
    game.tapFromPool(int(game.pool().indexOf(letter)));
  EXPECT_TRUE(game.submit());
  EXPECT_TRUE(game.isWon());
  EXPECT_TRUE(game.isFinished());
  // A finished game takes no more moves.
  game.tapFromAnswer(0);
  EXPECT_EQ(game.answer().size(), 5);
}

TEST_F(AnagramLogicTest, TheScoreFallsWithTimeAndNeverBelowFifty) {
  const struct {
    const char* word;
    qint64 seconds;
    int score;
  } cases[] = {{"most", 0, 800},
               {"most", 100, 600},
               {"most", 375, 50},
               {"most", 400, 50},
               {"cestovatel", 30, 1940}};
  for (const auto& c : cases) {
    AnagramGame game = AnagramGame::newGame(QString::fromUtf8(c.word),
                                            AnagramVariant::byId(QStringLiteral("hard")));
    for (const QString& letter : AnagramGame::splitLetters(game.target().toUpper()))
      game.tapFromPool(int(game.pool().indexOf(letter)));
    game.setElapsedSeconds(c.seconds);
    ASSERT_TRUE(game.submit());
    EXPECT_EQ(game.computeScore(), c.score) << c.word << " " << c.seconds;
  }
}

TEST_F(AnagramLogicTest, TheStateTextReadsBackAndDamagedTextsAreRefused) {
  GameRandom::fixSeed(2);
  AnagramGame game =
      AnagramGame::newGame(QStringLiteral("stůl"), AnagramVariant::byId(QStringLiteral("daily")));
  game.tapFromPool(1);
  game.setElapsedSeconds(42);
  const AnagramGame back = AnagramGame::fromJson(game.toJson());
  EXPECT_EQ(back.toJson(), game.toJson());
  EXPECT_EQ(back.variant().id, QStringLiteral("daily"));
  EXPECT_EQ(back.elapsedSeconds(), 42);
  // A variant of another version falls back to easy; the word is normalised again.
  const AnagramGame other = AnagramGame::fromJson(QStringLiteral(
      "{\"targetWord\":\"KOZA\",\"pool\":[\"Z\",\"O\",\"K\",\"A\"],\"answer\":[],"
      "\"variantId\":\"giant\",\"elapsedSeconds\":3,\"isFinished\":false,\"isWon\":false}"));
  EXPECT_EQ(other.target(), QStringLiteral("koza"));
  EXPECT_EQ(other.variant().id, QStringLiteral("easy"));
  const char* damaged[] = {
      "[]",
      "{\"targetWord\":\"koza\",\"pool\":[\"Z\",\"O\",\"K\"],\"answer\":[],\"variantId\":\"easy\","
      "\"elapsedSeconds\":3,\"isFinished\":false,\"isWon\":false}",
      "{\"targetWord\":\"koza\",\"pool\":[\"ZO\",\"K\",\"A\"],\"answer\":[],\"variantId\":\"easy\","
      "\"elapsedSeconds\":3,\"isFinished\":false,\"isWon\":false}",
      "{\"targetWord\":\"koza\",\"pool\":[\"Z\",\"O\",\"K\",\"A\"],\"answer\":[],"
      "\"variantId\":\"easy\",\"elapsedSeconds\":-1,\"isFinished\":false,\"isWon\":false}",
      "{\"targetWord\":\"\",\"pool\":[],\"answer\":[],\"variantId\":\"easy\","
      "\"elapsedSeconds\":0,\"isFinished\":false,\"isWon\":false}",
      "{\"targetWord\":\"koza\",\"pool\":[\"Z\",\"O\",\"K\",\"A\"],\"answer\":[],"
      "\"variantId\":\"easy\",\"elapsedSeconds\":3,\"isFinished\":false}",
  };
  for (const char* text : damaged)
    EXPECT_THROW(AnagramGame::fromJson(QString::fromUtf8(text)), ArcadeRestoreError) << text;
}

TEST_F(AnagramLogicTest, TheBuiltInWordsFillEachRange) {
  EXPECT_EQ(anagramFallbackWords().size(), 36);
  EXPECT_EQ(anagramFallbackWords(4, 5).size(), 15);
  EXPECT_EQ(anagramFallbackWords(6, 7).size(), 13);
  EXPECT_EQ(anagramFallbackWords(8, 10).size(), 8);
  for (const QString& word : anagramFallbackWords())
    EXPECT_EQ(AnagramGame::normalizeWord(word), word) << word.toStdString();
}

}  // namespace
