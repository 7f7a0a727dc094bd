// Drawing-game endpoints of ApiService: the player's games and their summary, creating, joining
// and finishing a game, its turns, submitting a drawing, a guess or a vote, and downloading a
// game's base image into the application's own scratch folder.
//
// The readers take the whole body (a record may sit at the top level, in "data" or deeper). The
// games list and the summary take "not found" for an empty answer; every other failure passes on.

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include "config/api_config.h"
#include "models/creative_game_records.h"
#include "platform/files/private_dirs.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/unique_micros.h"

using namespace api_endpoints;

namespace creative_endpoints {

bool isNotFound(const http::RequestFailure& failure) { return failure.statusCode() == 404; }

// Gives back a reference into the response, so it may be used only while that response lives.
// `what` is handed to requireObject to name the record.
const Json& creativeObjectBody(const http::HttpResponse& response, const char* what) {
  record_json::requireObject(response.data, what);
  return response.data;
}

}  // namespace creative_endpoints

using creative_endpoints::creativeObjectBody;

QCoro::Task<QList<CreativeGame>> ApiService::fetchCreativeGames() {
  http::RequestOptions options = request("GET", QStringLiteral("/api/v2/creative-games"));
  options.query = {{QStringLiteral("scope"), QStringLiteral("my")}};
  // Declared outside the try because the answer is read after it. The handler always leaves the
  // method, so the optional is filled by the time it is dereferenced.
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(std::move(options));
  } catch (const http::RequestFailure& failure) {
    if (!creative_endpoints::isNotFound(failure)) throw;
    co_return QList<CreativeGame>();
  }
  co_return listInData<CreativeGame>(*response, {"games"}, "drawing games");
}

QCoro::Task<CreativeGameSummary> ApiService::fetchCreativeGameSummary() {
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(request("GET", QStringLiteral("/api/v2/creative-games/summary")));
  } catch (const http::RequestFailure& failure) {
    // Only a 404 stands for "no games yet"; any other failure is thrown on, so that an outage does
    // not look like an empty summary.
    if (!creative_endpoints::isNotFound(failure)) throw;
    co_return CreativeGameSummary::empty;
  }
  co_return CreativeGameSummary::fromJson(creativeObjectBody(*response, "drawing game summary"));
}

QCoro::Task<CreativeGame> ApiService::createCreativeGame(CreativeGameMode mode, QString title,
                                                         QList<qint64> participantPersonIds,
                                                         Json settings,
                                                         std::optional<QString> prompt) {
  Json body = Json::object();
  body["type"] = "drawing";
  body["mode"] = apiValue(mode).toStdString();
  body["title"] = title.toStdString();
  // An absent and an empty prompt are treated alike: the key is left out rather than sent as "".
  if (prompt && !prompt->isEmpty()) body["prompt"] = prompt->toStdString();
  // Created as an array up front, so a game without participants sends [] and not null.
  Json ids = Json::array();
  for (const qint64 id : participantPersonIds) ids.push_back(static_cast<std::int64_t>(id));
  body["participantPersonIds"] = std::move(ids);
  // Settings that are not an object, null included, are replaced by {}. The test runs before the
  // move, so the value is still intact when it is examined.
  body["settings"] = settings.is_object() ? std::move(settings) : Json::object();
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", QStringLiteral("/api/v2/creative-games"), std::move(body)));
  co_return CreativeGame::fromJson(creativeObjectBody(response, "drawing game"));
}

// Joining sends no body, the game id in the path is enough. The game is read from the answer, so
// callers need no second fetch; finishing a game works the same way.
QCoro::Task<CreativeGame> ApiService::joinCreativeGame(qint64 gameId) {
  const http::HttpResponse response =
      co_await send(request("POST", ApiConfig::creativeGameJoin(gameId)));
  co_return CreativeGame::fromJson(creativeObjectBody(response, "drawing game"));
}

QCoro::Task<CreativeGame> ApiService::finishCreativeGame(qint64 gameId) {
  const http::HttpResponse response =
      co_await send(request("POST", ApiConfig::creativeGameFinish(gameId)));
  co_return CreativeGame::fromJson(creativeObjectBody(response, "drawing game"));
}

QCoro::Task<CreativeGameTurnsResponse> ApiService::fetchCreativeGameTurnsResponse(qint64 gameId) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::creativeGameTurns(gameId)));
  co_return CreativeGameTurnsResponse::fromJson(creativeObjectBody(response, "drawing game turns"));
}

QCoro::Task<QList<CreativeTurn>> ApiService::fetchCreativeGameTurns(qint64 gameId) {
  // Makes the full turns request and keeps just the list; a caller that needs the rest of the
  // answer should use fetchCreativeGameTurnsResponse rather than send both.
  CreativeGameTurnsResponse response = co_await fetchCreativeGameTurnsResponse(gameId);
  co_return std::move(response.turns);
}

