// Error reports the client files. The stand-in keeps nothing: it checks the report's form and
// answers as the server does; tests read what arrived from the request log.
//
//   POST /api/v2/errors {"sType", "sMessage", "sStackTrace"?, "sContext"?, "sUserMessage"?,
//                        "dtCreatedAt", "sDeviceInfo", "sAppVersion", "nUserId"?, "bFatal"}
//     -> 201 {"data": {"nId"}}; 400 when a required member is missing or of another kind.
//
// Reports are accepted with or without a token: a client reports failures of the sign-in too.

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

bool optionalText(const Json& body, const char* key) {
  return absent(body, key) || textMember(body, key).has_value();
}

}  // namespace

void registerErrorRoutes(DevServer& server) {
  auto nextId = std::make_shared<qint64>(0);
  server.addRoute(
      Method::Post, QStringLiteral("/api/v2/errors"), [nextId](const DevRequest& request) {
        const std::optional<Json> body = request.jsonObject();
        if (!body) return errorResponse(400, QStringLiteral("A JSON object is required"));
        for (const char* key : {"sType", "sMessage", "dtCreatedAt", "sDeviceInfo", "sAppVersion"}) {
          if (!textMember(*body, key)) {
            return errorResponse(400, QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
          }
        }
        for (const char* key : {"sStackTrace", "sContext", "sUserMessage", "nUserId"}) {
          if (!optionalText(*body, key)) {
            return errorResponse(400, QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
          }
        }
        const auto fatal = body->find("bFatal");
        if (fatal == body->end() || !fatal->is_boolean()) {
          return errorResponse(400, QStringLiteral("bFatal must be a boolean"));
        }
        return jsonResponse({{"data", {{"nId", ++*nextId}}}}, 201);
      });
}

}  // namespace devserver
