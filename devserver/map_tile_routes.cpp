// Web-map tiles for the map tiles game, so that a machine without the internet can play. The
// stand-in plays both tile services the client knows, on their own paths:
//
//   GET /<z>/<x>/<y>.png                                          (the street map)
//   GET /ArcGIS/rest/services/World_Imagery/MapServer/tile/<z>/<y>/<x>   (the imagery, y first)
//     -> a 256 × 256 PNG showing "z/x/y" and an arrow pointing up, so a turned tile shows it
//
// A tile outside the zoom's tiling (x or y beyond 2^z − 1, z above 22) answers 404, as the real
// services do.

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>

#include "devserver/dev_server.h"

namespace devserver {

namespace {

constexpr int kTileSide = 256;
constexpr int kMaxZoom = 22;

QByteArray tilePng(int z, int x, int y, bool imagery) {
  QImage image(kTileSide, kTileSide, QImage::Format_RGB32);
  // Neighbouring tiles differ in shade, the two services in hue.
  const int hue = imagery ? 100 : 35;
  image.fill(QColor::fromHsv(hue, 60 + ((x + y) % 2) * 40, imagery ? 170 : 235));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 90), 2));
  p.drawRect(QRectF(1, 1, kTileSide - 2, kTileSide - 2));
  // The arrow: up is north.
  const qreal cx = kTileSide / 2.0;
  const QPolygonF arrow({QPointF(cx, 28), QPointF(cx + 44, 92), QPointF(cx + 16, 92),
                         QPointF(cx + 16, 150), QPointF(cx - 16, 150), QPointF(cx - 16, 92),
                         QPointF(cx - 44, 92)});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC6, 0x28, 0x28));
  p.drawPolygon(arrow);
  QFont font = p.font();
  font.setPixelSize(26);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0x21, 0x21, 0x21));
  p.drawText(QRectF(0, 160, kTileSide, 36), Qt::AlignCenter,
             QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
  font.setPixelSize(16);
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRectF(0, 198, kTileSide, 24), Qt::AlignCenter,
             imagery ? QStringLiteral("imagery") : QStringLiteral("street map"));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QHttpServerResponse tileAnswer(const QString& zText, const QString& xText, const QString& yText,
                               bool imagery) {
  bool okZ = false, okX = false, okY = false;
  const int z = zText.toInt(&okZ);
  const qint64 x = xText.toLongLong(&okX);
  const qint64 y = yText.toLongLong(&okY);
  const qint64 side = okZ && z >= 0 && z <= kMaxZoom ? (qint64(1) << z) : 0;
  if (!okX || !okY || side == 0 || x < 0 || y < 0 || x >= side || y >= side)
    return errorResponse(404, QStringLiteral("No such tile"));
  return QHttpServerResponse("image/png", tilePng(z, int(x), int(y), imagery));
}

}  // namespace

void registerMapTileRoutes(DevServer& server) {
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$")),
                  [](const DevRequest& request) {
                    return tileAnswer(request.args.value(0), request.args.value(1),
                                      request.args.value(2), false);
                  });
  server.addRoute(Method::Get,
                  QRegularExpression(QStringLiteral(
                      "^/ArcGIS/rest/services/World_Imagery/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$")),
                  [](const DevRequest& request) {
                    // y before x on this service's path.
                    return tileAnswer(request.args.value(0), request.args.value(2),
                                      request.args.value(1), true);
                  });
}

}  // namespace devserver
