// Uno for two to eight players: a shuffled deck of 108 cards (per colour one 0, two of each 1 to
// 9, skip, reverse and draw two; four wild and four wild draw four), seven cards each, the first
// number card of the pile face up. On turn a player plays a card of the top card's colour or
// value, or a wild card naming the next colour, or draws one card, which ends the turn. A skip
// passes over the next player, a reverse turns the direction (between two it acts as a skip), a
// draw two or a wild draw four makes the next player draw and lose the turn. An empty draw pile
// is refilled from the played cards below the top one. Whoever first has no cards wins.
//
// State: {"hands": [per player the cards], "deck": [the draw pile, top last], "discard": [top
// last], "wildColor": the colour named for a wild card on top (absent otherwise), "direction": 1
// or -1, "step": how many seats the turn moves on}. A card is [value, colour or null]. Moves:
// "draw", "play:<value>:<colour>", "play:<wild value>:-:<colour>". Each player sees their own
// hand and the card counts of the others.

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace uno_detail {

constexpr int kHand = 7;
const char* const kColours[] = {"red", "yellow", "green", "blue"};

bool isWild(const Json& card) { return card[0] == "wild" || card[0] == "wild4"; }
bool isNumber(const Json& card) {
  const std::string& value = card[0].get_ref<const std::string&>();
  return value.size() == 1 && value[0] >= '0' && value[0] <= '9';
}

void shuffle(Json& cards, QRandomGenerator& random) {
  for (size_t i = cards.size(); i > 1; --i)
    std::swap(cards[i - 1], cards[static_cast<size_t>(random.bounded(static_cast<quint32>(i)))]);
}

Json fullDeck() {
  Json deck = Json::array();
  for (const char* colour : kColours) {
    deck.push_back(Json::array({"0", colour}));
    for (int copy = 0; copy < 2; ++copy) {
      for (int n = 1; n <= 9; ++n) deck.push_back(Json::array({std::to_string(n), colour}));
      for (const char* action : {"skip", "reverse", "draw2"})
        deck.push_back(Json::array({action, colour}));
    }
  }
  for (int copy = 0; copy < 4; ++copy) {
    deck.push_back(Json::array({"wild", nullptr}));
    deck.push_back(Json::array({"wild4", nullptr}));
  }
  return deck;
}

// Deals `count` cards from the draw pile into `hand`, refilling the pile from the played cards.
void draw(Json& state, Json& hand, int count, QRandomGenerator& random) {
  for (int i = 0; i < count; ++i) {
    Json& deck = state["deck"];
    Json& discard = state["discard"];
    if (deck.empty() && discard.size() > 1) {
      const Json top = discard.back();
      discard.erase(discard.end() - 1);
      deck = std::move(discard);
      shuffle(deck, random);
      state["discard"] = Json::array({top});
    }
    if (state["deck"].empty()) return;
    hand.push_back(state["deck"].back());
    state["deck"].erase(state["deck"].end() - 1);
  }
}

class UnoReferee : public GameReferee {
 public:
  QStringList roles(int players) const override {
    QStringList out;
    for (int i = 1; i <= players; ++i) out << QStringLiteral("player%1").arg(i);
    return out;
  }
  std::pair<int, int> playerRange() const override { return {2, 8}; }

  Json initialState(const Json&, int players, QRandomGenerator& random) const override {
    Json state{{"deck", fullDeck()},
               {"discard", Json::array()},
               {"hands", Json::array()},
               {"direction", 1},
               {"step", 1}};
    shuffle(state["deck"], random);
    for (int p = 0; p < players; ++p) {
      Json hand = Json::array();
      draw(state, hand, kHand, random);
      state["hands"].push_back(std::move(hand));
    }
    // The pile opens with a number card; any other goes back into the deck at a random place.
    Json& deck = state["deck"];
    while (!isNumber(deck.back())) {
      const Json card = deck.back();
      deck.erase(deck.end() - 1);
      deck.insert(deck.begin() + random.bounded(static_cast<quint32>(deck.size())), card);
    }
    state["discard"].push_back(deck.back());
    deck.erase(deck.end() - 1);
    return state;
  }

  QStringList legalMoves(const Json& state, int role) const override {
    if (outcome(state)) return {};
    QStringList out;
    for (const Json& card : state["hands"][static_cast<size_t>(role)]) {
      if (!fits(state, card)) continue;
      const QString value = QString::fromStdString(card[0].get<std::string>());
      if (isWild(card)) {
        for (const char* colour : kColours)
          out << QStringLiteral("play:%1:-:%2").arg(value, QString::fromLatin1(colour));
      } else {
        out << QStringLiteral("play:%1:%2")
                   .arg(value, QString::fromStdString(card[1].get<std::string>()));
      }
    }
    out.removeDuplicates();
    out << QStringLiteral("draw");
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator& random) const override {
    Json& hand = state["hands"][static_cast<size_t>(role)];
    const int players = static_cast<int>(state["hands"].size());
    if (move == QStringLiteral("draw")) {
      draw(state, state["hands"][static_cast<size_t>(role)], 1, random);
      state["step"] = 1;
      return std::nullopt;
    }
    const QStringList parts = move.split(QLatin1Char(':'));
    const bool wildForm =
        parts.size() == 4 && parts[0] == QStringLiteral("play") && parts[2] == QStringLiteral("-");
    if (!wildForm && (parts.size() != 3 || parts[0] != QStringLiteral("play")))
      return QStringLiteral("Tah je draw, play:<hodnota>:<barva> nebo play:<divoká>:-:<barva>");
    const std::string value = parts[1].toStdString();
    const std::string colour = parts.last().toStdString();
    if (std::find(std::begin(kColours), std::end(kColours), colour) == std::end(kColours))
      return QStringLiteral("Barva je red, yellow, green nebo blue");
    const Json wanted = wildForm ? Json::array({value, nullptr}) : Json::array({value, colour});
    if (isWild(wanted) != wildForm)
      return wildForm ? QStringLiteral("Barvu volí jen divoká karta")
                      : QStringLiteral("Divoká karta potřebuje zvolenou barvu");
    const auto card = std::find(hand.begin(), hand.end(), wanted);
    if (card == hand.end()) return QStringLiteral("Tuto kartu nemáš");
    if (!fits(state, wanted)) return QStringLiteral("Karta nesedí na vršek odhozu");
    hand.erase(card);
    state["discard"].push_back(wanted);
    if (wildForm) {
      state["wildColor"] = colour;
    } else {
      state.erase("wildColor");
    }
    int step = 1;
    const int direction = state["direction"];
    const int next = ((role + direction) % players + players) % players;
    if (value == "skip") step = 2;
    if (value == "reverse") {
      state["direction"] = -direction;
      step = players == 2 ? 2 : 1;
    }
    if (value == "draw2" || value == "wild4") {
      draw(state, state["hands"][static_cast<size_t>(next)], value == "draw2" ? 2 : 4, random);
      step = 2;
    }
    state["step"] = step;
    return std::nullopt;
  }

  int nextTurn(const Json& state, int role, int players) const override {
    const int moves = state.value("direction", 1) * state.value("step", 1);
    return ((role + moves) % players + players) % players;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const Json& hands = state["hands"];
    for (size_t role = 0; role < hands.size(); ++role) {
      if (hands[role].empty()) {
        const int winner = static_cast<int>(role);
        return RefereeOutcome{winResult(winner, static_cast<int>(hands.size())), winner};
      }
    }
    return std::nullopt;
  }

  // The viewer's own hand and the others' counts; the deck only as its size.
  Json viewFor(const Json& state, int role) const override {
    Json hands = Json::object();
    const QStringList names = roles(static_cast<int>(state["hands"].size()));
    for (size_t r = 0; r < state["hands"].size(); ++r) {
      const Json& hand = state["hands"][r];
      hands[names[static_cast<qsizetype>(r)].toStdString()] =
          static_cast<int>(r) == role ? hand : Json(hand.size());
    }
    Json out{{"hands", hands},
             {"discard", state["discard"]},
             {"direction", state["direction"]},
             {"deckSize", state["deck"].size()}};
    if (state.contains("wildColor")) out["wildColor"] = state["wildColor"];
    return out;
  }

 private:
  static bool fits(const Json& state, const Json& card) {
    if (isWild(card)) return true;
    const Json& discard = state["discard"];
    if (discard.empty()) return true;
    if (state.contains("wildColor")) return card[1] == state["wildColor"];
    const Json& top = discard.back();
    return card[0] == top[0] || card[1] == top[1];
  }
};

}  // namespace uno_detail

std::unique_ptr<GameReferee> makeUnoReferee() { return std::make_unique<uno_detail::UnoReferee>(); }

}  // namespace devserver::games
