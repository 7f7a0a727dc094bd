#pragma once
// The chat of each game session, for its players only:
//
//   GET   /api/v2/game/session/<id>/chat        ?since=<message id>: only the lines after it;
//                                               {"messages": [...], "nUnread": lines of others
//                                               after the caller's read mark}
//   POST  /api/v2/game/session/<id>/chat        {"sMessage": 1 to 1000 characters} -> the line
//   PATCH /api/v2/game/session/<id>/chat/read   {"nLastMessageId": id}: the read mark moves there
//                                               (never back)
// 401 without a valid access token, 404 for a session the caller does not play.

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "devserver/dev_server.h"

namespace devserver {

class GameChats {
 public:
  // Adds a line; person 0 (or none) is a notice of the game itself. Returns its id.
  qint64 add(qint64 sessionId, std::optional<qint64> personId, const QString& name,
             const QString& text);
  Json linesAfter(qint64 sessionId, qint64 since) const;
  int unreadFor(qint64 sessionId, qint64 personId) const;
  void markRead(qint64 sessionId, qint64 personId, qint64 lastId);

 private:
  struct Line {
    qint64 id = 0;
    std::optional<qint64> personId;
    QString name;
    QString text;
    QDateTime created;
  };
  QHash<qint64, QList<Line>> _lines;
  QHash<QPair<qint64, qint64>, qint64> _readUpTo;  // (session, person) -> last line read
  qint64 _nextId = 1;
};

// `plays` answers whether a person takes part in a session (and may read its chat).
void registerGameChatRoutes(DevServer& server, std::shared_ptr<GameChats> chats,
                            std::function<bool(qint64 sessionId, qint64 personId)> plays);

}  // namespace devserver