// Drawings, guesses and votes all end here: each builds its payload and names the matching action
// and payload type. It posts to the same path that the turns are fetched from.
QCoro::Task<CreativeTurn> ApiService::submitCreativeGameTurn(qint64 gameId,
                                                             CreativeTurnActionType actionType,
                                                             QString payloadType, Json payload) {
  Json body = Json::object();
  body["actionType"] = apiValue(actionType).toStdString();
  body["payloadType"] = payloadType.toStdString();
  // As with the settings of a new game, the server is sent {} for a payload that is not an object.
  body["payload"] = payload.is_object() ? std::move(payload) : Json::object();
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::creativeGameTurns(gameId), std::move(body)));
  co_return CreativeTurn::fromJson(creativeObjectBody(response, "drawing turn"));
}

QCoro::Task<CreativeTurn> ApiService::submitCreativeGameDrawing(qint64 gameId, QString filePath,
                                                                QString fileName, int canvasWidth,
                                                                int canvasHeight) {
  // Read before anything is sent: a file that cannot be read fails the drawing, not the server.
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read the drawing: " + file.errorString().toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll reports no failure through its result: a read that breaks off gives fewer bytes or
  // none. Without this check a truncated drawing would be submitted as a whole one.
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error("Cannot read the drawing: " + file.errorString().toStdString());
  }
  // Base64 turns 3 bytes into 4 characters, and the text goes into the payload twice: a drawing of
  // 300,000 bytes takes 400,000 characters per copy, about 800,000 in the request.
  const std::string base64 = bytes.toBase64().toStdString();
  Json payload = Json::object();
  payload["fileName"] = fileName.toStdString();
  // The type is fixed here and in the data URL below, and the bytes are not inspected, so the
  // caller must hand over a JPEG file.
  payload["mimeType"] = "image/jpeg";
  payload["canvasWidth"] = canvasWidth;
  payload["canvasHeight"] = canvasHeight;
  payload["imageBase64"] = base64;
  payload["imageDataUrl"] = "data:image/jpeg;base64," + base64;
  co_return co_await submitCreativeGameTurn(gameId, CreativeTurnActionType::draw,
                                            QStringLiteral("drawing_v1"), std::move(payload));
}

QCoro::Task<CreativeTurn> ApiService::submitCreativeGameGuess(qint64 gameId, QString text) {
  Json payload = Json::object();
  payload["text"] = text.toStdString();
  co_return co_await submitCreativeGameTurn(gameId, CreativeTurnActionType::guess,
                                            QStringLiteral("guess_v1"), std::move(payload));
}

QCoro::Task<CreativeTurn> ApiService::submitCreativeGameVote(qint64 gameId, qint64 votedTurnId,
                                                             std::optional<qint64> votedPersonId) {
  Json payload = Json::object();
  payload["votedTurnId"] = static_cast<std::int64_t>(votedTurnId);
  // The person is optional and the key is left out when not given; the voted turn is always sent.
  if (votedPersonId) payload["votedPersonId"] = static_cast<std::int64_t>(*votedPersonId);
  co_return co_await submitCreativeGameTurn(gameId, CreativeTurnActionType::vote,
                                            QStringLiteral("vote_v1"), std::move(payload));
}

QString ApiService::_imageExtensionFrom(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  // Covers a text without a dot (-1), one that starts with its only dot (0) and one that ends in a
  // dot; each falls back to ".jpg".
  if (dot <= 0 || dot == path.size() - 1) return QStringLiteral(".jpg");
  const QString extension = path.mid(dot).toLower();
  static const QStringList known = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                    QStringLiteral(".png"), QStringLiteral(".webp")};
  // "/img/a.PNG" gives ".png" and "/img/a.gif" gives ".jpg". A dot in a folder name does no harm:
  // "/v1.2/img" yields ".2/img", which is not in the list, so the result is ".jpg".
  return known.contains(extension) ? extension : QStringLiteral(".jpg");
}

QString ApiService::_absoluteCreativeImageUrl(const QString& url) const {
  if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
    return url;
  // "/img/a.jpg" and "img/a.jpg" lead to the same address, as the missing slash is added in the
  // second case.
  if (url.startsWith(u'/')) return baseUrl() + url;
  return baseUrl() + u'/' + url;
}

QCoro::Task<QString> ApiService::downloadCreativeGameImage(QString url) {
  const QString folder = privateAccountScratchDir(QStringLiteral("creative_game_base_images"));
  const QUrl parsed(url, QUrl::StrictMode);
  // Taking the path of the parsed address drops the query: "a.png?v=2" keeps ".png", whereas the
  // raw text would end in ".png?v=2" and fall back to ".jpg". The raw text is used only when
  // strict parsing fails.
  const QString extension = _imageExtensionFrom(parsed.isValid() ? parsed.path() : url);
  // The number sets the names of separate downloads apart, so fetching the same image again does
  // not aim at the file of an earlier call.
  const QString target = folder + QStringLiteral("/creative_base_") +
                         QString::number(uniqueMicrosSinceEpoch()) + extension;
  http::RequestOptions options = request("GET", _absoluteCreativeImageUrl(url));
  options.saveTo = target;
  // Through send: the bearer goes along only when the image lives on the current server.
  co_await send(std::move(options));
  // Reached only when send did not throw. This method does not remove the file afterwards, so
  // clearing it away is left to others.
  co_return target;
}
