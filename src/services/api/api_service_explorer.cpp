// The explorer's endpoints of ApiService: the uploads of cells, revisits, trails and waypoints,
// the cell download, the figures, one cell's detail, the competition and the sharing rules.

#include <QDebug>
#include <QUrl>

#include "config/api_config.h"
#include "models/explorer/explorer_models.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/outside_bounds.h"

using namespace api_endpoints;

namespace api_service_explorer_detail {

using namespace std::chrono_literals;

// The competition is computed over the whole camp on request; it may take the server long.
constexpr auto kCompetitionReceiveTimeout = 120s;

// Written in release builds too, as qInfo does not depend on the debug macro used further down.
// Without noquote, QDebug would put the line in quotes and escape it.
void console(const QString& line) { qInfo().noquote() << line; }

// Bodies are logged through this one function, so a change to how much of an answer reaches the
// log belongs here.
QString bodyText(const Json& body) { return ApiService::_shortDebugData(body); }

// {"<key>": [elements]}.
Json listBody(const char* key, const QList<Json>& elements) {
  // Created as an array from the start: a default Json is null and would stay null without
  // elements, while an empty list has to be sent as {"cells": []}.
  Json array = Json::array();
  for (const Json& element : elements) array.push_back(element);
  Json body = Json::object();
  body[key] = std::move(array);
  return body;
}

// The rows are copied out, so the list stays valid after the response it was read from is gone.
QList<Json> listOf(const Json& array, const char* what) {
  if (!array.is_array()) throw RecordTypeError(std::string(what) + " must be an array.");
  QList<Json> rows;
  rows.reserve(static_cast<qsizetype>(array.size()));
  for (const Json& row : array) rows << row;
  return rows;
}

// The top-level list `key` of an object body; missing or of another kind fails.
QList<Json> topLevelList(const http::HttpResponse& response, const char* key) {
  // The key also serves as the label in the error texts. With "regions", {"regions": []} gives an
  // empty list, {} or a null fails as missing, and {"regions": {}} fails as not an array.
  record_json::requireObject(response.data, key);
  const Json* list = record_json::member(response.data, key);
  if (list == nullptr) throw RecordTypeError(std::string("\"") + key + "\" is missing.");
  return listOf(*list, key);
}

// The counts stand at the top level of the answer, not under "data". With withTeleport set,
// {"accepted": 8, "rejected": 2} gives 8, 2 and a teleport count of 0.
ExplorerSyncCounts countsOf(const http::HttpResponse& response, bool withTeleport) {
  constexpr const char* kWhat = "explorer sync answer";
  record_json::requireObject(response.data, kWhat);
  ExplorerSyncCounts counts;
  counts.accepted = record_json::requiredNumberAsInt(response.data, "accepted", kWhat);
  counts.rejected = record_json::requiredNumberAsInt(response.data, "rejected", kWhat);
  // Only the cell upload asks for this figure; for revisits and trails the field keeps the default
  // of its struct.
  if (withTeleport) {
    counts.teleport =
        record_json::optionalNumberAsInt(response.data, "teleport", kWhat).value_or(0);
  }
  return counts;
}

}  // namespace api_service_explorer_detail

using namespace api_service_explorer_detail;

// Cells, revisits and trails share one course: log the number, post the list under its key, log
// the answer, read the counts. The counts are totals and do not say which elements were rejected.
QCoro::Task<ExplorerSyncCounts> ApiService::syncExplorerCells(QList<Json> cells) {
  console(QStringLiteral("[Explorer] POST sync %1 cells").arg(cells.size()));
  http::RequestOptions options =
      jsonRequest("POST", QStringLiteral("/api/v2/explorer/sync"), listBody("cells", cells));
  const http::HttpResponse response = co_await send(std::move(options));
  // Logged before the counts are read, so an answer that countsOf refuses can still be found in
  // the log.
  console(QStringLiteral("[Explorer] POST sync response → ") + bodyText(response.data));
  co_return countsOf(response, true);
}

