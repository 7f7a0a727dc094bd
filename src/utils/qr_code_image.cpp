#include "utils/qr_code_image.h"

#include <qrencode.h>

#include <QDebug>
#include <QLibrary>
#include <QPainter>
#include <algorithm>
#include <memory>

namespace qr_code_image {

namespace {

// libqrencode is opened at the first code, not linked: a start then neither loads nor relocates it.
struct QrEncoder {
  decltype(&QRcode_encodeData) encodeData = nullptr;
  decltype(&QRcode_free) free = nullptr;
};

const QrEncoder& encoder() {
  static const QrEncoder opened = [] {
    QrEncoder found;
    // Kept to the end of the run: a QLibrary going away does not unload its library.
    static QLibrary library(QStringLiteral("qrencode"), 4);
    found.encodeData =
        reinterpret_cast<decltype(&QRcode_encodeData)>(library.resolve("QRcode_encodeData"));
    found.free = reinterpret_cast<decltype(&QRcode_free)>(library.resolve("QRcode_free"));
    if (!found.encodeData || !found.free) {
      qWarning().noquote() << QStringLiteral("QR codes cannot be drawn: ") + library.errorString();
      found = {};
    }
    return found;
  }();
  return opened;
}

struct QrCodeDeleter {
  void operator()(QRcode* code) const { encoder().free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeDeleter>;

QrCodePtr encode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.isEmpty() || !encoder().encodeData) return nullptr;
  // The 8-bit mode takes the bytes as they are, so any text (a NUL included) round-trips.
  return QrCodePtr(encoder().encodeData(static_cast<int>(bytes.size()),
                                        reinterpret_cast<const unsigned char*>(bytes.constData()),
                                        0, QR_ECLEVEL_M));
}

}  // namespace

QImage render(const QString& text, int maxSidePixels) {
  const QrCodePtr code = encode(text);
  if (!code) return {};
  const int modules = code->width + 2 * kQuietZoneModules;
  const int scale = std::max(1, maxSidePixels / modules);
  const int side = modules * scale;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Bit 0 of each byte tells a dark module; the other bits are the encoder's bookkeeping.
      if (code->data[y * code->width + x] & 1) {
        painter.drawRect((x + kQuietZoneModules) * scale, (y + kQuietZoneModules) * scale, scale,
                         scale);
      }
    }
  }
  return image;
}

}  // namespace qr_code_image
