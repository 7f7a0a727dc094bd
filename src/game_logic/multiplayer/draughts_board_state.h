#pragma once
// What the draughts boards read from the server's state, the standard numbering of the dark
// squares and the path a move is built of. Captures, their obligation and crowning are the
// server's: the board only collects the squares the player taps.

#include <QList>
#include <QString>
#include <optional>

struct DraughtsSquare {
  int row = 0;
  int col = 0;
  bool operator==(const DraughtsSquare&) const = default;
};

// The two boards differ only in these.
struct DraughtsVariant {
  int side = 10;       // squares per side
  int darkPerRow = 5;  // dark squares in a row
  int glyphSize = 20;  // pixel size of the piece glyphs

  static DraughtsVariant international() { return {10, 5, 20}; }
  static DraughtsVariant czech() { return {8, 4, 24}; }
  // A dark square has an odd sum of row and column: the square at row 0, column 1 is number 1.
  static bool isDark(DraughtsSquare square) { return (square.row + square.col) % 2 == 1; }
  // The number of a dark square, counted from 1 row by row from the top left; none for a light
  // square or one off the board.
  std::optional<int> number(DraughtsSquare square) const;
};

// {"grid": rows of cells}, row 0 first; only the first side rows and side cells of each are read.
// A cell in its text form: "w"/"b" men, "W"/"B" kings, null or "" empty. Reading stops at the first
// row that is not a list: the squares not yet read stay empty.
struct DraughtsGrid {
  int side = 10;
  QList<QString> cells = QList<QString>(100);  // row-major

  const QString& at(int row, int col) const { return cells[row * side + col]; }
  static DraughtsGrid read(const std::optional<QString>& state, int side);
};

struct DraughtsPiece {
  bool white = false;
  bool king = false;
  // The piece's text; none for an empty one.
  static std::optional<DraughtsPiece> of(const QString& text);
  // White's pieces for the role "white", black's for any other (also none).
  static bool isOwn(const QString& text, const std::optional<QString>& role);
};

// The squares of one move in tap order: first the own piece, then each square it goes to. Tapping
// the last square again sends the path; the first again alone drops it.
class DraughtsPath {
 public:
  // The move text when this tap sends the path ("31-27", "28-19-10").
  std::optional<QString> tap(DraughtsSquare square, bool ownPiece, const DraughtsVariant& variant);
  void clear() { _squares.clear(); }
  const QList<DraughtsSquare>& squares() const { return _squares; }
  // The header's ending for a path of this length.
  QString hint() const;

 private:
  QList<DraughtsSquare> _squares;
};
