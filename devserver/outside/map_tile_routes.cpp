// The outside map services, so that a machine without the internet can play the map tiles game and
// use the explorer map. The stand-in plays every tile service the client knows, each on its own
// path, and both WMS services:
//
//   GET /<z>/<x>/<y>.png                                              street map
//   GET /ArcGIS/rest/services/World_Imagery/MapServer/tile/<z>/<y>/<x>      imagery (y first)
//   GET /topo/<z>/<x>/<y>.png                                         topographic (the client's
//                                                                     stand-in row adds "/topo")
//   GET /dark_all/<z>/<x>/<y>.png                                     dark basemap
//   GET /hiking/<z>/<x>/<y>.png                                       hiking trails overlay
//   GET /ArcGIS/rest/services/Elevation/World_Hillshade/MapServer/tile/<z>/<y>/<x>   hillshade
//   GET /standard/<z>/<x>/<y>.png                                     railway overlay
//     -> a 256 × 256 PNG: base layers opaque in a hue of their own with "z/x/y" and an arrow
//        pointing up (so a turned tile shows it), overlays transparent with lines in their hue
//   GET /arcgis1/services/ORTOFOTO/MapServer/WMSServer?REQUEST=GetMap&...   orthophoto (JPEG)
//   GET /wms/wms.asp?REQUEST=GetMap&...                               cadastre overlay (PNG)
//     -> a WIDTH × HEIGHT picture with the asked BBOX written in; 400 without a GetMap request,
//        a size or a box of four numbers
//
// A tile outside the zoom's tiling (x or y beyond 2^z − 1, z above 22) answers 404, as the real
// services do. DevServer::countRequests shows what was asked.

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QUrlQuery>

#include "devserver/dev_server.h"

namespace devserver {

namespace {

constexpr int kTileSide = 256;
constexpr int kMaxZoom = 22;
constexpr int kMaxWmsSide = 2048;

struct Layer {
  const char* label;
  int hue;
  bool overlay;
  bool imagery;  // the imagery's darker shade
};

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

void drawLabel(QPainter& p, const QRectF& box, int pixelSize, bool bold, const QString& text) {
  QFont font = p.font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter, text);
}

QImage basePicture(int z, int x, int y, const Layer& layer) {
  QImage image(kTileSide, kTileSide, QImage::Format_RGB32);
  // Neighbouring tiles differ in shade, the services in hue.
  image.fill(QColor::fromHsv(layer.hue, 60 + ((x + y) % 2) * 40, layer.imagery ? 170 : 235));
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
  p.setPen(QColor(0x21, 0x21, 0x21));
  drawLabel(p, QRectF(0, 160, kTileSide, 36), 26, true,
            QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
  drawLabel(p, QRectF(0, 198, kTileSide, 24), 16, false, QLatin1String(layer.label));
  return image;
}

// Transparent, with lines in the overlay's hue: what lies under it stays visible.
QImage overlayPicture(int z, int x, int y, const Layer& layer,
                      QSize size = {kTileSide, kTileSide}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromHsv(layer.hue, 230, 200), 4));
  const int w = size.width(), h = size.height();
  for (int k = -h; k < w; k += 64) p.drawLine(QPointF(k, h), QPointF(k + h, 0));
  p.setPen(QColor::fromHsv(layer.hue, 230, 120));
  if (z >= 0)
    drawLabel(p, QRectF(0, h - 40, w, 24), 14, true,
              QStringLiteral("%1 %2/%3/%4").arg(QLatin1String(layer.label)).arg(z).arg(x).arg(y));
  return image;
}

QHttpServerResponse tileAnswer(const QString& zText, const QString& xText, const QString& yText,
                               const Layer& layer) {
  bool okZ = false, okX = false, okY = false;
  const int z = zText.toInt(&okZ);
  const qint64 x = xText.toLongLong(&okX);
  const qint64 y = yText.toLongLong(&okY);
  const qint64 side = okZ && z >= 0 && z <= kMaxZoom ? (qint64(1) << z) : 0;
  if (!okX || !okY || side == 0 || x < 0 || y < 0 || x >= side || y >= side)
    return errorResponse(404, QStringLiteral("No such tile"));
  const QImage image = layer.overlay ? overlayPicture(z, int(x), int(y), layer)
                                     : basePicture(z, int(x), int(y), layer);
  return QHttpServerResponse("image/png", encoded(image, "PNG"));
}

