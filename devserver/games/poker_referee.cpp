// Texas hold'em for 2 to 8 players, hand after hand until one player holds every chip. Before each
// hand the two blinds are posted (heads-up the dealer posts the small one), each player gets two
// cards and four betting rounds follow with three, one and one shared cards between them; the
// best five of seven cards win, an all-in player only the pots he paid into. The button moves to
// the next player with chips after every hand; a player without chips is out.
//
// State: the public table the boards read ("hands", "phase", "dealerRole", "smallBlind",
// "bigBlind", "pot" – every chip in the middle this hand, "handNumber", "community", "stacks",
// "bets" – this round's, "folded", "allIn") and the referee's own keys: "deck" (never shown),
// "contributed" (this hand's chips per player), "acted" (who has acted since the last raise),
// "toAct" and "lastHand" (the previous hand's winners, what each won and, after a showdown, the
// cards shown and the winning hand's name).
// Moves: "fold", "check", "call", "bet:<n>" and "raise:<n>", n being the total the player's bet
// of this round reaches; any n from the big blind above the highest bet (or everything the player
// has, when less) up to all-in is allowed.

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "devserver/games/card_table.h"
#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace poker_detail {

const std::vector<std::string> kRanks = {"2", "3",  "4", "5", "6", "7", "8",
                                         "9", "10", "J", "Q", "K", "A"};
const char* const kHandNames[] = {"Nejvyšší karta", "Pár",      "Dva páry",
                                  "Trojice",        "Postupka", "Barva",
                                  "Full house",     "Poker",    "Postupka v barvě"};

using cards::seatName;
using cards::seatOf;

qint64 numberOr(const Json& object, const char* key, qint64 fallback, qint64 low, qint64 high) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return fallback;
  const qint64 value = it->get<qint64>();
  return value < low || value > high ? fallback : value;
}

// A hand of five as one comparable number: the category, then the ranks that break ties.
qint64 scoreOfFive(const std::array<std::pair<int, std::string>, 5>& cards) {
  std::array<int, 15> counts{};
  bool flush = true;
  for (const auto& [rank, suit] : cards) {
    ++counts[static_cast<size_t>(rank)];
    flush = flush && suit == cards[0].second;
  }
  std::vector<std::pair<int, int>> groups;  // (count, rank), largest first
  for (int rank = 14; rank >= 2; --rank) {
    if (counts[static_cast<size_t>(rank)])
      groups.emplace_back(counts[static_cast<size_t>(rank)], rank);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  int straightHigh = 0;
  if (groups.size() == 5) {
    if (groups.front().second - groups.back().second == 4) straightHigh = groups.front().second;
    if (groups.front().second == 14 && groups[1].second == 5) straightHigh = 5;  // A-2-3-4-5
  }
  int category = 0;
  if (straightHigh && flush)
    category = 8;
  else if (groups[0].first == 4)
    category = 7;
  else if (groups[0].first == 3 && groups[1].first == 2)
    category = 6;
  else if (flush)
    category = 5;
  else if (straightHigh)
    category = 4;
  else if (groups[0].first == 3)
    category = 3;
  else if (groups[0].first == 2 && groups[1].first == 2)
    category = 2;
  else if (groups[0].first == 2)
    category = 1;
  qint64 score = category;
  if (straightHigh) return score << 20 | straightHigh;
  for (const auto& group : groups) score = score << 4 | group.second;
  for (size_t i = groups.size(); i < 5; ++i) score <<= 4;
  return score;
}

int categoryOf(qint64 score) { return static_cast<int>(score >> 20); }

// The best five of the given cards.
qint64 bestScore(const Json& cards) {
  std::vector<std::pair<int, std::string>> all;
  for (const Json& card : cards) {
    const auto rank = std::find(kRanks.begin(), kRanks.end(), card[0].get<std::string>());
    all.emplace_back(static_cast<int>(rank - kRanks.begin()) + 2, card[1].get<std::string>());
  }
  qint64 best = -1;
  const size_t n = all.size();
  std::vector<bool> pick(n, false);
  std::fill(pick.begin(), pick.begin() + static_cast<long>(std::min<size_t>(5, n)), true);
  do {
    std::array<std::pair<int, std::string>, 5> five;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (pick[i]) five[k++] = all[i];
    }
    best = std::max(best, scoreOfFive(five));
  } while (std::prev_permutation(pick.begin(), pick.end()));
  return best;
}

