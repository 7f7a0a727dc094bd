// Nine men's morris: white and black each place nine stones, then move them along the lines to a
// free neighbour, or anywhere once only three are left ("flying"). A stone that closes three in a
// line (a mill) takes an opposing stone, one outside the opponent's mills while there is one. A
// player left with two stones, or with no move, has lost; fifty moves of each player without a
// capture once all stones are placed are a draw.
//
// State: {"points": [24 texts "", "w" or "b"], "hand": {"white": n, "black": n}, "moves": count,
// "quiet": moves since the last capture}. White moves first, so the parity of "moves" tells whose
// turn it is. A move is "P<n>" (place), "<a>-<b>" (move or fly), either followed by "x<n>" when it
// closes a mill (the stone taken).

#include <QRegularExpression>
#include <array>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace mlyn_detail {

constexpr int kPoints = 24;
constexpr int kQuietLimit = 100;

const std::array<std::vector<int>, kPoints> kLinks = {
    {{1, 9},      {0, 2, 4},        {1, 14},     {4, 10},     {1, 3, 5, 7},   {4, 13},
     {7, 11},     {4, 6, 8},        {7, 12},     {0, 10, 21}, {3, 9, 11, 18}, {6, 10, 15},
     {8, 13, 17}, {5, 12, 14, 20},  {2, 13, 23}, {11, 16},    {15, 17, 19},   {12, 16},
     {10, 19},    {16, 18, 20, 22}, {13, 19},    {9, 22},     {19, 21, 23},   {14, 22}}};

