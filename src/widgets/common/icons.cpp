#include "widgets/common/icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

void paintIcon(QPainter& p, IconKind kind, const QRectF& rect, const QColor& color) {
  // Slashed icons cut their slash out of the drawing; that needs a transparent surface of their
  // own, so on widgets they are drawn through a pixmap.
  const bool cutsOut =
      kind == IconKind::WifiOff || kind == IconKind::BrokenImage || kind == IconKind::VisibilityOff;
  const int device = p.device() ? p.device()->devType() : QInternal::Widget;
  if (cutsOut && device != QInternal::Pixmap && device != QInternal::Image) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(rect.topLeft(), iconPixmap(kind, int(std::ceil(rect.width())), color, dpr));
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(rect.topLeft());
  p.scale(rect.width() / 24.0, rect.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto arc = [&](QPointF centre, double radius, double startDeg, double spanDeg) {
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
              int(startDeg * 16), int(spanDeg * 16));
  };
  switch (kind) {
    case IconKind::WifiOff: {
      const QPointF c(12, 19.5);
      arc(c, 5.5, 50, 80);
      arc(c, 10, 45, 90);
      arc(c, 14.5, 42, 96);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(c, 1.6, 1.6);
      // The slash is cut out of the fan first, so the icon stays legible at 18 px.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.setPen(pen);
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    }
    case IconKind::Refresh: {
      arc(QPointF(12, 12), 7.5, 60, 290);
      QPainterPath head;
      head.moveTo(19.5, 3.5);
      head.lineTo(19.5, 9);
      head.lineTo(14, 9);
      p.drawPath(head);
      break;
    }
    case IconKind::Close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case IconKind::Check: {
      QPainterPath path;
      path.moveTo(5, 12.5);
      path.lineTo(9.5, 17);
      path.lineTo(19, 7.5);
      p.drawPath(path);
      break;
    }
    case IconKind::Delete:
      p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
      p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
      p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
      p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
      p.drawRoundedRect(QRectF(6.5, 6.5, 11, 14), 2, 2);
      p.drawLine(QPointF(10.25, 10.5), QPointF(10.25, 16.5));
      p.drawLine(QPointF(13.75, 10.5), QPointF(13.75, 16.5));
      break;
    case IconKind::Image:
    case IconKind::BrokenImage: {
      p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
      QPainterPath hills;
      hills.moveTo(4, 17);
      hills.lineTo(9, 11.5);
      hills.lineTo(12.5, 15);
      hills.lineTo(15, 12.5);
      hills.lineTo(20, 17.5);
      p.drawPath(hills);
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(15.5, 8.5), 1.6, 1.6);
      if (kind == IconKind::BrokenImage) {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 21), QPointF(21, 3));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(pen);
        p.drawLine(QPointF(3, 21), QPointF(21, 3));
      }
      break;
    }
    case IconKind::Person:
      p.drawEllipse(QPointF(12, 8), 4, 4);
      arc(QPointF(12, 21.5), 7.5, 15, 150);
      break;
    case IconKind::ArrowBack: {
      p.drawLine(QPointF(19.5, 12), QPointF(5, 12));
      QPainterPath head;
      head.moveTo(11, 5.5);
      head.lineTo(4.5, 12);
      head.lineTo(11, 18.5);
      p.drawPath(head);
      break;
    }
    case IconKind::Add:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case IconKind::Search:
      p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
      p.drawLine(QPointF(14.5, 14.5), QPointF(19.5, 19.5));
      break;
    case IconKind::MoreVert:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 1.9, 1.9);
      break;
    case IconKind::CloudUpload: {
      QPainterPath cloud;
      cloud.moveTo(7, 18.5);
      cloud.cubicTo(3.5, 18.5, 2.5, 14, 5.5, 12.5);
      cloud.cubicTo(5.5, 8, 11, 5.5, 14, 8.5);
      cloud.cubicTo(18, 7.5, 21.5, 11, 20, 14.5);
      cloud.cubicTo(21.5, 17.5, 19, 18.5, 17.5, 18.5);
      p.drawPath(cloud);
      p.drawLine(QPointF(12, 18.5), QPointF(12, 11.5));
      p.drawLine(QPointF(9.5, 14), QPointF(12, 11.5));
      p.drawLine(QPointF(14.5, 14), QPointF(12, 11.5));
      break;
    }
    case IconKind::Lock:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
      arc(QPointF(12, 8), 4, 0, 180);
      p.drawLine(QPointF(8, 8), QPointF(8, 10.5));
      p.drawLine(QPointF(16, 8), QPointF(16, 10.5));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
      break;
    case IconKind::Visibility:
    case IconKind::VisibilityOff: {
      QPainterPath eye;
      eye.moveTo(2.5, 12);
      eye.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
      eye.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
      p.drawPath(eye);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      if (kind == IconKind::VisibilityOff) {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(pen);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
      }
      break;
    }
    case IconKind::Dns:
      p.drawRoundedRect(QRectF(3.5, 4, 17, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(3.5, 13, 17, 7), 1.5, 1.5);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(7.5, 7.5), 1.3, 1.3);
      p.drawEllipse(QPointF(7.5, 16.5), 1.3, 1.3);
      break;
    case IconKind::Shield: {
      QPainterPath shield;
      shield.moveTo(12, 2.5);
      shield.lineTo(19.5, 5.5);
      shield.lineTo(19.5, 11);
      shield.cubicTo(19.5, 16, 16.5, 19.5, 12, 21.5);
      shield.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11);
      shield.lineTo(4.5, 5.5);
      shield.closeSubpath();
      p.drawPath(shield);
      QPainterPath tick;
      tick.moveTo(8.5, 12);
      tick.lineTo(11, 14.5);
      tick.lineTo(15.5, 9.5);
      p.drawPath(tick);
      break;
    }
    case IconKind::Pin:
      p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (double x : {7.5, 12.0, 16.5}) p.drawEllipse(QPointF(x, 12), 1.5, 1.5);
      break;
    case IconKind::Email: {
      p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
      QPainterPath flap;
      flap.moveTo(3.5, 7);
      flap.lineTo(12, 13);
      flap.lineTo(20.5, 7);
      p.drawPath(flap);
      break;
    }
  }
  p.restore();
}

