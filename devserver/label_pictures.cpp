/*
 * Draws small PNG pictures whose look is worked out wholly from a name's position in one of two
 * fixed lists. standInPicture() turns the name into an index, trying the label list before the
 * sign list, and drawPicture() derives the colours, main shape, corner marker and bar from that
 * index. Nothing but the lists is kept between calls, so moving an entry changes the picture its
 * name gets. The drawing order matters, since later layers cover earlier ones.
 */
#include "devserver/label_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <cmath>

namespace devserver {

namespace {

constexpr int kPictureSide = 256;

// Twelve well-apart hues, then the same hues darker: no two neighbours in a list look alike.
QColor pictureColour(int index) {
  static constexpr std::array<int, 12> kHues = {0,  210, 120, 45,  280, 180,
                                                25, 330, 90,  240, 160, 60};
  // The index must not be negative, or the remainder would fall outside the table. Index 13 gives
  // slot 1, hue 210, in the darker value 150; from index 24 on the colours repeat.
  const int hue = kHues[std::size_t(index % 12)];
  return QColor::fromHsv(hue, 200, index / 12 % 2 ? 150 : 230);
}

QPolygonF arrowRight(const QRectF& r) {
  return QPolygonF({QPointF(r.left(), r.top() + r.height() * 0.35),
                    QPointF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.35),
                    QPointF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.15),
                    QPointF(r.right(), r.center().y()),
                    QPointF(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.15),
                    QPointF(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.35),
                    QPointF(r.left(), r.bottom() - r.height() * 0.35)});
}

QPolygonF star(const QPointF& centre, qreal outer, int points) {
  QPolygonF polygon;
  for (int i = 0; i < points * 2; ++i) {
    const qreal radius = i % 2 ? outer * 0.45 : outer;
    // Starting at minus a quarter turn puts the first outer corner at the top, since y grows
    // downwards. Five points give ten corners 36 degrees apart, outer and inner by turns.
    const qreal angle = M_PI * i / points - M_PI / 2;
    polygon << centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
  }
  return polygon;
}

// The main shape, by kind: each leans one way or leaves one side open.
void drawShape(QPainter& p, int kind, const QRectF& r) {
  // Only the outline is chosen here; the pen and brush are those the caller has set on the
  // painter.
  switch (kind % 6) {
    case 0:
      p.drawPolygon(arrowRight(r));
      break;
    case 1: {  // an L
      QPainterPath path;
      path.moveTo(r.topLeft());
      path.lineTo(r.left() + r.width() * 0.35, r.top());
      path.lineTo(r.left() + r.width() * 0.35, r.bottom() - r.height() * 0.35);
      path.lineTo(r.right(), r.bottom() - r.height() * 0.35);
      path.lineTo(r.bottomRight());
      path.lineTo(r.bottomLeft());
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case 2:  // a right triangle
      p.drawPolygon(QPolygonF({r.topLeft(), r.bottomRight(), r.bottomLeft()}));
      break;
    case 3: {  // a crescent opening to the right
      QPainterPath disc;
      disc.addEllipse(r);
      QPainterPath bite;
      // The bite is the same ellipse moved right and slightly up, so the thick side of the
      // crescent stays on the left.
      bite.addEllipse(r.translated(r.width() * 0.35, -r.height() * 0.1));
      p.drawPath(disc.subtracted(bite));
      break;
    }
    case 4:  // a five-pointed star (one point up)
      p.drawPolygon(star(r.center(), r.width() / 2, 5));
      break;
    default: {  // a flag on its pole
      p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.1, r.height()));
      p.drawPolygon(QPolygonF({QPointF(r.left() + r.width() * 0.1, r.top()),
                               QPointF(r.right(), r.top() + r.height() * 0.22),
                               QPointF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.45)}));
      break;
    }
  }
}