class PokerReferee : public GameReferee {
 public:
  QStringList roles(int players) const override { return cards::seatRoles(players); }
  std::pair<int, int> playerRange() const override { return {2, 8}; }

  Json initialState(const Json& config, int players, QRandomGenerator& random) const override {
    const Json settings = config.is_object() ? config : Json::object();
    const qint64 buyIn = numberOr(settings, "buyIn", 1000, 10, 1000000);
    const qint64 big =
        numberOr(settings, "bigBlind", std::min<qint64>(20, buyIn / 2), 2, buyIn / 2);
    const qint64 small = numberOr(settings, "smallBlind", big / 2, 1, big);
    Json s{{"hands", Json::object()},  {"phase", "preflop"},
           {"dealerRole", ""},         {"smallBlind", small},
           {"bigBlind", big},          {"pot", 0},
           {"handNumber", 0},          {"community", Json::array()},
           {"stacks", Json::object()}, {"bets", Json::object()},
           {"folded", Json::object()}, {"allIn", Json::object()},
           {"deck", Json::array()},    {"contributed", Json::object()},
           {"acted", Json::object()},  {"toAct", ""},
           {"lastHand", nullptr}};
    for (int i = 0; i < players; ++i) s["stacks"][seatName(i)] = buyIn;
    // The first button sits so that the creator, first in turn order, acts first.
    const int dealer = players == 2 ? 0 : (players - 3 + players) % players;
    s["dealerRole"] = seatName(dealer);
    const std::optional<int> last = startHand(s, random, /*first=*/true);
    settle(s, last.value_or(0), random);
    return s;
  }