QPixmap iconPixmap(IconKind kind, int size, const QColor& color, qreal dpr) {
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintIcon(painter, kind, QRectF(0, 0, size, size), color);
  return pixmap;
}

QIcon makeIcon(IconKind kind, const QColor& color, int size) {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) {
    icon.addPixmap(iconPixmap(kind, size, color, dpr), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(0.38f);
    icon.addPixmap(iconPixmap(kind, size, faded, dpr), QIcon::Disabled);
  }
  return icon;
}

namespace {

// The family of the Material icon font once it is loaded, or empty when the system has none.
QString materialIconFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

}  // namespace

void paintMaterialIcon(QPainter& p, QStringView name, const QRectF& rect, const QColor& color) {
  const QString family = materialIconFamily();
  if (family.isEmpty()) {
    return;
  }
  QFont font(family);
  font.setPixelSize(qMax(1, int(std::lround(rect.height()))));
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(color);
  // The font's ligatures turn the name into its glyph.
  p.drawText(rect, Qt::AlignCenter, name.toString());
  p.restore();
}

QPixmap materialIconPixmap(QStringView name, int size, const QColor& color, qreal dpr) {
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintMaterialIcon(painter, name, QRectF(0, 0, size, size), color);
  return pixmap;
}

QIcon makeMaterialIcon(QStringView name, const QColor& color, int size) {
  QIcon icon;
  QColor faded = color;
  faded.setAlphaF(0.38);
  for (const qreal dpr : {1.0, 2.0}) {
    icon.addPixmap(materialIconPixmap(name, size, color, dpr), QIcon::Normal);
    icon.addPixmap(materialIconPixmap(name, size, faded, dpr), QIcon::Disabled);
  }
  return icon;
}
