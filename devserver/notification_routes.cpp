// In-app notifications of the signed-in user, seeded per user with a few demo notifications the
// first time the user asks, held in memory:
//
//   GET   /data/notifications?limit&offset&unreadOnly  -> {"data": {"notifications": [...],
//                                                          "unreadCount"}}, newest first
//   GET   /data/notifications/count                    -> {"data": {"unreadCount"}}
//   PATCH /data/notifications/read-all                 -> 204
//   PATCH /data/notifications/<id>                     -> 204; 404 for an unknown id
//   GET   /data/notification-preferences               -> {"data": {"email", "push", "inapp"}}
//   PUT   /data/notification-preferences               -> 200; 400 unless the three are booleans
//
// Every route needs a valid access token (401 otherwise).

#include <QDateTime>
#include <QHash>

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// What is held for one user; a new one starts with an empty list and all three preferences on.
struct UserNotifications {
  Json list = Json::array();  // newest first
  Json preferences = Json{{"email", true}, {"push", true}, {"inapp", true}};
};

// Lives as long as the server (its child).
class NotificationState : public QObject {
 public:
  // The QObject parent owns this object and deletes it, so nobody else may.
  explicit NotificationState(QObject* parent) : QObject(parent) {}

  // The first call for a user, from whichever route or from add(), creates the demo entries. The
  // reference points into the hash, and inserting another user may move its contents, so ask again
  // for each request instead of keeping it.
  UserNotifications& of(const DevUser& user) {
    auto it = _users.find(user.id);
    if (it == _users.end()) it = _users.insert(user.id, seed(user));
    return *it;
  }

  void add(const DevUser& user, const QString& type, const QString& title, const QString& body,
           qint64 refId) {
    // Fetching the list first lets the seeding take its ids before the new entry does. For the
    // very first user the demo entries get 101 to 104 and this one 105, placed in front of them.
    Json& list = of(user).list;
    list.insert(
        list.begin(),
        Json{{"nId", ++_lastId},
             {"sType", type.toStdString()},
             {"nPersonId", user.id},
             {"nOriginatorId", nullptr},
             {"sTitle", title.toStdString()},
             {"sBody", body.toStdString()},
             {"sUrl", nullptr},
             {"nRefId", refId},
             {"bRead", false},
             {"dtCreated", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
             {"dtRead", nullptr},
             {"sOriginatorName", "Orvik"}});
  }

 private:
  // Makes the four demo entries, three unread and one read. They are appended from newest to
  // oldest while the ids count up, so a higher id does not mean a newer entry; the order is that
  // of the list.
  UserNotifications seed(const DevUser& user) {
    // One moment serves all the entries, so their distances in time are exact.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&now](int minutesAgo) {
      return now.addSecs(-60 * minutesAgo).toString(Qt::ISODate).toStdString();
    };
    const auto entry = [&](const char* type, const char* title, const char* body, Json ref,
                           Json url, bool read, int minutesAgo) {
      // A read entry counts as read one minute after it was created: the one from 600 minutes ago
      // has a `dtRead` of 599 minutes ago. Unread entries carry null there.
      return Json{{"nId", ++_lastId},
                  {"sType", type},
                  {"nPersonId", user.id},
                  {"nOriginatorId", nullptr},
                  {"sTitle", title},
                  {"sBody", body},
                  {"sUrl", url},
                  {"nRefId", ref},
                  {"bRead", read},
                  {"dtCreated", at(minutesAgo)},
                  {"dtRead", read ? Json(at(minutesAgo - 1)) : Json()},
                  {"sOriginatorName", "Orvik"}};
    };
    UserNotifications state;
    state.list.push_back(
        entry("event_new", "Nová událost", "Táborák u jezera", 1, "/event/show/1", false, 5));
    state.list.push_back(entry("security_new_device", "Přihlášení z nového zařízení",
                               "Někdo se přihlásil z nového zařízení. Pokud jste to nebyli vy, "
                               "změňte si heslo.",
                               nullptr, nullptr, false, 30));
    state.list.push_back(
        entry("wish_new", "Nové přání", "Více zmrzliny", nullptr, nullptr, false, 120));
    state.list.push_back(entry("test", "Zkušební notifikace", "", nullptr, nullptr, true, 600));
    return state;
  }

  // Keyed by the user's id; an entry stays until this object goes.
  QHash<qint64, UserNotifications> _users;
  // Shared by all users, so no two notifications have the same id. It is raised before use, which
  // makes the first id 101.
  qint64 _lastId = 100;
};

