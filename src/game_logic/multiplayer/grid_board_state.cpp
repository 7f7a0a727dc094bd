/*
 * Turns the server's JSON text into row-major gomoku and reversi grids and remembers the cell
 * picked between two taps. Missing or broken JSON becomes an empty object, so both readers find no
 * "grid" in it and return their default empty board instead of reporting an error. PendingCell
 * works apart from the grids: it compares raw state texts and does not check that a tapped cell is
 * empty, so that is up to its caller.
 */
#include "game_logic/multiplayer/grid_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "game_logic/multiplayer/board_json_text.h"

namespace grid_board_detail {

QJsonObject objectOf(const std::optional<QString>& state) {
  if (!state) return {};
  const QJsonDocument document = QJsonDocument::fromJson(state->toUtf8());
  return document.isObject() ? document.object() : QJsonObject();
}

// A JSON number truncated to an integer; none for anything else or one beyond int.
std::optional<int> truncated(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = std::trunc(value.toDouble());
  // The bound lies below the largest int, 2147483647, so the cast below stays defined.
  if (!std::isfinite(number) || std::abs(number) > 1e9) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace grid_board_detail
using namespace grid_board_detail;

QString boardCellText(const QJsonValue& value) {
  if (value.isArray() || value.isObject())
    return QString::fromUtf8(
        QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
  return boardScalarText(value);
}

GomokuGrid GomokuGrid::read(const std::optional<QString>& state) {
  GomokuGrid grid;
  const QJsonObject object = objectOf(state);
  const QJsonValue size = object.value(QStringLiteral("size"));
  if (!size.isUndefined() && !size.isNull()) {
    const std::optional<int> n = truncated(size);
    if (!n || *n < kMinSize || *n > kMaxSize) return grid;
    grid.size = *n;
    // The list has to change together with size, because at() computes its index from size.
    grid.marks = QList<QString>(static_cast<qsizetype>(*n) * *n);
  }
  const QJsonValue entries = object.value(QStringLiteral("grid"));
  if (!entries.isArray()) return grid;
  for (const QJsonValue& entry : entries.toArray()) {
    const QJsonArray triple = entry.toArray();
    if (!entry.isArray() || triple.size() < 3) break;
    const std::optional<int> x = truncated(triple[0]);
    const std::optional<int> y = truncated(triple[1]);
    if (!x || !y) break;
    // A mark off the board is only skipped, while an unreadable entry ends the reading: x = 40
    // loses one mark, x = 1e10 loses all that follow as well.
    if (*x < 0 || *y < 0 || *x >= grid.size || *y >= grid.size) continue;
    // x is the column and y the row: [3, 2, "X"] on a board of 15 lands at 2 * 15 + 3 = 33. A
    // later entry for the same cell replaces the earlier one.
    grid.marks[*y * grid.size + *x] = triple[2].isNull() ? QString() : boardCellText(triple[2]);
  }
  return grid;
}

ReversiGrid ReversiGrid::read(const std::optional<QString>& state) {
  ReversiGrid grid;
  const QJsonValue rows = objectOf(state).value(QStringLiteral("grid"));
  if (!rows.isArray()) return grid;
  const QJsonArray list = rows.toArray();
  for (int row = 0; row < kSide && row < list.size(); ++row) {
    if (!list[row].isArray()) return grid;
    const QJsonArray cells = list[row].toArray();
    for (int col = 0; col < kSide && col < cells.size(); ++col) {
      const QString text = cells[col].isNull() ? QString() : boardCellText(cells[col]);
      grid.discs[row * kSide + col] = text.isEmpty()                ? Disc::none
                                      : text == QStringLiteral("W") ? Disc::white
                                                                    : Disc::black;
    }
  }
  return grid;
}

std::optional<QString> PendingCell::tap(int row, int col, bool canAct) {
  if (!canAct) return std::nullopt;
  const Cell tapped{row, col};
  if (_cell == tapped) {
    _cell.reset();
    // Zero-based and column first: row 2, column 5 is sent as "5,2", while header() shows it as
    // [6,3].
    return QStringLiteral("%1,%2").arg(col).arg(row);
  }
  _cell = tapped;
  return std::nullopt;
}

void PendingCell::takeState(const std::optional<QString>& state) {
  // The first state ever taken has nothing to be compared with, so it leaves a pick made before it
  // in place.
  if (_seenState && state != _state) _cell.reset();
  _state = state;
  _seenState = true;
}

QString PendingCell::header(const std::optional<QString>& role) const {
  if (_cell) {
    return QStringLiteral("Vybráno [%1,%2] — klikni znovu pro potvrzení")
        .arg(_cell->col + 1)
        .arg(_cell->row + 1);
  }
  return QStringLiteral("Hraješ jako ") + (role ? *role : QStringLiteral("?"));
}
