// Draughts in two variants: "dama" on 10 × 10 (men capture backwards too, flying kings, the
// capture taking the most pieces is compulsory) and "dama_czech" on 8 × 8 (men move and capture
// forwards only, flying kings, capturing is compulsory and a king's capture comes before a man's).
// Both: white starts from the bottom rows and moves first; a capture goes on while it can and the
// captured pieces leave the board when it ends (no piece is jumped twice); a man that ends its
// move on the far row becomes a king; whoever cannot move loses; fifty moves in a row of kings
// alone without a capture are a draw.
//
// State: {"grid": N rows of N cells ("" empty, "w"/"b" men, "W"/"B" kings), "turn": "white" or
// "black", "quiet": moves in a row without a capture or a man's move}. A move is the square
// numbers of its path joined by "-" ("31-27", "28-19-10"); dark squares count 1… from the top
// left, row by row.

#include <QRegularExpression>
#include <algorithm>
#include <string>
#include <vector>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace draughts_detail {

struct Rules {
  int size;                  // squares per side
  int rowsOfMen;             // rows each side fills at the start
  bool menCaptureBackwards;  // men may also capture towards their own side
  bool mostPiecesFirst;      // only the captures taking the most pieces are allowed
  bool kingCapturesFirst;    // when a king can capture, only a king may
};

const Rules kInternational{10, 4, true, true, false};
const Rules kCzech{8, 3, false, false, true};
const int kQuietDraw = 50;

using Grid = std::vector<std::string>;  // row-major cells

struct Path {
  std::vector<int> squares;   // grid indices, the start first
  std::vector<int> captured;  // grid indices of the jumped pieces
  bool byKing = false;
};

class DraughtsReferee : public GameReferee {
 public:
  explicit DraughtsReferee(Rules rules) : rules_(rules) {}

  QStringList roles(int) const override {
    return {QStringLiteral("white"), QStringLiteral("black")};
  }

  QString winResult(int role, int) const override {
    return role == 0 ? QStringLiteral("white_wins") : QStringLiteral("black_wins");
  }

  Json initialState(const Json&, int, QRandomGenerator&) const override {
    const int n = rules_.size;
    Json grid = Json::array();
    for (int r = 0; r < n; ++r) {
      Json row = Json::array();
      for (int c = 0; c < n; ++c) {
        const bool dark = (r + c) % 2 == 1;
        row.push_back(!dark                       ? ""
                      : r < rules_.rowsOfMen      ? "b"
                      : r >= n - rules_.rowsOfMen ? "w"
                                                  : "");
      }
      grid.push_back(std::move(row));
    }
    return Json{{"grid", std::move(grid)}, {"turn", "white"}, {"quiet", 0}};
  }

