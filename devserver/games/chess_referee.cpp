// Chess with the full rules: castling, en passant, promotion, check, mate and stalemate; draws by
// the fifty-move rule, threefold repetition and material that cannot mate.
//
// State: {"fen": the position as a FEN record, "history": [the position part of every FEN
// reached]}. Players see only the FEN text. A move is UCI text: from and to square, plus the
// promotion piece in lower case ("e2e4", "e7e8q"); a pawn reaching the last rank without a letter
// is refused: the player names the piece. The creator's configuration may start from another
// position ("fen").

#include <QRegularExpression>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace chess_detail {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Squares run row by row from a8 (0) to h1 (63): row 0 is rank 8, column 0 file a.
struct Position {
  std::array<char, 64> board{};                   // FEN letters, '.' for an empty square
  bool white = true;                              // white to move
  bool castle[4] = {false, false, false, false};  // K, Q, k, q
  int ep = -1;                                    // the square a pawn just skipped, else -1
  int halfmove = 0;
  int fullmove = 1;
};

struct Move {
  int from = 0;
  int to = 0;
  char promo = 0;  // 'q', 'r', 'b', 'n' or none
};

bool isWhite(char p) { return p >= 'A' && p <= 'Z'; }
bool isBlack(char p) { return p >= 'a' && p <= 'z'; }
bool ownedBy(char p, bool white) { return white ? isWhite(p) : isBlack(p); }
int rowOf(int sq) { return sq / 8; }
int colOf(int sq) { return sq % 8; }
bool onBoard(int r, int c) { return r >= 0 && r < 8 && c >= 0 && c < 8; }

std::string squareName(int sq) {
  return {static_cast<char>('a' + colOf(sq)), static_cast<char>('8' - rowOf(sq))};
}

int squareOf(const QString& name) {
  return ('8' - name[1].toLatin1()) * 8 + (name[0].toLatin1() - 'a');
}

std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::optional<Position> parseFen(const std::string& fen) {
  const std::vector<std::string> parts = fields(fen);
  if (parts.size() < 4) return std::nullopt;
  Position p;
  p.board.fill('.');
  int row = 0;
  int col = 0;
  int kings[2] = {0, 0};
  for (const char ch : parts[0]) {
    if (ch == '/') {
      if (col != 8) return std::nullopt;
      ++row;
      col = 0;
    } else if (ch >= '1' && ch <= '8') {
      col += ch - '0';
      if (col > 8) return std::nullopt;
    } else {
      if (std::string("KQRBNPkqrbnp").find(ch) == std::string::npos || row > 7 || col > 7)
        return std::nullopt;
      p.board[static_cast<size_t>(row * 8 + col++)] = ch;
      if (ch == 'K') ++kings[0];
      if (ch == 'k') ++kings[1];
    }
  }
  if (row != 7 || col != 8 || kings[0] != 1 || kings[1] != 1) return std::nullopt;
  if (parts[1] != "w" && parts[1] != "b") return std::nullopt;
  p.white = parts[1] == "w";
  if (parts[2] != "-") {
    for (const char ch : parts[2]) {
      const size_t i = std::string("KQkq").find(ch);
      if (i == std::string::npos) return std::nullopt;
      p.castle[i] = true;
    }
  }
  if (parts[3] != "-") {
    if (parts[3].size() != 2 || parts[3][0] < 'a' || parts[3][0] > 'h' ||
        (parts[3][1] != '3' && parts[3][1] != '6'))
      return std::nullopt;
    p.ep = squareOf(QString::fromStdString(parts[3]));
  }
  bool ok = true;
  if (parts.size() > 4) p.halfmove = QString::fromStdString(parts[4]).toInt(&ok);
  if (!ok || p.halfmove < 0) return std::nullopt;
  if (parts.size() > 5) p.fullmove = QString::fromStdString(parts[5]).toInt(&ok);
  if (!ok || p.fullmove < 1) return std::nullopt;
  return p;
}

