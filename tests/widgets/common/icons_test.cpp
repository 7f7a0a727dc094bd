// Material icons by name: a known name draws its glyph from the system's icon font, in the colour
// asked for; an unknown name draws nothing and is reported as unknown; the style suffixes of the
// icon names fall back to the font's one style.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "widgets/common/icons.h"

namespace {

// Pixels of `pixmap` that are not fully transparent.
int inkOf(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return ink;
}

TEST(MaterialIcons, KnownNamesDrawTheirGlyphInTheirColour) {
  for (const char* name : {"wifi_off", "arrow_back", "person_add", "cloud_done", "watch_off",
                           "copy_all", "qr_code", "notifications_none", "sports_esports"}) {
    SCOPED_TRACE(name);
    const QString icon = QString::fromLatin1(name);
    EXPECT_TRUE(hasMaterialIcon(icon));
    const QPixmap pixmap = materialIconPixmap(icon, 24, QColor(0xD3, 0x2F, 0x2F));
    const int ink = inkOf(pixmap);
    // A glyph, not a filled box and not a blank.
    EXPECT_GT(ink, 24);
    EXPECT_LT(ink, 24 * 24);
    // Opaque pixels carry the colour asked for.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    bool coloured = false;
    for (int y = 0; y < 24 && !coloured; ++y) {
      for (int x = 0; x < 24 && !coloured; ++x) {
        const QRgb px = image.pixel(x, y);
        coloured = qAlpha(px) == 255 && qRed(px) == 0xD3 && qGreen(px) == 0x2F;
      }
    }
    EXPECT_TRUE(coloured);
  }
  // Different names give different pictures.
  EXPECT_NE(materialIconPixmap(QStringLiteral("add"), 24, Qt::black).toImage(),
            materialIconPixmap(QStringLiteral("close"), 24, Qt::black).toImage());
}

TEST(MaterialIcons, UnknownNamesDrawNothing) {
  for (const char* name : {"no_such_icon", "", "WIFI_OFF", "wifi off"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(hasMaterialIcon(QString::fromLatin1(name)));
    EXPECT_EQ(inkOf(materialIconPixmap(QString::fromLatin1(name), 24, Qt::black)), 0);
  }
  // Drawing an unknown icon into a painter leaves what is there.
  QPixmap canvas(24, 24);
  canvas.fill(Qt::white);
  const QImage before = canvas.toImage();
  {
    QPainter p(&canvas);
    paintMaterialIcon(p, u"no_such_icon", QRectF(0, 0, 24, 24), Qt::black);
  }
  EXPECT_EQ(canvas.toImage(), before);
  // The button icon of an unknown name is empty but safe to use.
  EXPECT_EQ(inkOf(makeMaterialIcon(QStringLiteral("no_such_icon"), Qt::black).pixmap(24, 24)), 0);
}

// A button's icon is drawn at the size asked for, never above the size it was made for, in its
// colour when enabled and faded when disabled.
TEST(MaterialIcons, ButtonIconsDrawAtTheirSizeAndFadeWhenDisabled) {
  const QIcon icon = makeMaterialIcon(QStringLiteral("add"), QColor(0x12, 0x34, 0x56), 24);
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
  EXPECT_EQ(icon.actualSize(QSize(48, 48)), QSize(24, 24));
  EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
  EXPECT_EQ(icon.pixmap(QSize(64, 40)).size(), QSize(24, 24));
  // The same picture as the plain pixmap of that size.
  EXPECT_EQ(icon.pixmap(QSize(24, 24)).toImage(),
            materialIconPixmap(QStringLiteral("add"), 24, QColor(0x12, 0x34, 0x56)).toImage());
  const QImage disabled =
      icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  int strongest = 0;
  for (int y = 0; y < disabled.height(); ++y) {
    for (int x = 0; x < disabled.width(); ++x)
      strongest = qMax(strongest, qAlpha(disabled.pixel(x, y)));
  }
  EXPECT_GT(strongest, 0);
  EXPECT_LE(strongest, 0.38 * 255 + 1);
  // Painted straight into a larger rectangle, the glyph is centred and shows.
  QPixmap canvas(40, 40);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    icon.paint(&p, QRect(0, 0, 40, 40));
  }
  EXPECT_GT(inkOf(canvas), 24);
}

// The font has one style: rounded and sharp names are the plain icon; an outlined name is the
// font's own outline where it has one, else the plain icon's silhouette drawn as a line, its middle
// left empty.
TEST(MaterialIcons, StyleSuffixesFallBackToThePlainIconAndOutlinedOnesStayHollow) {
  const auto picture = [](const char* name) {
    return materialIconPixmap(QString::fromLatin1(name), 48, Qt::black).toImage();
  };
  const QImage plain = picture("shield");
  for (const char* name : {"shield_rounded", "shield_sharp"}) {
    EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(name))) << name;
    EXPECT_EQ(picture(name), plain) << name;
  }
  EXPECT_EQ(picture("star_outlined"), picture("star_outline"));
  for (const char* name : {"shield_outlined", "hexagon_outlined", "circle_outlined"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(name)));
    QString base = QString::fromLatin1(name);
    base.chop(9);
    const QImage filled = picture(base.toLatin1().constData());
    const QImage hollow = picture(name);
    EXPECT_EQ(qAlpha(filled.pixel(24, 24)), 255);
    EXPECT_EQ(qAlpha(hollow.pixel(24, 24)), 0);
    const int ink = inkOf(QPixmap::fromImage(hollow));
    EXPECT_GT(ink, 48);
    EXPECT_LT(ink, inkOf(QPixmap::fromImage(filled)));
  }
  EXPECT_FALSE(hasMaterialIcon(QStringLiteral("no_such_icon_outlined")));
}

// The icon label draws its picture when first shown, the same picture as the pixmap, and keeps its
// size either way.
TEST(MaterialIcons, IconLabelsDrawWhenFirstShown) {
  QWidget window;
  auto* label = new MaterialIconLabel(QStringLiteral("shield"), 20, Qt::black, &window);
  EXPECT_EQ(label->size(), QSize(20, 20));
  EXPECT_EQ(label->sizeHint(), QSize(20, 20));
  window.resize(100, 100);
  EXPECT_TRUE(label->pixmap().isNull());
  window.show();
  ASSERT_FALSE(label->pixmap().isNull());
  EXPECT_EQ(label->pixmap().toImage(),
            materialIconPixmap(QStringLiteral("shield"), 20, Qt::black, label->devicePixelRatioF())
                .toImage());
  EXPECT_EQ(label->size(), QSize(20, 20));
}

}  // namespace
