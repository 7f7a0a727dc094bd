// The Czech cadastre's parcel lookup and its public viewer, so that a tap on the explorer map with
// the cadastre overlay on finds parcels on a machine without the internet:
//
//   GET /arcgis/rest/services/RUIAN/Prohlizeci_sluzba_nad_daty_RUIAN/MapServer/identify
//       ?geometry=<lng>,<lat>&geometryType=esriGeometryPoint&sr=4326&layers=all:5&...&f=json
//     -> {"results": [{"layerId": 5, "layerName": "Parcela", "attributes": {...}}]} for a point in
//        the demo area (about 3 km around the demo camp, demo_place.h): a parcel
//        whose number and area follow from the point; {"results": []} elsewhere; 400 when the
//        geometry is not two numbers
//   GET /ZobrazObjekt.aspx?typ=parcela&id=<id>  -> a small HTML page naming the parcel

#include <QStringList>
#include <QUrlQuery>
#include <cmath>

#include "devserver/demo_place.h"
#include "devserver/dev_server.h"

namespace devserver {

namespace sheets_routes_detail {

struct DemoArea {
  double lat, lng;
  const char* territory;
};

// About 3 km each way around each centre.
constexpr double kHalfLat = 0.027, kHalfLng = 0.04;

const DemoArea kAreas[] = {
    {demo_place::kLat, demo_place::kLng, demo_place::kVillage},
};

QHttpServerResponse identifyAnswer(const DevRequest& request) {
  const QUrlQuery query(request.http.url());
  const QStringList geometry =
      query.queryItemValue(QStringLiteral("geometry"), QUrl::FullyDecoded).split(u',');
  bool okLng = false, okLat = false;
  const double lng = geometry.value(0).toDouble(&okLng);
  const double lat = geometry.value(1).toDouble(&okLat);
  if (geometry.size() != 2 || !okLng || !okLat || !std::isfinite(lat) || !std::isfinite(lng))
    return errorResponse(400, QStringLiteral("geometry must be <lng>,<lat>"));
  const DemoArea* area = nullptr;
  for (const DemoArea& one : kAreas)
    if (std::abs(lat - one.lat) < kHalfLat && std::abs(lng - one.lng) < kHalfLng) area = &one;
  if (!area) return jsonResponse(Json{{"results", Json::array()}});
  // Parcels of about 50 × 50 m: the same point always finds the same one.
  const qint64 row = qint64(std::floor(lat * 2000)) % 1000;
  const qint64 column = qint64(std::floor(lng * 1400)) % 1000;
  const qint64 number = 100 + row * 7 + column % 7;
  const Json attributes = {
      {"Číslo parcely", QStringLiteral("%1/%2").arg(number).arg(1 + column % 9).toStdString()},
      {"Kód druhu pozemku", (row + column) % 3 == 0 ? "trvalý travní porost" : "lesní pozemek"},
      {"Výměra parcely", 800 + (row * 37 + column * 11) % 2400},
      {"Nadřazené katastrální území", area->territory},
      {"Jednoznačný identifikátor parcely", 2400000000 + row * 1000 + column},
  };
  return jsonResponse(Json{
      {"results",
       Json::array({Json{{"layerId", 5}, {"layerName", "Parcela"}, {"attributes", attributes}}})}});
}

QHttpServerResponse viewerPage(const DevRequest& request) {
  const QUrlQuery query(request.http.url());
  const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toHtmlEscaped();
  const QString html = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Parcela "
                           "%1</title></head><body><h1>Parcela %1</h1></body></html>")
                           .arg(id);
  return QHttpServerResponse("text/html", html.toUtf8());
}

}  // namespace sheets_routes_detail

void registerSheetsOutsideRoutes(DevServer& server) {
  using namespace sheets_routes_detail;
  server.addRoute(
      Method::Get,
      QRegularExpression(QStringLiteral(
          "^/arcgis/rest/services/RUIAN/Prohlizeci_sluzba_nad_daty_RUIAN/MapServer/identify$")),
      [](const DevRequest& r) { return identifyAnswer(r); });
  server.addRoute(Method::Get, QRegularExpression(QStringLiteral("^/ZobrazObjekt\\.aspx$")),
                  [](const DevRequest& r) { return viewerPage(r); });
}

}  // namespace devserver