// The placement, side, castling rights and en passant square; for telling positions apart, the
// en passant square only when a pawn could take there.
std::string placementAndRights(const Position& p, bool epOnlyWhenTakeable) {
  std::string out;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (int col = 0; col < 8; ++col) {
      const char ch = p.board[static_cast<size_t>(row * 8 + col)];
      if (ch == '.') {
        ++empty;
        continue;
      }
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      out += ch;
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (row < 7) out += '/';
  }
  out += p.white ? " w " : " b ";
  std::string rights;
  for (int i = 0; i < 4; ++i) {
    if (p.castle[i]) rights += "KQkq"[i];
  }
  out += rights.empty() ? "-" : rights;
  out += ' ';
  bool takeable = p.ep >= 0;
  if (epOnlyWhenTakeable && takeable) {
    // The pawns that could take stand beside the one that just went two squares.
    const int row = p.ep / 8 + (p.white ? 1 : -1);
    const char taker = p.white ? 'P' : 'p';
    const int col = p.ep % 8;
    takeable = (col > 0 && p.board[static_cast<size_t>(row * 8 + col - 1)] == taker) ||
               (col < 7 && p.board[static_cast<size_t>(row * 8 + col + 1)] == taker);
  }
  out += takeable ? squareName(p.ep) : "-";
  return out;
}

// What makes positions repeat.
std::string positionKey(const Position& p) { return placementAndRights(p, true); }

std::vector<Move> legalMovesOf(const Position& p);

// The en passant square is written only when a legal capture can use it, as the usual FEN writers
// do; a square no pawn may take on says nothing of the position.
std::string toFen(const Position& p) {
  Position shown = p;
  if (p.ep >= 0) {
    bool usable = false;
    for (const Move& m : legalMovesOf(p)) {
      const char piece = p.board[static_cast<size_t>(m.from)];
      usable = usable || (m.to == p.ep && (piece == 'P' || piece == 'p'));
    }
    if (!usable) shown.ep = -1;
  }
  return placementAndRights(shown, false) + ' ' + std::to_string(p.halfmove) + ' ' +
         std::to_string(p.fullmove);
}

