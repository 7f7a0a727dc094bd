#include "platform/devices/module/qr_decoder.h"

#include <ZXing/ReadBarcode.h>

#include <QSysInfo>

#include <array>

namespace {

std::optional<QString> read(const ZXing::ImageView& view) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

std::optional<QString> readLuminance(const QImage& grey) {
  return read(ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                               ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine())));
}

// The decoder reads 32-bit pixels itself; Qt's conversion to grey of a camera-sized picture takes
// longer than the decode. The pixels of these formats are 0xAARRGGBB words.
std::optional<QString> readAsTheyCome(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
      const ZXing::ImageFormat words = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                           ? ZXing::ImageFormat::BGRX
                                           : ZXing::ImageFormat::XRGB;
      return read(ZXing::ImageView(image.constBits(), image.width(), image.height(), words,
                                   static_cast<int>(image.bytesPerLine())));
    }
    case QImage::Format_Grayscale8:
      return readLuminance(image);
    default:
      return readLuminance(image.convertToFormat(QImage::Format_Grayscale8));
  }
}

}  // namespace

std::optional<QString> decodeQrCodeIn(const QImage& image) {
  if (image.isNull() || image.width() < 8 || image.height() < 8) return std::nullopt;
  if (std::optional<QString> text = readAsTheyCome(image)) return text;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // A blurred or noisy code often reads at half the size (the scaling averages the noise out),
  // a small one in a large frame at twice the size.
  constexpr std::array<double, 2> kScales{0.5, 2.0};
  for (const double scale : kScales) {
    const QSize size(static_cast<int>(grey.width() * scale),
                     static_cast<int>(grey.height() * scale));
    if (size.width() < 8 || size.height() < 8 || size.width() > 4096 || size.height() > 4096) {
      continue;
    }
    if (std::optional<QString> text =
            readLuminance(grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))) {
      return text;
    }
  }
  return std::nullopt;
}

QImage videoFrameImage(const QVideoFrame& frame) {
  if (!frame.isValid()) return {};
  return frame.toImage();
}
