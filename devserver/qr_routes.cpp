// QR orienteering games, the player's side (the client also reads the server's clock from the
// "Date" header of the games list). The organisers' routes are not served here.
//
//   GET  /api/v2/qr/games                  -> {"data": {"games": [...]}} ("bAll" = "1" the same)
//   GET  /api/v2/qr/game/<id>              -> {"data": {"game": {...}}}; 404 for an unknown game
//   GET  /api/v2/qr/checkpoints/<gameId>   -> {"data": {"checkpoints": [...]}} (codes only for
//                                             organisers)
//   GET  /api/v2/qr/game/<id>/progress     -> {"data": {"progress": [{"nId", "bScanned",
//                                             "dtScannedAt", "nScanPoints"}]}} (the team's in a
//                                             team game)
//   GET  /api/v2/qr/game/<id>/scoreboard   -> {"data": {"mode", "isLive", "scoreboard": [...]}}
//   POST /api/v2/qr/scan {"sCode", "dtScannedAt", "dtDeviceNow", "fLat"?, "fLng"?}
//                                          -> {"data": {"bAccepted", "sReason", "nPointsAwarded",
//                                             "sLabel", "sImageUrl"}}, judged now
//   POST /api/v2/qr/sync {"nGameId", "dtDeviceNow", "scans": [{"sCode", "dtScannedAt", "fLat"?,
//                         "fLng"?}]} -> {"data": {"accepted": n, "results": [...]}}, each scan
//                         judged at its "dtScannedAt"; 400 for another shape
//
// A player who has found every checkpoint of a game gets the in-app notification "qr_completed"
// whose "nRefId" is the game. Every route answers 401 without a valid access token.

#include "devserver/qr_store.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

QHttpServerResponse notFound() { return errorResponse(404, QStringLiteral("Game not found")); }

Json verdictJson(const DevQrVerdict& verdict) {
  const bool accepted = verdict.accepted;
  return Json{
      {"bAccepted", accepted},
      {"sReason", accepted ? Json(nullptr) : Json(verdict.reason.toStdString())},
      {"nPointsAwarded", accepted ? Json(verdict.checkpoint->points) : Json(nullptr)},
      {"sLabel", verdict.checkpoint && accepted ? Json(verdict.checkpoint->label.toStdString())
                                                : Json(nullptr)},
      {"sImageUrl", nullptr}};
}

void tellCompleted(DevServer& server, const DevUser& user, const DevQrVerdict& verdict) {
  if (!verdict.completed || !verdict.checkpoint || !server.notifyUser) return;
  const DevQrGame* game = server.store().qr().game(verdict.checkpoint->gameId);
  server.notifyUser(user.id, QStringLiteral("qr_completed"), QStringLiteral("Hra dokončena!"),
                    QStringLiteral("Našel/našla jsi všechna stanoviště hry %1.")
                        .arg(game ? game->name : QString()),
                    verdict.checkpoint->gameId);
}

std::optional<QDateTime> isoTime(const Json& body, const char* key) {
  const std::optional<QString> text = textMember(body, key);
  if (!text) return std::nullopt;
  const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

QHttpServerResponse scan(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> code = body ? textMember(*body, "sCode") : std::nullopt;
  if (!code) return errorResponse(400, QStringLiteral("sCode is required"));
  const DevQrVerdict verdict =
      server.store().qr().scan(user->id, *code, QDateTime::currentDateTimeUtc(),
                               numberMember(*body, "fLat"), numberMember(*body, "fLng"));
  tellCompleted(server, *user, verdict);
  return jsonResponse({{"data", verdictJson(verdict)}});
}

QHttpServerResponse sync(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !intMember(*body, "nGameId") || !isoTime(*body, "dtDeviceNow")) {
    return errorResponse(400, QStringLiteral("nGameId, dtDeviceNow and scans are required"));
  }
  const auto scans = body->find("scans");
  if (scans == body->end() || !scans->is_array()) {
    return errorResponse(400, QStringLiteral("scans must be a list"));
  }
  for (const Json& one : *scans) {
    if (!one.is_object() || !textMember(one, "sCode") || !isoTime(one, "dtScannedAt")) {
      return errorResponse(400, QStringLiteral("every scan needs sCode and dtScannedAt"));
    }
  }
  const qint64 gameId = *intMember(*body, "nGameId");
  Json results = Json::array();
  qint64 accepted = 0;
  for (const Json& one : *scans) {
    const DevQrVerdict verdict =
        server.store().qr().scan(user->id, *textMember(one, "sCode"), *isoTime(one, "dtScannedAt"),
                                 numberMember(one, "fLat"), numberMember(one, "fLng"), gameId);
    accepted += verdict.accepted ? 1 : 0;
    tellCompleted(server, *user, verdict);
    results.push_back(verdictJson(verdict));
  }
  return jsonResponse({{"data", {{"accepted", accepted}, {"results", results}}}});
}

}  // namespace

void registerQrRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/games"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    Json games = Json::array();
                    const QrStore& qr = server.store().qr();
                    for (const DevQrGame& game : qr.games()) games.push_back(qr.gameJson(game));
                    return jsonResponse({{"data", {{"games", games}}}});
                  });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/qr/game/<arg>"), [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        const std::optional<qint64> id = idArg(request);
        const DevQrGame* game = id ? server.store().qr().game(*id) : nullptr;
        if (!game) return notFound();
        return jsonResponse({{"data", {{"game", server.store().qr().gameJson(*game)}}}});
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/checkpoints/<arg>"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<qint64> id = idArg(request);
                    QrStore& qr = server.store().qr();
                    if (!id || !qr.game(*id)) return notFound();
                    Json rows = Json::array();
                    for (const DevQrCheckpoint& c : qr.checkpoints(*id)) {
                      rows.push_back(qr.checkpointJson(c, isManager(*user)));
                    }
                    return jsonResponse({{"data", {{"checkpoints", rows}}}});
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/game/<arg>/progress"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<qint64> id = idArg(request);
                    QrStore& qr = server.store().qr();
                    if (!id || !qr.game(*id)) return notFound();
                    return jsonResponse({{"data", {{"progress", qr.progressJson(*id, user->id)}}}});
                  });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/qr/game/<arg>/scoreboard"),
      [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        const std::optional<qint64> id = idArg(request);
        QrStore& qr = server.store().qr();
        if (!id || !qr.game(*id)) return notFound();
        const auto nameOf = [&server](qint64 userId) {
          const DevUser* player = server.store().user(userId);
          return player ? player->username : QString();
        };
        return jsonResponse(
            {{"data", qr.scoreboardJson(*id, nameOf, QDateTime::currentDateTimeUtc())}});
      });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/scan"),
                  [&server](const DevRequest& request) { return scan(server, request); });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/sync"),
                  [&server](const DevRequest& request) { return sync(server, request); });
}

}  // namespace devserver
