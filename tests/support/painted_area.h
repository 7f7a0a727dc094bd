#pragma once
// Where a picture of one plain colour ended up on a widget: the widget rendered now, and the box
// around every pixel of that colour. A served picture of a colour the theme never paints shows
// where, and how large, a view drew it.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdlib>

namespace testing_support {

inline QRect paintedArea(QWidget* widget, const QColor& color, int tolerance = 16) {
  const QImage shot = widget->grab().toImage();
  QRect box;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) <= tolerance &&
          std::abs(pixel.green() - color.green()) <= tolerance &&
          std::abs(pixel.blue() - color.blue()) <= tolerance) {
        box |= QRect(x, y, 1, 1);
      }
    }
  }
  return box;
}

// A PNG of one colour.
inline QByteArray plainPng(const QColor& color, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace testing_support
