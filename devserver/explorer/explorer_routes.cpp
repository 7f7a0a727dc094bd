// The world explorer: explored cells, revisits, trails and waypoints per user, the figures made of
// them, and the sharing of positions.
//
//   POST /api/v2/explorer/sync {"cells": [{"h3Index", "exploredAt", "travelMode", "steps"?, "lat",
//        "lng"}]} -> {"accepted", "rejected", "teleport": 0}; a cell the user has already sent, or
//        one without index, time or mode, is rejected
//   POST /api/v2/explorer/revisits/sync {"revisits": [...]} -> {"accepted", "rejected"}; every
//        revisit sent is counted, so one sent twice counts twice
//   POST /api/v2/explorer/trails/sync {"trails": [{"id", "startedAt", "endedAt", "points"}]}; a
//        trail id the user has already sent is rejected
//   POST /api/v2/explorer/waypoints/sync {"push": [...]} -> {"data": {"accepted": [{"localId",
//        "serverId"}], "waypoints": [own ones, others' "camp" ones]}}; a localId the user has
//        already pushed keeps its server id
//   GET  /api/v2/explorer/cells?since= -> {"cells", "serverTime"}: the cells stored at or after
//        "since" (all without it); "serverTime" is the server's clock with "+02:00"
//   GET  /api/v2/explorer/cells/<h3> -> the user's detail of that cell; 404 when unknown
//   GET  /api/v2/explorer/score, /regions/progress (camp to state), /leaderboard?limit=,
//        /competition?level=&limit=
//   GET  /api/v2/explorer/sharing/scopes | outgoing | incoming?all=1 (all only for group 4)
//   PUT  /api/v2/explorer/sharing/scopes {"target": group id or "all", "mode"}; DELETE with
//        {"target"} in the body; PUT /api/v2/explorer/sharing/<viewer> {"mode"}; DELETE it
// Scores: a walked cell 10 points, a run one 5, one by vehicle 1. Modes are "precise" and
// "lastCell"; only a precise share carries "fLat" and "fLng". Everything needs a valid token (401).

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <memory>

#include "devserver/explorer/explorer_competition.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace explorer_routes_detail {

using namespace routes;

constexpr int kWalkPoints = 10;
constexpr int kRunPoints = 5;
constexpr int kVehiclePoints = 1;

struct StoredCell {
  Json row;  // as sent
  qint64 storedAtMs = 0;
};

struct StoredWaypoint {
  qint64 serverId = 0;
  qint64 ownerId = 0;
  QString localId;
  Json body;  // lat, lng, name, icon, visibility, createdAt
};

struct ShareScope {
  std::optional<qint64> groupId;  // none: everybody
  QString mode;
  QString groupName;
};

struct ExplorerState {
  QHash<qint64, QList<StoredCell>> cells;
  QHash<qint64, QList<Json>> revisits;
  QHash<qint64, QHash<QString, Json>> trails;
  QList<StoredWaypoint> waypoints;
  qint64 nextWaypointId = 1;
  QHash<qint64, QList<ShareScope>> scopes;       // by owner
  QHash<qint64, QHash<qint64, QString>> shares;  // owner -> viewer -> mode
  QHash<qint64, qint64> lastSyncMs;              // owner -> last cell upload
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The server's clock as it writes it: local time of a zone two hours ahead, with the offset.
QString serverTimeText(qint64 ms) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 7200);
  return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+02:00");
}

// "2024-07-01 10:15:00" in UTC, as the sharing answers write times.
QString sharingTimeText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const Json* listIn(const std::optional<Json>& body, const char* key) {
  if (!body) return nullptr;
  const auto it = body->find(key);
  if (it == body->end() || !it->is_array()) return nullptr;
  return &*it;
}

