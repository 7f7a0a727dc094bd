/*
 * Works out which cards may be tapped and how a poker bet is bounded, in functions that keep no
 * state between calls. PokerAmounts::of comes first: clamp, the pot shortcuts and sliderSteps read
 * the bounds it fills in. prsiCardPlayable puts a pending draw ahead of the ordinary match in
 * prsiCardFits.
 */
#include "game_logic/multiplayer/card_game_rules.h"

#include <algorithm>

bool unoCardFits(const UnoFace& card, const std::optional<UnoFace>& top,
                 const std::optional<QString>& wildColor) {
  if (card.value == QStringLiteral("wild") || card.value == QStringLiteral("wild4")) return true;
  if (!top) return true;
  if (wildColor) return card.colour == *wildColor;
  // The colour is tested for presence first, because two absent colours would compare equal.
  return card.value == top->value || (card.colour && card.colour == top->colour);
}

bool prsiCardFits(const SuitedFace& card, const std::optional<SuitedFace>& top,
                  const std::optional<QString>& wildSuit) {
  if (!top) return true;
  if (wildSuit) return card.suit == *wildSuit;
  return card.rank == top->rank || card.suit == top->suit;
}

bool prsiCardPlayable(const SuitedFace& card, const std::optional<SuitedFace>& top,
                      const std::optional<QString>& wildSuit, int pendingDraw) {
  if (pendingDraw > 0) return card.rank == QStringLiteral("7");
  return prsiCardFits(card, top, wildSuit);
}

PokerAmounts PokerAmounts::of(const QList<int>& bets, int myBet, int bigBlind, int stack) {
  PokerAmounts out;
  out.highestBet = bets.isEmpty() ? 0 : *std::max_element(bets.begin(), bets.end());
  out.myBet = myBet;
  out.callAmount = out.highestBet - myBet;
  out.canCheck = out.callAmount == 0;
  out.minRaiseTo = out.highestBet + bigBlind;
  out.maxTotal = stack + myBet;
  // Bets of 10, 40 and 20 with an own bet of 10, a big blind of 20 and a stack of 100 give a
  // minimum of 60 and a maximum of 110. With a stack of 20 the maximum is 30, and the minimum
  // drops to 30 with it.
  out.minTarget = std::min(out.highestBet < 1 ? bigBlind : out.minRaiseTo, out.maxTotal);
  return out;
}

int PokerAmounts::clamp(int amount) const {
  return std::max(minTarget, std::min(amount, maxTotal));
}

int PokerAmounts::halfPot(int pot) const { return clamp(std::max(minTarget, pot / 2)); }

int PokerAmounts::fullPot(int pot) const { return clamp(std::max(minTarget, pot)); }

int PokerAmounts::sliderSteps(int bigBlind) const {
  // Bounds of 60 and 110 with a big blind of 20 give 50 / 20 = 2 steps; the remainder is dropped.
  return std::max(1, (maxTotal - minTarget) / std::max(1, bigBlind));
}

QString PokerTurnClock::label(int secondsLeft) {
  return QStringLiteral("0:") +
         QStringLiteral("%1").arg(std::max(0, secondsLeft), 2, 10, QLatin1Char('0'));
}

QString PokerTurnClock::expiryMove(bool canCheck) {
  return canCheck ? QStringLiteral("check") : QStringLiteral("fold");
}

PokerBlinds PokerBlinds::of(const QList<QString>& seatsWithChips, const QString& dealer) {
  const qsizetype n = seatsWithChips.size();
  const qsizetype at = seatsWithChips.indexOf(dealer);
  if (n < 2 || at < 0) return {};
  if (n == 2) return {dealer, seatsWithChips[(at + 1) % n]};
  // For seats A, B, C and dealer C, index 2 wraps around to A for the small blind and B for the
  // big one.
  return {seatsWithChips[(at + 1) % n], seatsWithChips[(at + 2) % n]};
}
