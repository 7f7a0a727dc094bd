// The single-player games: results per user, leaderboards, the one game state kept on the server,
// and the two picture sets with generated pictures (distinct drawn shapes, so the image games
// have something to show on a fresh machine and no two slide tiles or jigsaw pieces look alike).
//
//   POST /api/v2/arcade/result {"game", "variant", "score", "playTimeSeconds", "playedAt",
//                               "metadata"} -> {"data": {"saved": true}}; 400 for another shape
//   GET  /api/v2/arcade/leaderboard?game=&variant= -> a bare array, highest score first:
//        [{"displayName", "score", "playTimeSeconds", "metadata", "playedAt"}], the name the
//        player shows others; with the demo data every leaderboard also holds a result of another
//        camper, whose name has markup in it
//   GET  /api/v2/arcade/game-state?game=elements&variant=classic -> {"data": {"state_json"}};
//        404 when the user has none; 500 for a read failed by DevServer::failNextGameStateRead
//   POST /api/v2/arcade/game-state {"game", "variant", "state_json"} -> {"data": {"saved": true}}
//   GET  /api/v2/label-images -> {"data": {"images": [{"sFile", "sUrl", "nWidth", "nHeight"}]}}
//   GET  /qr-label-images/znacky-manifest.json -> [{"file", "code", "name", "category"}]
//   GET  /qr-label-images/<file> -> the picture (PNG, 256 px), 404 for a name not in either set
// Every /api/v2 route answers 401 without a valid access token.

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <memory>
#include <optional>

#include "devserver/label_pictures.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

struct ArcadeResultRow {
  qint64 userId = 0;
  QString displayName;
  Json body;
};

struct ArcadeState {
  QList<ArcadeResultRow> results;  // every accepted result, in order
  // With the demo data: another camper of the camp, whose result every leaderboard holds.
  std::optional<ArcadeResultRow> demoResult;
  QHash<qint64, QHash<QString, QString>> gameStates;  // user -> "<game>/<variant>" -> state text
};

const QStringList& labelImageFiles() { return standInLabelPictures(); }

const QStringList& signFiles() { return standInSignPictures(); }

bool isWhole(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && (it->is_number_integer() || it->is_number_unsigned());
}

QHttpServerResponse postResult(DevServer& server, ArcadeState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !textMember(*body, "game") || !textMember(*body, "variant") ||
      !isWhole(*body, "score") || !isWhole(*body, "playTimeSeconds") ||
      !textMember(*body, "playedAt") || !body->contains("metadata") ||
      !(*body)["metadata"].is_object()) {
    return errorResponse(
        400, QStringLiteral("game, variant, score, playTimeSeconds, playedAt and metadata "
                            "are required"));
  }
  // Named as other people see the player, as the real server does.
  state.results << ArcadeResultRow{user->id, user->shownName(), *body};
  return jsonResponse({{"data", {{"saved", true}}}});
}

QHttpServerResponse leaderboard(DevServer& server, const ArcadeState& state,
                                const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const QUrlQuery query = queryOf(request);
  const std::string game = query.queryItemValue(QStringLiteral("game")).toStdString();
  const std::string variant = query.queryItemValue(QStringLiteral("variant")).toStdString();
  QList<const ArcadeResultRow*> rows;
  for (const ArcadeResultRow& row : state.results) {
    if (row.body["game"] == game && row.body["variant"] == variant) rows << &row;
  }
  if (state.demoResult) rows << &*state.demoResult;
  std::stable_sort(
      rows.begin(), rows.end(), [](const ArcadeResultRow* a, const ArcadeResultRow* b) {
        return a->body["score"].get<std::int64_t>() > b->body["score"].get<std::int64_t>();
      });
  Json list = Json::array();
  for (const ArcadeResultRow* row : rows) {
    list.push_back({{"displayName", row->displayName.toStdString()},
                    {"score", row->body["score"]},
                    {"playTimeSeconds", row->body["playTimeSeconds"]},
                    {"metadata", row->body["metadata"]},
                    {"playedAt", row->body["playedAt"]}});
  }
  return jsonResponse(list);
}

QString stateKey(const QString& game, const QString& variant) { return game + u'/' + variant; }

}  // namespace

void registerArcadeRoutes(DevServer& server) {
  auto state = std::make_shared<ArcadeState>();
  server.seedDemoArcade = [&server, state] {
    constexpr qint64 kOtherCamper = 16;
    const DevUser* other = server.store().user(kOtherCamper);
    if (!other) return;
    state->demoResult = ArcadeResultRow{
        other->id, other->shownName(),
        Json{{"score", 40},
             {"playTimeSeconds", 95},
             {"metadata", Json::object()},
             {"playedAt",
              QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate).toStdString()}}};
  };
  server.addRoute(
      Method::Post, QStringLiteral("/api/v2/arcade/result"),
      [&server, state](const DevRequest& request) { return postResult(server, *state, request); });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/arcade/leaderboard"),
      [&server, state](const DevRequest& request) { return leaderboard(server, *state, request); });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/arcade/game-state"),
      [&server, state](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        if (server.takeGameStateReadFailure())
          return errorResponse(500, QStringLiteral("The saved state could not be read"));
        const QUrlQuery query = queryOf(request);
        const QString key = stateKey(query.queryItemValue(QStringLiteral("game")),
                                     query.queryItemValue(QStringLiteral("variant")));
        const auto& states = state->gameStates[user->id];
        if (!states.contains(key)) return errorResponse(404, QStringLiteral("No saved state"));
        return jsonResponse({{"data", {{"state_json", states.value(key).toStdString()}}}});
      });
  server.addRoute(
      Method::Post, QStringLiteral("/api/v2/arcade/game-state"),
      [&server, state](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        const std::optional<Json> body = request.jsonObject();
        if (!body || !textMember(*body, "game") || !textMember(*body, "variant") ||
            !textMember(*body, "state_json")) {
          return errorResponse(400, QStringLiteral("game, variant and state_json are required"));
        }
        const QString key = stateKey(QString::fromStdString((*body)["game"].get<std::string>()),
                                     QString::fromStdString((*body)["variant"].get<std::string>()));
        state->gameStates[user->id].insert(
            key, QString::fromStdString((*body)["state_json"].get<std::string>()));
        return jsonResponse({{"data", {{"saved", true}}}});
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/label-images"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    Json images = Json::array();
                    for (const QString& file : labelImageFiles()) {
                      images.push_back({{"sFile", file.toStdString()},
                                        {"sUrl", ("/qr-label-images/" + file).toStdString()},
                                        {"nWidth", 256},
                                        {"nHeight", 256}});
                    }
                    return jsonResponse({{"data", {{"images", images}}}});
                  });
  server.addRoute(Method::Get, QStringLiteral("/qr-label-images/znacky-manifest.json"),
                  [](const DevRequest&) {
                    Json manifest = Json::array();
                    int code = 1;
                    for (const QString& file : signFiles()) {
                      manifest.push_back({{"file", file.toStdString()},
                                          {"code", "Z" + std::to_string(code++)},
                                          {"name", file.section(u'.', 0, 0).toStdString()},
                                          {"category", "dopravni"}});
                    }
                    return jsonResponse(manifest);
                  });
  server.addRoute(Method::Get, QStringLiteral("/qr-label-images/<arg>"),
                  [](const DevRequest& request) {
                    const QString file = request.args.value(0);
                    if (!labelImageFiles().contains(file) && !signFiles().contains(file))
                      return errorResponse(404, QStringLiteral("No such picture"));
                    return QHttpServerResponse("image/png", standInPicture(file));
                  });
}

}  // namespace devserver
