// Memory pairs as a value: the dealing, the turning table, the score, and the state text read back
// byte for byte, with damaged texts refused and a pair saved while it waited turned back.

#include "game_logic/arcade/pexeso/pexeso_logic.h"

#include <gtest/gtest.h>

#include <QSet>

#include "game_logic/arcade/game_random.h"

namespace {

// The index in the name keeps the pictures distinct, so two cards with the same file can only be a
// dealt pair.
QStringList pexesoPictures(int n) {
  QStringList files;
  for (int i = 0; i < n; ++i) files << QStringLiteral("zvire_%1.png").arg(i);
  return files;
}

// Two known pairs laid out 0 0 1 1 (ids 0..3), the rest of an easy game left out.
PexesoState smallGame() {
  // Only the cards are set. The rest keeps its defaults: the easy variant, no moves, no card
  // turned first and no pair waiting. Fewer cards than an easy game has is a valid state.
  PexesoState s;
  s.cards = {{0, 0, QStringLiteral("a.png")},
             {1, 0, QStringLiteral("a.png")},
             {2, 1, QStringLiteral("b.png")},
             {3, 1, QStringLiteral("b.png")}};
  return s;
}

// Pins the shared seed, since create() is handed no generator, and lifts it afterwards so that
// other tests are not tied to it.
class PexesoLogicTest : public ::testing::Test {
 protected:
  void SetUp() override { GameRandom::fixSeed(7); }
  void TearDown() override { GameRandom::fixSeed(std::nullopt); }
};

TEST_F(PexesoLogicTest, DealsEachPictureOnTwoCardsAndFewerPicturesDealFewerPairs) {
  // Thirty pictures are offered but 36 cards need only 18, so the surplus must be left out.
  const PexesoState hard = PexesoState::create(PexesoVariant::hard, pexesoPictures(30));
  ASSERT_EQ(hard.cards.size(), 36);
  QSet<int> ids;
  QHash<int, QStringList> byPair;
  for (const PexesoCard& c : hard.cards) {
    ids.insert(c.id);
    byPair[c.pairId] << c.imageFile;
    // Pair k owns the ids 2k and 2k + 1, wherever the cards lie: ids 6 and 7 both belong to pair
    // 3.
    EXPECT_EQ(c.id / 2, c.pairId);
    EXPECT_FALSE(c.isFaceUp || c.isMatched);
  }
  EXPECT_EQ(ids.size(), 36);
  for (const QStringList& files : byPair) {
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], files[1]);
  }
  // The fixed seed deals the same game again.
  GameRandom::fixSeed(7);
  EXPECT_EQ(PexesoState::create(PexesoVariant::hard, pexesoPictures(30)), hard);

  // An easy game wants 8 pairs, but five pictures give only five, so 10 cards. imageFiles() names
  // each picture once, not once per card.
  const PexesoState few = PexesoState::create(PexesoVariant::easy, pexesoPictures(5));
  EXPECT_EQ(few.cards.size(), 10);
  EXPECT_EQ(few.imageFiles().size(), 5);
}

