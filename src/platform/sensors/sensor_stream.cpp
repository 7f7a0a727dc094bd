/*
 * Reads the machine's sensors through the devices module and passes the values on as reading()
 * signals. Both factories only wrap a way to get the module; start() calls it, makes the reader
 * once and keeps it for later starts. Readings then arrive through a callback that needs the
 * stream to exist and be running.
 */
#include "platform/sensors/sensor_stream.h"

#include <QPointer>
#include <functional>

#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

// A sensor of the devices module, made at the first start so that making the stream loads nothing.
class SystemSensorStream : public SensorStream {
 public:
  SystemSensorStream(SensorKind kind, std::function<DeviceModule&()> module)
      : _kind(kind), _module(std::move(module)) {}

  bool start() override {
    if (!_reader) {
      // The callback holds a guarded pointer, so a reading that comes after the stream is gone is
      // dropped instead of reaching a dead object.
      QPointer<SystemSensorStream> self(this);
      try {
        _reader = _module().createSensor(static_cast<SensorReader::Kind>(_kind),
                                         [self](double x, double y, double z) {
                                           if (self && self->_running) emit self->reading(x, y, z);
                                         });
      } catch (const DeviceModuleUnavailable&) {
        // Without the module there is no sensor to read (the loader says why).
        return false;
      }
      // _reader stays null after a failed attempt, so the next start() asks the module again.
      if (!_reader) return false;
    }
    _running = _reader->start();
    return _running;
  }

  void stop() override {
    // Cleared before the reader stops, so that a reading delivered during its stop() is dropped.
    _running = false;
    if (_reader) _reader->stop();
  }

 private:
  SensorKind _kind;
  std::function<DeviceModule&()> _module;
  std::unique_ptr<SensorReader> _reader;
  bool _running = false;
};

// start() casts one enum to the other by number, so their values must match.
static_assert(int(SensorKind::heading) == int(SensorReader::Kind::heading) &&
              int(SensorKind::accelerometer) == int(SensorReader::Kind::accelerometer) &&
              int(SensorKind::magnetometer) == int(SensorReader::Kind::magnetometer) &&
              int(SensorKind::pressure) == int(SensorReader::Kind::pressure));

}  // namespace

std::unique_ptr<SensorStream> createSystemSensor(SensorKind kind) {
  return std::make_unique<SystemSensorStream>(kind,
                                              []() -> DeviceModule& { return deviceModule(); });
}

std::unique_ptr<SensorStream> createSystemSensor(SensorKind kind, DeviceModule& module) {
  return std::make_unique<SystemSensorStream>(kind,
                                              [&module]() -> DeviceModule& { return module; });
}
