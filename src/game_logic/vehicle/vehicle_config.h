#pragma once
// The vehicles of the driving games: one immutable record per vehicle and the constant catalogue
// of seven. Sizes in metres, torque in N·m, speeds in rad/s, densities in kg/m²; colours as
// 0xAARRGGBB. Saved games and results carry only the id.

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

struct VehicleConfig {
  QString id;
  QString name;   // Czech only: the names are the same in every language
  QString emoji;  // one code point, no variation selector
  double chassisWidth = 0;
  double chassisHeight = 0;
  double wheelRadius = 0;
  double motorTorque = 0;  // of the driven rear wheel under gas
  double maxSpeed = 0;     // of the rear wheel under gas
  double chassisDensity = 0;
  double wheelDensity = 0;
  double wheelFriction = 0;
  double linearDamping = 0;
  double angularDamping = 0;
  quint32 bodyColor = 0;
  quint32 accentColor = 0;
  quint32 wheelColor = 0;
  int unlockDistance = 0;  // best hill-climber distance in whole metres from which it can be chosen
  double fuelConsumption = 0;  // share of a full tank burnt per second of gas at multiplier 1.0
};

// The catalogue by id.
const QMap<QString, VehicleConfig>& vehicleConfigs();
// The seven in the order selectors show them (rising unlock distance): jeep, monster, motorka,
// traktor, formule, tank, raketa.
const QList<VehicleConfig>& vehiclesOrdered();
// The vehicle of `id`, or none.
const VehicleConfig* findVehicleConfig(const QString& id);
