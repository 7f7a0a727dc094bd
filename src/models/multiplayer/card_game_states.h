#pragma once
// What the card boards (poker, Uno, prší) read from the server's board state. The server deals and
// referees; a viewer's state spells out only the viewer's own hand, the other hands come as card
// counts (or as lists, when the rules show them). A card travels as a two-element array.
//
// The readers are strict: a missing or mistyped required key makes the whole state unreadable (no
// state), and so does a count below 0 or above the deck's size, or a hand longer than the deck, so
// a stray number never builds a billion card backs. Which card fits, and the poker amounts, are
// the rules of game_logic/multiplayer/card_game_rules.h.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

class QJsonValue;
class QJsonObject;

// A suited card of prší and poker: a rank as the server writes it ("7", "10", "Q") and one of the
// suits "S", "K", "L", "Z".
struct PrsiCard {
  QString rank;
  QString suit;

  bool operator==(const PrsiCard&) const = default;
  static std::optional<PrsiCard> fromJson(const QJsonValue& json);
};

// An Uno card: "skip", "reverse", "draw2", "wild", "wild4" or a number face, and its colour
// ("red", "yellow", "green", "blue"), none for the wild values.
struct UnoCard {
  QString value;
  std::optional<QString> colour;

  bool operator==(const UnoCard&) const = default;
  bool isWild() const;
  static std::optional<UnoCard> fromJson(const QJsonValue& json);
};

// The viewer's own cards and every other role's card count; revealed holds the other roles whose
// hand came as a list (none when no hand did).
template <typename Card>
struct HandVisibility {
  QList<Card> ownHand;
  // Role → count, in the order of the state.
  QList<std::pair<QString, int>> counts;
  std::optional<QMap<QString, QList<Card>>> revealed;

  std::optional<int> countOf(const QString& role) const {
    for (const auto& [r, n] : counts)
      if (r == role) return n;
    return std::nullopt;
  }
};

// The "hands" object read for `ownRole`; none when the own entry is not a list, a card cannot be
// read, a count is not a whole number from 0 to `deckSize` or a list is longer than that.
std::optional<HandVisibility<PrsiCard>> parsePrsiHands(const QJsonObject& hands,
                                                       const QString& ownRole, int deckSize);
std::optional<HandVisibility<UnoCard>> parseUnoHands(const QJsonObject& hands,
                                                     const QString& ownRole, int deckSize);

struct PokerBoardState {
  static constexpr int kHandSize = 2;
  static constexpr int kCommunitySize = 5;

  HandVisibility<PrsiCard> hands;
  QString phase;
  QString dealerRole;
  int bigBlind = 0;
  int pot = 0;
  int handNumber = 0;
  QList<PrsiCard> community;
  QList<std::pair<QString, int>> stacks;  // in the order of the state
  QMap<QString, int> bets;
  QMap<QString, bool> folded;

  static std::optional<PokerBoardState> parse(const std::optional<QString>& state,
                                              const std::optional<QString>& ownRole);
  std::optional<int> stackOf(const QString& role) const;
  QMap<QString, bool> allIn;
  // When "stacks" holds 0 for the role and the role is not all in: a seat whose chips are all in
  // this hand's pot is still playing it.
  bool isEliminated(const QString& role) const {
    return stackOf(role) == 0 && !allIn.value(role, false);
  }
};

struct UnoBoardState {
  static constexpr int kDeckSize = 108;

  HandVisibility<UnoCard> hands;
  QList<UnoCard> discard;  // oldest first
  std::optional<QString> wildColor;
  int direction = 1;

  static std::optional<UnoBoardState> parse(const std::optional<QString>& state,
                                            const std::optional<QString>& ownRole);
  std::optional<UnoCard> topDiscard() const;
};

struct PrsiBoardState {
  static constexpr int kLargestDeck = 52;

  HandVisibility<PrsiCard> hands;
  QList<PrsiCard> discard;  // oldest first
  std::optional<QString> wildSuit;
  int pendingDraw = 0;
  int deckSize = 0;

  static std::optional<PrsiBoardState> parse(const std::optional<QString>& state,
                                             const std::optional<QString>& ownRole);
  std::optional<PrsiCard> topDiscard() const;
};