QHttpServerResponse missingList(const char* key) {
  return errorResponse(422, QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
}

int pointsOf(const QString& mode) {
  if (mode == u"walk") return kWalkPoints;
  if (mode == u"run") return kRunPoints;
  return kVehiclePoints;
}

qint64 stepsOf(const Json& row) { return intMember(row, "steps").value_or(0); }

Json scoreOf(const ExplorerState& state, qint64 userId) {
  Json byMode = Json::object();
  qint64 total = 0;
  qint64 steps = 0;
  for (const char* mode : {"walk", "run", "vehicle"}) byMode[mode] = {{"cells", 0}, {"points", 0}};
  for (const StoredCell& cell : state.cells.value(userId)) {
    const QString mode = textMember(cell.row, "travelMode").value_or(QStringLiteral("walk"));
    Json& stats = byMode[mode.toStdString()];
    stats["cells"] = stats["cells"].get<qint64>() + 1;
    stats["points"] = stats["points"].get<qint64>() + pointsOf(mode);
    total += pointsOf(mode);
    steps += stepsOf(cell.row);
  }
  qint64 revisitSteps = 0;
  for (const Json& revisit : state.revisits.value(userId)) revisitSteps += stepsOf(revisit);
  return {{"totalPoints", total},
          {"totalSteps", steps},
          {"revisitSteps", revisitSteps},
          {"totalStepsAllTime", steps + revisitSteps},
          {"byMode", byMode}};
}

QString displayNameOf(const DevUser& user) { return user.shownName(); }

Json personNames(const DevUser& user) {
  return {{"sName", displayNameOf(user).toStdString()},
          {"sNickname", nullptr},
          {"sSurname", user.groupName.toStdString()}};
}

QHttpServerResponse postCells(ExplorerState& state, const DevUser& user,
                              const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  const Json* cells = listIn(body, "cells");
  if (!cells) return missingList("cells");
  QList<StoredCell>& own = state.cells[user.id];
  qint64 accepted = 0;
  qint64 rejected = 0;
  for (const Json& cell : *cells) {
    const std::optional<QString> index =
        cell.is_object() ? textMember(cell, "h3Index") : std::nullopt;
    const bool complete = index && textMember(cell, "exploredAt") && textMember(cell, "travelMode");
    const bool known = index && std::any_of(own.cbegin(), own.cend(), [&](const StoredCell& c) {
                         return textMember(c.row, "h3Index") == index;
                       });
    if (!complete || known) {
      ++rejected;
      continue;
    }
    own << StoredCell{cell, nowMs()};
    ++accepted;
  }
  state.lastSyncMs[user.id] = nowMs();
  return jsonResponse({{"accepted", accepted}, {"rejected", rejected}, {"teleport", 0}});
}

QHttpServerResponse postRevisits(ExplorerState& state, const DevUser& user,
                                 const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  const Json* revisits = listIn(body, "revisits");
  if (!revisits) return missingList("revisits");
  qint64 accepted = 0;
  qint64 rejected = 0;
  for (const Json& revisit : *revisits) {
    if (!revisit.is_object() || !textMember(revisit, "h3Index") ||
        !textMember(revisit, "visitedAt")) {
      ++rejected;
      continue;
    }
    state.revisits[user.id] << revisit;
    ++accepted;
  }
  return jsonResponse({{"accepted", accepted}, {"rejected", rejected}});
}

QHttpServerResponse postTrails(ExplorerState& state, const DevUser& user,
                               const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  const Json* trails = listIn(body, "trails");
  if (!trails) return missingList("trails");
  QHash<QString, Json>& own = state.trails[user.id];
  qint64 accepted = 0;
  qint64 rejected = 0;
  for (const Json& trail : *trails) {
    const std::optional<QString> id = trail.is_object() ? textMember(trail, "id") : std::nullopt;
    if (!id || own.contains(*id) || !trail.contains("points")) {
      ++rejected;
      continue;
    }
    own.insert(*id, trail);
    ++accepted;
  }
  return jsonResponse({{"accepted", accepted}, {"rejected", rejected}});
}

Json waypointRow(const DevServer& server, const StoredWaypoint& waypoint, qint64 userId) {
  Json row = waypoint.body;
  row["id"] = waypoint.serverId;
  const DevUser* author = server.store().user(waypoint.ownerId);
  row["authorName"] = waypoint.ownerId == userId || !author
                          ? Json(nullptr)
                          : Json(displayNameOf(*author).toStdString());
  return row;
}

QHttpServerResponse postWaypoints(const DevServer& server, ExplorerState& state,
                                  const DevUser& user, const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  const Json* push = listIn(body, "push");
  if (!push) return missingList("push");
  Json accepted = Json::array();
  for (const Json& element : *push) {
    if (!element.is_object() || !element.contains("localId")) continue;
    const QString localId = QString::fromStdString(element["localId"].is_string()
                                                       ? element["localId"].get<std::string>()
                                                       : element["localId"].dump());
    Json body = Json::object();
    for (const char* key : {"lat", "lng", "name", "icon", "visibility", "createdAt"}) {
      if (element.contains(key)) body[key] = element[key];
    }
    auto it = std::find_if(
        state.waypoints.begin(), state.waypoints.end(),
        [&](const StoredWaypoint& w) { return w.ownerId == user.id && w.localId == localId; });
    if (it == state.waypoints.end()) {
      state.waypoints << StoredWaypoint{state.nextWaypointId++, user.id, localId, body};
      it = state.waypoints.end() - 1;
    } else {
      it->body = body;
    }
    accepted.push_back({{"localId", localId.toStdString()}, {"serverId", it->serverId}});
  }
  Json rows = Json::array();
  for (const StoredWaypoint& waypoint : state.waypoints) {
    const bool camp = textMember(waypoint.body, "visibility") == QStringLiteral("camp");
    if (waypoint.ownerId == user.id || camp) rows.push_back(waypointRow(server, waypoint, user.id));
  }
  return jsonResponse({{"data", {{"accepted", accepted}, {"waypoints", rows}}}});
}

QHttpServerResponse getCells(const ExplorerState& state, const DevUser& user,
                             const DevRequest& request) {
  const QUrlQuery query = queryOf(request);
  std::optional<qint64> sinceMs;
  if (query.hasQueryItem(QStringLiteral("since"))) {
    const QString since = query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
    const QDateTime at = QDateTime::fromString(since, Qt::ISODateWithMs);
    if (!at.isValid()) return errorResponse(400, QStringLiteral("since must be a date-time"));
    sinceMs = at.toMSecsSinceEpoch();
  }
  const qint64 now = nowMs();
  Json rows = Json::array();
  for (const StoredCell& cell : state.cells.value(user.id)) {
    if (sinceMs && cell.storedAtMs < *sinceMs) continue;
    Json row = {{"h3Index", cell.row["h3Index"]},
                {"exploredAt", cell.row["exploredAt"]},
                {"travelMode", cell.row["travelMode"]}};
    if (cell.row.contains("steps")) row["steps"] = cell.row["steps"];
    rows.push_back(row);
  }
  return jsonResponse({{"cells", rows}, {"serverTime", serverTimeText(now).toStdString()}});
}

QHttpServerResponse getCellDetail(const ExplorerState& state, const DevUser& user,
                                  const QString& h3Index) {
  for (const StoredCell& cell : state.cells.value(user.id)) {
    if (textMember(cell.row, "h3Index") != h3Index) continue;
    qint64 revisitCount = 0;
    qint64 revisitSteps = 0;
    QString lastVisited = textMember(cell.row, "exploredAt").value_or(QString());
    for (const Json& revisit : state.revisits.value(user.id)) {
      if (textMember(revisit, "h3Index") != h3Index) continue;
      ++revisitCount;
      revisitSteps += stepsOf(revisit);
      lastVisited = textMember(revisit, "visitedAt").value_or(lastVisited);
    }
    const qint64 steps = stepsOf(cell.row);
    return jsonResponse({{"h3Index", h3Index.toStdString()},
                         {"travelMode", cell.row["travelMode"]},
                         {"exploredAt", cell.row["exploredAt"]},
                         {"stepsToDiscover", steps > 0 ? Json(steps) : Json(nullptr)},
                         {"revisitCount", revisitCount},
                         {"revisitSteps", revisitSteps},
                         {"totalSteps", steps + revisitSteps},
                         {"lastVisitedAt", lastVisited.toStdString()}});
  }
  return errorResponse(404, QStringLiteral("Cell not explored"));
}

QHttpServerResponse getRegions(const ExplorerState& state, const DevUser& user) {
  struct Region {
    qint64 id;
    const char* name;
    const char* type;
    const char* code;
    qint64 totalCells;
  };
  // The regions of the demo place, named as the geocoder names it.
  static const Region regions[] = {{1, "Tábor Orvik", "camp", nullptr, 120},
                                   {2, demo_place::kVillage, "obec", "588971", 9800},
                                   {3, "Kroměříž", "okres", "CZ0721", 56400},
                                   {4, demo_place::kRegion, "kraj", "CZ072", 265000},
                                   {5, "Česko", "stat", "CZ", 5240000}};
  const qint64 explored = state.cells.value(user.id).size();
  Json rows = Json::array();
  for (const Region& region : regions) {
    const qint64 inRegion = std::min(explored, region.totalCells);
    rows.push_back({{"nId", region.id},
                    {"sName", region.name},
                    {"sType", region.type},
                    {"sCode", region.code ? Json(region.code) : Json(nullptr)},
                    {"totalCells", region.totalCells},
                    {"exploredCells", inRegion},
                    {"percent", 100.0 * static_cast<double>(inRegion) /
                                    static_cast<double>(region.totalCells)}});
  }
  return jsonResponse({{"regions", rows}});
}

QList<std::pair<const DevUser*, Json>> rankedScores(const DevServer& server,
                                                    const ExplorerState& state) {
  QList<std::pair<const DevUser*, Json>> ranked;
  for (auto it = state.cells.cbegin(); it != state.cells.cend(); ++it) {
    if (it.value().isEmpty()) continue;
    if (const DevUser* user = server.store().user(it.key()))
      ranked << std::pair{user, scoreOf(state, it.key())};
  }
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    const qint64 pa = a.second["totalPoints"].template get<qint64>();
    const qint64 pb = b.second["totalPoints"].template get<qint64>();
    return pa != pb ? pa > pb : a.first->id < b.first->id;
  });
  return ranked;
}

