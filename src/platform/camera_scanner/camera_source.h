#pragma once
// A camera as a stream of pictures, for reading QR codes from what it sees.
//
// The system's camera comes from the devices module (the first video input Qt Multimedia lists);
// tests show pictures through FakeCameraSource. A source is started and stopped from the UI thread
// and reports each new picture there.

#include <QImage>
#include <QObject>
#include <memory>

class CameraSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~CameraSource() override = default;

  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

 signals:
  void frame(const QImage& image);
};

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

// The machine's camera, or null when the devices module lists none (or cannot be opened).
std::unique_ptr<CameraSource> systemCameraSource();