QCoro::Task<ExplorerSyncCounts> ApiService::syncExplorerRevisits(QList<Json> revisits) {
  console(QStringLiteral("[Explorer] POST revisits/sync %1 revisits").arg(revisits.size()));
  http::RequestOptions options = jsonRequest(
      "POST", QStringLiteral("/api/v2/explorer/revisits/sync"), listBody("revisits", revisits));
  const http::HttpResponse response = co_await send(std::move(options));
  console(QStringLiteral("[Explorer] POST revisits/sync response → ") + bodyText(response.data));
  // False, because no teleport count is expected for revisits, even if the answer should carry
  // one.
  co_return countsOf(response, false);
}

QCoro::Task<ExplorerSyncCounts> ApiService::syncExplorerTrails(QList<Json> trails) {
  console(QStringLiteral("[Explorer] POST trails/sync %1 trails").arg(trails.size()));
  http::RequestOptions options = jsonRequest("POST", QStringLiteral("/api/v2/explorer/trails/sync"),
                                             listBody("trails", trails));
  const http::HttpResponse response = co_await send(std::move(options));
  console(QStringLiteral("[Explorer] POST trails/sync response → ") + bodyText(response.data));
  co_return countsOf(response, false);
}

QCoro::Task<Json> ApiService::syncExplorerWaypoints(QList<Json> waypoints) {
  console(QStringLiteral("[Explorer] POST waypoints/sync %1 waypoints").arg(waypoints.size()));
  // The list goes under "push" here, not under the name of its elements as in the other three
  // uploads.
  http::RequestOptions options = jsonRequest(
      "POST", QStringLiteral("/api/v2/explorer/waypoints/sync"), listBody("push", waypoints));
  const http::HttpResponse response = co_await send(std::move(options));
  console(QStringLiteral("[Explorer] waypoints/sync → ") + bodyText(response.data));
  const Json& data = dataMember(response, "waypoint sync answer");
  record_json::requireObject(data, "waypoint sync \"data\"");
  // Data refers into the local response, so the return makes a copy. The caller gets the inner
  // object without the envelope, and its members are not checked here.
  co_return data;
}

QCoro::Task<ExplorerCellPull> ApiService::fetchExplorerCells(std::optional<QString> since) {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/explorer/cells"));
  // Without a time the parameter is left out altogether; the "null" in the log line below is never
  // sent.
  if (since) options.query << std::pair{QStringLiteral("since"), *since};
  const http::HttpResponse response = co_await send(std::move(options));
  console(QStringLiteral("[Explorer] GET cells since=%1 → ")
              .arg(since.value_or(QStringLiteral("null"))) +
          bodyText(response.data));
  // More cells than a user walks is refused before any is copied: the map would keep them all.
  if (const Json* cells =
          response.data.is_object() ? record_json::member(response.data, "cells") : nullptr;
      cells && cells->is_array() && cells->size() > outside_bounds::kDownloadedCells) {
    // Exactly the limit still passes; one more cell refuses the whole download instead of cutting
    // it short. A body without a "cells" array slips past this check and is refused by
    // topLevelList below.
    throw RecordTypeError(QStringLiteral("cell download: %1 cells, at most %2")
                              .arg(cells->size())
                              .arg(outside_bounds::kDownloadedCells)
                              .toStdString());
  }
  ExplorerCellPull pull;
  pull.cells = topLevelList(response, "cells");
  // Required like the cells: if it is missing the call throws, and the cells already read are
  // dropped with it.
  pull.serverTime = record_json::requiredString(response.data, "serverTime", "cell download");
  co_return pull;
}

QCoro::Task<Json> ApiService::fetchExplorerScore() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/explorer/score")));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] score response → ") + bodyText(response.data));
  // The whole top-level object is returned, without unwrapping a "data" member.
  co_return objectBody(response);
}

