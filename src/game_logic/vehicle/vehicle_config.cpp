/*
 * Builds the vehicle catalogue once, on first use, and serves it by id or in selector order. The
 * table's rows become a map, and the ordered list is then copied out of that map by a separate
 * list of ids, so a new vehicle needs both a row and an entry there. Both containers are constant
 * function-local statics, so references to them stay valid while the program runs normally.
 */
#include "game_logic/vehicle/vehicle_config.h"

namespace {

// The initialisation is positional: the arguments must follow the field order of VehicleConfig.
// Most are plain doubles, so two swapped values would still compile.
VehicleConfig vehicle(const char* id, const char* name, char32_t emoji, double width, double height,
                      double wheelRadius, double torque, double maxSpeed, double chassisDensity,
                      double wheelDensity, double wheelFriction, double linearDamping,
                      double angularDamping, quint32 body, quint32 accent, quint32 wheel,
                      int unlockDistance, double fuelConsumption) {
  return VehicleConfig{QString::fromLatin1(id),
                       QString::fromUtf8(name),
                       QString::fromUcs4(&emoji, 1),
                       width,
                       height,
                       wheelRadius,
                       torque,
                       maxSpeed,
                       chassisDensity,
                       wheelDensity,
                       wheelFriction,
                       linearDamping,
                       angularDamping,
                       body,
                       accent,
                       wheel,
                       unlockDistance,
                       fuelConsumption};
}

// Each id must match a row of the table exactly. The order follows the unlock distances: 0, 60,
// 150, 300, 500, 750, 1100.
const char* const kOrder[] = {"jeep", "monster", "motorka", "traktor", "formule", "tank", "raketa"};

}  // namespace

const QMap<QString, VehicleConfig>& vehicleConfigs() {
  static const QMap<QString, VehicleConfig> configs = [] {
    // Reading the jeep's row: a 2.2 × 0.65 m chassis, 0.42 m wheels, 150 N·m, 14 rad/s, available
    // from distance 0. Burning 0.032 of a tank per second empties a full one in 1 / 0.032 = 31.25
    // s of gas at multiplier 1.0.
    const QList<VehicleConfig> all = {
        vehicle("jeep", "Jeep", 0x1F699, 2.2, 0.65, 0.42, 150.0, 14.0, 2.0, 2.5, 0.9, 0.1, 1.0,
                0xFF1565C0, 0xFF42A5F5, 0xFF212121, 0, 0.032),
        vehicle("monster", "Monster Truck", 0x1F69B, 2.8, 0.8, 0.65, 220.0, 10.0, 3.0, 4.0, 1.0,
                0.12, 1.5, 0xFF2E7D32, 0xFF66BB6A, 0xFF1A237E, 60, 0.048),
        vehicle("motorka", "Motorka", 0x1F3CD, 1.6, 0.5, 0.38, 100.0, 20.0, 1.2, 1.8, 0.85, 0.05,
                0.5, 0xFFC62828, 0xFFEF9A9A, 0xFF424242, 150, 0.024),
        vehicle("traktor", "Traktor", 0x1F69C, 2.5, 0.9, 0.55, 280.0, 8.0, 5.0, 5.0, 1.1, 0.2, 2.0,
                0xFFE65100, 0xFFFF8F00, 0xFF212121, 300, 0.058),
        vehicle("formule", "Formule", 0x1F3CE, 2.4, 0.4, 0.32, 180.0, 24.0, 1.0, 1.5, 0.75, 0.05,
                0.8, 0xFFE53935, 0xFFFF8A80, 0xFF37474F, 500, 0.042),
        vehicle("tank", "Tank", 0x1FA96, 3.2, 1.0, 0.48, 380.0, 7.0, 8.0, 6.0, 1.2, 0.3, 3.0,
                0xFF558B2F, 0xFF827717, 0xFF33691E, 750, 0.068),
        vehicle("raketa", "Raketový vozík", 0x1F680, 1.8, 0.45, 0.3, 450.0, 38.0, 0.8, 1.2, 0.6,
                0.02, 0.3, 0xFF880E4F, 0xFFE91E63, 0xFF4A148C, 1100, 0.062),
    };
    QMap<QString, VehicleConfig> map;
    // Inserting an id twice would keep the later row. The map iterates by id, "formule" first, so
    // it cannot supply the selector order.
    for (const VehicleConfig& config : all) map.insert(config.id, config);
    return map;
  }();
  return configs;
}

const QList<VehicleConfig>& vehiclesOrdered() {
  static const QList<VehicleConfig> ordered = [] {
    QList<VehicleConfig> list;
    // value() gives a default record, with an empty id and zero sizes, for an id the map lacks, so
    // a misspelt entry would show up as a blank vehicle.
    for (const char* id : kOrder) list << vehicleConfigs().value(QString::fromLatin1(id));
    return list;
  }();
  return ordered;
}

const VehicleConfig* findVehicleConfig(const QString& id) {
  const auto it = vehicleConfigs().constFind(id);
  // The pointer leads into the static map, so the caller must not delete it. The lookup is exact,
  // including case.
  return it == vehicleConfigs().constEnd() ? nullptr : &*it;
}
