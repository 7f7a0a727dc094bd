// The QR orienteering games' endpoints of ApiService: the player's games, checkpoints, progress,
// standings and scans, the queued scans' batch, and the organisers' games, checkpoints, teams and
// stickers.

#include "config/api_config.h"
#include "models/diary/pending_changes.h"
#include "models/qr_game_models.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/clock.h"

using namespace api_endpoints;

namespace {

// The player's reads use this to turn a 404 into an empty result without a log line; other
// failures are logged first.
bool qrNotFound(const http::RequestFailure& failure) { return failure.statusCode() == 404; }

// Both conditions are needed before a body is parsed: the exact status the call expects and a body
// to read. Callers pass 200 or 201, so a 201 does not pass where 200 is asked for.
bool qrCarriesRecord(const http::HttpResponse& response, int status) {
  return response.statusCode == status && hasBody(response);
}

// "data".<key> as an object.
const Json& qrNested(const http::HttpResponse& response, const char* key, const char* what) {
  // The function returns a reference to JSON belonging to the response, so the result has to be
  // used while that response is alive; qrGameFrom and qrCheckpointFrom parse it in the same
  // expression. A missing key throws with the call's name in the text.
  const Json& data = dataMember(response, what);
  record_json::requireObject(data, what);
  const Json* member = record_json::member(data, key);
  if (member == nullptr) throw RecordTypeError(std::string(what) + ": \"" + key + "\" is missing.");
  return *member;
}

// For use inside a catch block: currentFailureText describes the failure being handled there, and
// the callers in this file all log from their handlers.
void qrLogRead(const QString& what) {
  ORVIK_DEBUG_LOG(QStringLiteral("❌ Error fetching ") + what + QStringLiteral(": ") +
                  currentFailureText());
}

// The time comes from the Clock instance instead of the system directly, so these stamps follow
// whatever that clock says.
std::string qrNowUtc() { return json::toUtcIso(Clock::instance().now()).toStdString(); }

}  // namespace

// The response is declared outside the try block so that only the request is covered by the
// handler. A list that can't be read therefore throws past the 404 check and the log line. A 404,
// another status or an empty body all mean no games.
QCoro::Task<QList<QrGame>> ApiService::fetchQrGames() {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", QStringLiteral("/api/v2/qr/games")));
  } catch (const http::RequestFailure& failure) {
    if (qrNotFound(failure)) co_return QList<QrGame>();
    qrLogRead(QStringLiteral("QR games"));
    throw;
  }
  if (!qrCarriesRecord(*response, 200)) co_return QList<QrGame>();
  co_return listInData<QrGame>(*response, {"games"}, "QR games");
}

QCoro::Task<QList<QrGame>> ApiService::fetchAllQrGames() {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/qr/games"));
  // Assigning replaces the whole query of the options, where fetchQrStickers appends to it.
  options.query = {{QStringLiteral("bAll"), QStringLiteral("1")}};
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(std::move(options));
  } catch (const http::RequestFailure&) {
    // No 404 exception here: unlike fetchQrGames, this read passes a 404 on to the caller like the
    // other request failures.
    qrLogRead(QStringLiteral("all QR games"));
    throw;
  }
  if (!qrCarriesRecord(*response, 200)) co_return QList<QrGame>();
  co_return listInData<QrGame>(*response, {"games"}, "all QR games");
}

// An empty optional stands for a 404 and also for an answer without a record; other request
// failures are logged and thrown again. The id is a by-value parameter kept in the coroutine's
// frame, so the log line may still use it after the wait.
QCoro::Task<std::optional<QrGame>> ApiService::fetchQrGameDetail(qint64 gameId) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::qrGameDetail(gameId)));
  } catch (const http::RequestFailure& failure) {
    if (qrNotFound(failure)) co_return std::nullopt;
    qrLogRead(QStringLiteral("QR game %1").arg(gameId));
    throw;
  }
  if (!qrCarriesRecord(*response, 200)) co_return std::nullopt;
  const Json& data = dataMember(*response, "QR game");
  record_json::requireObject(data, "QR game");
  const Json* game = record_json::member(data, "game");
  // Two shapes are accepted: the game under "data"."game", or "data" being the game itself. A
  // "game" that is present but no object, such as null, also falls back to "data".
  co_return QrGame::fromJson(game && game->is_object() ? *game : data);
}

