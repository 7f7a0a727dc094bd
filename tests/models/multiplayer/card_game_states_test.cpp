// What the card boards read from a board state: the own hand as a list, the others as bounded
// counts, and the strict poker, Uno and prší states.

#include <gtest/gtest.h>

#include "models/multiplayer/card_game_states.h"

namespace card_game_states_test {

// Returns an optional because parse takes the board text as one. The result here is always set;
// the missing state is tested by passing std::nullopt directly.
std::optional<QString> text(const char* json) { return QString::fromUtf8(json); }
// The role handed to parse as the reader's own seat. Its entry in "hands" must be a list of cards,
// while the other roles may give a count or a list.
const std::optional<QString> kMe = QStringLiteral("player1");

// A state that reads without error, with one seat of each kind: the own cards, a bare count and a
// revealed hand. The test of unreadable states edits this text by exact replacement, so a changed
// space, key order or value here must be matched in its fragments.
const char* const kPoker =
    R"({"hands":{"player1":[["A","S"],["10","Z"]],"player2":2,"player3":[["K","L"],["2","K"]]},)"
    R"("phase":"flop","dealerRole":"player2","smallBlind":10,"bigBlind":20.7,"pot":150,)"
    R"("handNumber":3,"community":[["Q","S"],["J","S"],["9","K"]],)"
    R"("stacks":{"player1":480,"player2":0,"player3":300},"bets":{"player1":20,"player2":40},)"
    R"("folded":{"player2":true},"allIn":{"player3":false}})";

TEST(CardGameStatesTest, PokerStateGivesTheOwnHandCountsAndRevealedHands) {
  const std::optional<PokerBoardState> state = PokerBoardState::parse(text(kPoker), kMe);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->hands.ownHand, (QList<PrsiCard>{{"A", "S"}, {"10", "Z"}}));
  EXPECT_EQ(state->hands.countOf(QStringLiteral("player2")), 2);
  // A revealed hand counts its length and is kept as cards.
  EXPECT_EQ(state->hands.countOf(QStringLiteral("player3")), 2);
  // Asserted rather than expected, since the next check dereferences the optional and must not run
  // when it is empty.
  ASSERT_TRUE(state->hands.revealed);
  EXPECT_EQ(state->hands.revealed->value(QStringLiteral("player3")),
            (QList<PrsiCard>{{"K", "L"}, {"2", "K"}}));
  EXPECT_EQ(state->bigBlind, 20);  // numbers are cut to whole chips
  EXPECT_EQ(state->community.size(), 3);
  // A stack of 0 marks player2 as out, while 300 chips keep player3 in. A role without a stack
  // does not count as a stack of zero.
  EXPECT_TRUE(state->isEliminated(QStringLiteral("player2")));
  EXPECT_FALSE(state->isEliminated(QStringLiteral("player3")));
  EXPECT_FALSE(state->isEliminated(QStringLiteral("player9")));  // not in "stacks"
}

// Each case makes one edit to the state that the test above reads successfully, so a refusal comes
// from that edit alone. The edited texts all stay valid JSON, which means the checks on keys,
// types and bounds refuse them and not the JSON parser.
TEST(CardGameStatesTest, PokerStateWithoutAnyRequiredKeyOrWithOutOfBoundsHandsIsUnreadable) {
  const QString base = QString::fromUtf8(kPoker);
  struct Case {
    const char* name;
    QString from;
    QString to;
  };
  // The limit of two cards per hand is tried in each form: a count of 3, an own list of three and
  // a revealed list of three. Unlike the blinds, which are cut to whole chips, a count of 1.5 is
  // refused and not cut to 1.
  const QList<Case> cases = {
      {"no smallBlind", QStringLiteral("\"smallBlind\":10,"), QString()},
      {"no allIn", QStringLiteral(",\"allIn\":{\"player3\":false}"), QString()},
      {"bigBlind as text", QStringLiteral("\"bigBlind\":20.7"),
       QStringLiteral("\"bigBlind\":\"20\"")},
      {"own hand a count", QStringLiteral("\"player1\":[[\"A\",\"S\"],[\"10\",\"Z\"]]"),
       QStringLiteral("\"player1\":2")},
      {"a count of a billion", QStringLiteral("\"player2\":2,"),
       QStringLiteral("\"player2\":1000000000,")},
      {"a count above two", QStringLiteral("\"player2\":2,"), QStringLiteral("\"player2\":3,")},
      {"a negative count", QStringLiteral("\"player2\":2,"), QStringLiteral("\"player2\":-1,")},
      {"a count with a fraction", QStringLiteral("\"player2\":2,"),
       QStringLiteral("\"player2\":1.5,")},
      {"folded not a flag", QStringLiteral("{\"player2\":true}"),
       QStringLiteral("{\"player2\":1}")},
      {"a card of one element", QStringLiteral("[\"9\",\"K\"]"), QStringLiteral("[\"9\"]")},
      {"an own hand of three", QStringLiteral("[\"10\",\"Z\"]]"),
       QStringLiteral("[\"10\",\"Z\"],[\"3\",\"Z\"]]")},
      {"a shown hand of three", QStringLiteral("[\"2\",\"K\"]]"),
       QStringLiteral("[\"2\",\"K\"],[\"3\",\"K\"]]")},
  };
  for (const Case& c : cases) {
    QString broken = base;
    broken.replace(c.from, c.to);
    // A fragment that no longer occurs in kPoker would leave the text as it was, and the parse
    // would then succeed for a misleading reason. This check names the stale case at once.
    ASSERT_NE(broken, base) << c.name;
    EXPECT_FALSE(PokerBoardState::parse(broken, kMe)) << c.name;
  }
  // With good cards but no own role, with no state at all, or with a JSON array in place of an
  // object, the result is empty too.
  EXPECT_FALSE(PokerBoardState::parse(text(kPoker), std::nullopt));
  EXPECT_FALSE(PokerBoardState::parse(std::nullopt, kMe));
  EXPECT_FALSE(PokerBoardState::parse(text("[1,2]"), kMe));
}

