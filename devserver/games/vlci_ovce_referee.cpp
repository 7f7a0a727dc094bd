// Wolves and sheep on the cross of 33 points, as the game's rules tell the player: two wolves
// start at the top, six sheep fill the bottom arm. Wolves move first. Every piece steps along a
// line to a free neighbouring point in any direction, back included (the board offers a sheep's
// step back as it offers any other); a wolf may instead capture by jumping over a neighbouring
// sheep onto the free point straight behind it, and go on jumping with the same wolf as long as
// it likes. The sheep win when the wolves cannot move; the wolves win when the sheep can no longer
// shut them in: fewer than five sheep are left (the fewest that enclose two wolves anywhere on
// the cross, two beside a wolf in a corner and the points behind them), or the sheep cannot move.
//
// State: {"points": [33 texts "", "w" or "s"], "moves": count}; the parity of "moves" tells whose
// turn it is. A move is the points visited joined by "-": "16-9" (a step), "16-4" (a jump over
// 9), "8-10-24" (two jumps).

#include <array>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace vlci_ovce_detail {

constexpr int kPoints = 33;
constexpr int kSheep = 6;
constexpr int kFewestSheep = 5;

struct Place {
  int column;
  int row;
};

const std::array<Place, kPoints>& places() {
  static const std::array<Place, kPoints> table = [] {
    std::array<Place, kPoints> out{};
    int i = 0;
    for (int row = 0; row < 7; ++row) {
      const bool wide = row >= 2 && row <= 4;
      for (int column = wide ? 0 : 2; column <= (wide ? 6 : 4); ++column) out[i++] = {column, row};
    }
    return out;
  }();
  return table;
}

int pointAt(int column, int row) {
  for (int i = 0; i < kPoints; ++i) {
    if (places()[i].column == column && places()[i].row == row) return i;
  }
  return -1;
}

// The neighbours up, down, left and right, as far as they exist.
QList<int> neighbours(int p) {
  const Place at = places()[p];
  QList<int> out;
  for (const auto& [dc, dr] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
    const int n = pointAt(at.column + dc, at.row + dr);
    if (n >= 0) out << n;
  }
  return out;
}

using Points = std::array<std::string, kPoints>;

Points pointsOf(const Json& state) {
  Points out;
  for (int i = 0; i < kPoints; ++i) out[i] = state["points"][static_cast<size_t>(i)];
  return out;
}

// The landing point of a jump from `from` over `over`, or -1.
int landingOf(int from, int over) {
  const Place a = places()[from];
  const Place b = places()[over];
  return pointAt(2 * b.column - a.column, 2 * b.row - a.row);
}

QList<int> steps(const Points& points, int from) {
  QList<int> out;
  for (const int n : neighbours(from)) {
    if (points[n].empty()) out << n;
  }
  return out;
}

// Every jump chain of the wolf that stands at the chain's end, each prefix a move of its own.
void jumpChains(const Points& points, QList<int>& chain, QStringList& out) {
  const int from = chain.last();
  for (const int over : neighbours(from)) {
    const int to = landingOf(from, over);
    if (points[over] != "s" || to < 0 || !points[to].empty()) continue;
    Points after = points;
    after[from].clear();
    after[over].clear();
    after[to] = "w";
    chain << to;
    QStringList parts;
    for (const int p : chain) parts << QString::number(p);
    out << parts.join(QLatin1Char('-'));
    jumpChains(after, chain, out);
    chain.removeLast();
  }
}

QStringList movesOf(const Points& points, bool wolf) {
  QStringList out;
  for (int from = 0; from < kPoints; ++from) {
    if (points[from] != (wolf ? "w" : "s")) continue;
    for (const int to : steps(points, from)) out << QStringLiteral("%1-%2").arg(from).arg(to);
    if (!wolf) continue;
    QList<int> chain{from};
    jumpChains(points, chain, out);
  }
  return out;
}

class VlciOvceReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QStringLiteral("wolf"), QStringLiteral("sheep")};
  }

  Json initialState(const Json&, int, QRandomGenerator&) const override {
    std::vector<std::string> points(kPoints, "");
    points[0] = points[2] = "w";
    for (int i = kPoints - kSheep; i < kPoints; ++i) points[static_cast<size_t>(i)] = "s";
    return Json{{"points", points}, {"moves", 0}};
  }

  QStringList legalMoves(const Json& state, int role) const override {
    if (outcome(state)) return {};
    return movesOf(pointsOf(state), role == 0);
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    QList<int> chain;
    for (const QString& part : move.split(QLatin1Char('-'))) {
      bool ok = false;
      const int p = part.toInt(&ok);
      if (!ok || part.size() > 2 || p < 0 || p >= kPoints) {
        return QStringLiteral("Tah má tvar bod-bod");
      }
      chain << p;
    }
    if (chain.size() < 2) return QStringLiteral("Tah má tvar bod-bod");
    const bool wolf = role == 0;
    Points points = pointsOf(state);
    const int from = chain.first();
    if (points[from] != (wolf ? "w" : "s")) return QStringLiteral("Na bodě není tvoje figura");
    const bool step = chain.size() == 2 && neighbours(from).contains(chain[1]);
    if (step) {
      if (!points[chain[1]].empty()) return QStringLiteral("Bod je obsazený");
      points[chain[1]] = points[from];
      points[from].clear();
    } else {
      if (!wolf) return QStringLiteral("Ovce smí jen na sousední bod");
      for (int i = 1; i < chain.size(); ++i) {
        const int at = chain[i - 1];
        const int to = chain[i];
        int over = -1;
        for (const int n : neighbours(at)) {
          if (landingOf(at, n) == to) over = n;
        }
        if (over < 0) return QStringLiteral("Skok vede jen přes sousední bod na bod za ním");
        if (points[over] != "s") return QStringLiteral("Vlk skáče jen přes ovci");
        if (!points[to].empty()) return QStringLiteral("Bod je obsazený");
        points[over].clear();
        points[at].clear();
        points[to] = "w";
      }
    }
    for (int i = 0; i < kPoints; ++i) state["points"][static_cast<size_t>(i)] = points[i];
    state["moves"] = state.value("moves", 0) + 1;
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const Points points = pointsOf(state);
    if (std::count(points.begin(), points.end(), "s") < kFewestSheep)
      return RefereeOutcome{winResult(0, 2), 0};
    const bool wolfToMove = state.value("moves", 0) % 2 == 0;
    if (movesOf(points, wolfToMove).isEmpty())
      return wolfToMove ? RefereeOutcome{winResult(1, 2), 1} : RefereeOutcome{winResult(0, 2), 0};
    return std::nullopt;
  }

  QString winResult(int role, int) const override {
    return role == 0 ? QStringLiteral("wolves_win") : QStringLiteral("sheep_win");
  }
};

}  // namespace vlci_ovce_detail

std::unique_ptr<GameReferee> makeVlciOvceReferee() {
  return std::make_unique<vlci_ovce_detail::VlciOvceReferee>();
}

}  // namespace devserver::games