qint64 limitParam(const DevRequest& request, qint64 fallback) {
  bool ok = false;
  const qint64 limit = queryOf(request).queryItemValue(QStringLiteral("limit")).toLongLong(&ok);
  return ok && limit > 0 ? limit : fallback;
}

QHttpServerResponse getLeaderboard(const DevServer& server, const ExplorerState& state,
                                   const DevRequest& request) {
  const qint64 limit = limitParam(request, 50);
  Json rows = Json::array();
  qint64 rank = 0;
  for (const auto& [user, score] : rankedScores(server, state)) {
    if (++rank > limit) break;
    Json row = personNames(*user);
    row["rank"] = rank;
    row["nPersonId"] = user->id;
    row["nCells"] = state.cells.value(user->id).size();
    row["nPoints"] = score["totalPoints"];
    rows.push_back(row);
  }
  return jsonResponse({{"leaderboard", rows}});
}

QHttpServerResponse getCompetition(const DevServer& server, const ExplorerState& state,
                                   const DevRequest& request) {
  const QString level = queryOf(request).queryItemValue(QStringLiteral("level"));
  if (level.isEmpty()) return errorResponse(400, QStringLiteral("level is required"));
  const qint64 limit = limitParam(request, 100);
  QList<CompetitionPerson> people;
  for (const auto& [user, score] : rankedScores(server, state)) {
    CompetitionPerson person{user->id, displayNameOf(*user), {}};
    for (const StoredCell& cell : state.cells.value(user->id)) person.cells << cell.row;
    people << person;
  }
  return jsonResponse({{"data", competitionData(level, limit, people)}});
}