// Qt's objects iterate by key; the other hands and the stacks keep the order the state writes
// them in, the seat order for seats of equal order.
TEST(CardGameStatesTest, OtherHandsAndStacksKeepTheStatesOrder) {
  // The roles are chosen so that sorting by key would give alpha, mid, zeta. The expected zeta,
  // alpha, mid can therefore only come from the order in the text.
  const std::optional<PokerBoardState> poker = PokerBoardState::parse(
      text(R"({"hands":{"player1":[],"zeta":2,"alpha":2,"mid":2},"phase":"flop",)"
           R"("dealerRole":"zeta","smallBlind":10,"bigBlind":20,"pot":0,"handNumber":1,)"
           R"("community":[],"stacks":{"zeta":1,"player1":2,"alpha":3,"mid":4},"bets":{},)"
           R"("folded":{},"allIn":{}})"),
      kMe);
  ASSERT_TRUE(poker);
  QStringList counts, stacks;
  // Only the other hands are in counts, so player1 is missing here, but the stacks hold every seat
  // and list player1 in second place.
  for (const auto& [role, n] : poker->hands.counts) counts << role;
  for (const auto& [role, n] : poker->stacks) stacks << role;
  EXPECT_EQ(counts, (QStringList{"zeta", "alpha", "mid"}));
  EXPECT_EQ(stacks, (QStringList{"zeta", "player1", "alpha", "mid"}));
  const std::optional<UnoBoardState> uno = UnoBoardState::parse(
      text(R"({"hands":{"zeta":3,"player1":[],"alpha":1},"discard":[]})"), kMe);
  ASSERT_TRUE(uno);
  // The size is asserted first because indexing an empty list in the next check would be out of
  // range.
  ASSERT_EQ(uno->hands.counts.size(), 2);
  EXPECT_EQ(uno->hands.counts[0].first, QStringLiteral("zeta"));
}