TEST_F(PexesoLogicTest, FlipTable) {
  // The before step brings the small game to the wanted position. The result and the move count
  // are those expected after the one flip of index that follows.
  struct Case {
    const char* name;
    std::function<void(PexesoState&)> before;
    int index;
    PexesoFlipResult result;
    int moves;
  };
  // The first card of a move also answers invalid, although it does turn up, so invalid alone does
  // not mean a refused flip. A move is counted at the second card, whether it matches or not.
  const std::vector<Case> cases = {
      {"first card of a move", [](PexesoState&) {}, 0, PexesoFlipResult::invalid, 0},
      {"second card matches", [](PexesoState& s) { s.flipCard(0); }, 1, PexesoFlipResult::matched,
       1},
      {"second card does not match", [](PexesoState& s) { s.flipCard(0); }, 2,
       PexesoFlipResult::noMatch, 1},
      {"the open first card again", [](PexesoState& s) { s.flipCard(0); }, 0,
       PexesoFlipResult::invalid, 0},
      {"a matched card",
       [](PexesoState& s) {
         s.flipCard(0);
         s.flipCard(1);
       },
       1, PexesoFlipResult::invalid, 1},
      {"any card while a pair waits",
       [](PexesoState& s) {
         // Cards 0 and 2 belong to different pairs, so they stay open and waiting. Until
         // resetUnmatched() turns them back, even the face-down card 3 is refused.
         s.flipCard(0);
         s.flipCard(2);
       },
       3, PexesoFlipResult::invalid, 1},
      {"an index off the board", [](PexesoState&) {}, 4, PexesoFlipResult::invalid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PexesoState s = smallGame();
    c.before(s);
    const PexesoState before = s;
    EXPECT_EQ(s.flipCard(c.index), c.result);
    EXPECT_EQ(s.moves, c.moves);
    // A refused flip must leave the whole state as it was. Index 0 is left out because the opening
    // flip answers invalid too and yet changes the state.
    if (c.result == PexesoFlipResult::invalid && c.index != 0) {
      EXPECT_EQ(s, before);
    }
  }
  // A non-matching pair is turned back and the game takes flips again.
  PexesoState s = smallGame();
  s.flipCard(0);
  s.flipCard(2);
  s.resetUnmatched();
  EXPECT_FALSE(s.cards[0].isFaceUp || s.cards[2].isFaceUp || s.isAwaitingFlipBack);
  // Card 3 opens a new move, hence invalid, and card 2, closed again by the reset, completes pair
  // 1.
  EXPECT_EQ(s.flipCard(3), PexesoFlipResult::invalid);
  EXPECT_EQ(s.flipCard(2), PexesoFlipResult::matched);
}

TEST_F(PexesoLogicTest, ScoreRewardsFewMovesAndLittleTimeAndNeverGoesBelowZero) {
  PexesoState s;  // easy: 8 pairs
  s.moves = 8;
  // An easy game starts from 4000. Thirty seconds take 30, and each move beyond the 8 pairs takes
  // 20: 12 moves give 4000 - 30 - 4 * 20 = 3890. Fewer moves than pairs earn nothing extra, and
  // 400 moves would fall far below zero, so the score stops at 0.
  EXPECT_EQ(s.computeScore(30), 3970);
  s.moves = 12;
  EXPECT_EQ(s.computeScore(30), 3890);
  s.moves = 5;  // fewer pictures than pairs: the variant's count still rules
  EXPECT_EQ(s.computeScore(0), 4000);
  s.moves = 400;
  EXPECT_EQ(s.computeScore(30), 0);
}

TEST_F(PexesoLogicTest, StateTextIsGoldenAndReadsBackByteForByte) {
  PexesoState s = smallGame();
  // The quotes in the name make the text depend on correct escaping, both when written and when
  // read.
  s.cards[0].imageFile = s.cards[1].imageFile = QStringLiteral("zvire_\"kocka\".png");
  s.flipCard(0);
  s.flipCard(1);
  // Opens a second move after the matched pair, so the text holds a turned first card, index 3,
  // while the count stays at 1.
  s.flipCard(3);
  const QString golden = QStringLiteral(
      "{\"variant\":\"easy\",\"moves\":1,\"firstFlippedIndex\":3,\"isAwaitingFlipBack\":false,"
      "\"cards\":[{\"id\":0,\"pairId\":0,\"imageFile\":\"zvire_\\\"kocka\\\".png\","
      "\"isFaceUp\":true,\"isMatched\":true},"
      "{\"id\":1,\"pairId\":0,\"imageFile\":\"zvire_\\\"kocka\\\".png\",\"isFaceUp\":true,"
      "\"isMatched\":true},"
      "{\"id\":2,\"pairId\":1,\"imageFile\":\"b.png\",\"isFaceUp\":false,\"isMatched\":false},"
      "{\"id\":3,\"pairId\":1,\"imageFile\":\"b.png\",\"isFaceUp\":true,\"isMatched\":false}]}");
  EXPECT_EQ(s.toJson(), golden);
  EXPECT_EQ(PexesoState::fromJson(golden), s);
  // Comparing the text as well as the value also pins the order of the keys and the spacing, which
  // equal states alone would not show.
  EXPECT_EQ(PexesoState::fromJson(golden).toJson(), golden);
  const PexesoState dealt = PexesoState::create(PexesoVariant::medium, pexesoPictures(20));
  EXPECT_EQ(PexesoState::fromJson(dealt.toJson()).toJson(), dealt.toJson());
}

TEST_F(PexesoLogicTest, DamagedTextsFailWithTheTypedError) {
  // An untouched small game: no moves, a null first card and four face-down cards. The patterns
  // below must match its text exactly.
  const QString good = smallGame().toJson();
  // A pattern that is not found leaves the good text as it is, which then reads without an error
  // and fails the test, so an outdated pattern shows up at once.
  const auto damaged = [&good](const char* from, const char* to) {
    QString text = good;
    text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return text;
  };
  // Beside wrong types and ranges, the cards must agree with each other. Four cards need the ids 0
  // to 3 once each, a pair needs exactly two cards with one picture (pairId 5 leaves single cards,
  // pairId 0 makes three of a kind), and a matched card must be face up.
  const QStringList texts = {
      QStringLiteral("not json"),
      QStringLiteral("[]"),
      damaged("\"moves\":0", "\"moves\":\"0\""),
      damaged("\"moves\":0", "\"moves\":-1"),
      damaged("\"moves\":0", "\"moves\":1.5"),
      damaged("\"variant\":\"easy\"", "\"variant\":3"),
      damaged("\"isAwaitingFlipBack\":false", "\"isAwaitingFlipBack\":0"),
      damaged("\"firstFlippedIndex\":null", "\"firstFlippedIndex\":9"),
      damaged("\"firstFlippedIndex\":null", "\"firstFlippedIndex\":\"1\""),
      damaged("\"firstFlippedIndex\":null", "\"firstFlippedIndex\":0"),  // a face-down card
      damaged("{\"id\":3,", "{\"id\":7,"),
      damaged("{\"id\":3,", "{\"id\":2,"),
      damaged("\"id\":3,\"pairId\":1", "\"id\":3,\"pairId\":5"),
      damaged("\"id\":3,\"pairId\":1", "\"id\":3,\"pairId\":0"),
      damaged("\"id\":3,\"pairId\":1,\"imageFile\":\"b.png\"",
              "\"id\":3,\"pairId\":1,\"imageFile\":\"c.png\""),
      damaged("\"cards\":[", "\"cards\":{"),
      damaged("\"isFaceUp\":false,\"isMatched\":false}]",
              "\"isFaceUp\":false,\"isMatched\":true}]"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_THROW(PexesoState::fromJson(text), ArcadeRestoreError);
  }
  // Too many cards for the variant.
  PexesoState big = PexesoState::create(PexesoVariant::hard, pexesoPictures(18));
  QString text = big.toJson();
  text.replace(QStringLiteral("\"variant\":\"hard\""), QStringLiteral("\"variant\":\"easy\""));
  EXPECT_THROW(PexesoState::fromJson(text), ArcadeRestoreError);
}

TEST_F(PexesoLogicTest, APairSavedWhileItWaitedComesBackFaceDownAndTakesFlips) {
  PexesoState s = smallGame();
  s.flipCard(0);
  ASSERT_EQ(s.flipCard(2), PexesoFlipResult::noMatch);
  // Reading does not restore the wait: both open cards are turned back as resetUnmatched() would
  // do, while the move they cost stays counted.
  PexesoState read = PexesoState::fromJson(s.toJson());
  EXPECT_FALSE(read.isAwaitingFlipBack);
  EXPECT_FALSE(read.cards[0].isFaceUp || read.cards[2].isFaceUp);
  EXPECT_EQ(read.moves, 1);
  // The usual answer to a first card. The match on card 1 then proves that card 0 really turned up
  // and the state was ready for a new move.
  EXPECT_EQ(read.flipCard(0), PexesoFlipResult::invalid);
  EXPECT_EQ(read.flipCard(1), PexesoFlipResult::matched);
}

}  // namespace
