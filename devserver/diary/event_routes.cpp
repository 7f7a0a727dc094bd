// The camp diary: events and their reactions.
//
//   GET    /api/v2/event?page&limit&includeDetails&modifiedSince&nYear
//            -> {"data": {"events": [...], "pagination": {"page", "limit", "total", "totalPages",
//               "hasNext", "hasPrevious"}, "deletedEvents": [{"nId"}]}}, newest first; with
//               modifiedSince only events changed (and deleted) after that time
//   GET    /api/v2/event/<id>   -> the event object itself (no envelope); 404 when unknown
//   POST   /api/v2/event        {"personIds", "sNote", "fPoints"} -> 201 {"success", "data": event}
//   PUT    /api/v2/event/<id>   {"sNote", "fPoints", "addPersonIds"?, "removePersonIds"?,
//                                "personPoints"?: [{"personId", "fPoints"|null}]}
//                                -> {"success", "data": event}; only its originator, else 403
//   DELETE /api/v2/event/<id>   -> {"success": true}; only its originator, else 403
//   GET    /api/v2/reactions/<id>           -> {"data": {"counts": {type: n}, "myType"}}
//   POST   /api/v2/reactions/<id> {"sType"} -> the same, with the user's reaction set; 400 for a
//                                             type the client does not know
//   DELETE /api/v2/reactions/<id>           -> the same, with the user's reaction removed
//
// Every route needs a valid access token (401 otherwise).

#include <QSet>

#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// Applies when the query carries no "limit". It must stay within 1 to kMaxPageSize, since the
// default passes through the same check as a sent value.
constexpr int kDefaultPageSize = 50;
// A larger limit is answered with 400 instead of being cut to this value, so the "limit" echoed in
// the pagination is the one the page was built with.
constexpr int kMaxPageSize = 200;

// The user's id doubles as a camper id: the camper's full name is used when there is one, else the
// login name. createEvent copies the result into the event, so a later rename of the camper leaves
// that stored copy as it was.
QString nameOf(const DiaryStore& diary, const DevUser& user) {
  return diary.personName(user.id).value_or(user.username);
}

// A list member of integer ids; none when present but not such a list.
std::optional<QList<qint64>> idList(const Json& body, const char* key) {
  // Duplicates are dropped and the order of first appearance is kept: [7, 9, 7] becomes [7, 9].
  // createEvent depends on both, as it adds one person per id and makes the first one primary.
  QList<qint64> ids;
  // An absent member gives an empty list, not none. updateEvent reads that as "nothing to add or
  // remove", while createEvent has to refuse the empty list itself.
  if (absent(body, key)) return ids;
  if (!body[key].is_array()) return std::nullopt;
  for (const Json& item : body[key]) {
    if (!item.is_number_integer()) return std::nullopt;
    if (!ids.contains(item.get<qint64>())) ids << item.get<qint64>();
  }
  return ids;
}

