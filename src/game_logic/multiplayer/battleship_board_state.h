#pragma once
// The battleship fleet as the setup page places it, and what the two grids of the board read from
// the server's states. The server keeps both fleets and decides hits, sunk ships and the winner;
// the client only checks that its own fleet fits before sending it.

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct BattleshipCell {
  int row = 0;
  int col = 0;
  bool operator==(const BattleshipCell&) const = default;
};
inline size_t qHash(const BattleshipCell& cell, size_t seed = 0) {
  return ::qHash(cell.row * 16 + cell.col, seed);
}

// [x, y, length, "h" | "v"]: x the column and y the row of the left or top end.
struct ShipRecord {
  static constexpr int kSide = 10;
  int x = 0;
  int y = 0;
  int length = 1;
  bool horizontal = true;

  QList<BattleshipCell> cells() const;
  QJsonArray toJson() const;
  // A record from the server: numbers cut to integers, a null orientation horizontal. A record that
  // does not lie inside the board (length 1 to 10, every cell 0 to 9) is malformed: none.
  static std::optional<ShipRecord> read(const QJsonValue& value);
};

// The cells of one grid, each set read from a key of the state ("ships", "shots", "hits", "sunk").
struct BattleshipGrid {
  QSet<BattleshipCell> ships;
  QSet<BattleshipCell> shots;
  QSet<BattleshipCell> hits;
  QSet<BattleshipCell> sunk;

  bool isMiss(BattleshipCell cell) const { return shots.contains(cell) && !hits.contains(cell); }
  // The own grid: its ships, the shots at it and their hits.
  static BattleshipGrid own(const std::optional<QJsonObject>& state);
  // The attack grid: the player's shots, their hits and the opponent's sunk ships; never a ship
  // still afloat.
  static BattleshipGrid attack(const std::optional<QJsonObject>& state);
};

// Both board states, decoded in one guarded step: a missing or unreadable own text leaves both
// absent; an unreadable opponent's text leaves only that one absent.
struct BattleshipStates {
  std::optional<QJsonObject> own;
  std::optional<QJsonObject> opponent;
  static BattleshipStates read(const std::optional<QString>& own,
                               const std::optional<QString>& opponent);
};

// The ten ships of the fleet, placed in order.
class FleetPlacement {
 public:
  static const QList<int>& lengths();  // 4, 3, 3, 2, 2, 2, 1, 1, 1, 1
  enum class Result { placed, doesNotFit, occupied, touching, complete };

  // The next ship with its first cell at (row, col).
  Result place(int row, int col, bool horizontal);
  void undo();
  bool isComplete() const { return _ships.size() == lengths().size(); }
  int nextIndex() const { return static_cast<int>(_ships.size()); }
  const QList<ShipRecord>& ships() const { return _ships; }
  bool isOccupied(BattleshipCell cell) const { return _occupied.contains(cell); }
  // {"ships": [records in placement order]}
  QJsonObject body() const;
  // The lengths still to place, "4, 3, 3".
  QString remaining() const;

 private:
  QList<ShipRecord> _ships;
  QSet<BattleshipCell> _occupied;
};

// The attack grid's pick: a first tap on a cell not yet shot picks it, a second tap on it fires.
class TargetPick {
 public:
  // The shot text "x,y" when this tap fires.
  std::optional<QString> tap(BattleshipCell cell, bool canAct, const QSet<BattleshipCell>& shots);
  void clear() { _cell.reset(); }
  const std::optional<BattleshipCell>& cell() const { return _cell; }

 private:
  std::optional<BattleshipCell> _cell;
};
