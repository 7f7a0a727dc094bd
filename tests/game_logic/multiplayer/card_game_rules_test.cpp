// Which cards the Uno and prší boards let the player tap, the poker amounts of the betting row and
// the turn clock's reading.

#include <gtest/gtest.h>

#include "game_logic/multiplayer/card_game_rules.h"

namespace card_game_rules_test {

// A named colour replaces both the colour and the value of the top card: with blue named, even a
// red 7 on a red 7 is refused. Wild cards have no colour and still fit.
TEST(CardGameRulesTest, UnoCardFitsByColourValueOrWildAndANamedColourOverridesTheTop) {
  const UnoFace red7{"7", "red"};
  struct Case {
    const char* name;
    UnoFace card;
    std::optional<UnoFace> top;
    std::optional<QString> wild;
    bool fits;
  };
  const QList<Case> cases = {
      {"empty pile", {"2", "green"}, std::nullopt, std::nullopt, true},
      {"same value", {"7", "green"}, red7, std::nullopt, true},
      {"same colour", {"2", "red"}, red7, std::nullopt, true},
      {"neither", {"2", "green"}, red7, std::nullopt, false},
      {"wild on anything", {"wild", std::nullopt}, red7, std::nullopt, true},
      {"named blue: red 7 not", {"7", "red"}, red7, QStringLiteral("blue"), false},
      {"named blue: blue 3", {"3", "blue"}, red7, QStringLiteral("blue"), true},
      {"named blue: wild4", {"wild4", std::nullopt}, red7, QStringLiteral("blue"), true},
      {"green 2 on green 9", {"2", "green"}, UnoFace{"9", "green"}, std::nullopt, true},
  };
  for (const Case& c : cases) EXPECT_EQ(unoCardFits(c.card, c.top, c.wild), c.fits) << c.name;
}

// Pending sevens come first and leave only sevens playable. A wish comes next and replaces the top
// card, its rank included. The letter K is both a rank and a suit here: {"K", "Z"} is rank K of
// suit Z, {"9", "K"} a nine of suit K.
TEST(CardGameRulesTest, PrsiPlayableCardsFollowTopWishAndPendingSevens) {
  const SuitedFace sevenS{"7", "S"};
  struct Case {
    const char* name;
    SuitedFace card;
    std::optional<SuitedFace> top;
    std::optional<QString> wish;
    int pending;
    bool playable;
  };
  const QList<Case> cases = {
      {"empty pile", {"K", "Z"}, std::nullopt, std::nullopt, 0, true},
      {"same rank", {"7", "Z"}, sevenS, std::nullopt, 0, true},
      {"same suit", {"9", "S"}, sevenS, std::nullopt, 0, true},
      {"queen of another suit and rank", {"Q", "L"}, sevenS, std::nullopt, 0, false},
      {"wish K: a K card", {"9", "K"}, sevenS, QStringLiteral("K"), 0, true},
      {"wish K: the top's rank", {"7", "Z"}, sevenS, QStringLiteral("K"), 0, false},
      {"pending: any seven", {"7", "L"}, sevenS, std::nullopt, 2, true},
      {"pending: a fitting non-seven", {"9", "S"}, sevenS, std::nullopt, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(prsiCardPlayable(c.card, c.top, c.wish, c.pending), c.playable) << c.name;
}

// In "a raise owed" the highest bet is 40 and mine 20, so the call is 20, the least target 40 + 20
// = 60 and all-in 20 + 200 = 220, which makes (220 - 60) / 20 = 8 steps. A short stack pulls the
// minimum down to all-in, and the slider keeps at least one step. Without a big blind a step is
// one chip. The call is not cut to the stack: with no chips it is still 40.
TEST(CardGameRulesTest, PokerAmountsBoundTheBetBetweenTheMinimumAndAllIn) {
  struct Case {
    const char* name;
    QList<int> bets;
    int myBet;
    int bigBlind;
    int stack;
    int call;
    bool canCheck;
    int minTarget;
    int maxTotal;
    int steps;
  };
  const QList<Case> cases = {
      {"nothing bet", {}, 0, 20, 500, 0, true, 20, 500, 24},
      {"a raise owed", {20, 40}, 20, 20, 200, 20, false, 60, 220, 8},
      {"short stack", {10, 40}, 10, 20, 30, 30, false, 40, 40, 1},
      {"stack below the big blind", {}, 0, 20, 15, 0, true, 15, 15, 1},
      {"no big blind", {}, 0, 0, 7, 0, true, 0, 7, 7},
      {"no chips", {40}, 0, 20, 0, 40, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const PokerAmounts a = PokerAmounts::of(c.bets, c.myBet, c.bigBlind, c.stack);
    EXPECT_EQ(a.callAmount, c.call) << c.name;
    EXPECT_EQ(a.canCheck, c.canCheck) << c.name;
    EXPECT_EQ(a.minTarget, c.minTarget) << c.name;
    EXPECT_EQ(a.maxTotal, c.maxTotal) << c.name;
    EXPECT_EQ(a.sliderSteps(c.bigBlind), c.steps) << c.name;
  }
  const PokerAmounts raise = PokerAmounts::of({20, 40}, 20, 20, 200);
  EXPECT_EQ(raise.halfPot(50), 60);  // a pot below the minimum gives the minimum
  EXPECT_EQ(raise.fullPot(150), 150);
  EXPECT_EQ(raise.fullPot(1000), 220);  // never above all-in
  // Half of an odd pot is rounded down: 301 gives 150, which lies between the limits of 60 and
  // 220.
  EXPECT_EQ(raise.halfPot(301), 150);
}

// With three seats the blinds are the next two after the dealer, counted round the table: dealer b
// at index 1 gives c at 2 and a at 3 mod 3 = 0. One seat alone, or a dealer who is not in the
// list, gives no blinds at all.
TEST(CardGameRulesTest, BlindsGoToTheDealerHeadsUpAndToTheTwoSeatsAfterHimOtherwise) {
  struct Case {
    const char* name;
    QList<QString> seats;
    QString dealer;
    std::optional<QString> small;
    std::optional<QString> big;
  };
  const QList<Case> cases = {
      {"heads-up", {"a", "b"}, "b", "b", "a"},
      {"three seats", {"a", "b", "c"}, "a", "b", "c"},
      {"wrapping", {"a", "b", "c"}, "b", "c", "a"},
      {"one seat with chips", {"a"}, "a", std::nullopt, std::nullopt},
      {"dealer without chips", {"a", "b"}, "c", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const PokerBlinds blinds = PokerBlinds::of(c.seats, c.dealer);
    EXPECT_EQ(blinds.smallBlind, c.small) << c.name;
    EXPECT_EQ(blinds.bigBlind, c.big) << c.name;
  }
}

TEST(CardGameRulesTest, TurnClockReadsTwoDigitsIsUrgentFromTenAndChecksOrFoldsAtZero) {
  // The label only pads the seconds to two digits and does not carry into minutes, so 60 reads
  // 0:60.
  EXPECT_EQ(PokerTurnClock::label(60), QStringLiteral("0:60"));
  EXPECT_EQ(PokerTurnClock::label(9), QStringLiteral("0:09"));
  EXPECT_FALSE(PokerTurnClock::urgent(11));
  EXPECT_TRUE(PokerTurnClock::urgent(10));
  // The argument says whether a check is possible; time running out folds only when it is not.
  EXPECT_EQ(PokerTurnClock::expiryMove(true), QStringLiteral("check"));
  EXPECT_EQ(PokerTurnClock::expiryMove(false), QStringLiteral("fold"));
}

}  // namespace card_game_rules_test
