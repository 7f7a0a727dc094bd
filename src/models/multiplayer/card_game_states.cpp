/*
 * Reads the JSON text of a poker, Uno or Prší table into a typed state as seen from one seat. Each
 * parse function first needs a JSON object and the player's own role, then checks the members one
 * after another and returns none at the first one it cannot accept, so callers never get a
 * half-filled state. Shared helpers read cards, hands and per-seat maps, with size limits passed
 * in or taken from the common bounds. Because QJsonObject sorts its keys, seat lists are put back
 * in the document's order as a separate step after reading.
 */
#include "models/multiplayer/card_game_states.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "game_logic/multiplayer/board_json_text.h"
#include "utils/json.h"
#include "utils/outside_bounds.h"

namespace card_game_states_detail {

// None covers an absent text, text that is not JSON and a document whose top is an array, so the
// parsers need only one test.
std::optional<QJsonObject> cardStateObject(const std::optional<QString>& state) {
  if (!state) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

// A JSON number cut to a whole number; none for anything else or beyond a billion.
std::optional<int> cardWholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // The cut comes before the bound, so 1000000000.5 still passes as 1000000000. The bound keeps
  // the cast inside the range of int; a larger double would make it undefined.
  const double number = std::trunc(value.toDouble());
  if (!std::isfinite(number) || std::abs(number) > 1e9) return std::nullopt;
  return static_cast<int>(number);
}

// Any JSON value as text: a string as it is, anything else in its compact JSON form.
QString cardStateText(const QJsonValue& value) {
  // Scalars are handled here because a QJsonDocument can hold only an object or an array at its
  // top. The callers filter out null and undefined beforehand.
  if (value.isString() || value.isBool() || value.isDouble()) return boardScalarText(value);
  return QString::fromUtf8(
      QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

// Reads an array of cards, all or nothing: one unreadable card refuses the list. An empty array is
// a valid empty list, not none. Card must offer a static fromJson that returns an optional.
template <typename Card>
std::optional<QList<Card>> cardsOf(const QJsonValue& value, int limit) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray array = value.toArray();
  // Tested before the reserve, so the size in the text cannot ask for more room than the limit.
  if (array.size() > limit) return std::nullopt;
  QList<Card> cards;
  cards.reserve(array.size());
  for (const QJsonValue& element : array) {
    std::optional<Card> card = Card::fromJson(element);
    if (!card) return std::nullopt;
    cards.append(std::move(*card));
  }
  return cards;
}

// A seat's hand comes in two forms: a number is a hidden hand of that many cards, an array is a
// hand shown openly. The own hand must be an array. For own role "a" and hands of two cards for
// "a" and 5 for "b", ownHand gets two cards, counts gets ("b", 5) and revealed stays empty.
template <typename Card>
std::optional<HandVisibility<Card>> cardHandsOf(const QJsonObject& hands, const QString& ownRole,
                                                int deckSize) {
  HandVisibility<Card> out;
  // One hand per seat: more roles than a table has seats is not a state (each would become a row).
  if (hands.size() > outside_bounds::kPlayers) return std::nullopt;
  // A role that is not in the object yields an undefined value, which is no array, so a seat
  // without a hand of its own gets no state.
  std::optional<QList<Card>> own = cardsOf<Card>(hands.value(ownRole), deckSize);
  if (!own) return std::nullopt;
  out.ownHand = std::move(*own);
  // QJsonObject iterates by key; the parsers put the roles back in the document's order.
  for (auto it = hands.begin(); it != hands.end(); ++it) {
    if (it.key() == ownRole) continue;
    if (it.value().isDouble()) {
      const std::optional<int> count = cardWholeNumber(it.value());
      // The comparison with the uncut number refuses fractions: 4.5 is cut to 4, which differs, so
      // the state is refused instead of being read as four cards.
      if (!count || it.value().toDouble() != *count || *count < 0 || *count > deckSize)
        return std::nullopt;
      out.counts.append({it.key(), *count});
      continue;
    }
    std::optional<QList<Card>> shown = cardsOf<Card>(it.value(), deckSize);
    if (!shown) return std::nullopt;
    // Open hands are counted too, so counts covers every seat but the own one. The size has to be
    // read before the cards are moved away below.
    out.counts.append({it.key(), static_cast<int>(shown->size())});
    // Created with the first open hand, so an empty optional means that no other seat shows its
    // cards.
    if (!out.revealed) out.revealed.emplace();
    out.revealed->insert(it.key(), std::move(*shown));
  }
  return out;
}

// Unlike hand counts, fractions are cut here and negative numbers pass: 99.5 is kept as 99. A
// value of any other kind refuses the whole map.
std::optional<QMap<QString, int>> cardNumbersOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  QMap<QString, int> out;
  const QJsonObject object = value.toObject();
  if (object.size() > outside_bounds::kPlayers) return std::nullopt;  // one number per seat
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::optional<int> number = cardWholeNumber(it.value());
    if (!number) return std::nullopt;
    out.insert(it.key(), *number);
  }
  return out;
}

