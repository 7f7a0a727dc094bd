#pragma once
// The device's motion and field sensors as streams of readings. A stream that the device does not
// have fails to start (`start` answers false) and never reads anything; the desktop usually has
// none of them.

#include <QObject>
#include <memory>

enum class SensorKind {
  heading,        // degrees clockwise from north in x
  accelerometer,  // gravity along the device's axes in units of g: x across, y along, z through
  magnetometer,   // the field along the device's axes in µT
  pressure,       // the air pressure in hPa in x
};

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

// The system's sensor of that kind (so far none: see sensor_stream.cpp).
std::unique_ptr<SensorStream> createSystemSensor(SensorKind kind);

// A sensor that tests drive: it starts when `available`, and `read` delivers a reading while
// started.
class FakeSensorStream : public SensorStream {
  Q_OBJECT
 public:
  explicit FakeSensorStream(bool available = true) : _available(available) {}
  bool start() override {
    _running = _available;
    ++starts;
    return _available;
  }
  void stop() override { _running = false; }
  bool running() const { return _running; }
  void read(double x, double y = 0, double z = 0) {
    if (_running) emit reading(x, y, z);
  }
  int starts = 0;

 private:
  bool _available;
  bool _running = false;
};
