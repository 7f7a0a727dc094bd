#pragma once
// The device's motion and field sensors as streams of readings. A stream that the device does not
// have fails to start (`start` answers false) and never reads anything; the desktop usually has
// none of them. The system's sensors are read through Qt Sensors in the devices module
// (platform/devices/device_module.h), opened at the first start; Qt's stand-in back-ends, which
// read constants on any PC, count as no sensor.

#include <QObject>
#include <memory>

enum class SensorKind {
  heading,  // degrees clockwise from north in x
  // Gravity included, along the device's axes in units of g (1 g = 9.80665 m/s²): x across, y
  // along, z through the screen. Flat on its back z is near +1; held upright y is near +1.
  accelerometer,
  magnetometer,  // the field along the device's axes in µT
  pressure,      // the air pressure in hPa in x
};

class DeviceModule;

class SensorStream : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Starts the readings; false when the device has no such sensor.
  virtual bool start() = 0;
  virtual void stop() = 0;

 signals:
  void reading(double x, double y, double z);
};

// The system's sensor of that kind; it fails to start where the machine has none of that kind.
std::unique_ptr<SensorStream> createSystemSensor(SensorKind kind);
// The same over `module` instead of the process's devices module (tests hand its implementation
// in); `module` outlives the stream.
std::unique_ptr<SensorStream> createSystemSensor(SensorKind kind, DeviceModule& module);
