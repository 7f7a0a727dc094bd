// Multiplayer game and federation endpoints of ApiService: sessions, invitations, moves, setups,
// the game chat and the players of other servers. The answers go back as the server sent them;
// the games' holder builds its records from them.

#include <QDebug>
#include <algorithm>
#include <limits>

#include "config/api_config.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"
#include "utils/outside_bounds.h"

using namespace api_endpoints;

namespace game_endpoints_detail {

const Json& dataOf(const http::HttpResponse& response) {
  const Json* data = record_json::member(response.data, "data");
  if (!data) throw RecordTypeError("game answer: \"data\" is missing.");
  return *data;
}

QList<Json> objectsIn(const Json& list, const char* what) {
  if (!list.is_array()) throw RecordTypeError(std::string(what) + " must be a list.");
  QList<Json> out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const Json& entry : list) {
    record_json::requireObject(entry, std::string(what) + " entry");
    out << entry;
  }
  return out;
}

// The same, element by element: an entry that is not an object is skipped with a line in the log,
// so one bad line of a chat page does not stop that chat for good (the poll asks from the same
// point again and would meet the line again). Past `most` objects the rest is left for the next
// page, also with a line in the log.
QList<Json> objectsSkippingOthers(const Json& list, const char* what, qsizetype most) {
  if (!list.is_array()) throw RecordTypeError(std::string(what) + " must be a list.");
  QList<Json> out;
  out.reserve(static_cast<qsizetype>(std::min<std::size_t>(list.size(), std::size_t(most))));
  for (const Json& entry : list) {
    if (!entry.is_object()) {
      qWarning().noquote() << QStringLiteral("%1: an entry that is not an object skipped (%2)")
                                  .arg(QLatin1String(what), QLatin1String(entry.type_name()));
      continue;
    }
    if (out.size() == most) {
      qWarning().noquote() << QStringLiteral("%1: %2 entries, the first %3 taken")
                                  .arg(QLatin1String(what))
                                  .arg(list.size())
                                  .arg(most);
      break;
    }
    out << entry;
  }
  return out;
}

QList<Json> dataList(const http::HttpResponse& response) {
  return objectsIn(dataOf(response), "game answer: \"data\"");
}

Json dataObject(const http::HttpResponse& response) {
  const Json& data = dataOf(response);
  record_json::requireObject(data, "game answer: \"data\"");
  return data;
}

}  // namespace game_endpoints_detail
using namespace game_endpoints_detail;

QCoro::Task<QList<Json>> ApiService::fetchGameSessions() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/game/sessions")));
  co_return dataList(response);
}

QCoro::Task<QList<Json>> ApiService::fetchGameInvitations() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/game/invitations")));
  co_return dataList(response);
}

QCoro::Task<Json> ApiService::fetchGameSession(qint64 sessionId) {
  const http::HttpResponse response =
      co_await send(request("GET", ApiConfig::gameSession(sessionId)));
  co_return dataObject(response);
}

QCoro::Task<Json> ApiService::createGameSession(QString gameType, Json config,
                                                QString botDifficulty, QList<qint64> opponentIds,
                                                QList<Json> opponents) {
  Json list = Json::array();
  if (!opponents.isEmpty()) {
    for (Json& opponent : opponents) list.push_back(std::move(opponent));
  } else {
    for (const qint64 id : opponentIds) list.push_back(Json{{"type", "local"}, {"personId", id}});
  }
  Json body{{"sGameType", json::str(gameType)},
            {"opponents", std::move(list)},
            {"sConfigJson", std::move(config)},
            {"sBotDifficulty", json::str(botDifficulty)}};
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", QStringLiteral("/api/v2/game/sessions"), std::move(body)));
  co_return dataObject(response);
}

QCoro::Task<void> ApiService::respondToGameInvitation(qint64 sessionId, bool accept) {
  Json body{{"accept", accept}};
  co_await send(jsonRequest("POST", ApiConfig::gameRespond(sessionId), std::move(body)));
}

QCoro::Task<Json> ApiService::submitGameMove(qint64 sessionId, QString move, QString eventType) {
  Json body{{"sMove", json::str(move)}, {"sEventType", json::str(eventType)}};
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::gameMove(sessionId), std::move(body)));
  co_return dataObject(response);
}

QCoro::Task<void> ApiService::submitGameSetup(qint64 sessionId, Json setup) {
  co_await send(jsonRequest("POST", ApiConfig::gameSetup(sessionId), std::move(setup)));
}

QCoro::Task<void> ApiService::abandonGameSession(qint64 sessionId) {
  co_await send(request("DELETE", ApiConfig::gameSession(sessionId)));
}

QCoro::Task<GameChatPage> ApiService::fetchChatMessages(qint64 sessionId,
                                                        std::optional<qint64> since) {
  http::RequestOptions options = request("GET", ApiConfig::gameChat(sessionId));
  if (since) options.query.append({QStringLiteral("since"), QString::number(*since)});
  const http::HttpResponse response = co_await send(std::move(options));
  const Json data = dataObject(response);
  const Json* messages = record_json::member(data, "messages");
  if (!messages) throw RecordTypeError("game chat: \"messages\" is missing.");
  GameChatPage page;
  // The lines after the last one taken come with the next poll, which asks from there.
  page.messages =
      objectsSkippingOthers(*messages, "game chat: \"messages\"", outside_bounds::kChatPageLines);
  // The count is only a hint beside the lines: a number written as text counts, anything else is
  // none, and neither fails the page.
  const Json* unread = record_json::member(data, "nUnread");
  const std::optional<qint64> count = unread ? json::toInt(*unread) : std::nullopt;
  page.nUnread = count && *count >= 0 && *count <= std::numeric_limits<int>::max()
                     ? static_cast<int>(*count)
                     : 0;
  co_return page;
}

QCoro::Task<Json> ApiService::sendChatMessage(qint64 sessionId, QString text) {
  Json body{{"sMessage", json::str(text)}};
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::gameChat(sessionId), std::move(body)));
  co_return dataObject(response);
}

QCoro::Task<void> ApiService::markChatRead(qint64 sessionId, qint64 lastMessageId) {
  Json body{{"nLastMessageId", lastMessageId}};
  co_await send(jsonRequest("PATCH", ApiConfig::gameChatRead(sessionId), std::move(body)));
}

QCoro::Task<QList<Json>> ApiService::fetchFederationServers() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/federation/servers")));
  co_return dataList(response);
}

QCoro::Task<QList<Json>> ApiService::fetchKnownFederationPlayers() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/federation/known-players")));
  co_return dataList(response);
}

QCoro::Task<QList<Json>> ApiService::searchFederationPlayers(qint64 serverId, QString search) {
  http::RequestOptions options = request("GET", ApiConfig::federationServerPlayers(serverId));
  options.query.append({QStringLiteral("search"), search});
  const http::HttpResponse response = co_await send(std::move(options));
  co_return dataList(response);
}
