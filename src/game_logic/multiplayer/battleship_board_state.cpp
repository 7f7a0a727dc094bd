/*
 * Decodes the two JSON board states into sets of cells, builds the player's fleet ship by ship and
 * turns two taps into a shot text. BattleshipStates::read parses the texts; BattleshipGrid::own
 * and attack then pass the objects' lists to shotsOf and shipCellsOf, which skip a bad entry and
 * keep the rest. ShipRecord::cells works out a ship's extent for decoding and placing alike. JSON
 * and shot texts put the column first while BattleshipCell puts the row first, so the order swaps
 * wherever one becomes the other.
 */
#include "game_logic/multiplayer/battleship_board_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <cmath>

namespace battleship_state_detail {

// A JSON number cut to an integer within the board's reach; none beyond it.
std::optional<int> cut(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = std::trunc(value.toDouble());
  // The bound keeps the cast defined and later sums such as x + i far from overflow. Truncation
  // goes toward zero, so 3.9 gives 3 and -0.5 gives 0.
  if (!std::isfinite(number) || std::abs(number) > 1000) return std::nullopt;
  return static_cast<int>(number);
}

bool inside(BattleshipCell cell) {
  return cell.row >= 0 && cell.col >= 0 && cell.row < ShipRecord::kSide &&
         cell.col < ShipRecord::kSide;
}

QSet<BattleshipCell> shotsOf(const QJsonValue& list) {
  QSet<BattleshipCell> out;
  // toArray gives an empty array for a value of another type, so a missing key yields an empty
  // set.
  for (const QJsonValue& entry : list.toArray()) {
    if (!entry.isArray() || entry.toArray().size() < 2) continue;
    const std::optional<int> x = cut(entry.toArray()[0]);
    const std::optional<int> y = cut(entry.toArray()[1]);
    // A shot off the board is none: it marks no cell, and a long list of them holds no memory.
    if (!x || !y) continue;
    // The entry [3, 7] is column 3 and row 7, hence the swapped order here.
    if (const BattleshipCell cell{*y, *x}; inside(cell)) out.insert(cell);
  }
  return out;
}

QSet<BattleshipCell> shipCellsOf(const QJsonValue& list) {
  QSet<BattleshipCell> out;
  for (const QJsonValue& entry : list.toArray()) {
    if (const std::optional<ShipRecord> ship = ShipRecord::read(entry)) {
      for (const BattleshipCell& cell : ship->cells()) out.insert(cell);
    }
  }
  return out;
}

}  // namespace battleship_state_detail
using namespace battleship_state_detail;

QList<BattleshipCell> ShipRecord::cells() const {
  QList<BattleshipCell> out;
  for (int i = 0; i < length; ++i)
    out << (horizontal ? BattleshipCell{y, x + i} : BattleshipCell{y + i, x});
  return out;
}

QJsonArray ShipRecord::toJson() const {
  return QJsonArray{x, y, length, horizontal ? QStringLiteral("h") : QStringLiteral("v")};
}

std::optional<ShipRecord> ShipRecord::read(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray array = value.toArray();
  if (array.size() < 3) return std::nullopt;
  const std::optional<int> x = cut(array[0]);
  const std::optional<int> y = cut(array[1]);
  const std::optional<int> length = cut(array[2]);
  // The length must be at least 1, as first() and last() below need a non-empty list.
  if (!x || !y || !length || *length < 1 || *length > kSide) return std::nullopt;
  const QJsonValue orientation = array.size() > 3 ? array[3] : QJsonValue();
  ShipRecord ship{*x, *y, *length, orientation.toString() != QStringLiteral("v")};
  // Only a record whose every cell lies on the board is drawn: a stray length never loops far.
  const QList<BattleshipCell> cells = ship.cells();
  // A ship is one straight run, so with both ends inside the board every cell between them is
  // inside too.
  if (!inside(cells.first()) || !inside(cells.last())) return std::nullopt;
  return ship;
}

