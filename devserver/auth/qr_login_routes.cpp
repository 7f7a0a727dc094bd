// Players' QR login codes, for managers (group 3 and above):
//
//   GET    /api/v2/qr/login-codes                  -> {"data": {"codes": [entry, ...]}} every
//   camper POST   /api/v2/qr/login-code/<id>              -> {"data": {"code": entry}} gives out
//   (or
//                                                     re-enables) the code
//   POST   /api/v2/qr/login-code/<id>/regenerate   -> {"data": {"code": entry}} a new code
//   DELETE /api/v2/qr/login-code/<id>              -> {"data": {}} the code stays, disabled
//
// entry: {"nPersonId", "sName", "sNickname", "sCode" (null: none), "bEnabled", "dtLastUsed"}.
// 401 without a valid access token, 403 for a non-manager, 404 for an unknown camper.

#include <QMap>
#include <QObject>
#include <QRandomGenerator>

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

struct LoginCode {
  QString code;
  bool enabled = true;
};

// Lives as long as the server, as a child of it.
class LoginCodes : public QObject {
 public:
  using QObject::QObject;
  QMap<qint64, LoginCode> byPerson;
};

QString newCode() {
  static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  QString code;
  for (int i = 0; i < 10; ++i) {
    code += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]);
  }
  return code;
}

Json entryJson(const DevCamper& camper, const LoginCode* code) {
  return {{"nPersonId", camper.id},
          {"sName", (camper.name + u' ' + camper.surname).trimmed().toStdString()},
          {"sNickname", camper.nickname.toStdString()},
          {"sCode", code ? Json(code->code.toStdString()) : Json(nullptr)},
          {"bEnabled", code ? code->enabled : false},
          {"dtLastUsed", nullptr}};
}

}  // namespace

void registerQrLoginRoutes(DevServer& server) {
  auto* codes = new LoginCodes(&server);
  // A manager's request for an existing camper: the camper, else the answer to give.
  const auto check = [&server](const DevRequest& request, bool withPerson,
                               const DevCamper** camper) -> std::optional<QHttpServerResponse> {
    const DevUser* user = server.authorizedUser(request);
    if (!user) return routes::unauthorized();
    if (!routes::isManager(*user)) return errorResponse(403, QStringLiteral("Forbidden"));
    if (!withPerson) return std::nullopt;
    const std::optional<qint64> id = routes::idArg(request);
    *camper = id ? server.store().diary().camper(*id) : nullptr;
    if (!*camper) return errorResponse(404, QStringLiteral("Person not found"));
    return std::nullopt;
  };

  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/qr/login-codes"),
      [&server, codes, check](const DevRequest& request) {
        if (auto refused = check(request, false, nullptr)) return std::move(*refused);
        Json list = Json::array();
        for (const DevCamper& camper : server.store().diary().campers()) {
          const auto it = codes->byPerson.constFind(camper.id);
          list.push_back(entryJson(camper, it == codes->byPerson.constEnd() ? nullptr : &*it));
        }
        return jsonResponse({{"data", {{"codes", list}}}});
      });
  const auto issue = [codes, check](bool fresh) {
    return [codes, check, fresh](const DevRequest& request) {
      const DevCamper* camper = nullptr;
      if (auto refused = check(request, true, &camper)) return std::move(*refused);
      LoginCode& code = codes->byPerson[camper->id];
      if (fresh || code.code.isEmpty()) code.code = newCode();
      code.enabled = true;
      return jsonResponse({{"data", {{"code", entryJson(*camper, &code)}}}});
    };
  };
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/login-code/<arg>"), issue(false));
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/login-code/<arg>/regenerate"),
                  issue(true));
  server.addRoute(Method::Delete, QStringLiteral("/api/v2/qr/login-code/<arg>"),
                  [codes, check](const DevRequest& request) {
                    const DevCamper* camper = nullptr;
                    if (auto refused = check(request, true, &camper)) return std::move(*refused);
                    const auto it = codes->byPerson.find(camper->id);
                    if (it != codes->byPerson.end()) it->enabled = false;
                    return jsonResponse({{"data", Json::object()}});
                  });
}

}  // namespace devserver
