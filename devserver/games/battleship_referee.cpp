// Battleship for two on 10 × 10 grids: each player first places a fleet of ten ships (lengths 4,
// 3, 3, 2, 2, 2, 1, 1, 1, 1) in straight lines that do not touch, not even at a corner; then they
// take turns firing one shot at the other's grid. Whoever first sinks the whole opposing fleet
// wins.
//
// State: {"fleets": [per player the ship records [x, y, length, "h"|"v"] or null], "shots": [per
// player the shots [x, y] that player fired], "seed": the source of the bot's fleet}. A move is
// the target's column, "," and row ("3,7"); the set-up is {"ships": [ten ship records]} (an empty
// object draws a random fleet). Each player sees their own fleet and, of the other's, only the
// ships already sunk.

#include <QRegularExpression>
#include <QSet>
#include <array>
#include <variant>

#include "devserver/games/game_referee.h"

namespace devserver::games {

namespace battleship_detail {

constexpr int kSize = 10;
const std::array<int, 10> kFleet = {4, 3, 3, 2, 2, 2, 1, 1, 1, 1};

struct Ship {
  int x;
  int y;
  int length;
  bool vertical;
  QList<int> cells() const {
    QList<int> out;
    for (int i = 0; i < length; ++i) out << (vertical ? (y + i) * kSize + x : y * kSize + x + i);
    return out;
  }
  Json record() const { return Json::array({x, y, length, vertical ? "v" : "h"}); }
};

// Two ships touch when any of their cells are the same or neighbours, diagonals included.
bool touches(const Ship& a, const Ship& b) {
  for (const int p : a.cells()) {
    for (const int q : b.cells()) {
      if (std::abs(p / kSize - q / kSize) <= 1 && std::abs(p % kSize - q % kSize) <= 1) return true;
    }
  }
  return false;
}

std::optional<Ship> shipOf(const Json& record) {
  if (!record.is_array() || record.size() != 4) return std::nullopt;
  for (size_t i = 0; i < 3; ++i) {
    if (!record[i].is_number()) return std::nullopt;
  }
  const Json& orientation = record[3];
  if (!orientation.is_null() && orientation != "h" && orientation != "v") return std::nullopt;
  return Ship{static_cast<int>(record[0].get<double>()), static_cast<int>(record[1].get<double>()),
              static_cast<int>(record[2].get<double>()), orientation == "v"};
}

// The fleet's ships, or why they are no fleet.
std::variant<QList<Ship>, QString> fleetOf(const Json& records) {
  if (!records.is_array() || records.size() != kFleet.size())
    return QStringLiteral("Flotila má deset lodí");
  QList<Ship> ships;
  QList<int> lengths;
  QSet<int> taken;
  for (const Json& record : records) {
    const std::optional<Ship> ship = shipOf(record);
    if (!ship) return QStringLiteral("Loď je [x, y, délka, \"h\" nebo \"v\"]");
    const int endX = ship->x + (ship->vertical ? 0 : ship->length - 1);
    const int endY = ship->y + (ship->vertical ? ship->length - 1 : 0);
    if (ship->x < 0 || ship->y < 0 || ship->length < 1 || endX >= kSize || endY >= kSize)
      return QStringLiteral("Loď se nevejde na desku");
    for (const Ship& earlier : ships) {
      if (touches(*ship, earlier)) return QStringLiteral("Lodě se nesmí dotýkat");
    }
    ships << *ship;
    lengths << ship->length;
  }
  std::sort(lengths.begin(), lengths.end(), std::greater<>());
  if (!std::equal(lengths.begin(), lengths.end(), kFleet.begin()))
    return QStringLiteral("Flotila má lodě délek 4, 3, 3, 2, 2, 2, 1, 1, 1, 1");
  return ships;
}

QList<Ship> shipsOf(const Json& records) {
  const auto fleet = fleetOf(records);
  return std::holds_alternative<QList<Ship>>(fleet) ? std::get<QList<Ship>>(fleet) : QList<Ship>();
}

QSet<int> cellsShot(const Json& shots) {
  QSet<int> out;
  for (const Json& shot : shots) out.insert(shot[1].get<int>() * kSize + shot[0].get<int>());
  return out;
}

// A fleet placed at random: each ship tried at random places until it fits, all over again in
// the rare case that the earlier ships leave it no room.
Json randomFleet(QRandomGenerator& random) {
  for (;;) {
    QList<Ship> ships;
    for (const int length : kFleet) {
      for (int attempt = 0; attempt < 200; ++attempt) {
        const bool vertical = random.bounded(2) == 1;
        const int x = random.bounded(vertical ? kSize : kSize - length + 1);
        const int y = random.bounded(vertical ? kSize - length + 1 : kSize);
        const Ship ship{x, y, length, vertical};
        if (std::none_of(ships.begin(), ships.end(),
                         [&](const Ship& other) { return touches(ship, other); })) {
          ships << ship;
          break;
        }
      }
    }
    if (ships.size() == static_cast<qsizetype>(kFleet.size())) {
      Json records = Json::array();
      for (const Ship& ship : ships) records.push_back(ship.record());
      return records;
    }
  }
}

class BattleshipReferee : public GameReferee {
 public:
  QStringList roles(int) const override {
    return {QStringLiteral("player1"), QStringLiteral("player2")};
  }

