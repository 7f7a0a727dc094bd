#pragma once
// The first video input Qt Multimedia lists, its pictures as QImages on the UI thread.

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoSink>
#include <functional>

#include "platform/devices/device_module.h"

class QtCameraCapture : public CameraCapture {
 public:
  explicit QtCameraCapture(std::function<void(const QImage&)> frame);
  ~QtCameraCapture() override;

  void start() override { _camera.start(); }
  void stop() override { _camera.stop(); }
  bool isActive() const override { return _camera.isActive(); }

 private:
  QCamera _camera;
  QMediaCaptureSession _session;
  QVideoSink _sink;
};