const int kKnight[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
const int kKing[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
const int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
const int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

char at(const Position& p, int r, int c) { return p.board[static_cast<size_t>(r * 8 + c)]; }

// Whether a piece of the given side attacks the square.
bool attacked(const Position& p, int sq, bool byWhite) {
  const int r = rowOf(sq);
  const int c = colOf(sq);
  auto is = [&](int rr, int cc, char whitePiece) {
    if (!onBoard(rr, cc)) return false;
    const char piece = at(p, rr, cc);
    return piece == (byWhite ? whitePiece : static_cast<char>(whitePiece - 'A' + 'a'));
  };
  const int pawnRow = byWhite ? r + 1 : r - 1;  // white pawns attack upwards
  if (is(pawnRow, c - 1, 'P') || is(pawnRow, c + 1, 'P')) return true;
  for (const auto& d : kKnight) {
    if (is(r + d[0], c + d[1], 'N')) return true;
  }
  for (const auto& d : kKing) {
    if (is(r + d[0], c + d[1], 'K')) return true;
  }
  auto slides = [&](const int(&dirs)[4][2], char slider) {
    for (const auto& d : dirs) {
      int rr = r + d[0];
      int cc = c + d[1];
      while (onBoard(rr, cc) && at(p, rr, cc) == '.') {
        rr += d[0];
        cc += d[1];
      }
      if (is(rr, cc, slider) || is(rr, cc, 'Q')) return true;
    }
    return false;
  };
  return slides(kDiagonal, 'B') || slides(kStraight, 'R');
}

int kingSquare(const Position& p, bool white) {
  for (int sq = 0; sq < 64; ++sq) {
    if (p.board[static_cast<size_t>(sq)] == (white ? 'K' : 'k')) return sq;
  }
  return -1;
}

bool inCheck(const Position& p) { return attacked(p, kingSquare(p, p.white), !p.white); }

// A position that can arise in a game: no pawn on the first or last rank, and the side that has
// just moved not left in check.
std::optional<Position> readFen(const std::string& fen) {
  const std::optional<Position> p = parseFen(fen);
  if (!p) return std::nullopt;
  for (int col = 0; col < 8; ++col) {
    for (const int row : {0, 7}) {
      if ((at(*p, row, col) | 0x20) == 'p') return std::nullopt;
    }
  }
  if (attacked(*p, kingSquare(*p, !p->white), p->white)) return std::nullopt;
  return p;
}

// The moves that follow each piece's pattern, whether or not they leave the own king attacked.
std::vector<Move> pseudoMoves(const Position& p) {
  std::vector<Move> out;
  const bool w = p.white;
  for (int sq = 0; sq < 64; ++sq) {
    const char piece = p.board[static_cast<size_t>(sq)];
    if (!ownedBy(piece, w)) continue;
    const int r = rowOf(sq);
    const int c = colOf(sq);
    auto add = [&](int to) {
      const bool promotes = (piece == 'P' && rowOf(to) == 0) || (piece == 'p' && rowOf(to) == 7);
      if (!promotes) {
        out.push_back({sq, to, 0});
        return;
      }
      for (const char promo : {'q', 'r', 'b', 'n'}) out.push_back({sq, to, promo});
    };
    // Empty or the opponent's: a square a piece may go to.
    auto free = [&](int rr, int cc) { return onBoard(rr, cc) && !ownedBy(at(p, rr, cc), w); };
    switch (piece) {
      case 'P':
      case 'p': {
        const int dir = w ? -1 : 1;
        const int startRow = w ? 6 : 1;
        if (onBoard(r + dir, c) && at(p, r + dir, c) == '.') {
          add((r + dir) * 8 + c);
          if (r == startRow && at(p, r + 2 * dir, c) == '.') add((r + 2 * dir) * 8 + c);
        }
        for (const int dc : {-1, 1}) {
          const int rr = r + dir;
          const int cc = c + dc;
          if (!onBoard(rr, cc)) continue;
          const char target = at(p, rr, cc);
          if (ownedBy(target, !w) || rr * 8 + cc == p.ep) add(rr * 8 + cc);
        }
        break;
      }
      case 'N':
      case 'n':
        for (const auto& d : kKnight) {
          if (free(r + d[0], c + d[1])) add((r + d[0]) * 8 + c + d[1]);
        }
        break;
      case 'K':
      case 'k':
        for (const auto& d : kKing) {
          if (free(r + d[0], c + d[1])) add((r + d[0]) * 8 + c + d[1]);
        }
        break;
      default: {
        const char kind = static_cast<char>(piece | 0x20);
        auto slide = [&](const int(&dirs)[4][2]) {
          for (const auto& d : dirs) {
            int rr = r + d[0];
            int cc = c + d[1];
            while (free(rr, cc)) {
              add(rr * 8 + cc);
              if (at(p, rr, cc) != '.') break;
              rr += d[0];
              cc += d[1];
            }
          }
        };
        if (kind == 'b' || kind == 'q') slide(kDiagonal);
        if (kind == 'r' || kind == 'q') slide(kStraight);
      }
    }
  }
  // Castling: the king and rook unmoved (the rights say so), the squares between them empty, and
  // the king neither in check nor crossing or landing on an attacked square.
  const int home = w ? 60 : 4;
  const char king = w ? 'K' : 'k';
  const char rook = w ? 'R' : 'r';
  const bool kingSide = p.castle[w ? 0 : 2];
  const bool queenSide = p.castle[w ? 1 : 3];
  if (p.board[static_cast<size_t>(home)] == king && !attacked(p, home, !w)) {
    auto empty = [&](int sq) { return p.board[static_cast<size_t>(sq)] == '.'; };
    if (kingSide && p.board[static_cast<size_t>(home + 3)] == rook && empty(home + 1) &&
        empty(home + 2) && !attacked(p, home + 1, !w) && !attacked(p, home + 2, !w))
      out.push_back({home, home + 2, 0});
    if (queenSide && p.board[static_cast<size_t>(home - 4)] == rook && empty(home - 1) &&
        empty(home - 2) && empty(home - 3) && !attacked(p, home - 1, !w) &&
        !attacked(p, home - 2, !w))
      out.push_back({home, home - 2, 0});
  }
  return out;
}

Position played(const Position& p, const Move& m) {
  Position n = p;
  const char piece = p.board[static_cast<size_t>(m.from)];
  const char captured = p.board[static_cast<size_t>(m.to)];
  const bool pawn = piece == 'P' || piece == 'p';
  if (pawn && m.to == p.ep && colOf(m.from) != colOf(m.to))
    n.board[static_cast<size_t>(rowOf(m.from) * 8 + colOf(m.to))] = '.';
  n.board[static_cast<size_t>(m.from)] = '.';
  n.board[static_cast<size_t>(m.to)] =
      m.promo ? (p.white ? static_cast<char>(m.promo - 'a' + 'A') : m.promo) : piece;
  if ((piece == 'K' || piece == 'k') && std::abs(m.to - m.from) == 2) {
    const bool kingSide = m.to > m.from;
    const int rookFrom = kingSide ? m.from + 3 : m.from - 4;
    const int rookTo = kingSide ? m.from + 1 : m.from - 1;
    n.board[static_cast<size_t>(rookTo)] = n.board[static_cast<size_t>(rookFrom)];
    n.board[static_cast<size_t>(rookFrom)] = '.';
  }
  if (piece == 'K') n.castle[0] = n.castle[1] = false;
  if (piece == 'k') n.castle[2] = n.castle[3] = false;
  const int corners[4] = {63, 56, 7, 0};  // the rooks' squares of K, Q, k, q
  for (int i = 0; i < 4; ++i) {
    if (m.from == corners[i] || m.to == corners[i]) n.castle[i] = false;
  }
  n.ep = pawn && std::abs(m.to - m.from) == 16 ? (m.from + m.to) / 2 : -1;
  n.halfmove = pawn || captured != '.' ? 0 : p.halfmove + 1;
  if (!p.white) ++n.fullmove;
  n.white = !p.white;
  return n;
}

bool leavesKingSafe(const Position& p, const Move& m) {
  const Position n = played(p, m);
  return !attacked(n, kingSquare(n, p.white), n.white);
}

std::vector<Move> legalMovesOf(const Position& p) {
  std::vector<Move> out;
  for (const Move& m : pseudoMoves(p)) {
    if (leavesKingSafe(p, m)) out.push_back(m);
  }
  return out;
}

QString uciOf(const Move& m) {
  QString text = QString::fromStdString(squareName(m.from) + squareName(m.to));
  if (m.promo) text += QLatin1Char(m.promo);
  return text;
}

// Kings alone, a king with one minor piece against a bare king, or bishops all on squares of one
// colour: nobody can be mated.
bool insufficientMaterial(const Position& p) {
  int minors = 0;
  int bishopColours[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq) {
    const char raw = p.board[static_cast<size_t>(sq)];
    const char piece = static_cast<char>(raw | 0x20);
    if (raw == '.' || piece == 'k') continue;
    if (piece == 'p' || piece == 'r' || piece == 'q') return false;
    ++minors;
    if (piece == 'b') ++bishopColours[(rowOf(sq) + colOf(sq)) % 2];
  }
  if (minors <= 1) return true;
  const int bishops = bishopColours[0] + bishopColours[1];
  return bishops == minors && (bishopColours[0] == 0 || bishopColours[1] == 0);
}

Position positionOf(const Json& state) {
  const auto it = state.find("fen");
  if (it != state.end() && it->is_string()) {
    if (const std::optional<Position> p = readFen(it->get<std::string>())) return *p;
  }
  return *readFen(kStart);
}

class ChessReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QStringLiteral("white"), QStringLiteral("black")};
  }

  QString winResult(int role, int) const override {
    return role == 0 ? QStringLiteral("white_wins") : QStringLiteral("black_wins");
  }

  Json initialState(const Json& config, int, QRandomGenerator&) const override {
    std::string fen = kStart;
    if (config.is_object() && config.contains("fen") && config["fen"].is_string() &&
        readFen(config["fen"].get<std::string>()))
      fen = toFen(*readFen(config["fen"].get<std::string>()));
    const Position p = *readFen(fen);
    return Json{{"fen", toFen(p)}, {"history", Json::array({positionKey(p)})}};
  }

  QStringList legalMoves(const Json& state, int) const override {
    QStringList out;
    if (outcome(state)) return out;
    for (const Move& m : legalMovesOf(positionOf(state))) out << uciOf(m);
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral("^([a-h][1-8])([a-h][1-8])([qrbn]?)$"));
    const QRegularExpressionMatch m = form.match(move.trimmed().toLower());
    if (!m.hasMatch()) return QStringLiteral("Tah se píše jako e2e4, s proměnou jako e7e8q");
    const Position p = positionOf(state);
    if (outcome(state)) return QStringLiteral("Partie skončila");
    if ((role == 0) != p.white) return QStringLiteral("Nejsi na tahu");
    const int from = squareOf(m.captured(1));
    const int to = squareOf(m.captured(2));
    const char promo = m.captured(3).isEmpty() ? 0 : m.captured(3)[0].toLatin1();
    if (!ownedBy(p.board[static_cast<size_t>(from)], p.white))
      return QStringLiteral("Na poli %1 nemáš figurku").arg(m.captured(1));
    std::optional<Move> chosen;
    bool patternFits = false;
    for (const Move& candidate : pseudoMoves(p)) {
      if (candidate.from != from || candidate.to != to) continue;
      if (candidate.promo && !promo)
        return QStringLiteral("Při proměně napiš figurku: q, r, b nebo n");
      if (candidate.promo != promo) continue;
      patternFits = true;
      if (leavesKingSafe(p, candidate)) chosen = candidate;
    }
    if (!chosen) {
      return patternFits ? QStringLiteral("Král by zůstal v šachu")
                         : QStringLiteral("Tak figurka táhnout nemůže");
    }
    const Position next = played(p, *chosen);
    state["fen"] = toFen(next);
    if (!state.contains("history") || !state["history"].is_array())
      state["history"] = Json::array();
    state["history"].push_back(positionKey(next));
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    const Position p = positionOf(state);
    if (legalMovesOf(p).empty()) {
      if (!inCheck(p))
        return RefereeOutcome{QStringLiteral("draw"), std::nullopt, QStringLiteral("stalemate")};
      const int winner = p.white ? 1 : 0;
      return RefereeOutcome{winResult(winner, 2), winner, QStringLiteral("checkmate")};
    }
    if (insufficientMaterial(p))
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt,
                            QStringLiteral("insufficient_material")};
    if (p.halfmove >= 100)
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt, QStringLiteral("fifty_moves")};
    const std::string key = positionKey(p);
    int seen = 0;
    for (const Json& earlier : state.value("history", Json::array())) {
      if (earlier.is_string() && earlier.get<std::string>() == key) ++seen;
    }
    if (seen >= 3)
      return RefereeOutcome{QStringLiteral("draw"), std::nullopt, QStringLiteral("repetition")};
    return std::nullopt;
  }

  Json moveFacts(const Json& state) const override {
    return Json{{"inCheck", inCheck(positionOf(state))}};
  }

  Json viewFor(const Json& state, int) const override { return toFen(positionOf(state)); }
};

}  // namespace chess_detail

std::unique_ptr<GameReferee> makeChessReferee() {
  return std::make_unique<chess_detail::ChessReferee>();
}

}  // namespace devserver::games