std::optional<QMap<QString, bool>> cardFlagsOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  QMap<QString, bool> out;
  const QJsonObject object = value.toObject();
  if (object.size() > outside_bounds::kPlayers) return std::nullopt;  // one flag per seat
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Only true and false count as flags; a 0 or 1 refuses the map.
    if (!it.value().isBool()) return std::nullopt;
    out.insert(it.key(), it.value().toBool());
  }
  return out;
}

// The roles of an object of the state ("hands", "stacks") in the order the state writes them,
// which QJsonObject does not keep (it iterates by key): seats of equal order keep the server's.
QStringList documentKeyOrder(const std::optional<QString>& state, const char* key) {
  QStringList order;
  if (!state) return order;
  // The same text is parsed a second time, with the other JSON library, only to learn the order of
  // the keys. Any failure gives an empty list, which leaves the entries in the order they already
  // have.
  const std::optional<Json> document = json::parse(state->toUtf8());
  if (!document || !document->is_object()) return order;
  const auto it = document->find(key);
  if (it == document->end() || !it->is_object()) return order;
  for (const auto& [role, value] : it->items()) order << QString::fromStdString(role);
  return order;
}

template <typename T>
void followDocumentOrder(QList<std::pair<QString, T>>& entries, const QStringList& order) {
  // Sorts by position in the order list: entries a, b, c with the order c, a, b get the positions
  // 1, 2, 0 and end as c, a, b. A role not in the list has position -1 and goes first. With an
  // empty list all positions are equal, and the stable sort then changes nothing.
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return order.indexOf(a.first) < order.indexOf(b.first);
  });
}

}  // namespace card_game_states_detail
using namespace card_game_states_detail;

// A card is an array of exactly two texts. Their content is not compared with any known set, so an
// unfamiliar text still makes a card.
std::optional<PrsiCard> PrsiCard::fromJson(const QJsonValue& json) {
  if (!json.isArray()) return std::nullopt;
  const QJsonArray array = json.toArray();
  if (array.size() != 2 || !array[0].isString() || !array[1].isString()) return std::nullopt;
  return PrsiCard{array[0].toString(), array[1].toString()};
}

bool UnoCard::isWild() const {
  return value == QStringLiteral("wild") || value == QStringLiteral("wild4");
}

std::optional<UnoCard> UnoCard::fromJson(const QJsonValue& json) {
  if (!json.isArray()) return std::nullopt;
  const QJsonArray array = json.toArray();
  if (array.size() != 2 || !array[0].isString()) return std::nullopt;
  // The second element may be null and becomes an empty optional, but it must be present: an array
  // of one element was already refused above.
  if (array[1].isNull()) return UnoCard{array[0].toString(), std::nullopt};
  if (!array[1].isString()) return std::nullopt;
  return UnoCard{array[0].toString(), array[1].toString()};
}

