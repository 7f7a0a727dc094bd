// The federation a camp server belongs to, as the stand-in knows it: two other servers with a few
// players each, searched by name, and the players of those servers the caller has played with.
//
//   GET /api/v2/federation/servers                        [{"nId", "sDisplayName"}]
//   GET /api/v2/federation/known-players                  [{"nRemotePersonId", "sName", "sSurname",
//                                                          "sNickname", "nServerId", "sServerName",
//                                                          "dtLastGame"}]
//   GET /api/v2/federation/servers/<id>/players?search=   [{"nPersonId", "sName", "sSurname",
//                                                          "sNickname"}]; 404 for an unknown server
// Every route answers 401 without a valid access token.

#include "devserver/route_helpers.h"

namespace devserver {

namespace federation_routes_detail {

using namespace routes;

struct RemotePlayer {
  qint64 personId;
  const char* name;
  const char* surname;
  const char* nickname;  // empty: none
};

struct FederatedServer {
  qint64 id;
  const char* name;
  QList<RemotePlayer> players;
};

const QList<FederatedServer>& federation() {
  static const QList<FederatedServer> servers = {
      {1,
       "Tábor Jih",
       {{41, "Tereza", "Malá", "Teri"},
        {42, "Ondřej", "Veselý", ""},
        {43, "Klára", "Dvořáková", ""}}},
      {2, "Tábor Sever", {{51, "Matěj", "Horák", "Mates"}, {52, "Anna", "Černá", ""}}},
  };
  return servers;
}

Json playerJson(const RemotePlayer& p) {
  return Json{{"nPersonId", p.personId},
              {"sName", p.name},
              {"sSurname", p.surname},
              {"sNickname", *p.nickname ? Json(p.nickname) : Json(nullptr)}};
}

QHttpServerResponse servers(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  Json out = Json::array();
  for (const FederatedServer& s : federation())
    out.push_back({{"nId", s.id}, {"sDisplayName", s.name}});
  return jsonResponse({{"data", std::move(out)}});
}

// Everyone has played once with the first player of each server, the day before the demo's day.
QHttpServerResponse knownPlayers(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  Json out = Json::array();
  for (const FederatedServer& s : federation()) {
    const RemotePlayer& p = s.players.front();
    out.push_back({{"nRemotePersonId", p.personId},
                   {"sName", p.name},
                   {"sSurname", p.surname},
                   {"sNickname", *p.nickname ? Json(p.nickname) : Json(nullptr)},
                   {"nServerId", s.id},
                   {"sServerName", s.name},
                   {"dtLastGame", "2025-07-09T18:30:00.000Z"}});
  }
  return jsonResponse({{"data", std::move(out)}});
}

QHttpServerResponse searchPlayers(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<qint64> id = idArg(request);
  const auto it = std::find_if(federation().begin(), federation().end(),
                               [&id](const FederatedServer& s) { return id && s.id == *id; });
  if (it == federation().end()) return errorResponse(404, QStringLiteral("Server nenalezen"));
  const QString search =
      queryOf(request).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed();
  Json out = Json::array();
  for (const RemotePlayer& p : it->players) {
    const QString text = QStringLiteral("%1 %2 %3")
                             .arg(QString::fromUtf8(p.name), QString::fromUtf8(p.surname),
                                  QString::fromUtf8(p.nickname));
    if (search.isEmpty() || text.contains(search, Qt::CaseInsensitive))
      out.push_back(playerJson(p));
  }
  return jsonResponse({{"data", std::move(out)}});
}

}  // namespace federation_routes_detail

using namespace federation_routes_detail;

void registerFederationRoutes(DevServer& server) {
  server.addRoute(Method::Get, QStringLiteral("/api/v2/federation/servers"),
                  [&server](const DevRequest& request) { return servers(server, request); });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/federation/known-players"),
                  [&server](const DevRequest& request) { return knownPlayers(server, request); });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/federation/servers/<arg>/players"),
                  [&server](const DevRequest& request) { return searchPlayers(server, request); });
}

}  // namespace devserver
