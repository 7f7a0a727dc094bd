// Ludo for two to four colours, four pieces each: the player on turn rolls the die, then moves a
// piece by the roll or, when none can move, passes. A six brings a piece out of the yard onto the
// colour's start and earns another roll; a piece ending on an opposing piece sends that one back
// to its yard; a piece never lands on one of its own colour, nor goes past the end of its home
// column. While a colour has nothing out on the board it gets three tries to roll a six. The
// first colour with all four pieces home wins.
//
// State: {"colors": the playing colours in turn order, "pieces": {colour: [four positions]},
// "pendingRoll": the roll still to be used (absent when none), "again": whether the same colour
// plays next, "tries": failed tries to get out of the yard this turn}. Positions count from the
// colour's start: -1 the yard, 0 to 39 the track, 40 to 43 the home column, 44 home. Moves are
// "roll", "move:<piece>" and "pass".

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace clovece_detail {

constexpr int kYard = -1;
constexpr int kTrack = 40;
constexpr int kHome = 44;
constexpr int kTries = 3;

const char* const kColours[] = {"red", "yellow", "green", "blue"};

// Opposite corners for two, three neighbours for three, everyone for four; always clockwise.
QStringList coloursFor(int players) {
  if (players == 2) return {QStringLiteral("red"), QStringLiteral("green")};
  QStringList out;
  for (int i = 0; i < std::clamp(players, 2, 4); ++i) out << QString::fromLatin1(kColours[i]);
  return out;
}

int colourIndex(const std::string& colour) {
  for (int i = 0; i < 4; ++i) {
    if (colour == kColours[i]) return i;
  }
  return 0;
}

std::string colourOf(const Json& state, int role) {
  return state["colors"][static_cast<size_t>(role)].get<std::string>();
}

std::vector<int> positionsOf(const Json& state, int role) {
  return state["pieces"][colourOf(state, role)].get<std::vector<int>>();
}

// The target of a piece moved by `roll`, or none when it cannot move.
std::optional<int> targetOf(const std::vector<int>& positions, int piece, int roll) {
  const int at = positions[static_cast<size_t>(piece)];
  if (at == kHome) return std::nullopt;
  const int target = at == kYard ? (roll == 6 ? 0 : kHome + 1) : at + roll;
  if (target > kHome) return std::nullopt;
  if (target == kHome) return target;
  for (size_t other = 0; other < positions.size(); ++other) {
    if (static_cast<int>(other) != piece && positions[other] == target) return std::nullopt;
  }
  return target;
}

bool nothingOut(const std::vector<int>& positions) {
  return std::all_of(positions.begin(), positions.end(),
                     [](int p) { return p == kYard || p == kHome; });
}

class ClovecReferee : public GameReferee {
 public:
  QStringList roles(int players) const override { return coloursFor(players); }
  std::pair<int, int> playerRange() const override { return {2, 4}; }

  Json initialState(const Json&, int players, QRandomGenerator&) const override {
    Json pieces = Json::object();
    Json colours = Json::array();
    for (const QString& colour : coloursFor(players)) {
      pieces[colour.toStdString()] = std::vector<int>(4, kYard);
      colours.push_back(colour.toStdString());
    }
    return Json{{"colors", colours}, {"pieces", pieces}, {"again", false}, {"tries", 0}};
  }

  QStringList legalMoves(const Json& state, int role) const override {
    if (outcome(state)) return {};
    if (!state.contains("pendingRoll")) return {QStringLiteral("roll")};
    const int roll = state["pendingRoll"];
    const std::vector<int> positions = positionsOf(state, role);
    QStringList out;
    for (int piece = 0; piece < 4; ++piece) {
      if (targetOf(positions, piece, roll)) out << QStringLiteral("move:%1").arg(piece);
    }
    if (out.isEmpty()) out << QStringLiteral("pass");
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator& random) const override {
    const bool pending = state.contains("pendingRoll");
    const std::vector<int> positions = positionsOf(state, role);
    if (move == QStringLiteral("roll")) {
      if (pending) return QStringLiteral("Kostka už je hozená");
      state["pendingRoll"] = random.bounded(1, 7);
      state["again"] = true;
      return std::nullopt;
    }
    if (!pending) return QStringLiteral("Nejdřív hoď kostkou");
    const int roll = state["pendingRoll"];
    if (move == QStringLiteral("pass")) {
      for (int piece = 0; piece < 4; ++piece) {
        if (targetOf(positions, piece, roll))
          return QStringLiteral("Některou figurkou táhnout můžeš");
      }
      state.erase("pendingRoll");
      const int tries = state.value("tries", 0) + 1;
      const bool retry = nothingOut(positions) && tries < kTries;
      state["tries"] = retry ? tries : 0;
      state["again"] = retry;
      return std::nullopt;
    }
    bool ok = false;
    const int piece = move.startsWith(QStringLiteral("move:")) ? move.mid(5).toInt(&ok) : -1;
    if (!ok || piece < 0 || piece > 3)
      return QStringLiteral("Tah je roll, move:<figurka> nebo pass");
    const std::optional<int> target = targetOf(positions, piece, roll);
    if (!target) return QStringLiteral("Touto figurkou táhnout nelze");
    const std::string colour = colourOf(state, role);
    state["pieces"][colour][static_cast<size_t>(piece)] = *target;
    if (*target < kTrack) {
      const int cell = (*target + 10 * colourIndex(colour)) % kTrack;
      for (auto& [other, list] : state["pieces"].items()) {
        if (other == colour) continue;
        for (Json& p : list) {
          const int at = p.get<int>();
          if (at >= 0 && at < kTrack && (at + 10 * colourIndex(other)) % kTrack == cell) p = kYard;
        }
      }
    }
    state.erase("pendingRoll");
    state["tries"] = 0;
    state["again"] = roll == 6;
    return std::nullopt;
  }

  int nextTurn(const Json& state, int role, int players) const override {
    return state.value("again", false) ? role : (role + 1) % players;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    for (size_t role = 0; role < state["colors"].size(); ++role) {
      const std::vector<int> positions = positionsOf(state, static_cast<int>(role));
      if (std::all_of(positions.begin(), positions.end(), [](int p) { return p == kHome; }))
        return RefereeOutcome{winResultOf(colourOf(state, static_cast<int>(role))),
                              static_cast<int>(role)};
    }
    return std::nullopt;
  }

  QString winResult(int role, int players) const override {
    return winResultOf(coloursFor(players).value(role).toStdString());
  }

 private:
  static QString winResultOf(const std::string& colour) {
    return QStringLiteral("%1_wins").arg(QString::fromStdString(colour));
  }
};

}  // namespace clovece_detail

std::unique_ptr<GameReferee> makeClovecReferee() {
  return std::make_unique<clovece_detail::ClovecReferee>();
}

}  // namespace devserver::games
