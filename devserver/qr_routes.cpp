// QR orienteering games. Only the list exists so far (the client also reads the server's clock from
// its "Date" header); it is empty until the games come to this server.
//
//   GET /api/v2/qr/games -> {"data": {"games": []}}; 401 without a valid access token

#include "devserver/dev_server.h"

namespace devserver {

void registerQrRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/games"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request))
                      return errorResponse(401, QStringLiteral("Unauthorized"));
                    return jsonResponse({{"data", {{"games", Json::array()}}}});
                  });
}

}  // namespace devserver