QCoro::Task<QList<Json>> ApiService::fetchExplorerLeaderboard() {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/explorer/leaderboard"));
  // The number is fixed here and written out again in the log text below, so the two must be
  // changed together.
  options.query << std::pair{QStringLiteral("limit"), QStringLiteral("50")};
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] GET leaderboard params={limit: 50}"));
  const http::HttpResponse response = co_await send(std::move(options));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] leaderboard response → ") + bodyText(response.data));
  co_return topLevelList(response, "leaderboard");
}

QCoro::Task<QList<Json>> ApiService::fetchExplorerRegionsProgress() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/explorer/regions/progress")));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] regions response → ") + bodyText(response.data));
  co_return topLevelList(response, "regions");
}

// An empty optional stands for a 404, a cell the server has no detail for. Other failures are
// thrown on, so a caller can tell "nothing there" from "could not ask".
QCoro::Task<std::optional<Json>> ApiService::fetchCellDetail(QString h3Index) {
  // The index comes from the server or the map: encoded, it names only its cell.
  const QString cell = QString::fromLatin1(QUrl::toPercentEncoding(h3Index));
  // Declared outside the try so that it outlives it; it stays empty only when the request ended in
  // a 404.
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::explorerCellDetail(cell)));
  } catch (const http::RequestFailure& failure) {
    if (failure.statusCode() != 404) throw;
  }
  if (!response) co_return std::nullopt;
  co_return objectBody(std::move(*response));
}

// There are three outcomes: the "data" object, an empty optional when "data" is absent or null,
// and an exception for a failed request or an answer of another shape.
QCoro::Task<std::optional<Json>> ApiService::fetchExplorerCompetition(QString level,
                                                                      std::optional<int> limit) {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/explorer/competition"));
  options.query << std::pair{QStringLiteral("level"), level};
  // The limit is sent only when the caller gives one; the level is always sent, unchecked.
  if (limit) options.query << std::pair{QStringLiteral("limit"), QString::number(*limit)};
  // Set for this request alone. A shorter wait could give up on an answer the server is still
  // computing.
  options.receiveTimeout = kCompetitionReceiveTimeout;
  ORVIK_DEBUG_LOG(QStringLiteral("[Competition] → GET /api/v2/explorer/competition params=level=") +
                  level + (limit ? QStringLiteral(", limit=%1").arg(*limit) : QString()));
  const http::HttpResponse response = co_await send(std::move(options));
  // The status is optional, so 0 in the log means that the response carried none.
  ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← status=%1").arg(response.statusCode.value_or(0)));
  record_json::requireObject(response.data, "competition answer");
#ifndef NDEBUG
  // Building the key list costs time on a large answer, so it is compiled only where NDEBUG is not
  // defined. Nothing after the guarded blocks may use their variables, or release builds would
  // fail to compile.
  QStringList keys;
  for (const auto& item : response.data.items()) keys << QString::fromStdString(item.key());
  ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← raw keys=") + keys.join(QStringLiteral(", ")));
#endif
  // This check and the next stay outside the debug blocks, so both kinds of build accept and
  // refuse the same answers.
  const Json* data = record_json::member(response.data, "data");
  if (data == nullptr) co_return std::nullopt;
  if (!data->is_object()) throw RecordTypeError("competition answer: \"data\" is not an object.");
#ifndef NDEBUG
  QStringList dataKeys;
  for (const auto& item : data->items()) dataKeys << QString::fromStdString(item.key());
  ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← data keys=") +
                  dataKeys.join(QStringLiteral(", ")));
  // Looked at for the log only: a missing or odd "units" is noted there, and the data is still
  // returned, so the caller has to check it.
  const Json* units = record_json::member(*data, "units");
  if (units && units->is_array()) {
    ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← units count=%1").arg(units->size()));
    if (!units->empty()) {
      // The check for an empty list must come first, since front() on an empty JSON array is
      // undefined behaviour.
      ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← units[0]=") + bodyText(units->front()));
    }
  } else {
    ORVIK_DEBUG_LOG(QStringLiteral("[Competition] ← units count=NOT A LIST: ") +
                    (units ? bodyText(*units) : QStringLiteral("null")));
  }