// Validates the query first, then takes the matching events from the store, merges in the polls
// when this is not a sync, and serialises just the requested slice. The totals describe the merged
// list, so events and polls share one page numbering.
QHttpServerResponse listEvents(DevServer& server, const DevRequest& request, const DevUser& user) {
  const QUrlQuery query = queryOf(request);
  // Gives the fallback for a parameter that is not in the query, and none for one that is no
  // integer or is below 1. Keeping the two apart lets "page=0" or "limit=abc" be refused instead
  // of silently replaced by the default.
  const auto positive = [&query](const char* key, int fallback) -> std::optional<int> {
    const QString name = QString::fromLatin1(key);
    if (!query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = query.queryItemValue(name).toInt(&ok);
    if (!ok || value < 1) return std::nullopt;
    return value;
  };
  const std::optional<int> page = positive("page", 1);
  const std::optional<int> limit = positive("limit", kDefaultPageSize);
  if (!page || !limit || *limit > kMaxPageSize) {
    return errorResponse(
        400, QStringLiteral("page must be at least 1 and limit 1 to %1").arg(kMaxPageSize));
  }
  bool badYearValue = false;
  const std::optional<int> year = yearParam(request, &badYearValue);
  if (badYearValue) return badYear();
  std::optional<QDateTime> since;
  if (query.hasQueryItem(QStringLiteral("modifiedSince"))) {
    const QString text = query.queryItemValue(QStringLiteral("modifiedSince"), QUrl::FullyDecoded);
    // A text without an offset is read as local time by Qt, one ending in "Z" or an offset as that
    // instant. The conversion to UTC below brings both to the form in which the store keeps its
    // times.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return errorResponse(400, QStringLiteral("modifiedSince is no time"));
    since = time.toUTC();
  }

  const DiaryStore& diary = server.store().diary();
  // The list holds pointers into the store's events, so nothing in this handler may change the
  // events before the page is built.
  const QList<const DevEvent*> found = diary.events(year, since);
  // The feed's list: the polls of the year among the events, newest first as the events are. A
  // sync (modifiedSince) gets events only.
  QList<std::pair<QDateTime, Json>> polls;
  // feedPolls is an optional callback, so it is tested before the call. During a sync the polls
  // are left out altogether, which also lets the merge below take its shorter path.
  if (!since && server.feedPolls) {
    for (auto& poll : server.feedPolls(user.id)) {
      if (!year || poll.first.date().year() == *year) polls << std::move(poll);
    }
    // The merge needs polls in descending time order. The stable sort keeps polls of the same time
    // in the order the callback gave them, so they don't swap places between two page requests.
    std::stable_sort(polls.begin(), polls.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  // Events and polls merged newest first, a poll before the events older than it. Only the
  // requested page is built: a pull reads every page of the same list, and without polls a page
  // is a slice of the events.
  const qsizetype total = found.size() + polls.size();
  // Rounds up: 101 entries at 50 a page give (101 + 49) / 50 = 3 pages. An empty list gives 0
  // pages, and then "hasNext" is false for page 1 too.
  const qsizetype totalPages = (total + *limit - 1) / *limit;
  // Widened to qsizetype before multiplying, so that a large page number doesn't overflow int on
  // 64-bit platforms.
  const qsizetype first = qsizetype(*page - 1) * *limit;
  const qsizetype end = std::min(total, first + qsizetype(*limit));
  // Without polls the position in the merged list equals the index in the events, so the walk can
  // start right at the page. With polls it has to start at 0, because how many events precede the
  // page is known only after merging. The min keeps a page past the end from starting beyond the
  // list, and the loop then doesn't run.
  qsizetype nextEvent = polls.isEmpty() ? std::min(first, total) : 0;
  qsizetype nextPoll = 0;
  Json events = Json::array();
  for (qsizetype i = nextEvent; i < end; ++i) {
    // The order of the tests guards the indexing: found[nextEvent] is read only while events
    // remain. When no poll is left, an event must remain, since i is below the total. At equal
    // times the event comes first, because the comparison is strict.
    const bool poll =
        nextPoll < polls.size() &&
        (nextEvent == found.size() || polls[nextPoll].first > found[nextEvent]->timeUtc);
    // Entries before the page are stepped over without building their JSON. With events at 13, 11
    // and 10 o'clock and a poll at 12, page 2 of size 2 steps over the event at 13 and the poll,
    // then builds the events at 11 and 10.
    if (i >= first) {
      events.push_back(poll ? polls[nextPoll].second : diary.eventJson(*found[nextEvent]));
    }
    if (poll) {
      ++nextPoll;
    } else {
      ++nextEvent;
    }
  }
  Json deleted = Json::array();
  // Deletions are neither paged nor filtered by year: each page of a pull carries the same full
  // list, so a client may apply it from whichever page it reads.
  for (const qint64 id : diary.deletedEventIds(since)) deleted.push_back({{"nId", id}});
  return jsonResponse({{"data",
                        {{"events", std::move(events)},
                         {"pagination",
                          {{"page", *page},
                           {"limit", *limit},
                           {"total", total},
                           {"totalPages", totalPages},
                           {"hasNext", *page < totalPages},
                           {"hasPrevious", *page > 1}}},
                         {"deletedEvents", deleted}}}});
}

// Builds the whole event locally and hands it to the store last, so a refusal on the way leaves
// the store untouched. The new event has id 0, which makes putEvent assign the next free one; the
// answer is therefore built from the stored event.
QHttpServerResponse createEvent(DevServer& server, const DevRequest& request, const DevUser& user) {
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));
  const std::optional<QList<qint64>> personIds = idList(*body, "personIds");
  const std::optional<double> points = numberMember(*body, "fPoints");
  // Leaving out the note is allowed and gives an empty one. A value that textMember doesn't accept
  // gives none and is refused below.
  const std::optional<QString> note =
      absent(*body, "sNote") ? QString() : textMember(*body, "sNote");
  if (!personIds || personIds->isEmpty() || !points || !note) {
    return errorResponse(400,
                         QStringLiteral("personIds (integers), sNote and fPoints are required"));
  }
  DiaryStore& diary = server.store().diary();
  DevEvent event;
  for (const qint64 id : *personIds) {
    if (!diary.camper(id)) return errorResponse(400, QStringLiteral("unknown person %1").arg(id));
    // The list is still empty when the flag for the first person is computed, so exactly that
    // person becomes primary: ids [7, 9] make 7 primary and 9 not.
    event.persons << DevEventPerson{id, event.persons.isEmpty(), std::nullopt};
  }
  event.note = *note;
  event.points = *points;
  event.timeUtc = QDateTime::currentDateTimeUtc();
  event.originatorId = user.id;
  event.originatorName = nameOf(diary, user);
  const DevEvent& stored = diary.putEvent(std::move(event));
  return jsonResponse({{"success", true}, {"data", diary.eventJson(stored)}}, 201);
}

// Checks existence, then authorship, then the body, so someone else's event answers 403 whatever
// was sent. The steps run in a fixed order: remove, add, set personal points, then repair the
// primary mark.
QHttpServerResponse updateEvent(DevServer& server, const DevRequest& request, const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  DevEvent* event = id ? diary.event(*id) : nullptr;
  if (!event) return errorResponse(404, QStringLiteral("Event not found"));
  if (event->originatorId != user.id) {
    return errorResponse(403, QStringLiteral("Only the author of an event may change it"));
  }
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(400, QStringLiteral("a JSON object is required"));
  const std::optional<double> points = numberMember(*body, "fPoints");
  const std::optional<QString> note =
      absent(*body, "sNote") ? QString() : textMember(*body, "sNote");
  const auto added = idList(*body, "addPersonIds");
  const auto removed = idList(*body, "removePersonIds");
  if (!points || !note || !added || !removed) {
    return errorResponse(400,
                         QStringLiteral("sNote and fPoints are required; person lists hold ids"));
  }

  // Everything is checked on a copy, so a refused change leaves the event as it was.
  DevEvent changed = *event;
  changed.note = *note;
  changed.points = *points;
  // Removal comes before adding, so an id in both lists leaves and returns at the end, without its
  // primary mark and its own points. With 3 (primary) and 5, removing and adding 3 gives 5, 3, and
  // 5 then becomes primary.
  changed.persons.removeIf(
      [&](const DevEventPerson& member) { return removed->contains(member.personId); });
  for (const qint64 personId : *added) {
    if (!diary.camper(personId)) {
      return errorResponse(400, QStringLiteral("unknown person %1").arg(personId));
    }
    const bool present =
        std::any_of(changed.persons.cbegin(), changed.persons.cend(),
                    [&](const auto& member) { return member.personId == personId; });
    // A person already in the event is left alone, so adding them again keeps their primary mark
    // and own points.
    if (!present) changed.persons << DevEventPerson{personId, false, std::nullopt};
  }
  if (!absent(*body, "personPoints")) {
    if (!(*body)["personPoints"].is_array()) {
      return errorResponse(400, QStringLiteral("personPoints must be a list"));
    }
    for (const Json& entry : (*body)["personPoints"]) {
      const std::optional<qint64> personId =
          entry.is_object() ? intMember(entry, "personId") : std::nullopt;
      // Clearing is different from a bad value: an entry for which absent() holds drops the
      // person's own points, so the event's points apply again, while a value that numberMember
      // refuses is answered with 400.
      const bool cleared = entry.is_object() && absent(entry, "fPoints");
      const std::optional<double> own =
          entry.is_object() ? numberMember(entry, "fPoints") : std::nullopt;
      // Searches the changed list, so points may be set for a person added by this same request
      // but not for one it removes.
      auto member =
          std::find_if(changed.persons.begin(), changed.persons.end(),
                       [&](const auto& m) { return personId && m.personId == *personId; });
      if (!personId || (!cleared && !own) || member == changed.persons.end()) {
        return errorResponse(400, QStringLiteral("personPoints names a person outside the event"));
      }
      member->points = cleared ? std::nullopt : own;
    }
  }
  // Checked after both lists are applied, so a request may replace every person at once as long as
  // it adds someone.
  if (changed.persons.isEmpty()) {
    return errorResponse(400, QStringLiteral("an event keeps at least one person"));
  }
  const bool hasPrimary = std::any_of(changed.persons.cbegin(), changed.persons.cend(),
                                      [](const auto& member) { return member.primary; });
  // Removing the primary person leaves no mark, so the first remaining person takes it over. The
  // list is known to be non-empty here, which first() requires.
  if (!hasPrimary) changed.persons.first().primary = true;
  const DevEvent& stored = diary.putEvent(std::move(changed));
  return jsonResponse({{"success", true}, {"data", diary.eventJson(stored)}});
}

QHttpServerResponse deleteEvent(DevServer& server, const DevRequest& request, const DevUser& user) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  const DevEvent* event = id ? diary.event(*id) : nullptr;
  if (!event) return errorResponse(404, QStringLiteral("Event not found"));
  if (event->originatorId != user.id) {
    return errorResponse(403, QStringLiteral("Only the author of an event may delete it"));
  }
  // The event pointer must not be used after this call. The store remembers the deletion, and
  // listEvents reports it under "deletedEvents" so that syncing clients can drop their copy.
  diary.deleteEvent(*id);
  return jsonResponse({{"success", true}});
}

