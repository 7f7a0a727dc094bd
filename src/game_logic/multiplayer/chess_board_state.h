#pragma once
// What the chess board reads from the server's position and how two taps become a move. The
// server referees the game: the board knows where the pieces stand, which are the player's own
// and which moves the server listed as legal, nothing of the rules themselves.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct ChessSquare {
  int row = 0;  // 0 is rank 8
  int col = 0;  // 0 is file a
  bool operator==(const ChessSquare&) const = default;
};

struct ChessGrid {
  static constexpr int kSide = 8;
  static const QString kStartFen;

  // FEN piece letters; an empty text is an empty square.
  std::array<std::array<QString, kSide>, kSide> squares;

  const QString& at(int row, int col) const { return squares[row][col]; }
  // The placement field of a FEN record (a missing record is the starting position): rows it does
  // not describe stay empty, a row's squares beyond the eighth are dropped.
  static ChessGrid read(const std::optional<QString>& fen);
  // The square of the side to move's king when that side is in check; none without a king.
  std::optional<ChessSquare> kingInCheck(const std::optional<QString>& fen, bool inCheck) const;
};

// "e2" for (6, 4); reversed by chessSquareOf, which refuses what names no square.
QString chessSquareName(ChessSquare square);
std::optional<ChessSquare> chessSquareOf(const QString& name);
// The figurine of a FEN letter; a letter outside the twelve stands for itself.
QString chessPieceSymbol(const QString& letter);
bool chessIsWhitePiece(const QString& letter);
// A piece of the player playing that role ("white" or "black"; any other role owns none).
bool chessIsOwnPiece(const QString& letter, const std::optional<QString>& role);

// The two taps of a move. The first picks one of the player's pieces, the second names the target:
// a move the legal list does not hold is dropped, a move onto a promotion asks for the piece, any
// other goes out as from and to. An empty legal list lets the server decide every move.
class ChessTapMachine {
 public:
  struct Outcome {
    std::optional<QString> move;                           // four characters, to send
    std::optional<std::pair<QString, QString>> promotion;  // from and to, to ask for the piece
  };

  Outcome tap(ChessSquare square, const QString& letter, const std::optional<QString>& role,
              const QStringList& legalMoves);
  void clear() { _selected.reset(); }
  const std::optional<ChessSquare>& selected() const { return _selected; }
  // A legal move from the selected square ends there.
  bool isTarget(ChessSquare square, const QStringList& legalMoves) const;

 private:
  std::optional<ChessSquare> _selected;
};
