// The outside services of the explorer map besides its tiles, so that the map's place label and
// weather radar work on a machine without the internet:
//
//   GET /reverse?format=json&lat=<deg>&lon=<deg>&zoom=18&accept-language=cs    reverse geocoding
//     -> {"place_id", "display_name", "address": {village|town|city, county, state, country,
//        country_code}} of the nearest of a few demo places within 150 km; farther away
//        {"error": "Unable to geocode"} (no address); 400 without a number for lat or lon
//   GET /meteorology/weather/radar/composite/maxz/png/                          radar listing
//     -> an HTML directory listing of composite pictures: the last 14 five-minute frames up to
//        now (UTC) and six of yesterday, each named twice (the link and its text), and a few
//        names that are not frames
//   GET /meteorology/weather/radar/composite/maxz/png/pacz2gmaps3.z_max3d.<yyyyMMdd>.<HHmm>.0.png
//     -> a transparent 600 × 400 PNG with rain cells that drift with the frame's time; 404 for
//        any other name

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

#include "devserver/demo_place.h"
#include "devserver/dev_server.h"

namespace devserver {

namespace explorer_outside_routes_detail {

const QString kRadarPath = QStringLiteral("/meteorology/weather/radar/composite/maxz/png/");

struct DemoPlace {
  double lat, lng;
  const char* key;  // "village", "town" or "city"
  const char* name;
  const char* county;
  const char* state;
};

const DemoPlace kPlaces[] = {
    {demo_place::kLat, demo_place::kLng, "village", demo_place::kVillage, demo_place::kDistrict,
     demo_place::kRegion},
    {49.8, 15.5, "town", "Světlá nad Sázavou", "okres Havlíčkův Brod", "Kraj Vysočina"},
    {50.0875, 14.4213, "city", "Praha", "Hlavní město Praha", "Praha"},
    {49.1951, 16.6068, "city", "Brno", "okres Brno-město", "Jihomoravský kraj"},
};

double distanceKm(double lat1, double lng1, double lat2, double lng2) {
  constexpr double kRad = 3.14159265358979323846 / 180;
  const double dLat = (lat2 - lat1) * kRad, dLng = (lng2 - lng1) * kRad;
  const double a =
      std::sin(dLat / 2) * std::sin(dLat / 2) +
      std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 6371 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

QHttpServerResponse reverseAnswer(const DevRequest& request) {
  const QUrlQuery query(request.http.url());
  bool okLat = false, okLon = false;
  const double lat = query.queryItemValue(QStringLiteral("lat")).toDouble(&okLat);
  const double lon = query.queryItemValue(QStringLiteral("lon")).toDouble(&okLon);
  if (!okLat || !okLon || !std::isfinite(lat) || !std::isfinite(lon))
    return errorResponse(400, QStringLiteral("lat and lon must be numbers"));
  const DemoPlace* nearest = nullptr;
  double best = 150;
  for (const DemoPlace& place : kPlaces) {
    const double km = distanceKm(lat, lon, place.lat, place.lng);
    if (km < best) {
      best = km;
      nearest = &place;
    }
  }
  if (!nearest) return jsonResponse(Json{{"error", "Unable to geocode"}});
  Json address = Json::object();
  address[nearest->key] = nearest->name;
  address["county"] = nearest->county;
  address["state"] = nearest->state;
  address["country"] = "Česko";
  address["country_code"] = "cz";
  const std::string display =
      std::string(nearest->name) + ", " + nearest->county + ", " + nearest->state + ", Česko";
  return jsonResponse(Json{{"place_id", 1000 + (nearest - kPlaces)},
                           {"lat", QString::number(lat, 'f', 7).toStdString()},
                           {"lon", QString::number(lon, 'f', 7).toStdString()},
                           {"display_name", display},
                           {"address", address}});
}

QString frameName(const QDateTime& utc) {
  return QStringLiteral("pacz2gmaps3.z_max3d.%1.0.png")
      .arg(utc.toString(QStringLiteral("yyyyMMdd.HHmm")));
}

QHttpServerResponse listingAnswer() {
  QDateTime now = QDateTime::currentDateTimeUtc();
  now = now.addSecs(-(now.time().minute() % 5) * 60 - now.time().second());
  now.setTime(QTime(now.time().hour(), now.time().minute()));
  QList<QDateTime> times;
  for (int i = 13; i >= 0; --i) times << now.addSecs(-i * 300);
  const QDateTime yesterday = now.addDays(-1);
  for (int i = 0; i < 6; ++i) times << yesterday.addSecs(-i * 300);
  QString html =
      QStringLiteral("<html><head><title>Index of %1</title></head><body><pre>\n").arg(kRadarPath);
  const auto line = [&html](const QString& name) {
    html += QStringLiteral("<a href=\"%1\">%1</a>  1-Jan-2026 00:00  34K\n").arg(name);
  };
  line(QStringLiteral("readme.txt"));
  line(QStringLiteral("pacz2gmaps6.z_max3d.20260101.0900.0.png"));
  line(QStringLiteral("pacz2gmaps3.z_max3d.2026010.0900.0.png"));
  for (const QDateTime& time : times) line(frameName(time));
  html += QStringLiteral("</pre></body></html>\n");
  return QHttpServerResponse("text/html", html.toUtf8());
}

QHttpServerResponse frameAnswer(const QString& name) {
  static const QRegularExpression pattern(
      QStringLiteral("^pacz2gmaps3\\.z_max3d\\.(\\d{8})\\.(\\d{4})\\.0\\.png$"));
  const QRegularExpressionMatch match = pattern.match(name);
  const QDateTime at = match.hasMatch()
                           ? QDateTime::fromString(match.captured(1) + match.captured(2),
                                                   QStringLiteral("yyyyMMddHHmm"))
                           : QDateTime();
  if (!at.isValid()) return errorResponse(404, QStringLiteral("No such frame"));
  // Cells that drift east by a step each five minutes, so a loop shows them move.
  const double step = double(at.toSecsSinceEpoch() / 300 % 48);
  QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const struct {
    double x, y, r;
    QColor color;
  } cells[] = {{80, 260, 70, QColor(0, 160, 255, 190)},
               {220, 150, 90, QColor(0, 200, 80, 190)},
               {360, 240, 55, QColor(255, 210, 0, 200)},
               {140, 90, 40, QColor(230, 40, 40, 200)}};
  for (const auto& cell : cells) {
    const QPointF centre(std::fmod(cell.x + step * 9, 640) - 20, cell.y);
    QRadialGradient glow(centre, cell.r);
    glow.setColorAt(0, cell.color);
    QColor edge = cell.color;
    edge.setAlpha(0);
    glow.setColorAt(1, edge);
    p.setBrush(glow);
    p.drawEllipse(centre, cell.r, cell.r);
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QHttpServerResponse("image/png", bytes);
}

}  // namespace explorer_outside_routes_detail

void registerSheetsOutsideRoutes(DevServer& server);
void registerPoiRoutes(DevServer& server);
void registerMeasureSearchRoutes(DevServer& server);

void registerExplorerOutsideRoutes(DevServer& server) {
  using namespace explorer_outside_routes_detail;
  registerSheetsOutsideRoutes(server);
  registerPoiRoutes(server);
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/reverse$")),
                  [](const DevRequest& r) { return reverseAnswer(r); });
  server.addRoute(
      Method::Get,
      QRegularExpression(QStringLiteral("^/meteorology/weather/radar/composite/maxz/png/?$")),
      [](const DevRequest&) { return listingAnswer(); });
  server.addRoute(
      Method::Get,
      QRegularExpression(QStringLiteral("^/meteorology/weather/radar/composite/maxz/png/([^/]+)$")),
      [](const DevRequest& r) { return frameAnswer(r.args.value(0)); });
  registerMeasureSearchRoutes(server);
}

}  // namespace devserver
