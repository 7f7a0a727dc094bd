/*
 * Keeps the chat lines of game sessions in memory and serves them through three routes that share
 * one GameChats object. A posted line gets its id from a single counter for all sessions, so ids
 * within a session rise but may have gaps. Both the `since` filter and the read marks compare
 * against these ids. Each handler passes the same gate before it touches the chat, and fetching
 * lines leaves the read mark where it was: only the PATCH route moves it.
 */
#include "devserver/games/game_chat_routes.h"

#include <QDateTime>

#include "devserver/route_helpers.h"

namespace devserver {

qint64 GameChats::add(qint64 sessionId, std::optional<qint64> personId, const QString& name,
                      const QString& text) {
  // Ids start at 1, so 0 can stand for "before the first line" in both `since` and an unset read
  // mark.
  const qint64 id = _nextId++;
  _lines[sessionId].append(Line{id, personId, name, text, QDateTime::currentDateTimeUtc()});
  return id;
}

Json GameChats::linesAfter(qint64 sessionId, qint64 since) const {
  Json out = Json::array();
  // For a session without lines, value() gives an empty list and adds no entry to the hash, so the
  // result is an empty array.
  for (const Line& line : _lines.value(sessionId)) {
    if (line.id <= since) continue;
    out.push_back(
        Json{{"nId", line.id},
             {"nPersonId", line.personId ? Json(*line.personId) : Json(nullptr)},
             {"sDisplayName", line.name.toStdString()},
             {"sMessage", line.text.toStdString()},
             {"dtCreated",
              line.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString()}});
  }
  return out;
}

int GameChats::unreadFor(qint64 sessionId, qint64 personId) const {
  const qint64 read = _readUpTo.value({sessionId, personId}, 0);
  int count = 0;
  for (const Line& line : _lines.value(sessionId)) {
    if (line.id > read && line.personId != personId) ++count;
  }
  return count;
}

void GameChats::markRead(qint64 sessionId, qint64 personId, qint64 lastId) {
  // A first call creates the entry as 0. The maximum keeps late or repeated requests from moving
  // the mark back: 9 followed by 4 stays 9.
  qint64& read = _readUpTo[{sessionId, personId}];
  read = std::max(read, lastId);
}

namespace game_chat_detail {

using namespace routes;
constexpr int kMaxChatLine = 1000;

}  // namespace game_chat_detail

void registerGameChatRoutes(DevServer& server, std::shared_ptr<GameChats> chats,
                            std::function<bool(qint64, qint64)> plays) {
  using namespace game_chat_detail;
  // The caller and the session, once both are known to belong together.
  auto gate = [&server, plays](const DevRequest& request, const DevUser** user,
                               qint64* session) -> std::optional<QHttpServerResponse> {
    *user = server.authorizedUser(request);
    if (!*user) return unauthorized();
    const std::optional<qint64> id = idArg(request);
    // A malformed id and a session that `plays` rejects get the same 404.
    if (!id || !plays(*id, (*user)->id))
      return errorResponse(404, QStringLiteral("Hra nenalezena"));
    *session = *id;
    // Empty means the caller may go on; only then are both out-parameters ready to use.
    return std::nullopt;
  };
  server.addRoute(Method::Get, QStringLiteral("/api/v2/game/session/<arg>/chat"),
                  [chats, gate](const DevRequest& request) {
                    const DevUser* user = nullptr;
                    qint64 session = 0;
                    if (auto refusal = gate(request, &user, &session)) return std::move(*refusal);
                    const QUrlQuery query = queryOf(request);
                    qint64 since = 0;
                    if (query.hasQueryItem(QStringLiteral("since"))) {
                      bool ok = false;
                      since = query.queryItemValue(QStringLiteral("since")).toLongLong(&ok);
                      // Text that is no number or overflows clears `ok`; leaving the parameter out
                      // keeps 0 and returns the whole chat.
                      if (!ok || since < 0)
                        return errorResponse(400, QStringLiteral("since must be a message id"));
                    }
                    return jsonResponse({{"data",
                                          {{"messages", chats->linesAfter(session, since)},
                                           {"nUnread", chats->unreadFor(session, user->id)}}}});
                  });
  server.addRoute(
      Method::Post, QStringLiteral("/api/v2/game/session/<arg>/chat"),
      [chats, gate](const DevRequest& request) {
        const DevUser* user = nullptr;
        qint64 session = 0;
        if (auto refusal = gate(request, &user, &session)) return std::move(*refusal);
        const std::optional<Json> body = request.jsonObject();
        const std::optional<QString> text = body ? textMember(*body, "sMessage") : std::nullopt;
        // Trimming serves only the blank test; the length check and the stored text keep the outer
        // spaces.
        if (!text || text->trimmed().isEmpty() || text->size() > kMaxChatLine)
          return errorResponse(422, QStringLiteral("sMessage must hold 1 to 1000 characters"));
        const qint64 id = chats->add(session, user->id, user->shownName(), *text);
        // Reading back from id - 1 yields the new line in the same form as the GET route: for id
        // 12, the lines after 11.
        Json lines = chats->linesAfter(session, id - 1);
        return jsonResponse({{"data", lines.empty() ? Json::object() : lines[0]}}, 201);
      });
  server.addRoute(Method::Patch, QStringLiteral("/api/v2/game/session/<arg>/chat/read"),
                  [chats, gate](const DevRequest& request) {
                    const DevUser* user = nullptr;
                    qint64 session = 0;
                    if (auto refusal = gate(request, &user, &session)) return std::move(*refusal);
                    const std::optional<Json> body = request.jsonObject();
                    const std::optional<qint64> last =
                        body ? intMember(*body, "nLastMessageId") : std::nullopt;
                    if (!last || *last < 0)
                      return errorResponse(422, QStringLiteral("nLastMessageId is required"));
                    chats->markRead(session, user->id, *last);
                    return jsonResponse({{"data", {{"read", true}}}});
                  });
}

}  // namespace devserver