std::optional<HandVisibility<PrsiCard>> parsePrsiHands(const QJsonObject& hands,
                                                       const QString& ownRole, int deckSize) {
  return cardHandsOf<PrsiCard>(hands, ownRole, deckSize);
}

std::optional<HandVisibility<UnoCard>> parseUnoHands(const QJsonObject& hands,
                                                     const QString& ownRole, int deckSize) {
  return cardHandsOf<UnoCard>(hands, ownRole, deckSize);
}

// Every member read here is required; there are no optional ones as in the other two games. The
// hands are limited by kHandSize and the shared cards by kCommunitySize, not by the size of a
// deck.
std::optional<PokerBoardState> PokerBoardState::parse(const std::optional<QString>& state,
                                                      const std::optional<QString>& ownRole) {
  const std::optional<QJsonObject> object = cardStateObject(state);
  // Without a role there is no way to tell which hand is the player's own, so nothing can be
  // parsed.
  if (!object || !ownRole) return std::nullopt;
  // A name that is missing gives an undefined value, which each kind check below refuses, so
  // absence needs no test of its own.
  const auto key = [&](const char* name) { return object->value(QLatin1String(name)); };
  PokerBoardState out;
  if (!key("hands").isObject()) return std::nullopt;
  std::optional<HandVisibility<PrsiCard>> hands =
      parsePrsiHands(key("hands").toObject(), *ownRole, kHandSize);
  if (!hands) return std::nullopt;
  out.hands = std::move(*hands);
  if (!key("phase").isString() || !key("dealerRole").isString()) return std::nullopt;
  out.phase = key("phase").toString();
  out.dealerRole = key("dealerRole").toString();
  // Never shown, but a state without them is not one the server writes; "allIn" tells a seat
  // with everything in the pot from one that is out.
  const std::optional<QMap<QString, bool>> allIn = cardFlagsOf(key("allIn"));
  if (!cardWholeNumber(key("smallBlind")) || !allIn) return std::nullopt;
  out.allIn = *allIn;
  const std::optional<int> bigBlind = cardWholeNumber(key("bigBlind"));
  const std::optional<int> pot = cardWholeNumber(key("pot"));
  const std::optional<int> handNumber = cardWholeNumber(key("handNumber"));
  if (!bigBlind || !pot || !handNumber) return std::nullopt;
  out.bigBlind = *bigBlind;
  out.pot = *pot;
  out.handNumber = *handNumber;
  // An empty array passes, as when no shared card lies on the table yet; a missing one does not.
  std::optional<QList<PrsiCard>> community = cardsOf<PrsiCard>(key("community"), kCommunitySize);
  if (!community) return std::nullopt;
  out.community = std::move(*community);
  const std::optional<QMap<QString, int>> stacks = cardNumbersOf(key("stacks"));
  const std::optional<QMap<QString, int>> bets = cardNumbersOf(key("bets"));
  const std::optional<QMap<QString, bool>> folded = cardFlagsOf(key("folded"));
  if (!stacks || !bets || !folded) return std::nullopt;
  // The map yields its roles sorted by key, so this list starts in alphabetical order and must be
  // reordered next.
  for (auto it = stacks->begin(); it != stacks->end(); ++it) out.stacks.append({it.key(), *it});
  // Stacks and hands each follow their own object, since the text may write the roles in a
  // different order in each.
  followDocumentOrder(out.stacks, documentKeyOrder(state, "stacks"));
  followDocumentOrder(out.hands.counts, documentKeyOrder(state, "hands"));
  // Bets and folds stay maps keyed by role, so they need no reordering.
  out.bets = *bets;
  out.folded = *folded;
  return out;
}

// None means that the role has no stack entry, which differs from a stack of 0.
std::optional<int> PokerBoardState::stackOf(const QString& role) const {
  for (const auto& [r, n] : stacks)
    if (r == role) return n;
  return std::nullopt;
}

