// What the picture quizzes paint, read back from offscreen pictures: the mosaic's cover with its
// cleared tiles, a picture turned by quarter turns, and the blur against ImageMagick's
// `convert -gaussian-blur` on the same picture.

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "screens/games/pictures/mosaic_plugin.h"
#include "screens/games/pictures/picture_blur.h"
#include "screens/games/pictures/picture_grid_view.h"

namespace {

TEST(MosaicCover, DarkGreyExceptOverUncoveredTilesAndGoneOnceAnswered) {
  const QColor picture(0xE5, 0x39, 0x35), cover(0x42, 0x42, 0x42);
  const auto paint = [&](const QSet<int>& uncovered, bool answered) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(picture);
    QPainter painter(&image);
    paintMosaicCover(painter, QRectF(0, 0, 120, 120), 4, uncovered, answered);
    return image;
  };
  const QImage covered = paint({0, 6, 15}, false);
  for (int tile = 0; tile < 16; ++tile) {
    const bool shown = tile == 0 || tile == 6 || tile == 15;
    const int x0 = (tile % 4) * 30, y0 = (tile / 4) * 30;
    // The tile's corners and middle, so a cleared rectangle of the wrong size shows too.
    for (const QPoint& at :
         {QPoint(x0 + 1, y0 + 1), QPoint(x0 + 15, y0 + 15), QPoint(x0 + 28, y0 + 28)})
      EXPECT_EQ(covered.pixelColor(at).rgb(), (shown ? picture : cover).rgb())
          << tile << " at " << at.x() << "," << at.y();
  }
  const QImage answered = paint({0}, true);
  for (const QPoint& at : {QPoint(45, 15), QPoint(105, 105), QPoint(15, 15)})
    EXPECT_EQ(answered.pixelColor(at).rgb(), picture.rgb());
}

TEST(FittedPicture, QuarterTurnsTurnThePictureClockwise) {
  // A picture twice as wide as high: red at the left, blue at the right.
  QImage source(20, 10, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::blue);
  QPainter(&source).fillRect(0, 0, 10, 10, Qt::red);
  struct Case {
    int turns;
    QPoint red, blue, empty;
  };
  // Fitted into 40 × 40: upright 40 × 20 in the middle band; turned once the left edge is on top.
  const Case cases[] = {{0, {10, 20}, {30, 20}, {20, 5}},
                        {1, {20, 10}, {20, 30}, {5, 20}},
                        {2, {30, 20}, {10, 20}, {20, 35}},
                        {3, {20, 30}, {20, 10}, {35, 20}}};
  for (const Case& c : cases) {
    QImage box(40, 40, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::white);
    QPainter painter(&box);
    drawFittedPicture(painter, QRectF(0, 0, 40, 40), source, c.turns);
    painter.end();
    EXPECT_EQ(box.pixelColor(c.red).rgb(), QColor(Qt::red).rgb()) << c.turns;
    EXPECT_EQ(box.pixelColor(c.blue).rgb(), QColor(Qt::blue).rgb()) << c.turns;
    EXPECT_EQ(box.pixelColor(c.empty).rgb(), QColor(Qt::white).rgb()) << c.turns;
  }
}

// A picture with hard edges, fine stripes and smooth parts, so that a blur of the wrong width or
// shape shows.
QImage blurTestPicture() {
  QImage picture(380, 380, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixelColor(x, y,
                            QColor((x * 2) % 256, (y * 3 + x) % 256, ((x / 7 + y / 5) % 2) * 255));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 200, 60));
  painter.drawEllipse(QPointF(190, 170), 70, 50);
  painter.setBrush(QColor(250, 250, 240));
  painter.drawRect(150, 230, 90, 30);
  painter.setBrush(Qt::black);
  painter.drawRect(200, 120, 12, 150);
  return picture;
}

// PSNR over the RGB channels inside `area`.
double blurPsnr(const QImage& a, const QImage& b, const QRect& area) {
  double squared = 0;
  qint64 count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      for (const double d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue()}) {
        squared += d * d;
        ++count;
      }
    }
  const double mse = squared / double(count);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(PictureBlur, MatchesImageMagicksGaussianBlurAwayFromTheBorder) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  ASSERT_FALSE(convert.isEmpty()) << "ImageMagick's convert is missing: run scripts/install-deps";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage picture = blurTestPicture();
  const QString input = dir.filePath(QStringLiteral("picture.png"));
  ASSERT_TRUE(picture.save(input));
  for (const double sigma : {20.0, 40.0}) {
    const QString output = dir.filePath(QStringLiteral("blurred_%1.png").arg(sigma));
    QProcess process;
    process.start(convert, {input, QStringLiteral("-gaussian-blur"),
                            QStringLiteral("0x%1").arg(sigma), output});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage peer(output);
    ASSERT_EQ(peer.size(), picture.size());

    const QImage ours = gaussianBlurred(picture, sigma);
    ASSERT_EQ(ours.size(), picture.size());
    const int border = int(std::ceil(3 * sigma));
    const QRect inside = picture.rect().adjusted(border, border, -border, -border);
    EXPECT_GE(blurPsnr(ours, peer, inside), 35.0) << sigma;
    // The picture itself is far from its blur there: the comparison has teeth.
    EXPECT_LT(blurPsnr(picture, peer, inside), 25.0) << sigma;
  }
}

TEST(PictureBlur, KeepsTransparencyAndFlatAreas) {
  // A flat colour stays that colour; no blur gives the picture back.
  QImage flat(50, 40, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(30, 140, 220));
  const QImage blurred = gaussianBlurred(flat, 6.5);
  for (const QPoint& at : {QPoint(0, 0), QPoint(25, 20), QPoint(49, 39)})
    EXPECT_EQ(blurred.pixelColor(at), QColor(30, 140, 220));
  EXPECT_EQ(gaussianBlurred(flat, 0), flat);
  // A picture on a transparent ground: its blurred edge fades in alpha, not into black.
  QImage sticker(60, 60, QImage::Format_ARGB32_Premultiplied);
  sticker.fill(Qt::transparent);
  QPainter(&sticker).fillRect(20, 20, 20, 20, QColor(255, 200, 0));
  const QColor edge = gaussianBlurred(sticker, 4).pixelColor(19, 30);
  EXPECT_GT(edge.alpha(), 40);
  EXPECT_LT(edge.alpha(), 215);
  EXPECT_EQ(edge.red(), 255);
  EXPECT_NEAR(edge.green(), 200, 2);
}

}  // namespace