TEST(CardGameStatesTest, UnoStateReadsDiscardWildColourAndDirection) {
  const std::optional<UnoBoardState> state = UnoBoardState::parse(
      text(R"({"hands":{"player1":[["7","red"],["wild4",null]],"player2":5},)"
           R"("discard":[["3","blue"],["wild",null]],"wildColor":"blue","direction":-1})"),
      kMe);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->hands.ownHand.size(), 2);
  EXPECT_TRUE(state->hands.ownHand[1].isWild());
  EXPECT_FALSE(state->hands.ownHand[1].colour);
  // The last entry of "discard" is the top of the pile: here the wild card, not the blue 3 written
  // before it. Its null colour reads as no colour, and the chosen colour is kept apart in
  // wildColor.
  EXPECT_EQ(state->topDiscard(), (UnoCard{"wild", std::nullopt}));
  EXPECT_EQ(state->wildColor, QStringLiteral("blue"));
  EXPECT_EQ(state->direction, -1);
  // Only the hands and the discard are required. Without the other keys the direction is 1 and no
  // colour is chosen, and an empty discard list is accepted but has no top card.
  const std::optional<UnoBoardState> bare =
      UnoBoardState::parse(text(R"({"hands":{"player1":[]},"discard":[]})"), kMe);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->direction, 1);
  EXPECT_FALSE(bare->wildColor);
  EXPECT_FALSE(bare->topDiscard());

  // Each text breaks one rule and is otherwise complete. A missing direction has a default, but
  // one of the wrong type makes the whole state unreadable.
  for (const char* broken : {
           R"({"hands":{"player1":[]}})",                                // no discard
           R"({"hands":{"player1":3},"discard":[]})",                    // own entry a count
           R"({"hands":{"player1":[],"player2":109},"discard":[]})",     // above the deck
           R"({"hands":{"player1":[["7",3]]},"discard":[]})",            // colour not text
           R"({"hands":{"player1":[]},"discard":[],"direction":"up"})",  // direction not a number
       }) {
    EXPECT_FALSE(UnoBoardState::parse(text(broken), kMe)) << broken;
  }
  // A hand is a list no longer than the deck: 108 cards still read, 109 do not.
  for (const int size : {108, 109}) {
    // Builds size copies of one card joined by commas. The repeats show that the reader limits the
    // length of a hand and does not refuse equal cards.
    const QString hand = QStringList(size, QStringLiteral(R"(["7","red"])")).join(u',');
    const QString own = QStringLiteral(R"({"hands":{"player1":[%1]},"discard":[]})").arg(hand);
    const QString other =
        QStringLiteral(R"({"hands":{"player1":[],"player2":[%1]},"discard":[]})").arg(hand);
    // The same list is tried as the own hand and as a revealed one, since both must keep the
    // limit.
    EXPECT_EQ(UnoBoardState::parse(own, kMe).has_value(), size == 108) << size;
    EXPECT_EQ(UnoBoardState::parse(other, kMe).has_value(), size == 108) << size;
  }
}

TEST(CardGameStatesTest, PrsiStateNeedsDeckSizeAndANumericPendingDrawAndBoundsItsHands) {
  const std::optional<PrsiBoardState> state = PrsiBoardState::parse(
      text(R"({"hands":{"player1":[["7","Z"],["Q","L"]],"player2":4,"player3":0},"deckSize":32,)"
           R"("discard":[["7","S"]],"wildSuit":"K","pendingDraw":2.9})"),
      kMe);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->hands.countOf(QStringLiteral("player3")), 0);
  EXPECT_EQ(state->wildSuit, QStringLiteral("K"));
  // The 2.9 in the state is cut to 2, not rounded to 3.
  EXPECT_EQ(state->pendingDraw, 2);
  EXPECT_EQ(state->topDiscard(), (PrsiCard{"7", "S"}));
  // Both other seats give bare counts, so there are no revealed hands and the optional stays empty
  // instead of holding an empty map.
  EXPECT_FALSE(state->hands.revealed);

  // The count of 33 is refused because it exceeds the 32 in the same state. In the text with a
  // deck of a billion the only hand is empty, so it is the deck size itself that is refused. The
  // last text has a valid count for player2 but lacks the entry of the reader.
  for (const char* broken : {
           R"({"hands":{"player1":[]},"discard":[]})",                  // no deckSize
           R"({"hands":{"player1":[]},"deckSize":"32","discard":[]})",  // as text
           R"({"hands":{"player1":[]},"deckSize":32,"discard":[],"pendingDraw":"2"})",  // text
           R"({"hands":{"player1":[],"player2":33},"deckSize":32,"discard":[]})",  // above deck
           R"({"hands":{"player1":[]},"deckSize":1000000000,"discard":[]})",       // no such deck
           R"({"hands":{"player2":4},"deckSize":32,"discard":[]})",                // no own entry
       }) {
    EXPECT_FALSE(PrsiBoardState::parse(text(broken), kMe)) << broken;
  }
  // A null count to draw is none, as a missing one.
  const std::optional<PrsiBoardState> none = PrsiBoardState::parse(
      text(R"({"hands":{"player1":[]},"deckSize":32,"discard":[],"pendingDraw":null})"), kMe);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->pendingDraw, 0);
  // The chosen deck bounds the hands too: 32 cards of a 32-card deck still read, 33 do not.
  for (const int size : {32, 33}) {
    const QString hand = QStringList(size, QStringLiteral(R"(["7","S"])")).join(u',');
    const QString own =
        QStringLiteral(R"({"hands":{"player1":[%1]},"deckSize":32,"discard":[]})").arg(hand);
    // Both sizes are far below the 108 cards an Uno hand may have, so the limit tested here comes
    // from deckSize.
    EXPECT_EQ(PrsiBoardState::parse(own, kMe).has_value(), size == 32) << size;
  }
}

}  // namespace card_game_states_test
