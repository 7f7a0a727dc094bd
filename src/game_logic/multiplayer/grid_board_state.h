#pragma once
// What the gomoku and reversi boards read from the server's board state, and the pending cell
// both keep between the two taps of a move. The server referees everything else: these boards
// know no rule of the game, only where the marks are and which empty cell the player picked.

#include <QList>
#include <QString>
#include <optional>

class QJsonValue;

// A board cell in its text form: a text as it is, a number without a needless fraction, a list or
// object as compact JSON, null "".
QString boardCellText(const QJsonValue& value);

// Gomoku: {"size": n, "grid": [[x, y, mark], ...]}; a missing or unreadable state is an empty
// 15 × 15 board. Reading stops at the first entry that is not [number, number, any]: what was
// placed before it stands. A size outside 5 to 30 is no board anyone plays: the state then counts
// as malformed (an empty 15 × 15 board), so a stray number never builds millions of cells.
struct GomokuGrid {
  static constexpr int kDefaultSize = 15;
  static constexpr int kMinSize = 5;
  static constexpr int kMaxSize = 30;

  int size = kDefaultSize;
  QList<QString> marks = QList<QString>(kDefaultSize * kDefaultSize);  // row-major; "" is empty

  const QString& at(int row, int col) const { return marks[row * size + col]; }
  static GomokuGrid read(const std::optional<QString>& state);
};

// Reversi: {"grid": rows of cells}, row 0 first; only the first 8 rows and 8 cells of each are
// read. "W" (exactly) is white, any other non-empty text black, null or "" an empty square.
struct ReversiGrid {
  static constexpr int kSide = 8;
  enum class Disc { none, black, white };

  QList<Disc> discs = QList<Disc>(kSide * kSide, Disc::none);

  Disc at(int row, int col) const { return discs[row * kSide + col]; }
  static ReversiGrid read(const std::optional<QString>& state);
};

// The first tap on an empty cell picks it; a second tap on the same cell sends "<col>,<row>" and
// forgets it; a tap elsewhere moves the pick. A board state different from the last one seen
// drops the pick (the opponent has moved meanwhile); the same state keeps it.
class PendingCell {
 public:
  struct Cell {
    int row = 0;
    int col = 0;
    bool operator==(const Cell&) const = default;
  };

  // The move text when this tap confirms the pick; nothing happens while the player cannot act.
  std::optional<QString> tap(int row, int col, bool canAct);
  void takeState(const std::optional<QString>& state);
  const std::optional<Cell>& cell() const { return _cell; }
  // "Vybráno [col+1,row+1] — klikni znovu pro potvrzení" with a pick, else "Hraješ jako " and
  // the role as given (or "?").
  QString header(const std::optional<QString>& role) const;

 private:
  std::optional<Cell> _cell;
  std::optional<QString> _state;
  bool _seenState = false;
};