// Serves all three methods: POST and DELETE change the event first, GET falls through, and each
// ends in the same answer with the counts and the caller's own type. Unlike editing, reacting
// isn't limited to the event's originator.
QHttpServerResponse reactions(DevServer& server, const DevRequest& request, const DevUser& user,
                              Method method) {
  DiaryStore& diary = server.store().diary();
  const std::optional<qint64> id = idArg(request);
  DevEvent* event = id ? diary.event(*id) : nullptr;
  if (!event) return errorResponse(404, QStringLiteral("Event not found"));
  if (method == Method::Post) {
    const std::optional<Json> body = request.jsonObject();
    const std::optional<QString> type = body ? textMember(*body, "sType") : std::nullopt;
    if (!type) return errorResponse(400, QStringLiteral("sType is required"));
    if (!isReactionType(*type)) return errorResponse(400, QStringLiteral("Unknown reaction type"));
    // The hash is keyed by user, so a second reaction replaces the first and a user counts once
    // per event.
    event->reactions.insert(user.id, *type);
    // Without the new modification time a client pulling with modifiedSince would not get the
    // changed reaction.
    diary.touchEvent(*id);
  } else if (method == Method::Delete) {
    // Deleting a reaction that isn't there still succeeds, but doesn't mark the event changed,
    // which spares syncing clients a needless pull.
    if (event->reactions.remove(user.id)) diary.touchEvent(*id);
  }
  return jsonResponse({{"data", diary.reactionsJson(*event, user.id)}});
}

}  // namespace