// The target of a scope rule's body: a positive group id or "all" (none), or nothing readable.
std::optional<std::optional<qint64>> scopeTarget(const std::optional<Json>& body) {
  if (!body) return std::nullopt;
  if (textMember(*body, "target") == QStringLiteral("all")) return std::optional<qint64>();
  if (const std::optional<qint64> group = intMember(*body, "target"); group && *group > 0) {
    return std::optional<qint64>(group);
  }
  return std::nullopt;
}

bool validMode(const std::optional<QString>& mode) {
  return mode == QStringLiteral("precise") || mode == QStringLiteral("lastCell");
}

QString groupNameOf(const DevServer& server, qint64 groupId) {
  for (const DevUser& user : server.store().users()) {
    if (user.groupId == groupId) return user.groupName;
  }
  return QStringLiteral("Skupina %1").arg(groupId);
}

Json scopesOf(const ExplorerState& state, qint64 ownerId) {
  Json rows = Json::array();
  for (const ShareScope& scope : state.scopes.value(ownerId)) {
    rows.push_back(
        {{"sScope", scope.groupId ? "group" : "all"},
         {"nTargetGroupId", scope.groupId ? Json(*scope.groupId) : Json(nullptr)},
         {"sGroupName", scope.groupId ? Json(scope.groupName.toStdString()) : Json(nullptr)},
         {"sShareMode", scope.mode.toStdString()},
         {"dtCreated", nullptr},
         {"dtUpdated", nullptr}});
  }
  return rows;
}