// A 404 gives an empty list, but any other answer must carry the list: a 204 or a 200 without a
// body throws here, where fetchQrGames would return an empty list.
QCoro::Task<QList<QrCheckpoint>> ApiService::fetchQrCheckpoints(qint64 gameId) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::qrCheckpoints(gameId)));
  } catch (const http::RequestFailure& failure) {
    if (qrNotFound(failure)) co_return QList<QrCheckpoint>();
    qrLogRead(QStringLiteral("QR checkpoints for game %1").arg(gameId));
    throw;
  }
  // An answer without its list is no game without checkpoints: the page says it failed.
  if (!qrCarriesRecord(*response, 200)) {
    ORVIK_DEBUG_LOG(
        QStringLiteral("❌ QR checkpoints for game %1: an answer without the list").arg(gameId));
    throw RecordTypeError("QR checkpoints: the answer carries no list.");
  }
  co_return listInData<QrCheckpoint>(*response, {"checkpoints"}, "QR checkpoints");
}

QCoro::Task<QList<QrProgressEntry>> ApiService::fetchQrProgress(qint64 gameId,
                                                                QrFailures failures) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::qrProgress(gameId)));
  } catch (const http::RequestFailure& failure) {
    if (qrNotFound(failure)) co_return QList<QrProgressEntry>();
    qrLogRead(QStringLiteral("QR progress for game %1").arg(gameId));
    // The log line is written for both settings; the parameter only decides whether the caller
    // sees the failure or an empty list. Reading the records happens after the handler, so a
    // malformed list throws whichever value was passed.
    if (failures == QrFailures::passedOn) throw;
    co_return QList<QrProgressEntry>();
  }
  if (!qrCarriesRecord(*response, 200)) co_return QList<QrProgressEntry>();
  co_return listInData<QrProgressEntry>(*response, {"progress"}, "QR progress");
}

// Follows fetchQrProgress in its use of `failures` and the 404 rule, with the empty scoreboard in
// place of the empty list.
QCoro::Task<QrScoreboardResponse> ApiService::fetchQrScoreboard(qint64 gameId,
                                                                QrFailures failures) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::qrScoreboard(gameId)));
  } catch (const http::RequestFailure& failure) {
    if (qrNotFound(failure)) co_return QrScoreboardResponse::empty();
    qrLogRead(QStringLiteral("QR scoreboard for game %1").arg(gameId));
    if (failures == QrFailures::passedOn) throw;
    co_return QrScoreboardResponse::empty();
  }
  // More lenient than the list reads: a body that is no object, or a "data" that is missing or no
  // object, gives the empty scoreboard instead of throwing. Only what fromJson itself refuses can
  // still fail here.
  if (!qrCarriesRecord(*response, 200) || !response->data.is_object()) {
    co_return QrScoreboardResponse::empty();
  }
  const Json* data = record_json::member(response->data, "data");
  if (data == nullptr || !data->is_object()) co_return QrScoreboardResponse::empty();
  co_return QrScoreboardResponse::fromJson(*data);
}

// Sends one scan at once; queued ones go through postQrSync. There is no handler, so a failed
// request reaches the caller, who has to decide what becomes of the scan.
QCoro::Task<QrScanResult> ApiService::postQrScan(QString code, std::optional<double> lat,
                                                 std::optional<double> lng) {
  Json body = Json::object();
  body["sCode"] = code.toStdString();
  // Both stamps are taken while the body is built, before the wait for the network. They come from
  // two separate reads of the clock, so they can differ slightly.
  body["dtScannedAt"] = qrNowUtc();
  body["dtDeviceNow"] = qrNowUtc();
  // JSON has no number for NaN or infinity, hence the check before a coordinate is stored. Each
  // coordinate is added on its own, so nothing here requires the pair to be complete.
  if (lat) body["fLat"] = record_json::finiteDouble(*lat, "fLat");
  if (lng) body["fLng"] = record_json::finiteDouble(*lng, "fLng");
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", QStringLiteral("/api/v2/qr/scan"), std::move(body)));
  const Json& data = dataMember(response, "QR scan");
  co_return QrScanResult::fromJson(data);
}

// Sends the scans in list order as one request for one game; whether they belong to that game is
// not checked here. An empty list is still sent. The answer is not read, so returning normally
// means the request went through, not that each scan was counted.
QCoro::Task<void> ApiService::postQrSync(qint64 gameId, QList<PendingQrScan> scans) {
  Json items = Json::array();
  for (const PendingQrScan& scan : scans) items.push_back(scan.toApiJson());
  Json body = Json::object();
  body["nGameId"] = gameId;
  // One stamp for the whole batch, taken when it is sent and not when the codes were scanned.
  body["dtDeviceNow"] = qrNowUtc();
  body["scans"] = std::move(items);
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/qr/sync"), std::move(body)));
}

