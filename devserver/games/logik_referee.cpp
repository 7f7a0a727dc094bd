// Code breaking for two: each player first sets a secret code of four colours 1 to 6 (repeats
// allowed); then they take turns guessing the other's code and each guess is answered with the
// pegs of the right colour in the right place ("black") and of a right colour in the wrong place
// ("white"). Rounds are played out, so both have had the same number of guesses: whoever alone
// has cracked the code by the end of a round wins, both at once is a draw, and so is a code still
// unbroken after ten guesses each.
//
// State: {"secrets": [code or null per player], "guesses": [per player the guesses that player
// made, each {"guess": [4], "black": n, "white": n}], "seed": the source of the bot's code}. A
// move is the four colours joined by ",", for example "1,3,3,6"; the set-up is {"secret": [4]}
// (an empty object draws a random code).

#include <QRegularExpression>
#include <array>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace logik_detail {

constexpr int kPegs = 4;
constexpr int kColours = 6;
constexpr int kMostGuesses = 10;

using Code = std::array<int, kPegs>;

std::optional<Code> codeOf(const Json& value) {
  if (!value.is_array() || value.size() != kPegs) return std::nullopt;
  Code out{};
  for (int i = 0; i < kPegs; ++i) {
    const Json& peg = value[static_cast<size_t>(i)];
    if (!peg.is_number_integer() || peg.get<int>() < 1 || peg.get<int>() > kColours)
      return std::nullopt;
    out[i] = peg.get<int>();
  }
  return out;
}

std::pair<int, int> feedback(const Code& secret, const Code& guess) {
  int black = 0;
  std::array<int, kColours + 1> inSecret{};
  std::array<int, kColours + 1> inGuess{};
  for (int i = 0; i < kPegs; ++i) {
    if (secret[i] == guess[i]) ++black;
    ++inSecret[secret[i]];
    ++inGuess[guess[i]];
  }
  int common = 0;
  for (int c = 1; c <= kColours; ++c) common += std::min(inSecret[c], inGuess[c]);
  return {black, common - black};
}

bool cracked(const Json& guesses) {
  return !guesses.empty() && guesses.back().value("black", 0) == kPegs;
}

class LogikReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QStringLiteral("player1"), QStringLiteral("player2")};
  }

  Json initialState(const Json&, int, QRandomGenerator& random) const override {
    return Json{{"secrets", {nullptr, nullptr}},
                {"guesses", {Json::array(), Json::array()}},
                {"seed", random.generate()}};
  }

  bool needsSetup() const override { return true; }

  std::optional<QString> applySetup(Json& state, int role, const Json& setup) const override {
    if (!state["secrets"][static_cast<size_t>(role)].is_null())
      return QStringLiteral("Kód už je zvolený");
    Json secret;
    if (setup.empty()) {
      QRandomGenerator random(state.value("seed", 0u) + static_cast<quint32>(role));
      for (int i = 0; i < kPegs; ++i) secret.push_back(random.bounded(1, kColours + 1));
    } else {
      const auto it = setup.find("secret");
      if (it == setup.end() || !codeOf(*it)) return QStringLiteral("Kód jsou čtyři barvy 1 až 6");
      secret = *it;
    }
    state["secrets"][static_cast<size_t>(role)] = secret;
    return std::nullopt;
  }

  bool setupComplete(const Json& state) const override {
    return !state["secrets"][0].is_null() && !state["secrets"][1].is_null();
  }

  QStringList legalMoves(const Json& state, int) const override {
    QStringList out;
    if (outcome(state)) return out;
    for (int n = 0; n < 1296; ++n) {
      QStringList pegs;
      for (int i = 0, rest = n; i < kPegs; ++i, rest /= kColours)
        pegs.prepend(QString::number(rest % kColours + 1));
      out << pegs.join(QLatin1Char(','));
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral(R"(^[1-6],[1-6],[1-6],[1-6]$)"));
    if (!form.match(move).hasMatch())
      return QStringLiteral("Tip jsou čtyři barvy 1 až 6 oddělené čárkou");
    Code guess{};
    const QStringList pegs = move.split(QLatin1Char(','));
    for (int i = 0; i < kPegs; ++i) guess[i] = pegs[i].toInt();
    const std::optional<Code> secret = codeOf(state["secrets"][static_cast<size_t>(1 - role)]);
    if (!secret) return QStringLiteral("Soupeř ještě nemá kód");
    const auto [black, white] = feedback(*secret, guess);
    state["guesses"][static_cast<size_t>(role)].push_back(
        Json{{"guess", Json(std::vector<int>(guess.begin(), guess.end()))},
             {"black", black},
             {"white", white}});
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const Json& first = state["guesses"][0];
    const Json& second = state["guesses"][1];
    if (first.size() != second.size() || first.empty()) return std::nullopt;
    const bool firstCracked = cracked(first);
    const bool secondCracked = cracked(second);
    if (firstCracked != secondCracked) {
      const int winner = firstCracked ? 0 : 1;
      return RefereeOutcome{winResult(winner, 2), winner};
    }
    if (firstCracked || first.size() >= kMostGuesses)
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt};
    return std::nullopt;
  }

  // The codes stay with their owners until the game is over; the bot's seed with nobody.
  Json viewFor(const Json& state, int role) const override {
    Json out = state;
    out.erase("seed");
    if (!outcome(state)) {
      for (int r = 0; r < 2; ++r) {
        if (r != role) out["secrets"][static_cast<size_t>(r)] = nullptr;
      }
    }
    return out;
  }

  std::optional<std::pair<Json, Json>> privateBoards(const Json& state, int role) const override {
    if (role < 0 || role > 1) return std::nullopt;
    const size_t mine = static_cast<size_t>(role);
    const size_t theirs = static_cast<size_t>(1 - role);
    Json own{{"secret", state["secrets"][mine]}, {"guesses", state["guesses"][theirs]}};
    Json other{{"guesses", state["guesses"][mine]}};
    if (outcome(state)) other["secret"] = state["secrets"][theirs];
    return std::pair{own, other};
  }
};

}  // namespace logik_detail

std::unique_ptr<GameReferee> makeLogikReferee() {
  return std::make_unique<logik_detail::LogikReferee>();
}

}  // namespace devserver::games
