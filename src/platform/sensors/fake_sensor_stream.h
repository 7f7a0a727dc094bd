#pragma once
// The sensor of tests. A stand-in for tests and the screens tool: the shipped client links none of
// the fakes.

#include "platform/sensors/sensor_stream.h"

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