  QStringList legalMoves(const Json& state, int) const override {
    QStringList out;
    for (const Path& path : paths(gridOf(state), whiteToMove(state))) out << textOf(path);
    out.removeDuplicates();
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral(R"(^\d{1,2}([-x]\d{1,2})+$)"));
    const QString text = move.trimmed().replace(QLatin1Char('x'), QLatin1Char('-'));
    if (!form.match(text).hasMatch())
      return QStringLiteral("Tah se píše jako čísla polí spojená pomlčkou, např. %1")
          .arg(rules_.size == 10 ? QStringLiteral("31-27") : QStringLiteral("22-18"));
    const bool white = whiteToMove(state);
    if ((role == 0) != white) return QStringLiteral("Nejsi na tahu");
    const Grid grid = gridOf(state);
    const int squares = rules_.size * rules_.size / 2;
    const QStringList numbers = text.split(QLatin1Char('-'));
    for (const QString& number : numbers) {
      if (number.toInt() < 1 || number.toInt() > squares)
        return QStringLiteral("Pole %1 na desce není").arg(number);
    }
    const int start = indexOf(numbers[0].toInt());
    if (!ownedBy(grid[static_cast<size_t>(start)], white))
      return QStringLiteral("Na poli %1 nemáš kámen").arg(numbers[0]);
    const std::vector<Path> legal = paths(grid, white);
    for (const Path& path : legal) {
      if (textOf(path) == text) {
        play(state, grid, path);
        return std::nullopt;
      }
    }
    // Why not: the rule the player overlooked, when a capture was due.
    if (!legal.empty() && !legal.front().captured.empty()) {
      const std::vector<Path> all = capturesOf(grid, white);
      for (const Path& path : all) {
        if (textOf(path).startsWith(text + QLatin1Char('-')))
          return QStringLiteral("Skok musí pokračovat");
      }
      for (const Path& path : all) {
        if (textOf(path) != text) continue;
        if (rules_.kingCapturesFirst && !path.byKing) return QStringLiteral("Brát musí dáma");
        return QStringLiteral("Musíš brát co nejvíc kamenů");
      }
      return QStringLiteral("Braní je povinné");
    }
    return QStringLiteral("Tak kámen táhnout nemůže");
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const bool white = whiteToMove(state);
    if (paths(gridOf(state), white).empty()) {
      const int winner = white ? 1 : 0;
      return RefereeOutcome{winResult(winner, 2), winner, QStringLiteral("no_moves")};
    }
    if (state.value("quiet", 0) >= kQuietDraw)
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt, QStringLiteral("quiet_moves")};
    return std::nullopt;
  }

 private:
  static bool whiteToMove(const Json& state) { return state.value("turn", "white") == "white"; }
  static bool ownedBy(const std::string& cell, bool white) {
    return !cell.empty() && (cell[0] == 'w' || cell[0] == 'W') == white;
  }
  static bool isKing(const std::string& cell) { return cell == "W" || cell == "B"; }

  Grid gridOf(const Json& state) const {
    const int n = rules_.size;
    Grid grid(static_cast<size_t>(n * n));
    const Json& rows = state["grid"];
    for (int r = 0; r < n && r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < n && c < static_cast<int>(rows[r].size()); ++c) {
        const Json& cell = rows[r][c];
        if (cell.is_string()) grid[static_cast<size_t>(r * n + c)] = cell.get<std::string>();
      }
    }
    return grid;
  }

  // The square number of a dark square and back.
  int numberOf(int index) const {
    const int half = rules_.size / 2;
    const int r = index / rules_.size;
    const int c = index % rules_.size;
    return r % 2 == 1 ? r * half + c / 2 + 1 : r * half + (c + 1) / 2;
  }
  int indexOf(int number) const {
    const int half = rules_.size / 2;
    const int r = (number - 1) / half;
    const int k = (number - 1) % half;
    return r * rules_.size + (r % 2 == 0 ? 2 * k + 1 : 2 * k);
  }
  QString textOf(const Path& path) const {
    QStringList parts;
    for (const int square : path.squares) parts << QString::number(numberOf(square));
    return parts.join(QLatin1Char('-'));
  }

  bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < rules_.size && c < rules_.size; }

  // Every complete capture of the side, before the variant's preferences.
  std::vector<Path> capturesOf(const Grid& grid, bool white) const {
    std::vector<Path> out;
    for (int i = 0; i < static_cast<int>(grid.size()); ++i) {
      if (!ownedBy(grid[static_cast<size_t>(i)], white)) continue;
      Path start;
      start.squares = {i};
      start.byKing = isKing(grid[static_cast<size_t>(i)]);
      Grid board = grid;
      board[static_cast<size_t>(i)].clear();  // the piece may pass its own start
      extend(board, white, start, out);
    }
    return out;
  }

  // Jumps on from the path's last square; a path that cannot go on is complete.
  void extend(const Grid& board, bool white, const Path& path, std::vector<Path>& out) const {
    const int n = rules_.size;
    const int from = path.squares.back();
    const int r = from / n;
    const int c = from % n;
    const int forward = white ? -1 : 1;
    bool jumped = false;
    for (const int dr : {-1, 1}) {
      for (const int dc : {-1, 1}) {
        if (!path.byKing && dr != forward && !rules_.menCaptureBackwards) continue;
        int rr = r + dr;
        int cc = c + dc;
        if (path.byKing) {
          while (inside(rr, cc) && board[static_cast<size_t>(rr * n + cc)].empty()) {
            rr += dr;
            cc += dc;
          }
        }
        if (!inside(rr, cc)) continue;
        const int over = rr * n + cc;
        const bool alreadyTaken =
            std::find(path.captured.begin(), path.captured.end(), over) != path.captured.end();
        if (!ownedBy(board[static_cast<size_t>(over)], !white) || alreadyTaken) continue;
        // Landing squares beyond the jumped piece: the next one for a man, any free one for a
        // king.
        for (int lr = rr + dr, lc = cc + dc;
             inside(lr, lc) && board[static_cast<size_t>(lr * n + lc)].empty();
             lr += dr, lc += dc) {
          Path next = path;
          next.squares.push_back(lr * n + lc);
          next.captured.push_back(over);
          jumped = true;
          extend(board, white, next, out);
          if (!path.byKing) break;
        }
      }
    }
    if (!jumped && !path.captured.empty()) out.push_back(path);
  }

  // The legal moves: the captures the variant allows, or when there is none the plain moves.
  std::vector<Path> paths(const Grid& grid, bool white) const {
    std::vector<Path> captures = capturesOf(grid, white);
    if (!captures.empty()) {
      if (rules_.kingCapturesFirst &&
          std::any_of(captures.begin(), captures.end(), [](const Path& p) { return p.byKing; })) {
        std::erase_if(captures, [](const Path& p) { return !p.byKing; });
      }
      if (rules_.mostPiecesFirst) {
        size_t most = 0;
        for (const Path& p : captures) most = std::max(most, p.captured.size());
        std::erase_if(captures, [most](const Path& p) { return p.captured.size() < most; });
      }
      return captures;
    }
    std::vector<Path> out;
    const int n = rules_.size;
    const int forward = white ? -1 : 1;
    for (int i = 0; i < n * n; ++i) {
      const std::string& cell = grid[static_cast<size_t>(i)];
      if (!ownedBy(cell, white)) continue;
      const bool king = isKing(cell);
      for (const int dr : {-1, 1}) {
        if (!king && dr != forward) continue;
        for (const int dc : {-1, 1}) {
          for (int r = i / n + dr, c = i % n + dc;
               inside(r, c) && grid[static_cast<size_t>(r * n + c)].empty(); r += dr, c += dc) {
            out.push_back(Path{{i, r * n + c}, {}, king});
            if (!king) break;
          }
        }
      }
    }
    return out;
  }

  void play(Json& state, Grid grid, const Path& path) const {
    const int n = rules_.size;
    const int from = path.squares.front();
    const int to = path.squares.back();
    std::string piece = grid[static_cast<size_t>(from)];
    grid[static_cast<size_t>(from)].clear();
    for (const int taken : path.captured) grid[static_cast<size_t>(taken)].clear();
    const bool white = piece[0] == 'w' || piece[0] == 'W';
    if (!path.byKing && to / n == (white ? 0 : n - 1)) piece = white ? "W" : "B";
    grid[static_cast<size_t>(to)] = piece;
    Json rows = Json::array();
    for (int r = 0; r < n; ++r) {
      Json row = Json::array();
      for (int c = 0; c < n; ++c) row.push_back(grid[static_cast<size_t>(r * n + c)]);
      rows.push_back(std::move(row));
    }
    state["grid"] = std::move(rows);
    state["turn"] = white ? "black" : "white";
    const bool progress = !path.captured.empty() || !path.byKing;
    state["quiet"] = progress ? 0 : state.value("quiet", 0) + 1;
  }

  Rules rules_;
};

}  // namespace draughts_detail

std::unique_ptr<GameReferee> makeDamaReferee() {
  return std::make_unique<draughts_detail::DraughtsReferee>(draughts_detail::kInternational);
}

std::unique_ptr<GameReferee> makeDamaCzechReferee() {
  return std::make_unique<draughts_detail::DraughtsReferee>(draughts_detail::kCzech);
}

}  // namespace devserver::games
