// What the download host serves: the public list of servers a client may pick. The stand-in plays
// that host too and lists itself, so a fresh client can be pointed at it with one click.
//
//   GET /servers.json -> {"servers": [{"name", "url"}]}

#include "devserver/dev_server.h"

namespace devserver {

void registerPublicRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/servers.json"), [&server](const DevRequest&) {
    const std::string url = server.url().toString(QUrl::StripTrailingSlash).toStdString();
    Json list = {{"servers", Json::array({Json{
                                 {"name", "Orvik dev (" + server.url().host().toStdString() + ")"},
                                 {"url", url}}})}};
    return jsonResponse(list);
  });
}

}  // namespace devserver