QByteArray drawPicture(int index, bool sign) {
  QImage image(kPictureSide, kPictureSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the ground must be cleared before anything is drawn.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Steps of 5 pass through all 24 colours before repeating, so the 24 labels get different main
  // colours. The 7 keeps a sign off the colour of the label with the same index: index 1 gives 5
  // for a label, 12 for a sign.
  const QColor main = pictureColour(index * 5 + (sign ? 7 : 0));
  const QColor second = pictureColour(index * 5 + 6 + (sign ? 7 : 0));
  // As drawShape() goes by index % 6, these are the triangles and the flags. Signs have their
  // plate either way.
  const bool transparent = index % 3 == 2;
  const QRectF whole(0, 0, kPictureSide, kPictureSide);
  if (sign) {
    // A sign: a round or a square plate with a white field, then the shape in it.
    p.setPen(Qt::NoPen);
    p.setBrush(main);
    if (index % 2) {
      p.drawEllipse(whole.adjusted(8, 8, -8, -8));
    } else {
      p.drawRoundedRect(whole.adjusted(8, 8, -8, -8), 28, 28);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(whole.adjusted(44, 44, -44, -44));
  } else if (!transparent) {
    p.setPen(Qt::NoPen);
    p.setBrush(second.lighter(170));
    p.drawRoundedRect(whole, 24, 24);
  }
  p.setPen(QPen(main.darker(160), 6));
  p.setBrush(main);
  // The shape gets the square from 64 to 208, which leaves the bar's strip at 226 to 238 free.
  drawShape(p, index, whole.adjusted(64, 64, -48, -48));
  // The corner marker: top left only, its size and shape by the index, so that pictures of one
  // shape differ and none looks the same turned.
  p.setPen(Qt::NoPen);
  p.setBrush(second);
  // The side runs from 34 to 52 px, so the largest marker ends at 70 and reaches into the shape's
  // square; it is drawn later to stay on top.
  const QRectF corner(18, 18, 34 + (index % 4) * 6, 34 + (index % 4) * 6);
  if (index / 6 % 2) {
    p.drawEllipse(corner);
  } else {
    p.drawRect(corner);
  }
  // A bar along the bottom whose length counts the index within its shape.
  p.setBrush(main.darker(130));
  // Index 13 is the third L, so 13 / 6 = 2 makes the bar 108 px long.
  p.drawRect(QRectF(24, kPictureSide - 30, 28 + (index / 6) * 40, 12));
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

// The position in this list is the index drawPicture() works from, so a new name belongs at the
// end if the others are to keep their pictures.
const QStringList& standInLabelPictures() {
  static const QStringList files = {
      QStringLiteral("animal_liska.png"), QStringLiteral("animal_jezek.png"),
      QStringLiteral("animal_sova.png"),  QStringLiteral("animal_vevericka.png"),
      QStringLiteral("animal_srnka.png"), QStringLiteral("animal_zajic.png"),
      QStringLiteral("nature_dub.png"),   QStringLiteral("nature_smrk.png"),
      QStringLiteral("nature_hora.png"),  QStringLiteral("nature_reka.png"),
      QStringLiteral("nature_houba.png"), QStringLiteral("nature_kvetina.png"),
      QStringLiteral("food_jablko.png"),  QStringLiteral("food_chleba.png"),
      QStringLiteral("food_hruska.png"),  QStringLiteral("food_boruvky.png"),
      QStringLiteral("camp_stan.png"),    QStringLiteral("camp_ohniste.png"),
      QStringLiteral("camp_lucerna.png"), QStringLiteral("camp_batoh.png"),
      QStringLiteral("sport_mic.png"),    QStringLiteral("sport_kanoe.png"),
      QStringLiteral("sport_lano.png"),   QStringLiteral("sport_kompas.png")};
  return files;
}

const QStringList& standInSignPictures() {
  static const QStringList files = {
      QStringLiteral("sign_stop.png"),       QStringLiteral("sign_prednost.png"),
      QStringLiteral("sign_zakaz.png"),      QStringLiteral("sign_prechod.png"),
      QStringLiteral("sign_parkoviste.png"), QStringLiteral("sign_objizdka.png"),
      QStringLiteral("sign_cyklo.png"),      QStringLiteral("sign_turista.png")};
  return files;
}

// The match is exact, including case, and indexOf() gives -1 for a name that is not in the list.
QByteArray standInPicture(const QString& file) {
  const qsizetype label = standInLabelPictures().indexOf(file);
  if (label >= 0) return drawPicture(int(label), false);
  const qsizetype sign = standInSignPictures().indexOf(file);
  if (sign >= 0) return drawPicture(int(sign), true);
  return {};
}

}  // namespace devserver
