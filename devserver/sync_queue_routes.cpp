// The queues the client's sync run sends besides the diary: QR checkpoint scans made offline.
// The stand-in keeps the scans it accepted (DevStore has no QR games yet); tests read them from the
// request log.
//
//   POST /api/v2/qr/sync {"nGameId", "dtDeviceNow", "scans": [{"sCode", "dtScannedAt", "fLat"?,
//                         "fLng"?}]} -> {"data": {"accepted": n}}; 400 for another shape; 401
//                         without a valid access token

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

QHttpServerResponse syncQrScans(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !intMember(*body, "nGameId") || !textMember(*body, "dtDeviceNow")) {
    return errorResponse(400, QStringLiteral("nGameId, dtDeviceNow and scans are required"));
  }
  const auto scans = body->find("scans");
  if (scans == body->end() || !scans->is_array()) {
    return errorResponse(400, QStringLiteral("scans must be a list"));
  }
  for (const Json& scan : *scans) {
    if (!scan.is_object() || !textMember(scan, "sCode") || !textMember(scan, "dtScannedAt")) {
      return errorResponse(400, QStringLiteral("every scan needs sCode and dtScannedAt"));
    }
  }
  return jsonResponse({{"data", {{"accepted", scans->size()}}}});
}

}  // namespace

void registerSyncQueueRoutes(DevServer& server) {
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/sync"),
                  [&server](const DevRequest& request) { return syncQrScans(server, request); });
}

}  // namespace devserver