// Counts afresh on each call, so there is no stored number to keep in step with the list. Each
// entry must hold a boolean `bRead`, as those from seed() and add() do.
qint64 unreadOf(const Json& list) {
  qint64 unread = 0;
  for (const Json& n : list) unread += n["bRead"].get<bool>() ? 0 : 1;
  return unread;
}

void markRead(Json& n) {
  // An entry already read keeps its first `dtRead`, so repeating the request changes nothing.
  if (n["bRead"].get<bool>()) return;
  n["bRead"] = true;
  n["dtRead"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

}  // namespace

void registerNotificationRoutes(DevServer& server) {
  // The handlers below keep this plain pointer, which stays good because the server owns the
  // state.
  auto* state = new NotificationState(&server);
  // The way for other code holding the server to add a notification. An id the store does not know
  // is silently ignored.
  server.notifyUser = [&server, state](qint64 userId, const QString& type, const QString& title,
                                       const QString& body, qint64 refId) {
    if (const DevUser* user = server.store().user(userId))
      state->add(*user, type, title, body, refId);
  };

  server.addRoute(
      Method::Get, QStringLiteral("/data/notifications"),
      [&server, state](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        const QUrlQuery query = queryOf(request);
        // A missing or unreadable limit turns into 0 and is raised to 1, so such a request gets a
        // single entry; 200 is cut to 50.
        const int limit = qBound(1, query.queryItemValue(QStringLiteral("limit")).toInt(), 50);
        const int offset = qMax(0, query.queryItemValue(QStringLiteral("offset")).toInt());
        // Only the exact value 1 switches the filter on; "true" leaves it off.
        const bool unreadOnly =
            query.queryItemValue(QStringLiteral("unreadOnly")) == QStringLiteral("1");
        const Json& list = state->of(*user).list;
        Json page = Json::array();
        int skipped = 0;
        for (const Json& n : list) {
          // Filtering comes before the offset is counted, so the offset steps over matching
          // entries only. With unreadOnly=1, offset=1 and limit=2, the fresh demo list gives the
          // entries from 30 and 120 minutes ago.
          if (unreadOnly && n["bRead"].get<bool>()) continue;
          if (skipped++ < offset) continue;
          if (static_cast<int>(page.size()) >= limit) break;
          page.push_back(n);
        }
        // The count covers the user's whole list, whatever the page and the filter left out.
        return jsonResponse({{"data", {{"notifications", page}, {"unreadCount", unreadOf(list)}}}});
      });
  server.addRoute(
      Method::Get, QStringLiteral("/data/notifications/count"),
      [&server, state](const DevRequest& request) {
        const DevUser* user = server.authorizedUser(request);
        if (!user) return unauthorized();
        return jsonResponse({{"data", {{"unreadCount", unreadOf(state->of(*user).list)}}}});
      });
  // Before "/data/notifications/<arg>", which would take "read-all" for an id.
  server.addRoute(Method::Patch, QStringLiteral("/data/notifications/read-all"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    // The loop takes references, so the stored entries themselves change.
                    for (Json& n : state->of(*user).list) markRead(n);
                    return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                  });
  server.addRoute(Method::Patch, QStringLiteral("/data/notifications/<arg>"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<qint64> id = idArg(request);
                    // Only the user's own list is searched, so the id of another user's
                    // notification gets the same 404 as an unknown one. An argument that gives no
                    // id matches nothing and ends there too.
                    for (Json& n : state->of(*user).list) {
                      if (id && n["nId"].get<qint64>() == *id) {
                        markRead(n);
                        return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                      }
                    }
                    return errorResponse(404, QStringLiteral("Notification not found"));
                  });
  server.addRoute(Method::Get, QStringLiteral("/data/notification-preferences"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    return jsonResponse({{"data", state->of(*user).preferences}});
                  });
  server.addRoute(Method::Put, QStringLiteral("/data/notification-preferences"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<Json> body = request.jsonObject();
                    // Built from the three known keys alone, so anything else in the request is
                    // dropped.
                    Json preferences = Json::object();
                    for (const char* key : {"email", "push", "inapp"}) {
                      if (!body || !body->contains(key) || !(*body)[key].is_boolean()) {
                        return errorResponse(
                            400, QStringLiteral("email, push and inapp must be booleans"));
                      }
                      preferences[key] = (*body)[key];
                    }
                    // Reached only when all three values have passed, so a refused request leaves
                    // the old preferences whole.
                    state->of(*user).preferences = preferences;
                    return jsonResponse({{"data", preferences}});
                  });
}

}  // namespace devserver
