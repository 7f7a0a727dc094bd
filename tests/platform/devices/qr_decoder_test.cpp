// The devices module's QR decoder and camera: codes in pictures and in camera frames of the pixel
// formats cameras give (RGB and YUV), pictures without a code, and no camera on a machine that
// lists no video input.

#include "platform/devices/module/qr_decoder.h"

#include <gtest/gtest.h>

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>

#include "platform/devices/module/qt_device_module.h"
#include "utils/qr_code_image.h"

namespace {

// `text` as a QR code on a grey 640 × 480 picture.
QImage codePicture(const QString& text) {
  QImage picture(640, 480, QImage::Format_ARGB32);
  picture.fill(QColor(0x90, 0x90, 0x90));
  QPainter painter(&picture);
  painter.drawImage(QPoint(180, 100), qr_code_image::render(text, 280));
  return picture;
}

QVideoFrame rgbFrame(const QImage& picture) {
  QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_BGRA8888));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  for (int y = 0; y < picture.height(); ++y) {
    std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y),
                static_cast<size_t>(picture.width()) * 4);
  }
  frame.unmap();
  return frame;
}

// NV12: a plane of luminance, then one of interleaved chroma at half the size (grey: 128).
QVideoFrame yuvFrame(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  QVideoFrame frame(QVideoFrameFormat(picture.size(), QVideoFrameFormat::Format_NV12));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  for (int y = 0; y < grey.height(); ++y) {
    std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), grey.constScanLine(y),
                static_cast<size_t>(grey.width()));
  }
  for (int y = 0; y < grey.height() / 2; ++y) {
    std::memset(frame.bits(1) + y * frame.bytesPerLine(1), 128, static_cast<size_t>(grey.width()));
  }
  frame.unmap();
  return frame;
}

TEST(QrDecoder, ReadsCodesInPicturesAndInCameraFramesOfEachKind) {
  const QString text = QStringLiteral("orvik://qr/LES-1");
  const QImage picture = codePicture(text);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(decodeQrCodeIn(picture), text);
  EXPECT_EQ(qtDeviceModule().decodeQrCode(picture), text);

  const struct {
    const char* kind;
    QVideoFrame frame;
  } frames[] = {{"RGB", rgbFrame(picture)}, {"YUV", yuvFrame(picture)}};
  for (const auto& f : frames) {
    ASSERT_TRUE(f.frame.isValid()) << f.kind;
    const QImage seen = videoFrameImage(f.frame);
    ASSERT_EQ(seen.size(), picture.size()) << f.kind;
    EXPECT_EQ(decodeQrCodeIn(seen), text) << f.kind;
  }

  QImage blank(640, 480, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(decodeQrCodeIn(blank), std::nullopt);
  EXPECT_EQ(decodeQrCodeIn(QImage()), std::nullopt);
  EXPECT_EQ(videoFrameImage(QVideoFrame()), QImage());
}

TEST(QrDecoder, AMachineWithoutAVideoInputOpensNoCamera) {
  DeviceModule& module = qtDeviceModule();
  EXPECT_EQ(module.hasVideoInput(), !QMediaDevices::videoInputs().isEmpty());
  if (module.hasVideoInput()) GTEST_SKIP() << "this machine has a camera";
  EXPECT_EQ(module.openCamera([](const QImage&) {}), nullptr);
}

}  // namespace