namespace {

// Shared by createQrGame and updateQrGame. An unset description leaves its key out of the body,
// while one that is set but empty is still sent.
Json qrGameBody(const QString& name, const QString& mode,
                const std::optional<QString>& description) {
  Json body = Json::object();
  body["sName"] = name.toStdString();
  if (description) body["sDescription"] = description->toStdString();
  body["sMode"] = mode.toStdString();
  return body;
}

// The expected status is the caller's: 201 after creating, 200 after updating or starting. A
// create answered with 200 therefore gives an empty optional even if a game came along. With the
// right status and a body, a missing "game" throws instead.
std::optional<QrGame> qrGameFrom(const http::HttpResponse& response, int status) {
  if (!qrCarriesRecord(response, status)) return std::nullopt;
  return QrGame::fromJson(qrNested(response, "game", "QR game"));
}

// The checkpoint counterpart of qrGameFrom, with the same split: an unexpected status or no body
// gives an empty optional, a missing "checkpoint" throws.
std::optional<QrCheckpoint> qrCheckpointFrom(const http::HttpResponse& response, int status) {
  if (!qrCarriesRecord(response, status)) return std::nullopt;
  return QrCheckpoint::fromJson(qrNested(response, "checkpoint", "QR checkpoint"));
}

}  // namespace

QCoro::Task<std::optional<QrGame>> ApiService::createQrGame(QString name, QString mode,
                                                            std::optional<QString> description) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/qr/game"), qrGameBody(name, mode, description)));
  co_return qrGameFrom(response, 201);
}

QCoro::Task<std::optional<QrGame>> ApiService::updateQrGame(qint64 gameId, QString name,
                                                            QString mode,
                                                            std::optional<QString> description) {
  const http::HttpResponse response = co_await send(
      jsonRequest("PUT", ApiConfig::qrGameDetail(gameId), qrGameBody(name, mode, description)));
  co_return qrGameFrom(response, 200);
}

// False means the request went through with a status other than 200, a 204 included; a request
// failure is thrown, not turned into false.
QCoro::Task<bool> ApiService::deleteQrGame(qint64 gameId) {
  const http::HttpResponse response =
      co_await send(request("DELETE", ApiConfig::qrGameDetail(gameId)));
  co_return response.statusCode == 200;
}

// Sends no body and returns the game as the answer describes it, so a caller can replace its copy
// without another fetch.
QCoro::Task<std::optional<QrGame>> ApiService::startQrGame(qint64 gameId) {
  const http::HttpResponse response =
      co_await send(request("POST", ApiConfig::qrGameStart(gameId)));
  co_return qrGameFrom(response, 200);
}

// The final standings are read straight from "data", without the object check fetchQrScoreboard
// makes first. Only another status or an empty body gives the empty scoreboard; request failures
// reach the caller.
QCoro::Task<QrScoreboardResponse> ApiService::endQrGame(qint64 gameId) {
  const http::HttpResponse response = co_await send(request("POST", ApiConfig::qrGameEnd(gameId)));
  if (!qrCarriesRecord(response, 200)) co_return QrScoreboardResponse::empty();
  const Json& data = dataMember(response, "QR final scoreboard");
  co_return QrScoreboardResponse::fromJson(data);
}

// Unset values are left out of the body, and only the points are always sent. A normal answer is a
// 201 carrying the checkpoint.
QCoro::Task<std::optional<QrCheckpoint>> ApiService::createQrCheckpoint(
    qint64 gameId, qint64 points, std::optional<QString> code, std::optional<QString> hint,
    std::optional<QString> label, std::optional<qint64> order, std::optional<qint64> stickerId) {
  Json body = Json::object();
  if (stickerId) body["nStickerId"] = *stickerId;
  if (order) body["nOrder"] = *order;
  if (label) body["sLabel"] = label->toStdString();
  body["nPoints"] = points;
  if (hint) body["sHint"] = hint->toStdString();
  // A sticker wins over a typed code: with stickerId 12 and a code given, the body holds
  // nStickerId 12 and no sCode. With neither, both keys are missing.
  if (code && !stickerId) body["sCode"] = code->toStdString();
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::qrCheckpointCreate(gameId), std::move(body)));
  co_return qrCheckpointFrom(response, 201);
}

// Takes neither code nor sticker, so what a checkpoint is tied to can't be changed through this
// call. An unset hint, label or order is left out, not sent as null.
QCoro::Task<std::optional<QrCheckpoint>> ApiService::updateQrCheckpoint(
    qint64 checkpointId, qint64 points, std::optional<QString> hint, std::optional<QString> label,
    std::optional<qint64> order) {
  Json body = Json::object();
  if (order) body["nOrder"] = *order;
  if (label) body["sLabel"] = label->toStdString();
  body["nPoints"] = points;
  if (hint) body["sHint"] = hint->toStdString();
  const http::HttpResponse response =
      co_await send(jsonRequest("PUT", ApiConfig::qrCheckpointById(checkpointId), std::move(body)));
  co_return qrCheckpointFrom(response, 200);
}

