#include "platform/devices/module/qt_camera_capture.h"

#include <QVideoFrame>

#include "platform/devices/module/qr_decoder.h"

QtCameraCapture::QtCameraCapture(std::function<void(const QImage&)> frame) {
  _session.setCamera(&_camera);
  _session.setVideoSink(&_sink);
  // The sink may report from the back-end's thread; its own thread (this one) gets the picture.
  QObject::connect(&_sink, &QVideoSink::videoFrameChanged, &_sink,
                   [frame = std::move(frame)](const QVideoFrame& video) {
                     const QImage image = videoFrameImage(video);
                     if (!image.isNull() && frame) frame(image);
                   });
}

QtCameraCapture::~QtCameraCapture() { _camera.stop(); }
