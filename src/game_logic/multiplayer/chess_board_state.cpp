/*
 * Reads the piece letters of a FEN record into an 8 by 8 grid, converts squares to and from their
 * names, and turns taps into moves. ChessTapMachine keeps just the selected square between taps;
 * the caller passes the tapped letter, the role and the legal moves each time. Moves are matched
 * as text such as "e2e4", so both squares go through chessSquareName before any comparison.
 */
#include "game_logic/multiplayer/chess_board_state.h"

const QString ChessGrid::kStartFen =
    QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

ChessGrid ChessGrid::read(const std::optional<QString>& fen) {
  ChessGrid grid;
  const QString record = fen.value_or(kStartFen);
  const QString placement = record.section(QLatin1Char(' '), 0, 0);
  const QStringList rows = placement.split(QLatin1Char('/'));
  for (int row = 0; row < kSide && row < rows.size(); ++row) {
    int col = 0;
    for (const QChar ch : rows[row]) {
      if (col >= kSide) break;
      // In the row "4P3" the 4 moves to column 4, the pawn lands there, and the 3 takes the column
      // to 8.
      if (ch.isDigit()) {
        // A digit skips that many squares; a run past the row's end just ends it.
        col += ch.digitValue();
        continue;
      }
      grid.squares[row][col] = QString(ch);
      ++col;
    }
  }
  return grid;
}

// The side to move comes from the record but the king from this grid, so both must stem from the
// same position.
std::optional<ChessSquare> ChessGrid::kingInCheck(const std::optional<QString>& fen,
                                                  bool inCheck) const {
  if (!inCheck) return std::nullopt;
  const QStringList fields = fen.value_or(kStartFen).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // A record without a second field counts as white to move; any text there but "w" means black.
  const bool white = fields.size() < 2 || fields[1] == QStringLiteral("w");
  const QString king = white ? QStringLiteral("K") : QStringLiteral("k");
  for (int row = 0; row < kSide; ++row) {
    for (int col = 0; col < kSide; ++col) {
      if (squares[row][col] == king) return ChessSquare{row, col};
    }
  }
  return std::nullopt;
}

QString chessSquareName(ChessSquare square) {
  return QString(QChar(u'a' + square.col)) + QString::number(8 - square.row);
}

std::optional<ChessSquare> chessSquareOf(const QString& name) {
  if (name.size() < 2) return std::nullopt;
  const QChar file = name[0];
  if (file < u'a' || file > u'h') return std::nullopt;
  // A second character that is no digit becomes rank 0 and so row 8, which the range check below
  // refuses. Characters after the second are ignored.
  const int rank = name[1].isDigit() ? name[1].digitValue() : 0;
  const int row = 8 - rank;
  if (row < 0 || row > 7) return std::nullopt;
  return ChessSquare{row, file.unicode() - u'a'};
}

QString chessPieceSymbol(const QString& letter) {
  static const QString letters = QStringLiteral("KQRBNPkqrbnp");
  static const QString symbols = QStringLiteral("♔♕♖♗♘♙♚♛♜♝♞♟");
  // The size test is needed because indexOf finds an empty text at 0, which would draw a king on
  // an empty square.
  const qsizetype at = letter.size() == 1 ? letters.indexOf(letter) : -1;
  return at < 0 ? letter : QString(symbols[at]);
}

bool chessIsWhitePiece(const QString& letter) {
  // An empty text equals its own upper case, so it has to be ruled out first.
  return !letter.isEmpty() && letter == letter.toUpper();
}

bool chessIsOwnPiece(const QString& letter, const std::optional<QString>& role) {
  if (letter.isEmpty() || !role) return false;
  if (*role == QStringLiteral("white")) return letter == letter.toUpper();
  if (*role == QStringLiteral("black")) return letter == letter.toLower();
  return false;
}

ChessTapMachine::Outcome ChessTapMachine::tap(ChessSquare square, const QString& letter,
                                              const std::optional<QString>& role,
                                              const QStringList& legalMoves) {
  if (!_selected) {
    if (chessIsOwnPiece(letter, role)) _selected = square;
    return {};
  }
  if (*_selected == square) {
    _selected.reset();
    return {};
  }
  // Another own piece takes over the selection, so a move onto one's own piece is never sent.
  if (chessIsOwnPiece(letter, role)) {
    _selected = square;
    return {};
  }
  const QString from = chessSquareName(*_selected);
  const QString to = chessSquareName(square);
  // The names are taken before this reset because it empties _selected. From here the selection is
  // gone, whether or not the move is legal.
  _selected.reset();
  if (!legalMoves.isEmpty()) {
    for (const QString& move : legalMoves) {
      // A five-character move carries the promotion piece at its end: "e7e8q" makes a tap from e7
      // to e8 ask for the piece. The plain four characters need not be in the list for that.
      if (move.size() == 5 && move.startsWith(from + to)) return {std::nullopt, {{from, to}}};
    }
    if (!legalMoves.contains(from + to)) return {};
  }
  return {from + to, std::nullopt};
}

bool ChessTapMachine::isTarget(ChessSquare square, const QStringList& legalMoves) const {
  if (!_selected) return false;
  const QString from = chessSquareName(*_selected);
  const QString to = chessSquareName(square);
  for (const QString& move : legalMoves) {
    // Comparing only characters 2 and 3 lets "e7e8q" mark e8 just as a four-character move would.
    // An empty list marks no square, although tap then still sends the move.
    if (move.size() >= 4 && move.startsWith(from) && move.mid(2, 2) == to) return true;
  }
  return false;
}