QCoro::Task<bool> ApiService::deleteQrCheckpoint(qint64 checkpointId) {
  const http::HttpResponse response =
      co_await send(request("DELETE", ApiConfig::qrCheckpointById(checkpointId)));
  co_return response.statusCode == 200;
}

// Any request failure, a 404 included, is logged and becomes an empty list, so the caller can't
// tell it from a game without teams. An answer of the wrong shape still throws, because the
// reading lies outside the try block.
QCoro::Task<QList<QrTeam>> ApiService::fetchQrTeams(qint64 gameId) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", ApiConfig::qrTeams(gameId)));
  } catch (const http::RequestFailure&) {
    qrLogRead(QStringLiteral("QR teams for game %1").arg(gameId));
    co_return QList<QrTeam>();
  }
  if (!qrCarriesRecord(*response, 200)) co_return QList<QrTeam>();
  record_json::requireObject(response->data, "QR teams");
  const Json* data = record_json::member(response->data, "data");
  if (data == nullptr) co_return QList<QrTeam>();
  record_json::requireObject(*data, "QR teams");
  const Json* teams = record_json::member(*data, "teams");
  const Json* members = record_json::member(*data, "members");
  // Stands in when the answer has no "members", so the conditional below picks between two
  // existing objects and copies neither.
  const Json noMembers = Json::array();
  if (teams && !teams->is_array()) throw RecordTypeError("QR teams: \"teams\" is not a list.");
  QList<QrTeam> result;
  if (!teams) co_return result;
  // Each team gets the full member list of the game; picking out its own members is left to
  // QrTeam::fromJson.
  for (const Json& team : *teams) result << QrTeam::fromJson(team, members ? *members : noMembers);
  co_return result;
}

// Reports only whether the answer was a 201. The new team and its id are not handed back, so a
// caller has to call fetchQrTeams to see them.
QCoro::Task<bool> ApiService::createQrTeam(qint64 gameId, QString name, QString color) {
  Json body = Json::object();
  body["sName"] = name.toStdString();
  body["sColor"] = color.toStdString();
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::qrTeams(gameId), std::move(body)));
  co_return response.statusCode == 201;
}

QCoro::Task<bool> ApiService::deleteQrTeam(qint64 teamId) {
  const http::HttpResponse response =
      co_await send(request("DELETE", ApiConfig::qrTeamById(teamId)));
  co_return response.statusCode == 200;
}

// The team is named by the path, the person and the game by the body. Three ids of the same type
// follow one another here, so a swapped pair would compile without a warning: the order is team,
// game, person.
QCoro::Task<bool> ApiService::assignQrTeamMember(qint64 teamId, qint64 gameId, qint64 personId) {
  Json body = Json::object();
  body["nPersonId"] = personId;
  body["nGameId"] = gameId;
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::qrTeamAssign(teamId), std::move(body)));
  co_return response.statusCode == 200;
}

// The filters are independent and are added only when set: batch 3 with unusedOnly gives nBatch=3
// and unused=1, no batch and false gives neither. As in fetchQrTeams, a failed request is logged
// and gives an empty list.
QCoro::Task<QList<QrSticker>> ApiService::fetchQrStickers(std::optional<qint64> batch,
                                                          bool unusedOnly) {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/qr/stickers"));
  if (batch) options.query.append({QStringLiteral("nBatch"), QString::number(*batch)});
  if (unusedOnly) options.query.append({QStringLiteral("unused"), QStringLiteral("1")});
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(std::move(options));
  } catch (const http::RequestFailure&) {
    qrLogRead(QStringLiteral("QR stickers"));
    co_return QList<QrSticker>();
  }
  if (!qrCarriesRecord(*response, 200)) co_return QList<QrSticker>();
  record_json::requireObject(response->data, "QR stickers");
  const Json* data = record_json::member(response->data, "data");
  if (data == nullptr) co_return QList<QrSticker>();
  record_json::requireObject(*data, "QR stickers");
  const Json* stickers = record_json::member(*data, "stickers");
  // A missing "stickers" means none, while one that is there goes through the record reader.
  co_return stickers ? readRecordList<QrSticker>(*stickers, "QR stickers") : QList<QrSticker>();
}

// Passes the count on unchecked; 40 stickers for batch 3 are sent as {"nCount": 40, "nBatch": 3}.
// Without a batch the key is left out. The result only says whether a 201 came back; the stickers
// themselves are read with fetchQrStickers.
QCoro::Task<bool> ApiService::generateQrStickers(qint64 count, std::optional<qint64> batch) {
  Json body = Json::object();
  body["nCount"] = count;
  if (batch) body["nBatch"] = *batch;
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", QStringLiteral("/api/v2/qr/stickers/generate"), std::move(body)));
  co_return response.statusCode == 201;
}