BattleshipGrid BattleshipGrid::own(const std::optional<QJsonObject>& state) {
  BattleshipGrid grid;
  if (!state) return grid;
  grid.ships = shipCellsOf(state->value(QStringLiteral("ships")));
  grid.shots = shotsOf(state->value(QStringLiteral("shots")));
  grid.hits = shotsOf(state->value(QStringLiteral("hits")));
  return grid;
}

BattleshipGrid BattleshipGrid::attack(const std::optional<QJsonObject>& state) {
  BattleshipGrid grid;
  if (!state) return grid;
  grid.shots = shotsOf(state->value(QStringLiteral("shots")));
  grid.hits = shotsOf(state->value(QStringLiteral("hits")));
  grid.sunk = shipCellsOf(state->value(QStringLiteral("sunk")));
  return grid;
}

BattleshipStates BattleshipStates::read(const std::optional<QString>& own,
                                        const std::optional<QString>& opponent) {
  BattleshipStates states;
  // A missing own state is an empty own grid; only an own text that does not read drops both.
  if (own) {
    const QJsonDocument mine = QJsonDocument::fromJson(own->toUtf8());
    // Returning here leaves the opponent's state absent as well, even if its text would read.
    if (!mine.isObject()) return states;
    states.own = mine.object();
  }
  if (!opponent) return states;
  const QJsonDocument theirs = QJsonDocument::fromJson(opponent->toUtf8());
  if (theirs.isObject()) states.opponent = theirs.object();
  return states;
}

const QList<int>& FleetPlacement::lengths() {
  static const QList<int> fleet = {4, 3, 3, 2, 2, 2, 1, 1, 1, 1};
  return fleet;
}

FleetPlacement::Result FleetPlacement::place(int row, int col, bool horizontal) {
  // Must come before the length lookup: with all ten ships placed, the count would index past the
  // end of lengths().
  if (isComplete()) return Result::complete;
  const ShipRecord ship{col, row, lengths()[_ships.size()], horizontal};
  const QList<BattleshipCell> cells = ship.cells();
  // Nothing is stored until all checks pass, so a refused ship leaves the fleet as it was. The
  // first failing cell decides the result.
  for (const BattleshipCell& cell : cells) {
    if (cell.row > 9 || cell.col > 9 || cell.row < 0 || cell.col < 0) return Result::doesNotFit;
    if (_occupied.contains(cell)) return Result::occupied;
  }
  // Ships may not touch even at a corner, so all eight neighbours of each cell are looked up.
  // Neighbours off the board need no bounds test, since _occupied never holds them.
  for (const BattleshipCell& cell : cells) {
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        const BattleshipCell next{cell.row + dr, cell.col + dc};
        if (!cells.contains(next) && _occupied.contains(next)) return Result::touching;
      }
    }
  }
  _ships << ship;
  for (const BattleshipCell& cell : cells) _occupied.insert(cell);
  return Result::placed;
}

void FleetPlacement::undo() {
  if (_ships.isEmpty()) return;
  // Placed ships never share a cell, so this frees none that belongs to another ship. _ships and
  // _occupied must change together.
  for (const BattleshipCell& cell : _ships.takeLast().cells()) _occupied.remove(cell);
}

QJsonObject FleetPlacement::body() const {
  QJsonArray ships;
  for (const ShipRecord& ship : _ships) ships.append(ship.toJson());
  return QJsonObject{{QStringLiteral("ships"), ships}};
}

QString FleetPlacement::remaining() const {
  QStringList out;
  // With three ships placed this starts at index 3 and gives "2, 2, 2, 1, 1, 1, 1".
  for (qsizetype i = _ships.size(); i < lengths().size(); ++i) out << QString::number(lengths()[i]);
  return out.join(QStringLiteral(", "));
}

std::optional<QString> TargetPick::tap(BattleshipCell cell, bool canAct,
                                       const QSet<BattleshipCell>& shots) {
  // A refused tap leaves the current pick in place.
  if (!canAct || shots.contains(cell)) return std::nullopt;
  // This also holds when nothing is picked yet; a tap on a different cell moves the pick there
  // without firing.
  if (_cell != cell) {
    _cell = cell;
    return std::nullopt;
  }
  _cell.reset();
  return QString::number(cell.col) + QLatin1Char(',') + QString::number(cell.row);
}
