// Reversi on the 8 × 8 board: black ("B") moves first; a disc must enclose a straight line of the
// opponent's discs, which all turn. A player without such a square passes on their own: the turn
// stays with the other (the boards know nothing of passing). The game ends when neither can
// place; the one with more discs wins.
//
// State: {"grid": 8 rows of 8 texts "", "B" or "W", row 0 first}. A move is "x,y": the column,
// then the row, zero-based.

#include <QRegularExpression>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace reversi_detail {

constexpr int kSide = 8;
const char* const kDiscs[] = {"B", "W"};
const int kDirections[][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

std::string discAt(const Json& state, int row, int col) {
  const Json& grid = state["grid"];
  if (!grid.is_array() || static_cast<int>(grid.size()) <= row) return {};
  const Json& line = grid[static_cast<size_t>(row)];
  if (!line.is_array() || static_cast<int>(line.size()) <= col) return {};
  const Json& cell = line[static_cast<size_t>(col)];
  return cell.is_string() ? cell.get<std::string>() : std::string();
}

bool inside(int row, int col) { return row >= 0 && col >= 0 && row < kSide && col < kSide; }

// The discs `role` would turn by placing at (row, col); empty when the square takes nothing.
QList<std::pair<int, int>> flipsOf(const Json& state, int role, int row, int col) {
  QList<std::pair<int, int>> out;
  if (!discAt(state, row, col).empty()) return out;
  const std::string mine = kDiscs[role];
  const std::string theirs = kDiscs[1 - role];
  for (const auto& step : kDirections) {
    QList<std::pair<int, int>> line;
    int r = row + step[0];
    int c = col + step[1];
    while (inside(r, c) && discAt(state, r, c) == theirs) {
      line.append({r, c});
      r += step[0];
      c += step[1];
    }
    if (!line.isEmpty() && inside(r, c) && discAt(state, r, c) == mine) out += line;
  }
  return out;
}

QStringList placements(const Json& state, int role) {
  QStringList out;
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      if (!flipsOf(state, role, row, col).isEmpty())
        out << QStringLiteral("%1,%2").arg(col).arg(row);
    }
  }
  return out;
}

class ReversiReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QStringLiteral("black"), QStringLiteral("white")};
  }

  Json initialState(const Json&, int, QRandomGenerator&) const override {
    Json grid = Json::array();
    for (int row = 0; row < kSide; ++row) grid.push_back(Json(std::vector<std::string>(kSide, "")));
    grid[3][3] = "W";
    grid[4][4] = "W";
    grid[3][4] = "B";
    grid[4][3] = "B";
    return Json{{"grid", std::move(grid)}};
  }

  QStringList legalMoves(const Json& state, int role) const override {
    return placements(state, role);
  }

  int nextTurn(const Json& state, int role, int) const override {
    const int other = 1 - role;
    return placements(state, other).isEmpty() && !placements(state, role).isEmpty() ? role : other;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral(R"(^(\d),(\d)$)"));
    const QRegularExpressionMatch m = form.match(move);
    if (!m.hasMatch()) return QStringLiteral("Tah má tvar sloupec,řádek");
    const int col = m.captured(1).toInt();
    const int row = m.captured(2).toInt();
    if (!inside(row, col)) return QStringLiteral("Pole je mimo desku");
    if (!discAt(state, row, col).empty()) return QStringLiteral("Pole je obsazené");
    const QList<std::pair<int, int>> flips = flipsOf(state, role, row, col);
    if (flips.isEmpty()) return QStringLiteral("Tah nic neotočí");
    state["grid"][static_cast<size_t>(row)][static_cast<size_t>(col)] = kDiscs[role];
    for (const auto& [r, c] : flips)
      state["grid"][static_cast<size_t>(r)][static_cast<size_t>(c)] = kDiscs[role];
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    if (!placements(state, 0).isEmpty() || !placements(state, 1).isEmpty()) return std::nullopt;
    int counts[2] = {0, 0};
    for (int row = 0; row < kSide; ++row) {
      for (int col = 0; col < kSide; ++col) {
        const std::string disc = discAt(state, row, col);
        if (disc == kDiscs[0]) ++counts[0];
        if (disc == kDiscs[1]) ++counts[1];
      }
    }
    if (counts[0] == counts[1]) return RefereeOutcome{QStringLiteral("draw"), std::nullopt};
    const int winner = counts[0] > counts[1] ? 0 : 1;
    return RefereeOutcome{
        winner == 0 ? QStringLiteral("player1_wins") : QStringLiteral("player2_wins"), winner};
  }
};

}  // namespace reversi_detail

std::unique_ptr<GameReferee> makeReversiReferee() {
  return std::make_unique<reversi_detail::ReversiReferee>();
}

}  // namespace devserver::games
