// Prší, the Czech shedding game, for 2 to 7 players with 32 cards (7 to ace) or 52 (2 to ace).
// Everyone gets four cards; the next card of the shuffled deck starts the discard pile and counts
// as a plain card. In turn, a player puts a card of the top card's suit or rank, or draws one.
// A seven makes the next player draw two unless they add another seven, and the draws add up; an
// ace makes the next player stand; a queen may go where any card of its suit or rank may, and
// names the suit the next card must have. Whoever gets rid of their last card wins. An exhausted
// deck is refilled from the discard pile under its top card, shuffled.
//
// State: {"hands": role → cards, "deck": the cards to draw, last on top (never shown),
// "deckSize": the game's 32 or 52, "drawPile": how many are left to draw, "discard": oldest first,
// "wildSuit": the named suit (absent without a wish), "pendingDraw", "toAct": the role to play,
// "winner": the role who went out or null}. Moves: "draw",
// "play:<rank>:<suit>" and for a queen "play:Q:<suit>:<named suit>".

#include <QRegularExpression>
#include <string>
#include <vector>

#include "devserver/games/card_table.h"
#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace prsi_detail {

const std::vector<std::string> kShortRanks = {"7", "8", "9", "10", "J", "Q", "K", "A"};
const std::vector<std::string> kLongRanks = {"2", "3",  "4", "5", "6", "7", "8",
                                             "9", "10", "J", "Q", "K", "A"};
const int kHandSize = 4;

class PrsiReferee : public GameReferee {
 public:
  QStringList roles(int players) const override { return cards::seatRoles(players); }
  std::pair<int, int> playerRange() const override { return {2, 7}; }

  Json initialState(const Json& config, int players, QRandomGenerator& random) const override {
    const bool longDeck = config.is_object() && config.value("deckSize", Json(32)) == Json(52);
    Json deck = cards::shuffledDeck(longDeck ? kLongRanks : kShortRanks, random);
    Json hands = Json::object();
    for (int i = 0; i < players; ++i) hands[cards::seatName(i)] = Json::array();
    for (int round = 0; round < kHandSize; ++round) {
      for (int i = 0; i < players; ++i) hands[cards::seatName(i)].push_back(cards::takeTop(deck));
    }
    Json discard = Json::array({cards::takeTop(deck)});
    const qint64 left = static_cast<qint64>(deck.size());
    return Json{{"hands", std::move(hands)},      {"deck", std::move(deck)},
                {"deckSize", longDeck ? 52 : 32}, {"drawPile", left},
                {"discard", std::move(discard)},  {"pendingDraw", 0},
                {"toAct", cards::seatName(0)},    {"winner", nullptr}};
  }