#endif
  co_return *data;
}

QCoro::Task<ExplorerIncomingShares> ApiService::fetchExplorerSharingIncoming(bool all) {
  http::RequestOptions options =
      request("GET", QStringLiteral("/api/v2/explorer/sharing/incoming"));
  // Sent as "1" when set and left out otherwise; there is no "0" form.
  if (all) options.query << std::pair{QStringLiteral("all"), QStringLiteral("1")};
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] GET sharing/incoming all=") +
                  (all ? QStringLiteral("true") : QStringLiteral("false")));
  const http::HttpResponse response = co_await send(std::move(options));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] sharing/incoming → ") + bodyText(response.data));
  constexpr const char* kWhat = "incoming shares";
  ExplorerIncomingShares shares;
  // Required, so an answer without "positions" fails, while an empty list simply means no shares.
  shares.positions = topLevelList(response, "positions");
  if (const Json* adminAll = record_json::member(response.data, "adminAll")) {
    // A number such as 1 is refused instead of being read as true. An absent or null flag leaves
    // the default of the struct.
    if (!adminAll->is_boolean()) throw RecordTypeError("incoming shares: \"adminAll\" is no flag.");
    shares.adminAll = adminAll->get<bool>();
  }
  shares.serverTime = record_json::requiredString(response.data, "serverTime", kWhat);
  co_return shares;
}

QCoro::Task<QList<Json>> ApiService::fetchExplorerSharingOutgoing() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/explorer/sharing/outgoing")));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] sharing/outgoing → ") + bodyText(response.data));
  co_return topLevelList(response, "shares");
}

QCoro::Task<QList<Json>> ApiService::fetchExplorerSharingScopes() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/explorer/sharing/scopes")));
  ORVIK_DEBUG_LOG(QStringLiteral("[Explorer] sharing/scopes → ") + bodyText(response.data));
  co_return topLevelList(response, "scopes");
}

// The viewer is named by the path and the mode by the body. The mode goes out as given, without a
// check against known values.
QCoro::Task<void> ApiService::upsertExplorerSharing(qint64 viewerId, QString mode) {
  Json body = Json::object();
  body["mode"] = mode.toStdString();
  http::RequestOptions options =
      jsonRequest("PUT", ApiConfig::explorerSharingViewer(viewerId), std::move(body));
  co_await send(std::move(options));
}

QCoro::Task<void> ApiService::deleteExplorerSharing(qint64 viewerId) {
  http::RequestOptions options = request("DELETE", ApiConfig::explorerSharingViewer(viewerId));
  co_await send(std::move(options));
}

// A scope has no id in the path. The target object itself names it, here and in
// deleteExplorerSharingScope.
QCoro::Task<void> ApiService::upsertExplorerSharingScope(Json target, QString mode) {
  Json body = Json::object();
  body["target"] = std::move(target);
  body["mode"] = mode.toStdString();
  http::RequestOptions options =
      jsonRequest("PUT", QStringLiteral("/api/v2/explorer/sharing/scopes"), std::move(body));
  co_await send(std::move(options));
}

// This DELETE carries a body, unlike deleteExplorerSharing: the path is the same for all scopes,
// so without the target the request would not say which one to remove.
QCoro::Task<void> ApiService::deleteExplorerSharingScope(Json target) {
  Json body = Json::object();
  body["target"] = std::move(target);
  http::RequestOptions options =
      jsonRequest("DELETE", QStringLiteral("/api/v2/explorer/sharing/scopes"), std::move(body));
  co_await send(std::move(options));
}
