/*
 * Turns Qt Sensors readings into plain numbers for a callback, up to three per reading. The
 * factory at the end first looks for a back-end that measures something, then builds the matching
 * Qt sensor, binds it to that back-end and hands it to a reader. From then on each change the
 * sensor signals is converted to the stream's unit and passed on. Nothing is delivered until the
 * reader is started.
 */
#include "platform/devices/module/qt_sensor_reader.h"

#include <QAccelerometer>
#include <QCompass>
#include <QMagnetometer>
#include <QPressureSensor>
#include <QSensor>

namespace {

// Standard gravity: Qt reads accelerations in m/s², the sensor streams in units of g.
constexpr double kStandardGravity = 9.80665;

QByteArray sensorType(SensorReader::Kind kind) {
  switch (kind) {
    case SensorReader::Kind::heading:
      return QCompass::sensorType;
    case SensorReader::Kind::accelerometer:
      return QAccelerometer::sensorType;
    case SensorReader::Kind::magnetometer:
      return QMagnetometer::sensorType;
    case SensorReader::Kind::pressure:
      return QPressureSensor::sensorType;
  }
  return {};
}

std::unique_ptr<QSensor> makeSensor(SensorReader::Kind kind) {
  switch (kind) {
    case SensorReader::Kind::heading:
      return std::make_unique<QCompass>();
    case SensorReader::Kind::accelerometer: {
      auto sensor = std::make_unique<QAccelerometer>();
      // Gravity included: the level reads the device's tilt from it.
      sensor->setAccelerationMode(QAccelerometer::Combined);
      return sensor;
    }
    case SensorReader::Kind::magnetometer: {
      auto sensor = std::make_unique<QMagnetometer>();
      // The geomagnetic field, as a compass calibration check wants it.
      sensor->setReturnGeoValues(true);
      return sensor;
    }
    case SensorReader::Kind::pressure:
      return std::make_unique<QPressureSensor>();
  }
  return nullptr;
}

// Owns the sensor and converts its readings. `kind` must be the one the sensor was made for, since
// deliver() casts to the concrete Qt class by it, unchecked.
class QtSensorReader : public SensorReader {
 public:
  QtSensorReader(Kind kind, std::unique_ptr<QSensor> sensor, Reading reading)
      : _kind(kind), _sensor(std::move(sensor)), _reading(std::move(reading)) {
    QObject::connect(_sensor.get(), &QSensor::readingChanged, _sensor.get(), [this] { deliver(); });
  }
  // Members are destroyed in reverse order, the callback before the sensor, so the sensor is
  // stopped while both still exist.
  ~QtSensorReader() override { _sensor->stop(); }

  bool start() override { return _sensor->start(); }
  void stop() override { _sensor->stop(); }

 private:
  void deliver() {
    if (!_reading) return;
    switch (_kind) {
      case Kind::heading: {
        const auto* r = static_cast<QCompass*>(_sensor.get())->reading();
        // A heading is a single value, in degrees; the two unused places are filled with 0.
        if (r) _reading(r->azimuth(), 0, 0);
        return;
      }
      case Kind::accelerometer: {
        const auto* r = static_cast<QAccelerometer*>(_sensor.get())->reading();
        // An axis reading 9.80665 m/s² is passed on as 1.
        if (r)
          _reading(r->x() / kStandardGravity, r->y() / kStandardGravity, r->z() / kStandardGravity);
        return;
      }
      case Kind::magnetometer: {
        // Tesla to µT.
        const auto* r = static_cast<QMagnetometer*>(_sensor.get())->reading();
        // For example, 0.00005 T becomes 50 µT.
        if (r) _reading(r->x() * 1e6, r->y() * 1e6, r->z() * 1e6);
        return;
      }
      case Kind::pressure: {
        // Pa to hPa.
        const auto* r = static_cast<QPressureSensor*>(_sensor.get())->reading();
        // For example, 101325 Pa becomes 1013.25 hPa.
        if (r) _reading(r->pressure() / 100.0, 0, 0);
        return;
      }
    }
  }

  Kind _kind;
  std::unique_ptr<QSensor> _sensor;
  Reading _reading;
};

}  // namespace

std::optional<QByteArray> realSensorBackend(const QList<QByteArray>& identifiers) {
  // The list's order decides between several real back-ends; an empty list gives none.
  for (const QByteArray& id : identifiers)
    if (!id.startsWith("dummy.") && !id.startsWith("generic.")) return id;
  return std::nullopt;
}

std::unique_ptr<SensorReader> createQtSensor(SensorReader::Kind kind,
                                             SensorReader::Reading reading) {
  const std::optional<QByteArray> backend =
      realSensorBackend(QSensor::sensorsForType(sensorType(kind)));
  if (!backend) return nullptr;
  std::unique_ptr<QSensor> sensor = makeSensor(kind);
  sensor->setIdentifier(*backend);
  if (!sensor->connectToBackend()) return nullptr;
  return std::make_unique<QtSensorReader>(kind, std::move(sensor), std::move(reading));
}