  QStringList legalMoves(const Json& state, int role) const override {
    QStringList out;
    if (outcome(state) || cards::seatToAct(state) != role) return out;
    out << QStringLiteral("draw");
    for (const Json& card : state["hands"][cards::seatName(role)]) {
      if (!fits(state, card)) continue;
      const QString rank = QString::fromStdString(card[0].get<std::string>());
      const QString suit = QString::fromStdString(card[1].get<std::string>());
      if (rank != QStringLiteral("Q")) {
        out << QStringLiteral("play:%1:%2").arg(rank, suit);
        continue;
      }
      for (const std::string& wish : cards::suits())
        out << QStringLiteral("play:Q:%1:%2").arg(suit, QString::fromStdString(wish));
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator& random) const override {
    static const QRegularExpression form(
        QStringLiteral("^(draw|play:(\\d{1,2}|[JQKA]):([SKLZ])(?::([SKLZ]))?)$"));
    const QRegularExpressionMatch m = form.match(move.trimmed());
    if (!m.hasMatch())
      return QStringLiteral("Tah je draw nebo play:<hodnota>:<barva>, dáma play:Q:<barva>:<přání>");
    if (outcome(state)) return QStringLiteral("Hra skončila");
    if (cards::seatToAct(state) != role) return QStringLiteral("Nejsi na tahu");
    const std::string me = cards::seatName(role);
    const int players = static_cast<int>(state["hands"].size());
    const qint64 pending = state.value("pendingDraw", 0);
    if (m.captured(1) == QStringLiteral("draw")) {
      for (qint64 i = 0; i < std::max<qint64>(pending, 1); ++i) {
        if (!refill(state, random)) break;
        state["hands"][me].push_back(cards::takeTop(state["deck"]));
      }
      state["pendingDraw"] = 0;
      finishTurn(state, role, players, 1);
      return std::nullopt;
    }
    const std::string rank = m.captured(2).toStdString();
    const std::string suit = m.captured(3).toStdString();
    const Json card = Json::array({rank, suit});
    Json& hand = state["hands"][me];
    const auto held = std::find(hand.begin(), hand.end(), card);
    if (held == hand.end())
      return QStringLiteral("Kartu %1 %2 nemáš").arg(m.captured(2), m.captured(3));
    const bool queen = rank == "Q";
    if (queen != !m.captured(4).isEmpty()) {
      return queen
                 ? QStringLiteral("K dámě patří přání barvy, např. play:Q:%1:S").arg(m.captured(3))
                 : QStringLiteral("Barvu si přeje jen dáma");
    }
    if (pending > 0 && rank != "7")
      return QStringLiteral("Musíš přihodit sedmu, nebo líznout %1 karet").arg(pending);
    if (!fits(state, card)) return QStringLiteral("Karta nepasuje na vršek odhozu");
    hand.erase(held);
    // (Asked now: adding or removing a key below moves the hands.)
    const bool out = hand.empty();
    state["discard"].push_back(card);
    // No wish is no key at all: a reader takes any value it finds for a wish.
    if (queen) {
      state["wildSuit"] = m.captured(4).toStdString();
    } else {
      state.erase("wildSuit");
    }
    if (rank == "7") state["pendingDraw"] = pending + 2;
    if (out) {
      state["winner"] = me;
      state["toAct"] = "";
      return std::nullopt;
    }
    finishTurn(state, role, players, rank == "A" ? 2 : 1);
    return std::nullopt;
  }

  int nextTurn(const Json& state, int role, int) const override {
    const int seat = cards::seatToAct(state);
    return seat < 0 ? role : seat;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const int seat = cards::seatOf(state.value("winner", Json(nullptr)));
    if (seat < 0) return std::nullopt;
    return RefereeOutcome{winResult(seat, 0), seat, std::nullopt};
  }

  // The own hand; of the others only how many cards they hold; never the deck.
  Json viewFor(const Json& state, int role) const override {
    Json view = state;
    view.erase("deck");
    for (auto& [who, cards] : view["hands"].items()) {
      if (who != cards::seatName(role)) cards = static_cast<qint64>(cards.size());
    }
    return view;
  }

 private:
  // A card that may go on the pile now, the pending draw aside.
  static bool fits(const Json& state, const Json& card) {
    if (state.value("pendingDraw", 0) > 0 && card[0] != "7") return false;
    const Json& discard = state["discard"];
    if (discard.empty()) return true;
    const auto wish = state.find("wildSuit");
    if (wish != state.end() && wish->is_string()) return card[1] == *wish;
    const Json& top = discard.back();
    return card[0] == top[0] || card[1] == top[1];
  }

  // Whether a card can be drawn, turning the pile under its top card into a new deck if needed.
  static bool refill(Json& state, QRandomGenerator& random) {
    Json& deck = state["deck"];
    Json& discard = state["discard"];
    if (deck.empty() && discard.size() > 1) {
      std::vector<Json> under(discard.begin(), discard.end() - 1);
      discard = Json::array({discard.back()});
      for (size_t i = under.size(); i > 1; --i)
        std::swap(under[i - 1], under[random.bounded(static_cast<quint32>(i))]);
      deck = Json(under);
    }
    return !deck.empty();
  }

  static void finishTurn(Json& state, int role, int players, int steps) {
    state["toAct"] = cards::seatName((role + steps) % players);
    state["drawPile"] = static_cast<qint64>(state["deck"].size());
  }
};

}  // namespace prsi_detail

std::unique_ptr<GameReferee> makePrsiReferee() {
  return std::make_unique<prsi_detail::PrsiReferee>();
}

}  // namespace devserver::games