// The routes hold a reference to the server, so it has to outlive them. The guard runs before each
// handler, which can therefore take the user by reference without a null check.
void registerEventRoutes(DevServer& server) {
  // The signed-in user, or a 401 answer.
  const auto guarded = [&server](auto handler) {
    return [&server, handler](const DevRequest& request) {
      const DevUser* user = server.authorizedUser(request);
      if (!user) return unauthorized();
      return handler(request, *user);
    };
  };
  server.addRoute(Method::Get, QStringLiteral("/api/v2/event"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return listEvents(server, request, user);
                  }));
  server.addRoute(Method::Post, QStringLiteral("/api/v2/event"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return createEvent(server, request, user);
                  }));
  server.addRoute(Method::Get, QStringLiteral("/api/v2/event/<arg>"),
                  guarded([&server](const DevRequest& request, const DevUser&) {
                    const std::optional<qint64> id = idArg(request);
                    const DevEvent* event = id ? server.store().diary().event(*id) : nullptr;
                    if (!event) return errorResponse(404, QStringLiteral("Event not found"));
                    return jsonResponse(server.store().diary().eventJson(*event));
                  }));
  server.addRoute(Method::Put, QStringLiteral("/api/v2/event/<arg>"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return updateEvent(server, request, user);
                  }));
  server.addRoute(Method::Delete, QStringLiteral("/api/v2/event/<arg>"),
                  guarded([&server](const DevRequest& request, const DevUser& user) {
                    return deleteEvent(server, request, user);
                  }));
  // The method is captured by value for each registration, since the loop variable is gone by the
  // time a request arrives.
  for (const Method method : {Method::Get, Method::Post, Method::Delete}) {
    server.addRoute(method, QStringLiteral("/api/v2/reactions/<arg>"),
                    guarded([&server, method](const DevRequest& request, const DevUser& user) {
                      return reactions(server, request, user, method);
                    }));
  }
}

}  // namespace devserver