QHttpServerResponse putScope(const DevServer& server, ExplorerState& state, const DevUser& user,
                             const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  const auto target = scopeTarget(body);
  const std::optional<QString> mode = body ? textMember(*body, "mode") : std::nullopt;
  if (!target || !validMode(mode)) {
    return errorResponse(422, QStringLiteral("target (group id or \"all\") and mode are required"));
  }
  QList<ShareScope>& own = state.scopes[user.id];
  const auto it = std::find_if(own.begin(), own.end(),
                               [&](const ShareScope& s) { return s.groupId == *target; });
  if (it != own.end()) {
    it->mode = *mode;
  } else {
    own << ShareScope{*target, *mode, *target ? groupNameOf(server, **target) : QString()};
  }
  return jsonResponse({{"data", {{"saved", true}}}});
}

QHttpServerResponse deleteScope(ExplorerState& state, const DevUser& user,
                                const DevRequest& request) {
  const auto target = scopeTarget(request.jsonObject());
  if (!target) return errorResponse(422, QStringLiteral("target is required in the body"));
  QList<ShareScope>& own = state.scopes[user.id];
  const qsizetype removed = own.removeIf([&](const ShareScope& s) { return s.groupId == *target; });
  if (removed == 0) return errorResponse(404, QStringLiteral("No such rule"));
  return jsonResponse({{"data", {{"deleted", true}}}});
}

QHttpServerResponse outgoing(const DevServer& server, const ExplorerState& state,
                             const DevUser& user) {
  Json rows = Json::array();
  const QHash<qint64, QString> own = state.shares.value(user.id);
  for (auto it = own.cbegin(); it != own.cend(); ++it) {
    const DevUser* viewer = server.store().user(it.key());
    if (!viewer) continue;
    Json row = personNames(*viewer);
    row["nViewerId"] = viewer->id;
    row["sShareMode"] = it.value().toStdString();
    row["dtCreated"] = nullptr;
    row["dtUpdated"] = nullptr;
    rows.push_back(row);
  }
  return jsonResponse({{"shares", rows}});
}

// The mode in which `owner` shares with `viewer`, when it does: a rule for the person wins over
// one for the viewer's group, which wins over one for everybody.
std::optional<QString> shareModeFor(const ExplorerState& state, qint64 ownerId,
                                    const DevUser& viewer) {
  if (const auto mode = state.shares.value(ownerId).value(viewer.id); !mode.isEmpty()) return mode;
  std::optional<QString> all;
  for (const ShareScope& scope : state.scopes.value(ownerId)) {
    if (scope.groupId == viewer.groupId) return scope.mode;
    if (!scope.groupId) all = scope.mode;
  }
  return all;
}

