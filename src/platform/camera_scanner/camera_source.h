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

// The machine's camera, or null when the devices module lists none (or cannot be opened).
std::unique_ptr<CameraSource> systemCameraSource();
