/*
 * Reads a draughts grid from JSON and collects tapped squares into a move written as square
 * numbers. DraughtsVariant::number decides which squares count, and DraughtsPath::tap refuses the
 * others before anything is stored. The path lives in _squares across taps: the first holds the
 * piece, the later ones its steps, and a repeated tap on the last square sends it.
 */
#include "game_logic/multiplayer/draughts_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "game_logic/multiplayer/grid_board_state.h"

std::optional<int> DraughtsVariant::number(DraughtsSquare square) const {
  if (square.row < 0 || square.col < 0 || square.row >= side || square.col >= side)
    return std::nullopt;
  // A light square has no number: it is no square a piece stands on.
  if (!isDark(square)) return std::nullopt;
  // Odd rows have their dark squares in even columns and even rows in odd ones, hence two
  // formulas. With four dark squares a row, (0, 1) is 1, (0, 7) is 4 and (1, 0) is 5.
  if (square.row % 2 == 1) return square.row * darkPerRow + square.col / 2 + 1;
  return square.row * darkPerRow + (square.col + 1) / 2;
}

DraughtsGrid DraughtsGrid::read(const std::optional<QString>& state, int side) {
  DraughtsGrid grid;
  grid.side = side;
  // Sized before any early return, so row * side + col is a valid index even when the state does
  // not read.
  grid.cells = QList<QString>(static_cast<qsizetype>(side) * side);
  if (!state) return grid;
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  if (!document.isObject()) return grid;
  const QJsonValue rows = document.object().value(QStringLiteral("grid"));
  if (!rows.isArray()) return grid;
  const QJsonArray list = rows.toArray();
  for (int row = 0; row < side && row < list.size(); ++row) {
    // A row that is no array ends the reading; it and the rows after it stay empty.
    if (!list[row].isArray()) break;
    const QJsonArray cells = list[row].toArray();
    for (int col = 0; col < side && col < cells.size(); ++col)
      grid.cells[row * side + col] = boardCellText(cells[col]);
  }
  return grid;
}

std::optional<DraughtsPiece> DraughtsPiece::of(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QString lower = text.toLower();
  // The second value is true when the text has an upper-case letter: "w" gives true and false, "B"
  // gives false and true.
  return DraughtsPiece{lower.startsWith(QLatin1Char('w')), text != lower};
}

bool DraughtsPiece::isOwn(const QString& text, const std::optional<QString>& role) {
  const QString lower = text.toLower();
  // Any role but "white", an absent one included, is matched against b.
  return lower.startsWith(role == QStringLiteral("white") ? QLatin1Char('w') : QLatin1Char('b'));
}

std::optional<QString> DraughtsPath::tap(DraughtsSquare square, bool ownPiece,
                                         const DraughtsVariant& variant) {
  // A light square is no square a piece goes to: taking it would send its dark neighbour.
  if (!variant.number(square)) return std::nullopt;
  if (_squares.isEmpty()) {
    if (ownPiece) _squares = {square};
    return std::nullopt;
  }
  // Tapping the lone start square again drops the selection; with further steps in the path, the
  // repeated tap below sends it.
  if (_squares.size() == 1 && _squares.first() == square) {
    _squares.clear();
    return std::nullopt;
  }
  if (_squares.size() > 1 && _squares.last() == square) {
    QStringList numbers;
    // The dereference relies on the check at the top, so the same variant must be passed for the
    // whole path. Squares numbered 9 and 14 give "9-14".
    for (const DraughtsSquare& step : _squares) numbers << QString::number(*variant.number(step));
    _squares.clear();
    return numbers.join(QLatin1Char('-'));
  }
  // The start can be exchanged for another own piece only while no step has been added.
  if (ownPiece && _squares.size() == 1) {
    _squares = {square};
    return std::nullopt;
  }
  if (_squares.contains(square)) return std::nullopt;
  _squares << square;
  return std::nullopt;
}

// The three texts follow the states of tap: nothing selected, a start alone, and a path that can
// be sent or extended.
QString DraughtsPath::hint() const {
  if (_squares.isEmpty()) return QStringLiteral(" — vyber svou figuru");
  if (_squares.size() == 1) return QStringLiteral(" — tap na cílové pole");
  return QStringLiteral(" — tap znovu na stejné pole = odeslat, nebo přidej další skok");
}