  QStringList legalMoves(const Json& state, int role) const override {
    QStringList out;
    if (outcome(state) || cards::seatToAct(state) != role) return out;
    const std::string me = seatName(role);
    const qint64 highest = highestBet(state);
    const qint64 mine = state["bets"].value(me, 0);
    const qint64 maxTotal = state["stacks"].value(me, 0) + mine;
    if (mine < highest)
      out << QStringLiteral("fold") << QStringLiteral("call");
    else
      out << QStringLiteral("check");
    if (maxTotal > highest) {
      const QString verb = highest > 0 ? QStringLiteral("raise") : QStringLiteral("bet");
      const qint64 least = minTarget(state, highest, maxTotal);
      out << QStringLiteral("%1:%2").arg(verb).arg(least);
      if (maxTotal != least) out << QStringLiteral("%1:%2").arg(verb).arg(maxTotal);
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator& random) const override {
    static const QRegularExpression form(
        QStringLiteral("^(fold|check|call|(bet|raise):(\\d{1,9}))$"));
    const QRegularExpressionMatch m = form.match(move.trimmed());
    if (!m.hasMatch())
      return QStringLiteral("Tah je fold, check, call, bet:<žetony> nebo raise:<žetony>");
    if (outcome(state)) return QStringLiteral("Hra skončila");
    if (cards::seatToAct(state) != role) return QStringLiteral("Nejsi na tahu");
    const std::string me = seatName(role);
    const qint64 highest = highestBet(state);
    const qint64 mine = state["bets"].value(me, 0);
    const qint64 stack = state["stacks"].value(me, 0);
    const QString action = m.captured(2).isEmpty() ? m.captured(1) : m.captured(2);
    qint64 target = mine;  // the bet this move reaches
    if (action == QStringLiteral("fold")) {
      state["folded"][me] = true;
    } else if (action == QStringLiteral("check")) {
      if (mine < highest)
        return QStringLiteral("Nelze zkontrolovat: dorovnej %1, nebo zahoď").arg(highest - mine);
    } else if (action == QStringLiteral("call")) {
      if (mine >= highest) return QStringLiteral("Není co dorovnávat");
      target = std::min(highest, stack + mine);
    } else {
      const bool raise = action == QStringLiteral("raise");
      if (raise && highest == 0) return QStringLiteral("Nikdo nevsadil: vsaď (bet)");
      if (!raise && highest > 0) return QStringLiteral("Už se vsadilo: navyš (raise)");
      const qint64 maxTotal = stack + mine;
      const qint64 least = minTarget(state, highest, maxTotal);
      target = m.captured(3).toLongLong();
      if (target < least || target > maxTotal || target <= mine)
        return QStringLiteral("Sázka musí být od %1 do %2").arg(least).arg(maxTotal);
    }
    if (target > mine) pay(state, me, target - mine);
    if (target > highest) {
      // A raise: everyone still in must answer it.
      for (auto& [other, acted] : state["acted"].items()) acted = false;
    }
    state["acted"][me] = true;
    settle(state, role, random);
    return std::nullopt;
  }

  int nextTurn(const Json& state, int role, int) const override {
    const int seat = cards::seatToAct(state);
    return seat < 0 ? role : seat;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    std::vector<int> withChips;
    const int n = seats(state);
    for (int i = 0; i < n; ++i) {
      if (state["stacks"].value(seatName(i), 0) > 0) withChips.push_back(i);
    }
    if (withChips.size() != 1 || state.value("phase", "") != "showdown") return std::nullopt;
    return RefereeOutcome{winResult(withChips[0], n), withChips[0], std::nullopt};
  }

  // Only the own cards, and after the last showdown the cards of those who stayed in.
  Json viewFor(const Json& state, int role) const override {
    Json view = state;
    view.erase("deck");
    const bool shown = state.value("phase", "") == "showdown";
    for (auto& [who, cards] : view["hands"].items()) {
      const bool own = who == seatName(role);
      const bool revealed = shown && !state["folded"].value(who, false);
      if (!own && !revealed) cards = static_cast<qint64>(cards.size());
    }
    return view;
  }

 private:
  static int seats(const Json& state) { return static_cast<int>(state["stacks"].size()); }
  static qint64 highestBet(const Json& state) {
    qint64 highest = 0;
    for (const Json& bet : state["bets"]) highest = std::max(highest, bet.get<qint64>());
    return highest;
  }
  static qint64 minTarget(const Json& state, qint64 highest, qint64 maxTotal) {
    const qint64 big = state.value("bigBlind", 20);
    return std::min(highest < 1 ? big : highest + big, maxTotal);
  }
  static void pay(Json& state, const std::string& who, qint64 amount) {
    const qint64 stack = state["stacks"].value(who, qint64{0});
    const qint64 paid = std::min(amount, stack);
    state["stacks"][who] = stack - paid;
    state["bets"][who] = state["bets"].value(who, 0) + paid;
    state["contributed"][who] = state["contributed"].value(who, 0) + paid;
    state["pot"] = state.value("pot", 0) + paid;
    if (stack == paid) state["allIn"][who] = true;
  }
  static bool inHand(const Json& state, int seat) {
    return !state["folded"].value(seatName(seat), true);
  }
  static bool needsAction(const Json& state, int seat, qint64 highest) {
    const std::string who = seatName(seat);
    return inHand(state, seat) && !state["allIn"].value(who, false) &&
           state["stacks"].value(who, 0) > 0 &&
           (!state["acted"].value(who, false) || state["bets"].value(who, 0) < highest);
  }

  // The next player with chips after `seat`.
  static int nextWithChips(const Json& state, int seat) {
    const int n = seats(state);
    for (int k = 1; k <= n; ++k) {
      const int i = (seat + k) % n;
      if (state["stacks"].value(seatName(i), 0) > 0) return i;
    }
    return -1;
  }

  // Deals a new hand and posts the blinds; the seat of the big blind, or none when at most one
  // player has chips left (the match is over).
  std::optional<int> startHand(Json& s, QRandomGenerator& random, bool first = false) const {
    const int n = seats(s);
    int playing = 0;
    for (int i = 0; i < n; ++i) playing += s["stacks"].value(seatName(i), 0) > 0 ? 1 : 0;
    if (playing < 2) {
      s["phase"] = "showdown";
      s["toAct"] = "";
      return std::nullopt;
    }
    int dealer = seatOf(s["dealerRole"]);
    if (!first || s["stacks"].value(seatName(dealer), 0) == 0) dealer = nextWithChips(s, dealer);
    s["dealerRole"] = seatName(dealer);
    s["handNumber"] = s.value("handNumber", 0) + 1;
    s["phase"] = "preflop";
    s["community"] = Json::array();
    s["pot"] = 0;
    s["deck"] = cards::shuffledDeck(kRanks, random);
    for (int i = 0; i < n; ++i) {
      const std::string who = seatName(i);
      const bool out = s["stacks"].value(who, 0) == 0;
      s["hands"][who] = Json::array();
      s["bets"][who] = 0;
      s["contributed"][who] = 0;
      s["folded"][who] = out;
      s["allIn"][who] = false;
      s["acted"][who] = false;
    }
    for (int round = 0; round < 2; ++round) {
      for (int k = 1; k <= n; ++k) {
        const std::string who = seatName((dealer + k) % n);
        if (!s["folded"][who].get<bool>()) s["hands"][who].push_back(cards::takeTop(s["deck"]));
      }
    }
    const int small = playing == 2 ? dealer : nextWithChips(s, dealer);
    const int big = nextWithChips(s, small);
    pay(s, seatName(small), s.value("smallBlind", 10));
    pay(s, seatName(big), s.value("bigBlind", 20));
    return big;
  }

  // After `last` acted: the next player to act, or the round's end (the next street, a showdown,
  // a hand won by folds) and the next hand, until someone must act or the match is over.
  void settle(Json& s, int last, QRandomGenerator& random) const {
    static const char* const kStreets[] = {"preflop", "flop", "turn", "river"};
    for (int guard = 0; guard < 100000; ++guard) {
      if (s.value("phase", "") == "showdown") return;
      const int n = seats(s);
      std::vector<int> live;
      for (int i = 0; i < n; ++i) {
        if (inHand(s, i)) live.push_back(i);
      }
      if (live.size() == 1) {
        s["stacks"][seatName(live[0])] =
            s["stacks"].value(seatName(live[0]), 0) + s.value("pot", 0);
        s["lastHand"] = Json{{"handNumber", s["handNumber"]},
                             {"winners", Json::array({seatName(live[0])})},
                             {"won", Json{{seatName(live[0]), s.value("pot", qint64{0})}}},
                             {"shown", Json::object()}};
        const std::optional<int> big = startHand(s, random);
        if (!big) return;
        last = *big;
        continue;
      }
      const qint64 highest = highestBet(s);
      for (int k = 1; k <= n; ++k) {
        const int i = (last + k) % n;
        if (needsAction(s, i, highest)) {
          s["toAct"] = seatName(i);
          return;
        }
      }
      // The round is complete.
      for (auto& [who, bet] : s["bets"].items()) bet = 0;
      for (auto& [who, acted] : s["acted"].items()) acted = false;
      int canBet = 0;
      for (const int i : live) canBet += s["allIn"].value(seatName(i), false) ? 0 : 1;
      const std::string phase = s.value("phase", "preflop");
      const int street = static_cast<int>(
          std::find(std::begin(kStreets), std::end(kStreets), phase) - std::begin(kStreets));
      if (street >= 3 || canBet <= 1) {
        while (s["community"].size() < 5) s["community"].push_back(cards::takeTop(s["deck"]));
        showdown(s, live);
        const std::optional<int> big = startHand(s, random);
        if (!big) {
          // The last hand stays on the table with its cards shown.
          s["phase"] = "showdown";
          return;
        }
        last = *big;
        continue;
      }
      s["phase"] = kStreets[street + 1];
      const size_t deal = street == 0 ? 3 : 1;
      for (size_t i = 0; i < deal; ++i) s["community"].push_back(cards::takeTop(s["deck"]));
      last = seatOf(s["dealerRole"]);
    }
  }

  // Shares the chips in the middle: layer by layer of what the live players paid, each layer to
  // the best hand among those who paid into it (split evenly; odd chips to the first after the
  // button).
  void showdown(Json& s, const std::vector<int>& live) const {
    const int n = seats(s);
    std::vector<qint64> paid(static_cast<size_t>(n));
    std::vector<qint64> score(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i)
      paid[static_cast<size_t>(i)] = s["contributed"].value(seatName(i), 0);
    Json shown = Json::object();
    for (const int i : live) {
      Json seven = s["hands"][seatName(i)];
      for (const Json& card : s["community"]) seven.push_back(card);
      score[static_cast<size_t>(i)] = bestScore(seven);
      shown[seatName(i)] = s["hands"][seatName(i)];
    }
    std::vector<qint64> levels;
    for (const int i : live) levels.push_back(paid[static_cast<size_t>(i)]);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    const int dealer = seatOf(s["dealerRole"]);
    std::vector<std::string> winners;
    Json won = Json::object();
    qint64 previous = 0;
    for (size_t l = 0; l < levels.size(); ++l) {
      const qint64 level = levels[l];
      qint64 layer = 0;
      for (int i = 0; i < n; ++i) {
        const qint64 p = paid[static_cast<size_t>(i)];
        // The top layer also takes what folded players paid above every live player.
        const qint64 upper = l + 1 == levels.size() ? p : std::min(p, level);
        layer += std::max<qint64>(0, upper - std::min(p, previous));
      }
      if (layer == 0) {
        previous = level;
        continue;
      }
      qint64 best = -1;
      std::vector<int> takers;
      for (int k = 1; k <= n; ++k) {
        const int i = (dealer + k) % n;
        if (!inHand(s, i) || paid[static_cast<size_t>(i)] < level) continue;
        if (score[static_cast<size_t>(i)] > best) {
          best = score[static_cast<size_t>(i)];
          takers.clear();
        }
        if (score[static_cast<size_t>(i)] == best) takers.push_back(i);
      }
      const qint64 share = layer / static_cast<qint64>(takers.size());
      qint64 odd = layer % static_cast<qint64>(takers.size());
      for (const int i : takers) {
        const std::string who = seatName(i);
        const qint64 chips = share + (odd-- > 0 ? 1 : 0);
        s["stacks"][who] = s["stacks"].value(who, qint64{0}) + chips;
        won[who] = won.value(who, qint64{0}) + chips;
        if (std::find(winners.begin(), winners.end(), who) == winners.end()) winners.push_back(who);
      }
      previous = level;
    }
    s["pot"] = 0;
    qint64 top = -1;
    for (const int i : live) top = std::max(top, score[static_cast<size_t>(i)]);
    s["lastHand"] =
        Json{{"handNumber", s["handNumber"]}, {"winners", winners},
             {"won", std::move(won)},         {"shown", std::move(shown)},
             {"community", s["community"]},   {"winningHand", kHandNames[categoryOf(top)]}};
  }
};

}  // namespace poker_detail

std::unique_ptr<GameReferee> makePokerReferee() {
  return std::make_unique<poker_detail::PokerReferee>();
}

}  // namespace devserver::games
