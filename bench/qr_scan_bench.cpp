// The camera's scan path, each figure a ratio to a yardstick measured in the same run:
//
// - a 1280 × 720 frame holding a code, taken the way a camera picture is (conversion to grey,
//   decode, the code taken out of the text), against the decoder library reading the same pixels
//   as they come with the same options; aim at most 1.5;
// - a code shown to a fake camera at 30 pictures a second, from the first picture to the code
//   being reported (median of 30), against one bare decode of that picture; aim at most 2.5. A
//   scanner that queued pictures instead of skipping them would fall further behind each run.

#include <ZXing/ReadBarcode.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "models/qr_scan_code.h"
#include "platform/camera_scanner/frame_scanner.h"
#include "platform/devices/module/qr_decoder.h"
#include "utils/qr_code_image.h"

namespace {

// A camera-sized picture: a grey, slightly textured room with the code a quarter of its height.
QImage cameraFrame(const QString& text) {
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(0x8a, 0x86, 0x80));
  QPainter painter(&frame);
  for (int y = 0; y < frame.height(); y += 9)
    painter.fillRect(0, y, frame.width(), 2, QColor(0x7e, 0x7a, 0x74));
  const QImage code = qr_code_image::render(text, 240);
  painter.drawImage(QPoint(620, 300), code);
  painter.end();
  return frame;
}

std::optional<QString> libraryRead(const QImage& frame) {
  const ZXing::ImageView view(frame.constBits(), frame.width(), frame.height(),
                              ZXing::ImageFormat::BGRX, static_cast<int>(frame.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

template <class F>
double microseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / repeats;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// From the first picture shown at 30 a second to the code reported, in microseconds.
double firstSightMicroseconds(const QImage& frame) {
  FrameScanner scanner([](const QImage& image) { return decodeQrCodeIn(image); });
  QElapsedTimer clock;
  double seen = -1;
  QObject::connect(&scanner, &FrameScanner::found, [&](const QString&) {
    if (seen < 0) seen = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
  });
  QTimer camera;
  camera.setTimerType(Qt::PreciseTimer);
  camera.setInterval(33);
  QObject::connect(&camera, &QTimer::timeout, [&] { scanner.submit(frame); });
  clock.start();
  scanner.submit(frame);
  camera.start();
  while (seen < 0 && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  camera.stop();
  // The worker may still hold a later picture: let it finish before the scanner goes.
  while (scanner.isDecoding()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString text = QStringLiteral("orvik://qr/STANOVISTE-12");
  const QImage frame = cameraFrame(text);
  if (!libraryRead(frame) || !decodeQrCodeIn(frame)) {
    std::fprintf(stderr, "qr_scan_bench: the test picture does not read\n");
    return 1;
  }

  constexpr int kRepeats = 40;
  const double bare = microseconds([&] { (void)libraryRead(frame); }, kRepeats);
  const double path = microseconds(
      [&] {
        const std::optional<QString> read = decodeQrCodeIn(frame);
        if (read) (void)extractQrCode(*read);
      },
      kRepeats);
  std::printf("%-40s %12s %12s %8s\n", "", "ours us", "yardstick", "ratio");
  std::printf("%-40s %12.0f %12.0f %8.2f   (aim <= 1.5)\n",
              "1280x720 frame: convert, decode, extract", path, bare, path / bare);

  std::vector<double> sights;
  for (int run = 0; run < 30; ++run) {
    const double us = firstSightMicroseconds(frame);
    if (us < 0) {
      std::fprintf(stderr, "qr_scan_bench: the fake camera's code was never reported\n");
      return 1;
    }
    sights.push_back(us);
  }
  const double oneDecode = median([&] {
    std::vector<double> single;
    for (int i = 0; i < 30; ++i)
      single.push_back(microseconds([&] { (void)libraryRead(frame); }, 1));
    return single;
  }());
  const double sight = median(sights);
  std::printf("%-40s %12.0f %12.0f %8.2f   (aim <= 2.5)\n",
              "30 fps camera: first picture to the code", sight, oneDecode, sight / oneDecode);
  return 0;
}
