/*
 * Joins the devices module's camera to the CameraSource interface. The module hands pictures to a
 * callback, which passes them to the source's report() and so to its frame signal; start and stop
 * go the other way, to the capture the source owns.
 */
#include <QPointer>

#include "platform/camera_scanner/camera_source.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

namespace {

// The devices module's camera as a source.
class ModuleCameraSource : public CameraSource {
 public:
  void setCapture(std::unique_ptr<CameraCapture> capture) { _capture = std::move(capture); }
  void start() override {
    if (_capture) _capture->start();
  }
  void stop() override {
    if (_capture) _capture->stop();
  }
  bool isActive() const override { return _capture && _capture->isActive(); }
  void report(const QImage& image) { emit frame(image); }

 private:
  std::unique_ptr<CameraCapture> _capture;
};

}  // namespace

std::unique_ptr<CameraSource> systemCameraSource() {
  try {
    DeviceModule& module = deviceModule();
    if (!module.hasVideoInput()) return nullptr;
    auto source = std::make_unique<ModuleCameraSource>();
    // The callback must exist before the capture does, so the source is made first; the guarded
    // pointer turns a picture arriving after the source is gone into nothing.
    QPointer<ModuleCameraSource> target(source.get());
    std::unique_ptr<CameraCapture> capture = module.openCamera([target](const QImage& image) {
      if (target) target->report(image);
    });
    if (!capture) return nullptr;
    source->setCapture(std::move(capture));
    return source;
  } catch (const DeviceModuleUnavailable&) {
    return nullptr;
  }
}