const int kMills[16][3] = {{0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                           {12, 13, 14}, {15, 16, 17}, {18, 19, 20}, {21, 22, 23},
                           {0, 9, 21},   {3, 10, 18},  {6, 11, 15},  {1, 4, 7},
                           {16, 19, 22}, {8, 12, 17},  {5, 13, 20},  {2, 14, 23}};

const char* const kRoles[] = {"white", "black"};
const char* const kStones[] = {"w", "b"};

using Points = std::array<std::string, kPoints>;

Points pointsOf(const Json& state) {
  Points out;
  for (int i = 0; i < kPoints; ++i) out[i] = state["points"][static_cast<size_t>(i)];
  return out;
}

bool inMill(const Points& points, int index) {
  const std::string& stone = points[index];
  if (stone.empty()) return false;
  for (const auto& mill : kMills) {
    if ((mill[0] == index || mill[1] == index || mill[2] == index) && points[mill[0]] == stone &&
        points[mill[1]] == stone && points[mill[2]] == stone)
      return true;
  }
  return false;
}

// The opponent's stones that a mill may take: those outside the opponent's mills, or all of them
// when every one stands in a mill.
QList<int> takeable(const Points& points, const std::string& opponent) {
  QList<int> free;
  QList<int> all;
  for (int i = 0; i < kPoints; ++i) {
    if (points[i] != opponent) continue;
    all << i;
    if (!inMill(points, i)) free << i;
  }
  return free.isEmpty() ? all : free;
}

int handOf(const Json& state, int role) { return state["hand"].value(kRoles[role], 0); }
int stonesOf(const Points& points, int role) {
  return static_cast<int>(std::count(points.begin(), points.end(), kStones[role]));
}
int toMove(const Json& state) { return static_cast<int>(state.value("moves", 0)) % 2; }

// Every move of `role` without its capture: {from (-1 when placing), to}.
QList<std::pair<int, int>> baseMoves(const Json& state, const Points& points, int role) {
  QList<std::pair<int, int>> out;
  if (handOf(state, role) > 0) {
    for (int i = 0; i < kPoints; ++i) {
      if (points[i].empty()) out.append({-1, i});
    }
    return out;
  }
  const bool flying = stonesOf(points, role) == 3;
  for (int from = 0; from < kPoints; ++from) {
    if (points[from] != kStones[role]) continue;
    if (flying) {
      for (int to = 0; to < kPoints; ++to) {
        if (points[to].empty()) out.append({from, to});
      }
    } else {
      for (const int to : kLinks[from]) {
        if (points[to].empty()) out.append({from, to});
      }
    }
  }
  return out;
}

QString baseText(int from, int to) {
  return from < 0 ? QStringLiteral("P%1").arg(to) : QStringLiteral("%1-%2").arg(from).arg(to);
}

class MlynReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QString::fromLatin1(kRoles[0]), QString::fromLatin1(kRoles[1])};
  }

  Json initialState(const Json&, int, QRandomGenerator&) const override {
    return Json{{"points", Json(std::vector<std::string>(kPoints, ""))},
                {"hand", {{"white", 9}, {"black", 9}}},
                {"moves", 0},
                {"quiet", 0}};
  }

  QStringList legalMoves(const Json& state, int role) const override {
    QStringList out;
    if (outcome(state)) return out;
    const Points points = pointsOf(state);
    for (const auto& [from, to] : baseMoves(state, points, role)) {
      Points after = points;
      if (from >= 0) after[from].clear();
      after[to] = kStones[role];
      if (!inMill(after, to)) {
        out << baseText(from, to);
        continue;
      }
      for (const int taken : takeable(after, kStones[1 - role]))
        out << baseText(from, to) + QStringLiteral("x%1").arg(taken);
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:P(\d{1,2})|(\d{1,2})-(\d{1,2}))(?:x(\d{1,2}))?$)"));
    const QRegularExpressionMatch m = form.match(move);
    if (!m.hasMatch()) return QStringLiteral("Tah má tvar P<bod>, <z>-<na> a případně x<bod>");
    const bool placing = !m.captured(1).isEmpty();
    const int from = placing ? -1 : m.captured(2).toInt();
    const int to = placing ? m.captured(1).toInt() : m.captured(3).toInt();
    const std::optional<int> taken =
        m.captured(4).isEmpty() ? std::nullopt : std::optional<int>(m.captured(4).toInt());
    if (from >= kPoints || to >= kPoints || (taken && *taken >= kPoints))
      return QStringLiteral("Bod je mimo desku");
    const Points points = pointsOf(state);
    const bool inHand = handOf(state, role) > 0;
    if (placing != inHand)
      return inHand ? QStringLiteral("Nejdřív polož všechny kameny")
                    : QStringLiteral("Všechny kameny už jsou položené");
    if (!placing && points[from] != kStones[role]) return QStringLiteral("Na bodě není tvůj kámen");
    if (!points[to].empty()) return QStringLiteral("Bod je obsazený");
    if (!placing && stonesOf(points, role) > 3) {
      const std::vector<int>& links = kLinks[from];
      if (std::find(links.begin(), links.end(), to) == links.end())
        return QStringLiteral("Kámen smí jen na sousední bod");
    }
    Points after = points;
    if (!placing) after[from].clear();
    after[to] = kStones[role];
    const bool mill = inMill(after, to);
    if (mill && !taken) return QStringLiteral("Mlýn: vyber soupeřův kámen k sebrání");
    if (!mill && taken) return QStringLiteral("Brát smí jen tah, který zavře mlýn");
    if (taken) {
      if (!takeable(after, kStones[1 - role]).contains(*taken))
        return QStringLiteral("Tento kámen sebrat nelze");
      after[*taken].clear();
    }
    for (int i = 0; i < kPoints; ++i) state["points"][static_cast<size_t>(i)] = after[i];
    if (placing) state["hand"][kRoles[role]] = handOf(state, role) - 1;
    state["moves"] = state.value("moves", 0) + 1;
    state["quiet"] = taken || placing ? 0 : state.value("quiet", 0) + 1;
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const Points points = pointsOf(state);
    const int next = toMove(state);
    if (stonesOf(points, next) + handOf(state, next) < 3 ||
        baseMoves(state, points, next).isEmpty())
      return RefereeOutcome{winResult(1 - next, 2), 1 - next};
    if (state.value("quiet", 0) >= kQuietLimit)
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt};
    return std::nullopt;
  }

  QString winResult(int role, int) const override {
    return role == 0 ? QStringLiteral("white_wins") : QStringLiteral("black_wins");
  }
};

}  // namespace mlyn_detail

std::unique_ptr<GameReferee> makeMlynReferee() {
  return std::make_unique<mlyn_detail::MlynReferee>();
}

}  // namespace devserver::games
