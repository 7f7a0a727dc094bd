// The signed-in user's own record.
//
//   GET /data/me -> {"userId", "userName", "groupId", "groupName", …the user's profile members (the
//                   dashboard's "quickActions" and "games" policies)}; 401 without a valid access
//                   token

#include "devserver/dev_server.h"

namespace devserver {

void registerDataRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/data/me"), [&server](const DevRequest& request) {
    const DevUser* user = server.authorizedUser(request);
    if (!user) return errorResponse(401, QStringLiteral("Unauthorized"));
    Json me = {{"userId", user->id},
               {"userName", user->username.toStdString()},
               {"groupId", user->groupId},
               {"groupName", user->groupName.toStdString()}};
    for (const auto& [key, value] : user->profile.items()) me[key] = value;
    return jsonResponse(me);
  });
}

}  // namespace devserver
