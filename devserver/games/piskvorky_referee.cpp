// Gomoku: two players take turns placing their mark on a square board; whoever first has
// "win_count" marks in an unbroken row, column or diagonal wins; a full board is a draw.
//
// State: {"size": n, "win_count": k, "cells": [n*n texts "", "x" or "o"], "moves": count}; the
// players see it as the boards read it: "size", "win_count" and "grid", one [x, y, mark] per
// occupied cell. A move is "x,y": the column, then the row (zero-based).

#include <QRegularExpression>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace piskvorky_detail {

// Plays the game entirely on the Json state passed in, so the referee object itself keeps nothing
// between calls. The setup method builds an empty board, and each accepted move writes one mark
// into it. The result is worked out afresh from the cells whenever it is asked for, and the move
// list relies on that to come back empty once a game is decided.
const char* const kMarks[] = {"x", "o"};

// Both bounds are inclusive, and a value outside them is replaced by the fallback, not clamped: a
// size of 40 gives 15, not 25.
qint64 numberOr(const Json& object, const char* key, qint64 fallback, qint64 low, qint64 high) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return fallback;
  const qint64 value = it->get<qint64>();
  return value < low || value > high ? fallback : value;
}

class PiskvorkyReferee : public GameReferee {
 public:
  QStringList roles(int) const override { return {QStringLiteral("x"), QStringLiteral("o")}; }

  Json initialState(const Json& config, int, QRandomGenerator&) const override {
    const Json settings = config.is_object() ? config : Json::object();
    const qint64 size = numberOr(settings, "size", 15, 5, 25);
    // Capping at the chosen size keeps a winning line possible; the fallback of 5 always fits
    // because the smallest board is 5.
    const qint64 win = numberOr(settings, "win_count", 5, 3, size);
    return Json{{"size", size},
                {"win_count", win},
                {"cells", Json(std::vector<std::string>(static_cast<size_t>(size * size), ""))},
                {"moves", 0}};
  }

  QStringList legalMoves(const Json& state, int) const override {
    QStringList out;
    if (outcome(state)) return out;
    const int n = size(state);
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        // Moves name the column first, while cell() takes the row first.
        if (cell(state, r, c).empty()) out << QStringLiteral("%1,%2").arg(c).arg(r);
      }
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2}),(\d{1,2})$)"));
    const QRegularExpressionMatch m = form.match(move);
    if (!m.hasMatch()) return QStringLiteral("Tah má tvar sloupec,řádek");
    const int n = size(state);
    const int c = m.captured(1).toInt();
    const int r = m.captured(2).toInt();
    // Must come before the cell lookup: on a 15-wide board "20,0" would otherwise land on index
    // 20, which is column 5 of row 1.
    if (r >= n || c >= n) return QStringLiteral("Pole je mimo desku");
    if (!cell(state, r, c).empty()) return QStringLiteral("Pole je obsazené");
    // Every rejection returns above, so a refused move leaves the state untouched.
    state["cells"][static_cast<size_t>(r * n + c)] = kMarks[role];
    state["moves"] = state.value("moves", 0) + 1;
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const int n = size(state);
    const int k = static_cast<int>(state.value("win_count", 5));
    // Four directions are enough, since the opposite ones would only find the same lines from
    // their other end.
    const int steps[][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    bool full = true;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const std::string& mark = cell(state, r, c);
        if (mark.empty()) {
          full = false;
          continue;
        }
        for (const auto& step : steps) {
          int run = 1;
          // Stops at k, so a longer line wins too. With k = 5, a start at row 2, column 4 and step
          // {1, -1} checks up to row 6, column 0.
          while (run < k) {
            const int rr = r + step[0] * run;
            const int cc = c + step[1] * run;
            // The bounds are tested first so that cell() never gets a position off the board.
            if (rr < 0 || cc < 0 || rr >= n || cc >= n || cell(state, rr, cc) != mark) break;
            ++run;
          }
          if (run == k) {
            const int winner = mark == kMarks[0] ? 0 : 1;
            return RefereeOutcome{
                winner == 0 ? QStringLiteral("player1_wins") : QStringLiteral("player2_wins"),
                winner, std::nullopt};
          }
        }
      }
    }
    // Reached only when no line was found, so a winning mark in the last free cell counts as a
    // win.
    if (full) return RefereeOutcome{QStringLiteral("draw"), std::nullopt, std::nullopt};
    return std::nullopt;
  }

  Json viewFor(const Json& state, int) const override {
    const int n = size(state);
    Json grid = Json::array();
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        if (!cell(state, r, c).empty()) grid.push_back(Json{c, r, cell(state, r, c)});
      }
    }
    return Json{{"size", n}, {"win_count", state.value("win_count", 5)}, {"grid", std::move(grid)}};
  }

 private:
  static int size(const Json& state) { return static_cast<int>(state.value("size", 15)); }
  // Cells lie row after row; the returned reference points into the state and is valid only while
  // that cell is.
  static const std::string& cell(const Json& state, int r, int c) {
    return state["cells"][static_cast<size_t>(r * size(state) + c)].get_ref<const std::string&>();
  }
};

}  // namespace piskvorky_detail

std::unique_ptr<GameReferee> makePiskvorkyReferee() {
  return std::make_unique<piskvorky_detail::PiskvorkyReferee>();
}

}  // namespace devserver::games
