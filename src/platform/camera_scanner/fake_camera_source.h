#pragma once
// The camera of tests. A stand-in for tests and the screens tool: the shipped client links none of
// the fakes.

#include "platform/camera_scanner/camera_source.h"

// Pictures the test shows, reported only while started.
class FakeCameraSource : public CameraSource {
  Q_OBJECT
 public:
  using CameraSource::CameraSource;

  void start() override { _active = true; }
  void stop() override { _active = false; }
  bool isActive() const override { return _active; }
  // Reports `image` as the camera's next picture when started; returns whether it did.
  bool show(const QImage& image) {
    if (!_active) return false;
    emit frame(image);
    return true;
  }

 private:
  bool _active = false;
};