  Json initialState(const Json&, int, QRandomGenerator& random) const override {
    return Json{{"fleets", {nullptr, nullptr}},
                {"shots", {Json::array(), Json::array()}},
                {"seed", random.generate()}};
  }

  bool needsSetup() const override { return true; }

  std::optional<QString> applySetup(Json& state, int role, const Json& setup) const override {
    if (!state["fleets"][static_cast<size_t>(role)].is_null())
      return QStringLiteral("Lodě už jsou rozmístěné");
    Json records;
    if (setup.empty()) {
      QRandomGenerator random(state.value("seed", 0u) + static_cast<quint32>(role));
      records = randomFleet(random);
    } else {
      const auto it = setup.find("ships");
      if (it == setup.end()) return QStringLiteral("Chybí lodě");
      const auto fleet = fleetOf(*it);
      if (const QString* why = std::get_if<QString>(&fleet)) return *why;
      records = Json::array();
      for (const Ship& ship : std::get<QList<Ship>>(fleet)) records.push_back(ship.record());
    }
    state["fleets"][static_cast<size_t>(role)] = records;
    return std::nullopt;
  }

  bool setupComplete(const Json& state) const override {
    return !state["fleets"][0].is_null() && !state["fleets"][1].is_null();
  }

  QStringList legalMoves(const Json& state, int role) const override {
    QStringList out;
    if (outcome(state)) return out;
    const QSet<int> shot = cellsShot(state["shots"][static_cast<size_t>(role)]);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (!shot.contains(y * kSize + x)) out << QStringLiteral("%1,%2").arg(x).arg(y);
      }
    }
    return out;
  }

  std::optional<QString> apply(Json& state, int role, const QString& move,
                               QRandomGenerator&) const override {
    static const QRegularExpression form(QStringLiteral(R"(^(\d),(\d)$)"));
    const QRegularExpressionMatch m = form.match(move);
    if (!m.hasMatch()) return QStringLiteral("Střela má tvar sloupec,řádek (0 až 9)");
    const int x = m.captured(1).toInt();
    const int y = m.captured(2).toInt();
    Json& shots = state["shots"][static_cast<size_t>(role)];
    if (cellsShot(shots).contains(y * kSize + x)) return QStringLiteral("Sem už jsi střílel");
    shots.push_back(Json::array({x, y}));
    return std::nullopt;
  }

  std::optional<RefereeOutcome> outcome(const Json& state) const override {
    for (int role = 0; role < 2; ++role) {
      const QList<Ship> target = shipsOf(state["fleets"][static_cast<size_t>(1 - role)]);
      if (target.isEmpty()) return std::nullopt;
      const QSet<int> shot = cellsShot(state["shots"][static_cast<size_t>(role)]);
      const bool all = std::all_of(target.begin(), target.end(), [&](const Ship& ship) {
        const QList<int> cells = ship.cells();
        return std::all_of(cells.begin(), cells.end(), [&](int c) { return shot.contains(c); });
      });
      if (all) return RefereeOutcome{winResult(role, 2), role};
    }
    return std::nullopt;
  }

  // Each player's own fleet and the other's sunk ships; the seed with nobody.
  Json viewFor(const Json& state, int role) const override {
    Json out = state;
    out.erase("seed");
    for (int r = 0; r < 2; ++r) {
      if (r != role) out["fleets"][static_cast<size_t>(r)] = sunkShips(state, r);
    }
    return out;
  }

  std::optional<std::pair<Json, Json>> privateBoards(const Json& state, int role) const override {
    if (role < 0 || role > 1) return std::nullopt;
    const size_t mine = static_cast<size_t>(role);
    const size_t theirs = static_cast<size_t>(1 - role);
    const Json& fleet = state["fleets"][mine];
    const Json& incoming = state["shots"][theirs];
    const Json& outgoing = state["shots"][mine];
    Json own{{"ships", fleet.is_null() ? Json::array() : fleet},
             {"shots", incoming},
             {"hits", hitsOf(incoming, state["fleets"][mine])}};
    Json other{{"shots", outgoing},
               {"hits", hitsOf(outgoing, state["fleets"][theirs])},
               {"sunk", sunkShips(state, 1 - role)}};
    return std::pair{own, other};
  }

 private:
  static Json hitsOf(const Json& shots, const Json& fleet) {
    QSet<int> occupied;
    for (const Ship& ship : shipsOf(fleet)) {
      for (const int c : ship.cells()) occupied.insert(c);
    }
    Json out = Json::array();
    for (const Json& shot : shots) {
      if (occupied.contains(shot[1].get<int>() * kSize + shot[0].get<int>())) out.push_back(shot);
    }
    return out;
  }

  // The ships of `owner` that the other player has hit in every cell.
  static Json sunkShips(const Json& state, int owner) {
    const QSet<int> shot = cellsShot(state["shots"][static_cast<size_t>(1 - owner)]);
    Json out = Json::array();
    for (const Ship& ship : shipsOf(state["fleets"][static_cast<size_t>(owner)])) {
      const QList<int> cells = ship.cells();
      if (std::all_of(cells.begin(), cells.end(), [&](int c) { return shot.contains(c); }))
        out.push_back(ship.record());
    }
    return out;
  }
};

}  // namespace battleship_detail

std::unique_ptr<GameReferee> makeBattleshipReferee() {
  return std::make_unique<battleship_detail::BattleshipReferee>();
}

}  // namespace devserver::games