// WMS query keys are case-insensitive.
QString wmsValue(const QUrlQuery& query, const QString& key) {
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
    if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QHttpServerResponse wmsAnswer(const DevRequest& request, const Layer& layer, bool jpeg) {
  const QUrlQuery query(request.http.url());
  if (wmsValue(query, QStringLiteral("REQUEST"))
          .compare(QLatin1String("GetMap"), Qt::CaseInsensitive) != 0)
    return errorResponse(400, QStringLiteral("Only GetMap is served"));
  bool okW = false, okH = false;
  const int w = wmsValue(query, QStringLiteral("WIDTH")).toInt(&okW);
  const int h = wmsValue(query, QStringLiteral("HEIGHT")).toInt(&okH);
  const QStringList box = wmsValue(query, QStringLiteral("BBOX")).split(u',');
  bool okBox = box.size() == 4;
  for (const QString& number : box) {
    bool ok = false;
    number.toDouble(&ok);
    okBox = okBox && ok;
  }
  if (!okW || !okH || w <= 0 || h <= 0 || w > kMaxWmsSide || h > kMaxWmsSide || !okBox)
    return errorResponse(400, QStringLiteral("GetMap needs WIDTH, HEIGHT and a BBOX"));
  QImage image;
  if (layer.overlay) {
    image = overlayPicture(-1, 0, 0, layer, QSize(w, h));
  } else {
    image = QImage(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(layer.hue, 90, 190));
  }
  QPainter p(&image);
  p.setPen(QColor(0x21, 0x21, 0x21));
  drawLabel(p, QRectF(0, h / 2.0 - 40, w, 20), 13, true, QLatin1String(layer.label));
  drawLabel(p, QRectF(0, h / 2.0 - 18, w, 18), 11, false, box[0] + u',' + box[1]);
  drawLabel(p, QRectF(0, h / 2.0, w, 18), 11, false, box[2] + u',' + box[3]);
  p.end();
  return jpeg ? QHttpServerResponse("image/jpeg", encoded(image, "JPEG"))
              : QHttpServerResponse("image/png", encoded(image, "PNG"));
}

const Layer kStreetMap{"street map", 35, false, false};
const Layer kImagery{"imagery", 100, false, true};
const Layer kTopo{"topo", 200, false, false};
const Layer kDark{"dark", 250, false, true};
const Layer kHiking{"hiking", 0, true, false};
const Layer kHillshade{"hillshade", 30, true, false};
const Layer kRailway{"railway", 290, true, false};
const Layer kOrthophoto{"orthophoto CZ", 140, false, true};
const Layer kCadastre{"cadastre", 330, true, false};

void addTiles(DevServer& server, const QString& pattern, const Layer& layer, bool rowFirst) {
  server.addRoute(Method::Get, QRegularExpression(pattern),
                  [&layer, rowFirst](const DevRequest& r) {
                    const QString& second = r.args.value(1);
                    const QString& third = r.args.value(2);
                    return rowFirst ? tileAnswer(r.args.value(0), third, second, layer)
                                    : tileAnswer(r.args.value(0), second, third, layer);
                  });
}

}  // namespace

void registerMapTileRoutes(DevServer& server) {
  const QString zxy = QStringLiteral("/(\\d+)/(\\d+)/(\\d+)\\.png$");
  addTiles(server, QStringLiteral("^") + zxy, kStreetMap, false);
  addTiles(server, QStringLiteral("^/topo") + zxy, kTopo, false);
  addTiles(server, QStringLiteral("^/dark_all") + zxy, kDark, false);
  addTiles(server, QStringLiteral("^/hiking") + zxy, kHiking, false);
  addTiles(server, QStringLiteral("^/standard") + zxy, kRailway, false);
  addTiles(
      server,
      QStringLiteral("^/ArcGIS/rest/services/World_Imagery/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"),
      kImagery, true);
  addTiles(
      server,
      QStringLiteral(
          "^/ArcGIS/rest/services/Elevation/World_Hillshade/MapServer/tile/(\\d+)/(\\d+)/(\\d+)$"),
      kHillshade, true);
  server.addRoute(
      Method::Get,
      QRegularExpression(QStringLiteral("^/arcgis1/services/ORTOFOTO/MapServer/WMSServer$")),
      [](const DevRequest& r) { return wmsAnswer(r, kOrthophoto, true); });
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/wms/wms\\.asp$")),
                  [](const DevRequest& r) { return wmsAnswer(r, kCadastre, false); });
}

}  // namespace devserver
