#include "platform/sensors/sensor_stream.h"

namespace {

// So far only this: no sensor of the device is read, every kind fails to start.
class AbsentSensorStream : public SensorStream {
 public:
  bool start() override { return false; }
  void stop() override {}
};

}  // namespace

std::unique_ptr<SensorStream> createSystemSensor(SensorKind) {
  return std::make_unique<AbsentSensorStream>();
}
