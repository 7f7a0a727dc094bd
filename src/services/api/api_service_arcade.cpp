// Arcade endpoints of ApiService: result upload, leaderboards, the one game state kept on the
// server, and the list of label images.

#include <QUrl>

#include "config/api_config.h"
#include "models/arcade/arcade_records.h"
#include "models/arcade/label_images.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

QString arcadeQueryValue(const QString& value) {
  // Game and variant ids are plain words, so this changes nothing for them; anything else cannot
  // change the query's shape.
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Shared by the read and the write of the state. The read names the game and variant in the query,
// the write in its body.
constexpr const char* kArcadeStatePath = "/api/v2/arcade/game-state";

}  // namespace

QCoro::Task<void> ApiService::postArcadeResult(const ArcadeGameResult& result) {
  Json body = result.toApiJson();
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/arcade/result"), std::move(body)));
}

// A board that does not exist is not an error: 404, any status other than 200 and a body that is
// not a list all give an empty list. Other request failures reach the caller, so an empty result
// never stands for a lost connection. Rows keep the order of the answer.
QCoro::Task<QList<ArcadeLeaderboardEntry>> ApiService::fetchArcadeLeaderboard(QString game,
                                                                              QString variant) {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request(
        "GET", ApiConfig::arcadeLeaderboard(arcadeQueryValue(game), arcadeQueryValue(variant))));
  } catch (const http::RequestFailure& failure) {
    // A swallowed 404 leaves `response` empty, which the check after the try block turns into the
    // empty list.
    if (failure.statusCode() != 404) throw;
  }
  QList<ArcadeLeaderboardEntry> entries;
  if (!response || response->statusCode != 200 || !response->data.is_array()) co_return entries;
  for (const Json& row : response->data) entries << ArcadeLeaderboardEntry::fromJson(row);
  co_return entries;
}

// No value means that the server holds no state: a 404 or a null "data". An answer without "data"
// is malformed and throws instead, so the caller can tell "nothing saved" from "unreadable".
QCoro::Task<std::optional<QString>> ApiService::fetchArcadeGameState() {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", QString::fromLatin1(kArcadeStatePath) +
                                                QStringLiteral("?game=elements&variant=classic")));
  } catch (const http::RequestFailure& failure) {
    if (failure.statusCode() == 404) co_return std::nullopt;
    throw;
  }
  const Json body = objectBody(*response);
  // Must come before the lookup below: `body` is const, and operator[] on a const object may not
  // be used with an absent key.
  if (!body.contains("data")) throw RecordTypeError("game state answer: \"data\" is missing.");
  const Json& data = body["data"];
  if (data.is_null()) co_return std::nullopt;
  co_return record_json::optionalString(data, "state_json", "game state answer");
}

// The game and variant must stay equal to those in the query of fetchArcadeGameState, or a saved
// state would not be found again. The state travels as one JSON string, not as nested JSON, and is
// read back the same way.
QCoro::Task<void> ApiService::postArcadeGameState(QString stateJson) {
  Json body = Json::object();
  body["game"] = "elements";
  body["variant"] = "classic";
  body["state_json"] = stateJson.toStdString();
  co_await send(jsonRequest("POST", QString::fromLatin1(kArcadeStatePath), std::move(body)));
}

// Stricter than the leaderboard: no status is forgiven here, and a missing "data" or "images"
// throws. Only an "images" list without entries gives an empty result.
QCoro::Task<QList<LabelImage>> ApiService::fetchLabelImages() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/label-images")));
  const Json body = objectBody(response);
  const Json* data = record_json::member(body, "data");
  if (data == nullptr) throw RecordTypeError("label images answer: \"data\" is missing.");
  record_json::requireObject(*data, "label images answer data");
  const Json* images = record_json::member(*data, "images");
  if (images == nullptr || !images->is_array())
    throw RecordTypeError("label images answer: \"images\" must be a list.");
  QList<LabelImage> list;
  for (const Json& row : *images) list << LabelImage::fromJson(row);
  co_return list;
}