QHttpServerResponse incoming(const DevServer& server, const ExplorerState& state,
                             const DevUser& user, const DevRequest& request) {
  const bool adminAll =
      user.groupId == 4 && queryOf(request).queryItemValue(QStringLiteral("all")) == u"1";
  Json positions = Json::array();
  for (auto it = state.cells.cbegin(); it != state.cells.cend(); ++it) {
    if (it.key() == user.id || it.value().isEmpty()) continue;
    const DevUser* owner = server.store().user(it.key());
    if (!owner) continue;
    std::optional<QString> mode = shareModeFor(state, owner->id, user);
    if (!mode && adminAll) mode = QStringLiteral("precise");
    if (!mode) continue;
    const StoredCell& last = it.value().last();
    Json row = personNames(*owner);
    row["nOwnerId"] = owner->id;
    row["sShareMode"] = mode->toStdString();
    row["sH3Index"] = last.row["h3Index"];
    row["dtExploredAt"] = sharingTimeText(last.storedAtMs).toStdString();
    row["dtLastExplorerSync"] =
        state.lastSyncMs.contains(owner->id)
            ? Json(sharingTimeText(state.lastSyncMs.value(owner->id)).toStdString())
            : Json(nullptr);
    if (*mode == u"precise" && last.row.contains("lat") && last.row.contains("lng")) {
      row["fLat"] = last.row["lat"];
      row["fLng"] = last.row["lng"];
    }
    positions.push_back(row);
  }
  return jsonResponse({{"positions", positions},
                       {"adminAll", adminAll},
                       {"serverTime", sharingTimeText(nowMs()).toStdString()}});
}

QHttpServerResponse putShare(const DevServer& server, ExplorerState& state, const DevUser& user,
                             const DevRequest& request) {
  const std::optional<qint64> viewerId = idArg(request);
  if (!viewerId || !server.store().user(*viewerId)) {
    return errorResponse(404, QStringLiteral("No such person"));
  }
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> mode = body ? textMember(*body, "mode") : std::nullopt;
  if (!validMode(mode))
    return errorResponse(422, QStringLiteral("mode must be precise or lastCell"));
  state.shares[user.id].insert(*viewerId, *mode);
  return jsonResponse({{"data", {{"saved", true}}}});
}

QHttpServerResponse deleteShare(ExplorerState& state, const DevUser& user,
                                const DevRequest& request) {
  const std::optional<qint64> viewerId = idArg(request);
  if (!viewerId || state.shares[user.id].remove(*viewerId) == 0) {
    return errorResponse(404, QStringLiteral("No such share"));
  }
  return jsonResponse({{"data", {{"deleted", true}}}});
}

// Two demo people explore around the demo camp (demo_place.h), where the demo walk goes; the
// leader shares a precise position with everybody, the camper only the last cell with the
// leaders' group. Each cell's position is its centre.
void seedDemo(ExplorerState& state) {
  struct DemoCell {
    qint64 userId;
    const char* h3Index;
    double lat, lng;
    const char* mode;
    qint64 steps;
  };
  static const DemoCell cells[] = {
      {2, "8a1e04299b97fff", 49.339322, 17.995719, "walk", 140},
      {2, "8a1e04299b87fff", 49.340091, 17.997115, "walk", 95},
      {2, "8a1e04299aa7fff", 49.338655, 17.999227, "run", 60},
      {3, "8a1e04299147fff", 49.337450, 17.994681, "walk", 120},
      {3, "8a1e04299067fff", 49.336014, 17.996794, "vehicle", 0},
  };
  const qint64 now = nowMs();
  for (const DemoCell& cell : cells) {
    Json row = {{"h3Index", cell.h3Index},
                {"exploredAt", QDateTime::fromMSecsSinceEpoch(now - 3600 * 1000, Qt::UTC)
                                   .toString(Qt::ISODateWithMs)
                                   .toStdString()},
                {"travelMode", cell.mode},
                {"lat", cell.lat},
                {"lng", cell.lng}};
    if (cell.steps > 0) row["steps"] = cell.steps;
    state.cells[cell.userId] << StoredCell{row, now - 3600 * 1000};
    state.lastSyncMs[cell.userId] = now - 60 * 1000;
  }
  state.scopes[2] = {ShareScope{std::nullopt, QStringLiteral("precise"), QString()}};
  state.scopes[3] = {ShareScope{qint64(3), QStringLiteral("lastCell"), QStringLiteral("Vedoucí")}};
}

}  // namespace explorer_routes_detail

