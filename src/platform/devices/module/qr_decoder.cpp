#include "platform/devices/module/qr_decoder.h"

#include <ZXing/ReadBarcode.h>

#include <array>

namespace {

std::optional<QString> readLuminance(const QImage& grey) {
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                              ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

}  // namespace

std::optional<QString> decodeQrCodeIn(const QImage& image) {
  if (image.isNull() || image.width() < 8 || image.height() < 8) return std::nullopt;
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  if (std::optional<QString> text = readLuminance(grey)) return text;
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
