// The typing race as a value: what counts as the right word, the race running out of words, and
// the score, words per minute and accuracy with their roundings.

#include "game_logic/arcade/typing_race/typing_race_logic.h"

#include <gtest/gtest.h>

namespace {

TEST(TypingRaceLogicTest, CaseDoesNotCountButEveryOtherDifferenceDoes) {
  TypingRaceGame race({QStringLiteral("Řeka"), QStringLiteral("most"), QStringLiteral("žába"),
                       QStringLiteral("koza"), QStringLiteral("dům")});
  const struct {
    const char* typed;
    bool right;
  } cases[] = {{"ŘEKA ", true}, {"Most", true}, {"zaba", false}, {"kóza", false}, {" dům\n", true}};
  for (const auto& c : cases)
    EXPECT_EQ(race.submitWord(QString::fromUtf8(c.typed)), c.right) << c.typed;
  EXPECT_EQ(race.correct(), 3);
  EXPECT_EQ(race.wrong(), 2);
  EXPECT_TRUE(race.isExhausted());
  EXPECT_EQ(race.currentWord(), std::nullopt);
  // Past the last word nothing counts.
  EXPECT_FALSE(race.submitWord(QStringLiteral("navíc")));
  EXPECT_EQ(race.wrong(), 2);
  EXPECT_EQ(race.score(), 28);
}

TEST(TypingRaceLogicTest, ScoreWordsPerMinuteAndAccuracy) {
  const struct {
    int right;
    int wrong;
    qint64 seconds;
    int score;
    int wpm;
    int accuracy;
  } cases[] = {
      {0, 0, 60, 0, 0, 100},                         // nothing typed
      {0, 3, 30, -3, 0, 0},                          // no lower limit
      {3, 0, 0, 30, 0, 100},                         // within the first second
      {1, 0, 40, 10, 2, 100},                        // 1.5 rounds away from zero
      {2, 1, 60, 19, 2, 67},  {1, 7, 90, 3, 1, 13},  // 12.5 % rounds up
  };
  for (const auto& c : cases) {
    QStringList words;
    for (int i = 0; i < c.right + c.wrong; ++i) words << QStringLiteral("slovo");
    TypingRaceGame race(words);
    for (int i = 0; i < c.right; ++i) race.submitWord(QStringLiteral("slovo"));
    for (int i = 0; i < c.wrong; ++i) race.submitWord(QStringLiteral("slovu"));
    EXPECT_EQ(race.score(), c.score) << c.right << "/" << c.wrong;
    EXPECT_EQ(race.wpm(c.seconds), c.wpm) << c.right << "/" << c.wrong;
    EXPECT_EQ(race.accuracyPercent(), c.accuracy) << c.right << "/" << c.wrong;
  }
}

TEST(TypingRaceLogicTest, TheVariantsLengthsAndTimes) {
  const struct {
    const char* id;
    int min;
    int max;
    int seconds;
  } cases[] = {{"easy", 3, 6, 60}, {"medium", 5, 9, 90}, {"hard", 7, 15, 120}};
  for (const auto& c : cases) {
    const auto variant = TypingRaceVariant::byId(QString::fromLatin1(c.id));
    ASSERT_TRUE(variant) << c.id;
    EXPECT_EQ(variant->minLength, c.min);
    EXPECT_EQ(variant->maxLength, c.max);
    EXPECT_EQ(variant->seconds, c.seconds);
  }
  EXPECT_EQ(TypingRaceVariant::byId(QStringLiteral("expert")), std::nullopt);
}

}  // namespace
