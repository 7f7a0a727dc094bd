// Rendered QR codes read back by a real decoder (zbarimg), and the pixel grid they are drawn on.

#include <gtest/gtest.h>

#include <QDir>

#include "support/test_home.h"
#include "support/zbar_decode.h"
#include "utils/qr_code_image.h"

namespace {

// What zbarimg reads from the image, or an error text starting with "!".
std::string decode(const QImage& image) {
  const QString path = QDir(testing_support::testHome()).filePath(QStringLiteral("code.png"));
  if (!image.save(path)) return "! could not save the image";
  return testing_support::zbarDecodeFile(path);
}

}  // namespace

TEST(QrCodeImage, DecodesBackToTheText) {
  const QString cases[] = {
      QStringLiteral("K7M2QX9PLA"),
      QStringLiteral("abc-123_XYZ/?&#"),
      QStringLiteral("Nováková Žofie 🏕"),
      QString(300, u'7'),
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.toStdString());
    const QImage image = qr_code_image::render(text, 220);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(decode(image), text.toStdString());
  }
}

TEST(QrCodeImage, WholePixelsPerModuleWithinTheBox) {
  for (const int side : {220, 57, 10}) {
    SCOPED_TRACE(side);
    const QImage image = qr_code_image::render(QStringLiteral("K7M2QX9PLA"), side);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    // A version-1 symbol is 21 modules, 29 with the quiet zone.
    EXPECT_EQ(image.width() % 29, 0);
    EXPECT_LE(image.width(), std::max(side, 29));
    // The quiet zone is white, the finder pattern's corner dark.
    const int module = image.width() / 29;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(4 * module, 4 * module), QColor(Qt::black));
  }
}

TEST(QrCodeImage, NothingToDrawGivesANullImage) {
  EXPECT_TRUE(qr_code_image::render(QString(), 220).isNull());
  EXPECT_TRUE(qr_code_image::render(QString(5000, u'x'), 220).isNull());
}