// Hands and discard are required, while the wild colour and the direction may be missing or null
// and then keep the defaults of the struct.
std::optional<UnoBoardState> UnoBoardState::parse(const std::optional<QString>& state,
                                                  const std::optional<QString>& ownRole) {
  const std::optional<QJsonObject> object = cardStateObject(state);
  if (!object || !ownRole) return std::nullopt;
  UnoBoardState out;
  const QJsonValue hands = object->value(QStringLiteral("hands"));
  if (!hands.isObject()) return std::nullopt;
  std::optional<HandVisibility<UnoCard>> visible =
      parseUnoHands(hands.toObject(), *ownRole, kDeckSize);
  if (!visible) return std::nullopt;
  out.hands = std::move(*visible);
  followDocumentOrder(out.hands.counts, documentKeyOrder(state, "hands"));
  std::optional<QList<UnoCard>> discard =
      cardsOf<UnoCard>(object->value(QStringLiteral("discard")), kDeckSize);
  if (!discard) return std::nullopt;
  out.discard = std::move(*discard);
  const QJsonValue wild = object->value(QStringLiteral("wildColor"));
  if (!wild.isUndefined() && !wild.isNull()) out.wildColor = cardStateText(wild);
  const QJsonValue direction = object->value(QStringLiteral("direction"));
  if (!direction.isUndefined() && !direction.isNull()) {
    const std::optional<int> number = cardWholeNumber(direction);
    // A direction that is present but not a usable number refuses the state; only an absent one
    // falls back to the default.
    if (!number) return std::nullopt;
    out.direction = *number;
  }
  return out;
}

// The discard pile is kept in the order of the text, and its last element counts as the top. An
// empty pile has no top, and last() must not be called on it.
std::optional<UnoCard> UnoBoardState::topDiscard() const {
  if (discard.isEmpty()) return std::nullopt;
  return discard.last();
}

// The deck size is read first because it limits both the hands and the discard pile. With a
// deckSize of 32, a hidden hand of 33 or a pile of 33 cards refuses the state.
std::optional<PrsiBoardState> PrsiBoardState::parse(const std::optional<QString>& state,
                                                    const std::optional<QString>& ownRole) {
  const std::optional<QJsonObject> object = cardStateObject(state);
  if (!object || !ownRole) return std::nullopt;
  PrsiBoardState out;
  const std::optional<int> deckSize = cardWholeNumber(object->value(QStringLiteral("deckSize")));
  // Zero passes, and then only empty hands and an empty pile can follow. The upper bound keeps the
  // text from setting its own limit at will.
  if (!deckSize || *deckSize < 0 || *deckSize > kLargestDeck) return std::nullopt;
  out.deckSize = *deckSize;
  const QJsonValue hands = object->value(QStringLiteral("hands"));
  if (!hands.isObject()) return std::nullopt;
  std::optional<HandVisibility<PrsiCard>> visible =
      parsePrsiHands(hands.toObject(), *ownRole, out.deckSize);
  if (!visible) return std::nullopt;
  out.hands = std::move(*visible);
  followDocumentOrder(out.hands.counts, documentKeyOrder(state, "hands"));
  std::optional<QList<PrsiCard>> discard =
      cardsOf<PrsiCard>(object->value(QStringLiteral("discard")), out.deckSize);
  if (!discard) return std::nullopt;
  out.discard = std::move(*discard);
  const QJsonValue wish = object->value(QStringLiteral("wildSuit"));
  if (!wish.isUndefined() && !wish.isNull()) out.wildSuit = cardStateText(wish);
  // A null count is none to draw, as a missing one is.
  const QJsonValue pending = object->value(QStringLiteral("pendingDraw"));
  if (!pending.isUndefined() && !pending.isNull()) {
    const std::optional<int> number = cardWholeNumber(pending);
    // A count that is present must be a usable number, so a text here refuses the state instead of
    // reading as nothing to draw.
    if (!number) return std::nullopt;
    out.pendingDraw = *number;
  }
  return out;
}

// The top is the last card of the pile, as in Uno; an empty pile gives none.
std::optional<PrsiCard> PrsiBoardState::topDiscard() const {
  if (discard.isEmpty()) return std::nullopt;
  return discard.last();
}
