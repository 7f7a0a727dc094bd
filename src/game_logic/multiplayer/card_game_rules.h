#pragma once
// The little the card boards decide themselves: which cards of the hand they let the player tap,
// and the poker amounts the betting row sizes a bet with. The server referees everything else and
// refuses any play its own rules do not allow.

#include <QList>
#include <QString>
#include <optional>

// Uno: a wild card always fits; on an empty pile every card does; with a named colour only that
// colour; else the top card's value or colour.
struct UnoFace {
  QString value;
  std::optional<QString> colour;
};
bool unoCardFits(const UnoFace& card, const std::optional<UnoFace>& top,
                 const std::optional<QString>& wildColor);

// Prší: on an empty pile every card fits; with a wished suit only that suit; else the top card's
// rank or suit. The queen fits by the same rule. While a draw is pending only sevens are playable.
struct SuitedFace {
  QString rank;
  QString suit;
};
bool prsiCardFits(const SuitedFace& card, const std::optional<SuitedFace>& top,
                  const std::optional<QString>& wildSuit);
bool prsiCardPlayable(const SuitedFace& card, const std::optional<SuitedFace>& top,
                      const std::optional<QString>& wildSuit, int pendingDraw);

// Poker, for one player: what is owed, and the bounds of a bet or raise (totals of the player's bet
// in this round, whole chips).
struct PokerAmounts {
  int highestBet = 0;
  int myBet = 0;
  int callAmount = 0;
  bool canCheck = true;
  int minRaiseTo = 0;
  int maxTotal = 0;  // the stack and the own bet: all-in
  int minTarget =
      0;  // the big blind before anyone bets, else the minimum raise; never above all-in

  // `bets` are the round's bets of every seat; `stack` the player's chips behind.
  static PokerAmounts of(const QList<int>& bets, int myBet, int bigBlind, int stack);
  int clamp(int amount) const;
  // "½ pot" and "Pot": the greater of the minimum and the share of the pot, within the bounds.
  int halfPot(int pot) const;
  int fullPot(int pot) const;
  bool canSize() const { return minTarget < maxTotal; }
  // The slider's steps: the span in big blinds (a big blind below 1 counts as 1), at least one.
  int sliderSteps(int bigBlind) const;
};

// Poker blinds: among the seats with chips (in seat order), heads-up the dealer posts the small
// blind and the other seat the big one; with three or more the two seats after the dealer, wrapping
// around. No blinds with fewer than two seats with chips or a dealer without chips.
struct PokerBlinds {
  std::optional<QString> smallBlind;
  std::optional<QString> bigBlind;
  static PokerBlinds of(const QList<QString>& seatsWithChips, const QString& dealer);
};

// The poker turn clock: a minute per turn, read "0:SS", urgent from 10 s down; at 0 the board
// checks when nothing is owed, else folds.
struct PokerTurnClock {
  static constexpr int kTurnSeconds = 60;
  static constexpr int kUrgentSeconds = 10;

  static QString label(int secondsLeft);
  static bool urgent(int secondsLeft) { return secondsLeft <= kUrgentSeconds; }
  static QString expiryMove(bool canCheck);
};