void registerExplorerRoutes(DevServer& server) {
  using namespace explorer_routes_detail;
  auto state = std::make_shared<ExplorerState>();
  // Each handler gets the signed-in user, or the route answers 401.
  const auto signedIn = [&server, state](auto handler) {
    return [&server, state, handler](const DevRequest& request) -> QHttpServerResponse {
      const DevUser* user = server.authorizedUser(request);
      if (!user) return unauthorized();
      return handler(*state, *user, request);
    };
  };
  const QString base = QStringLiteral("/api/v2/explorer");
  server.addRoute(Method::Post, base + QStringLiteral("/sync"), signedIn(postCells));
  server.addRoute(Method::Post, base + QStringLiteral("/revisits/sync"), signedIn(postRevisits));
  server.addRoute(Method::Post, base + QStringLiteral("/trails/sync"), signedIn(postTrails));
  server.addRoute(Method::Post, base + QStringLiteral("/waypoints/sync"),
                  signedIn([&server](ExplorerState& s, const DevUser& u, const DevRequest& r) {
                    return postWaypoints(server, s, u, r);
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/cells"), signedIn(getCells));
  server.addRoute(Method::Get, base + QStringLiteral("/cells/<arg>"),
                  signedIn([](ExplorerState& s, const DevUser& u, const DevRequest& r) {
                    return getCellDetail(s, u, r.args.value(0));
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/score"),
                  signedIn([](ExplorerState& s, const DevUser& u, const DevRequest&) {
                    return jsonResponse(scoreOf(s, u.id));
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/regions/progress"),
                  signedIn([](ExplorerState& s, const DevUser& u, const DevRequest&) {
                    return getRegions(s, u);
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/leaderboard"),
                  signedIn([&server](ExplorerState& s, const DevUser&, const DevRequest& r) {
                    return getLeaderboard(server, s, r);
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/competition"),
                  signedIn([&server](ExplorerState& s, const DevUser&, const DevRequest& r) {
                    return getCompetition(server, s, r);
                  }));
  // The scope routes come before the per-person ones, whose last segment would take "scopes".
  server.addRoute(Method::Get, base + QStringLiteral("/sharing/scopes"),
                  signedIn([](ExplorerState& s, const DevUser& u, const DevRequest&) {
                    return jsonResponse({{"scopes", scopesOf(s, u.id)}});
                  }));
  server.addRoute(Method::Put, base + QStringLiteral("/sharing/scopes"),
                  signedIn([&server](ExplorerState& s, const DevUser& u, const DevRequest& r) {
                    return putScope(server, s, u, r);
                  }));
  server.addRoute(Method::Delete, base + QStringLiteral("/sharing/scopes"), signedIn(deleteScope));
  server.addRoute(Method::Get, base + QStringLiteral("/sharing/outgoing"),
                  signedIn([&server](ExplorerState& s, const DevUser& u, const DevRequest&) {
                    return outgoing(server, s, u);
                  }));
  server.addRoute(Method::Get, base + QStringLiteral("/sharing/incoming"),
                  signedIn([&server](ExplorerState& s, const DevUser& u, const DevRequest& r) {
                    return incoming(server, s, u, r);
                  }));
  server.addRoute(Method::Put, base + QStringLiteral("/sharing/<arg>"),
                  signedIn([&server](ExplorerState& s, const DevUser& u, const DevRequest& r) {
                    return putShare(server, s, u, r);
                  }));
  server.addRoute(Method::Delete, base + QStringLiteral("/sharing/<arg>"), signedIn(deleteShare));
  server.seedDemoExplorer = [state] { seedDemo(*state); };
}

}  // namespace devserver
