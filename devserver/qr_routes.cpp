// QR orienteering games, the player's side (the client also reads the server's clock from the
// "Date" header of the games list). The organisers' routes are not served here.
//
//   GET  /api/v2/qr/games                  -> {"data": {"games": [...]}} ("bAll" = "1" the same)
//   GET  /api/v2/qr/game/<id>              -> {"data": {"game": {...}}}; 404 for an unknown game
//   GET  /api/v2/qr/checkpoints/<gameId>   -> {"data": {"checkpoints": [...]}} (codes only for
//                                             organisers)
//   GET  /api/v2/qr/game/<id>/progress     -> {"data": {"progress": [{"nId", "bScanned",
//                                             "dtScannedAt", "nScanPoints"}]}} (the team's in a
//                                             team game)
//   GET  /api/v2/qr/media/<file>          -> a checkpoint's or sticker's picture (PNG), named by
//   the
//                                             rows' "sImageUrl"
//   GET  /api/v2/qr/game/<id>/scoreboard   -> {"data": {"mode", "isLive", "scoreboard": [...]}}
//   POST /api/v2/qr/scan {"sCode", "dtScannedAt", "dtDeviceNow", "fLat"?, "fLng"?}
//                                          -> {"data": {"bAccepted", "sReason", "nPointsAwarded",
//                                             "sLabel", "sImageUrl"}}, judged now
//   POST /api/v2/qr/sync {"nGameId", "dtDeviceNow", "scans": [{"sCode", "dtScannedAt", "fLat"?,
//                         "fLng"?}]} -> {"data": {"accepted": n, "results": [...]}}, each scan
//                         judged at its "dtScannedAt"; 400 for another shape
//
// The organisers' side (managers only: 403 for anyone else; 404 for an unknown id):
//
//   POST   /api/v2/qr/game {"sName", "sDescription"?, "sMode"} -> 201 {"data": {"game"}}
//   PUT    /api/v2/qr/game/<id> (the same keys)                 -> {"data": {"game"}}
//   DELETE /api/v2/qr/game/<id>                                 -> {"data": {}}
//   POST   /api/v2/qr/game/<id>/start                           -> {"data": {"game"}}, started now
//   POST   /api/v2/qr/game/<id>/end                             -> {"data": the final standings}
//   POST   /api/v2/qr/game/<id>/checkpoint {"nStickerId"?, "nOrder"?, "sLabel"?, "nPoints",
//          "sHint"?, "sCode"?} -> 201 {"data": {"checkpoint"}}; a pool sticker gives its code and
//          becomes used; 409 for a code or sticker already taken, 400 without either
//   PUT    /api/v2/qr/checkpoint/<id> {"nOrder"?, "sLabel"?, "nPoints", "sHint"?}
//          -> {"data": {"checkpoint"}} (a key left out keeps its value)
//   DELETE /api/v2/qr/checkpoint/<id>                           -> {"data": {}}
//   GET    /api/v2/qr/teams/<gameId>   -> {"data": {"teams": [...], "members": [{"nTeamId",
//                                         "nPersonId"}]}}
//   POST   /api/v2/qr/teams/<gameId> {"sName", "sColor"}        -> 201 {"data": {"team"}}
//   DELETE /api/v2/qr/team/<id>                                 -> {"data": {}}
//   POST   /api/v2/qr/team/<id>/assign {"nPersonId", "nGameId"} -> {"data": {}}; the person
//          leaves any other team of that game
//   GET    /api/v2/qr/stickers ("nBatch", "unused" = "1")       -> {"data": {"stickers": [...]}}
//   POST   /api/v2/qr/stickers/generate {"nCount", "nBatch"?}   -> 201 {"data": {"nBatch",
//          "nCount"}}; without "nBatch" the batch after the highest so far
//
// A player who has found every checkpoint of a game gets the in-app notification "qr_completed"
// whose "nRefId" is the game. Every route answers 401 without a valid access token.

#include "devserver/label_pictures.h"
#include "devserver/qr_store.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace {

using namespace routes;

// The shared 404 of the routes whose argument names a game. An argument that is not a number gets
// the same answer as an unknown id, because the callers test both in one condition.
QHttpServerResponse notFound() { return errorResponse(404, QStringLiteral("Game not found")); }

// A scoreboard names a player as the camp's records do: the camper's name, surname and nickname
// (a person id is a camper id), and the name other people see for a user with no camper record.
std::function<DevQrPerson(qint64)> scoreboardPerson(const DevServer& server) {
  // The returned function keeps a reference to the server and looks the person up at each call, so
  // it must not outlive the server. The camper record is tried first and the user record is the
  // fallback.
  return [&server](qint64 personId) {
    if (const DevCamper* camper = server.store().diary().camper(personId)) {
      DevQrPerson person{camper->name, camper->surname, std::nullopt};
      // An empty nickname is left as no value, so the scoreboard can tell "no nickname" from a
      // nickname to show.
      if (!camper->nickname.isEmpty()) person.nickname = camper->nickname;
      return person;
    }
    const DevUser* user = server.store().user(personId);
    // An id with neither a camper nor a user still gives a person, with empty names, so one
    // unknown player does not stop the scoreboard from being built.
    return DevQrPerson{user ? user->shownName() : QString(), QString(), std::nullopt};
  };
}

// Turns the store's verdict into one answer row, used by both scan and sync. An accepted verdict
// must carry a checkpoint, because its points are read without a check. An accepted scan worth 10
// points gives a null "sReason" and 10 in "nPointsAwarded"; a refused one gives the reason, and
// null points and label even when the verdict knows the checkpoint, so the label does not leak
// out.
Json verdictJson(const DevQrVerdict& verdict) {
  const bool accepted = verdict.accepted;
  return Json{
      {"bAccepted", accepted},
      {"sReason", accepted ? Json(nullptr) : Json(verdict.reason.toStdString())},
      {"nPointsAwarded", accepted ? Json(verdict.checkpoint->points) : Json(nullptr)},
      {"sLabel", verdict.checkpoint && accepted ? Json(verdict.checkpoint->label.toStdString())
                                                : Json(nullptr)},
      {"sImageUrl", nullptr}};
}

// Sends the notification for a scan that completed a game. It is called after each verdict and
// returns at once for the ordinary ones, so callers need no check of their own. The notifier is a
// callback that may be unset, in which case nothing is sent and the scan's answer stays the same.
void tellCompleted(DevServer& server, const DevUser& user, const DevQrVerdict& verdict) {
  if (!verdict.completed || !verdict.checkpoint || !server.notifyUser) return;
  // The game is looked up just for its name in the text. The notification's reference comes from
  // the checkpoint, so it is right even when the lookup finds nothing and the name is left empty.
  const DevQrGame* game = server.store().qr().game(verdict.checkpoint->gameId);
  server.notifyUser(user.id, QStringLiteral("qr_completed"), QStringLiteral("Hra dokončena!"),
                    QStringLiteral("Našel/našla jsi všechna stanoviště hry %1.")
                        .arg(game ? game->name : QString()),
                    verdict.checkpoint->gameId);
}

// Reads a member as an ISO time, with or without milliseconds. A missing member and a text that
// does not parse both give no value, so callers can refuse the two with one test.
std::optional<QDateTime> isoTime(const Json& body, const char* key) {
  const std::optional<QString> text = textMember(body, key);
  if (!text) return std::nullopt;
  const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

// Handles one live scan: check the user, read the code, let the store judge it, notify, answer. A
// refused code is still a 200 answer, with "bAccepted" false and a reason; the 400 is kept for a
// body without "sCode".
QHttpServerResponse scan(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> code = body ? textMember(*body, "sCode") : std::nullopt;
  if (!code) return errorResponse(400, QStringLiteral("sCode is required"));
  // The time passed is the server's own clock, in UTC. The coordinates are optional and are handed
  // over as they were read, possibly empty. Unlike sync, no game id is given here.
  const DevQrVerdict verdict =
      server.store().qr().scan(user->id, *code, QDateTime::currentDateTimeUtc(),
                               numberMember(*body, "fLat"), numberMember(*body, "fLng"));
  tellCompleted(server, *user, verdict);
  return jsonResponse({{"data", verdictJson(verdict)}});
}

// Handles scans that a device collected earlier and sends in one list. It works in two passes: the
// first checks the shape of the whole list, the second judges the scans, so a malformed entry
// anywhere refuses the request before the store has changed.
QHttpServerResponse sync(DevServer& server, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !intMember(*body, "nGameId") || !isoTime(*body, "dtDeviceNow")) {
    return errorResponse(400, QStringLiteral("nGameId, dtDeviceNow and scans are required"));
  }
  const auto scans = body->find("scans");
  if (scans == body->end() || !scans->is_array()) {
    return errorResponse(400, QStringLiteral("scans must be a list"));
  }
  // With three scans where the last lacks "dtScannedAt", the answer is 400 and the first two are
  // not recorded either, so the client can send the whole list again. An empty list passes and
  // gives 0 accepted with empty results.
  for (const Json& one : *scans) {
    if (!one.is_object() || !textMember(one, "sCode") || !isoTime(one, "dtScannedAt")) {
      return errorResponse(400, QStringLiteral("every scan needs sCode and dtScannedAt"));
    }
  }
  const qint64 gameId = *intMember(*body, "nGameId");
  Json results = Json::array();
  qint64 accepted = 0;
  for (const Json& one : *scans) {
    // The code and the time are dereferenced without a test because the first pass has already
    // found both in this entry. Keep the two loops in step when a required key is added.
    const DevQrVerdict verdict =
        server.store().qr().scan(user->id, *textMember(one, "sCode"), *isoTime(one, "dtScannedAt"),
                                 numberMember(one, "fLat"), numberMember(one, "fLng"), gameId);
    // Counts accepted scans, while the results hold a row for refused ones too, in the order they
    // were sent. Three scans with one refused give "accepted" 2 and three results, which the
    // client can match by position.
    accepted += verdict.accepted ? 1 : 0;
    tellCompleted(server, *user, verdict);
    results.push_back(verdictJson(verdict));
  }
  return jsonResponse({{"data", {{"accepted", accepted}, {"results", results}}}});
}

// The answer for a user who is signed in but is no manager. A request without a valid token gets
// 401 instead, as addManagerRoute tests that first.
QHttpServerResponse forbidden() {
  return errorResponse(403, QStringLiteral("Only organisers manage QR games"));
}

// The 404 for things other than games; the caller gives the noun that begins the message, such as
// "Sticker" or "Team".
QHttpServerResponse missing(const QString& what) {
  return errorResponse(404, what + QStringLiteral(" not found"));
}

// Wraps a result in the "data" envelope. The default is an empty object, so a delete or an
// assignment still answers with a "data" object and not with null.
QHttpServerResponse done(const Json& data = Json::object(), int status = 200) {
  return jsonResponse({{"data", data}}, status);
}

// The comparison is exact, so "Free" is refused. The same three words stand in readGame's error
// message and must be changed together with these.
bool validMode(const QString& mode) {
  return mode == u"free" || mode == u"chain" || mode == u"team";
}

// Reads "sName", "sDescription" and "sMode" into `game`; an error answer when they do not fit.
std::optional<QHttpServerResponse> readGame(const std::optional<Json>& body, DevQrGame& game) {
  // No value returned means success. Everything is checked before the first write, so `game` is
  // untouched when an error comes back.
  const std::optional<QString> name = body ? textMember(*body, "sName") : std::nullopt;
  const std::optional<QString> mode = body ? textMember(*body, "sMode") : std::nullopt;
  if (!name || name->trimmed().isEmpty() || !mode || !validMode(*mode)) {
    return errorResponse(400, QStringLiteral("sName and sMode (free, chain, team) are required"));
  }
  game.name = name->trimmed();
  // A description that is left out becomes empty. As the update route uses this function too, an
  // update without "sDescription" clears the old text, unlike a checkpoint's optional keys.
  game.description = textMember(*body, "sDescription").value_or(QString()).trimmed();
  game.mode = *mode;
  return std::nullopt;
}

// The changeable members of a checkpoint: "nOrder", "sLabel", "nPoints" and "sHint" when given.
std::optional<QHttpServerResponse> readCheckpoint(const Json& body, DevQrCheckpoint& checkpoint) {
  // Points are required even in an update; 0 is allowed and a negative number is refused. This is
  // the one check that can fail and it comes before the writes, so an error leaves `checkpoint` as
  // it was.
  const std::optional<qint64> points = intMember(body, "nPoints");
  if (!points || *points < 0) return errorResponse(400, QStringLiteral("nPoints is required"));
  checkpoint.points = *points;
  // The optional members overwrite only when present, so what the caller put in beforehand acts as
  // the default: the next free order for a new checkpoint, the stored values for an update.
  if (const std::optional<qint64> order = intMember(body, "nOrder")) checkpoint.order = *order;
  if (const std::optional<QString> label = textMember(body, "sLabel")) checkpoint.label = *label;
  if (const std::optional<QString> hint = textMember(body, "sHint")) checkpoint.hint = *hint;
  return std::nullopt;
}

// Adds a checkpoint whose code comes either from a pool sticker or from the body; "nStickerId"
// wins when both are sent. The caller must have checked that the game exists. All refusals come
// before the first change to the store.
QHttpServerResponse createCheckpoint(QrStore& qr, qint64 gameId, const Json& body) {
  DevQrCheckpoint checkpoint;
  checkpoint.gameId = gameId;
  // The default order is one past the highest in the game: orders 1, 2 and 5 give 6, and a game
  // with no checkpoints gives 1. Gaps are not filled. It is set before the body is read so that a
  // given "nOrder" replaces it.
  qint64 highest = 0;
  for (const DevQrCheckpoint& c : qr.checkpoints(gameId)) highest = std::max(highest, c.order);
  checkpoint.order = highest + 1;
  if (std::optional<QHttpServerResponse> bad = readCheckpoint(body, checkpoint)) {
    return std::move(*bad);
  }
  DevQrSticker* sticker = nullptr;
  if (const std::optional<qint64> stickerId = intMember(body, "nStickerId")) {
    sticker = qr.sticker(*stickerId);
    if (!sticker) return missing(QStringLiteral("Sticker"));
    if (sticker->used) return errorResponse(409, QStringLiteral("The sticker is already used"));
    checkpoint.code = sticker->code;
  } else {
    const std::optional<QString> code = textMember(body, "sCode");
    if (!code || code->trimmed().isEmpty()) {
      return errorResponse(400, QStringLiteral("nStickerId or sCode is required"));
    }
    // The typed code is trimmed, so spaces around it do not make it differ from the same code
    // already taken.
    checkpoint.code = code->trimmed();
  }
  // The test covers sticker codes as well: a sticker not yet marked as used can still have a code
  // that was typed in for another checkpoint.
  if (qr.codeTaken(checkpoint.code)) {
    return errorResponse(409, QStringLiteral("The code is already used"));
  }
  // The sticker is marked only here, after the last check, so a request answered with 409 or 400
  // does not use it up.
  if (sticker) sticker->used = true;
  const qint64 id = qr.addCheckpoint(checkpoint);
  // The checkpoint is read back by its new id, so the answer shows the stored row. The `true` asks
  // for the code to be included, which is fine here because the caller is a manager.
  return done({{"checkpoint", qr.checkpointJson(*qr.checkpoint(id), true)}}, 201);
}

// Gives the teams and their membership as two flat lists joined by "nTeamId". Two teams with two
// and no members give two team rows and two member rows, so an empty team is still visible.
QHttpServerResponse teamsOf(QrStore& qr, qint64 gameId) {
  Json teams = Json::array();
  Json members = Json::array();
  for (const DevQrTeam& team : qr.teams(gameId)) {
    teams.push_back(qr.teamJson(team));
    for (const qint64 person : team.members) {
      members.push_back({{"nTeamId", team.id}, {"nPersonId", person}});
    }
  }
  return done({{"teams", teams}, {"members", members}});
}

// Lists the pool, narrowed by two independent filters that are both optional. A batch with no
// stickers gives an empty list, not an error.
QHttpServerResponse stickersOf(QrStore& qr, const DevRequest& request) {
  const QUrlQuery query = queryOf(request);
  std::optional<qint64> batch;
  // An absent "nBatch" means no filter, while one that is present must be a whole number. An empty
  // value therefore gets 400 and is not taken as "all batches".
  if (query.hasQueryItem(QStringLiteral("nBatch"))) {
    bool ok = false;
    batch = query.queryItemValue(QStringLiteral("nBatch")).toLongLong(&ok);
    if (!ok) return errorResponse(400, QStringLiteral("nBatch must be a number"));
  }
  // Only the exact text "1" turns the filter on; "0", "true" or a missing key leave used stickers
  // in the list.
  const bool unusedOnly = query.queryItemValue(QStringLiteral("unused")) == u"1";
  Json rows = Json::array();
  for (const DevQrSticker& sticker : qr.stickers()) {
    if (batch && sticker.batch != *batch) continue;
    if (unusedOnly && sticker.used) continue;
    rows.push_back(qr.stickerJson(sticker));
  }
  return done({{"stickers", rows}});
}

QHttpServerResponse generateStickers(QrStore& qr, const std::optional<Json>& body) {
  // The stand-in keeps its pool small enough to list in one answer.
  constexpr qint64 kMostAtOnce = 500;
  const std::optional<qint64> count = body ? intMember(*body, "nCount") : std::nullopt;
  // Both ends are included: 1 and 500 pass, 0 and 501 are refused. The limit is per request. The
  // message spells out 500, so change it together with the constant.
  if (!count || *count <= 0 || *count > kMostAtOnce) {
    return errorResponse(400, QStringLiteral("nCount must be between 1 and 500"));
  }
  // The body can be dereferenced here because a missing one has already failed the count check. A
  // missing batch is passed on as no value, which leaves the choice of number to the store.
  const std::optional<qint64> batch = intMember(*body, "nBatch");
  if (batch && *batch <= 0) return errorResponse(400, QStringLiteral("nBatch must be positive"));
  // The store returns the batch it used, and the answer repeats it; this is how a client that sent
  // no "nBatch" learns which one to list.
  const qint64 into = qr.generateStickers(*count, batch);
  return done({{"nBatch", into}, {"nCount", *count}}, 201);
}

// The organisers' routes: a handler given the store and the request, run only for a manager.
using ManagerHandler = std::function<QHttpServerResponse(QrStore&, const DevRequest&)>;

// The one gate for the organisers' routes, so the handlers do no permission checks themselves. The
// order matters: 401 without a user, then 403 for one who is no manager, then the handler. The
// handler is copied into the route because the argument is gone once this function returns,
// whereas the server is held by reference and must outlive its routes.
void addManagerRoute(DevServer& server, Method method, const QString& path,
                     ManagerHandler handler) {
  server.addRoute(method, path, [&server, handler](const DevRequest& request) {
    const DevUser* user = server.authorizedUser(request);
    if (!user) return unauthorized();
    if (!isManager(*user)) return forbidden();
    return handler(server.store().qr(), request);
  });
}

void registerManagerRoutes(DevServer& server) {
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/game"),
                  [&server](QrStore& qr, const DevRequest& request) {
                    DevQrGame game;
                    if (auto bad = readGame(request.jsonObject(), game)) return std::move(*bad);
                    // The handler is not given the user, so it is looked up again. The result is
                    // used without a null test because addManagerRoute has just accepted this same
                    // request.
                    game.createdBy = server.authorizedUser(request)->id;
                    const qint64 id = qr.addGame(game);
                    return done({{"game", qr.gameJson(*qr.game(id))}}, 201);
                  });
  addManagerRoute(server, Method::Put, QStringLiteral("/api/v2/qr/game/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    DevQrGame* game = id ? qr.game(*id) : nullptr;
                    if (!game) return notFound();
                    // The edit is made on a copy that replaces the stored game only when the body
                    // fits. Copying the whole game also keeps what the body cannot set, such as
                    // its creator and its start and end times.
                    DevQrGame changed = *game;
                    if (auto bad = readGame(request.jsonObject(), changed)) return std::move(*bad);
                    *game = changed;
                    return done({{"game", qr.gameJson(*game)}});
                  });
  addManagerRoute(server, Method::Delete, QStringLiteral("/api/v2/qr/game/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    // An unknown id and a repeated delete both end in 404, since the store reports
                    // whether it removed something.
                    if (!id || !qr.removeGame(*id)) return notFound();
                    return done();
                  });
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/game/<arg>/start"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    DevQrGame* game = id ? qr.game(*id) : nullptr;
                    if (!game) return notFound();
                    // An ended game cannot be started again. This is tested before the start time,
                    // so even a game that was started earlier answers 409 once it has ended.
                    if (game->ended) {
                      return errorResponse(409, QStringLiteral("The game has ended"));
                    }
                    // Starting a running game again is no error: the first start time stays and
                    // the game is returned as it is, so a repeated request does not shift the
                    // clock.
                    if (!game->started) game->started = QDateTime::currentDateTimeUtc();
                    return done({{"game", qr.gameJson(*game)}});
                  });
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/game/<arg>/end"),
                  [&server](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    DevQrGame* game = id ? qr.game(*id) : nullptr;
                    if (!game) return notFound();
                    // The time is taken once, so that the end of the game and the standings in the
                    // answer refer to the same moment.
                    const QDateTime now = QDateTime::currentDateTimeUtc();
                    // As with the start, the first end time stays. A second request changes
                    // nothing and simply returns the standings again.
                    if (!game->ended) game->ended = now;
                    return done(qr.scoreboardJson(*id, scoreboardPerson(server), now));
                  });
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/game/<arg>/checkpoint"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    // The game is checked here because createCheckpoint takes its id on trust and
                    // would otherwise add a checkpoint to a game that does not exist.
                    if (!id || !qr.game(*id)) return notFound();
                    const std::optional<Json> body = request.jsonObject();
                    if (!body) return errorResponse(400, QStringLiteral("A JSON body is required"));
                    return createCheckpoint(qr, *id, *body);
                  });
  addManagerRoute(server, Method::Put, QStringLiteral("/api/v2/qr/checkpoint/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    DevQrCheckpoint* checkpoint = id ? qr.checkpoint(*id) : nullptr;
                    if (!checkpoint) return missing(QStringLiteral("Checkpoint"));
                    const std::optional<Json> body = request.jsonObject();
                    if (!body) return errorResponse(400, QStringLiteral("A JSON body is required"));
                    // Again a copy is edited and then stored. The code is not among the members
                    // readCheckpoint reads, so an update cannot change it, and codeTaken need not
                    // be asked.
                    DevQrCheckpoint changed = *checkpoint;
                    if (auto bad = readCheckpoint(*body, changed)) return std::move(*bad);
                    *checkpoint = changed;
                    return done({{"checkpoint", qr.checkpointJson(*checkpoint, true)}});
                  });
  addManagerRoute(server, Method::Delete, QStringLiteral("/api/v2/qr/checkpoint/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    if (!id || !qr.removeCheckpoint(*id))
                      return missing(QStringLiteral("Checkpoint"));
                    return done();
                  });
  addManagerRoute(server, Method::Get, QStringLiteral("/api/v2/qr/teams/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    // Under "teams" the argument is a game id, here and in the POST below; under
                    // "team" it is the id of the team itself.
                    const std::optional<qint64> id = idArg(request);
                    if (!id || !qr.game(*id)) return notFound();
                    return teamsOf(qr, *id);
                  });
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/teams/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    if (!id || !qr.game(*id)) return notFound();
                    const std::optional<Json> body = request.jsonObject();
                    const std::optional<QString> name =
                        body ? textMember(*body, "sName") : std::nullopt;
                    if (!name || name->trimmed().isEmpty()) {
                      return errorResponse(400, QStringLiteral("sName is required"));
                    }
                    DevQrTeam team;
                    team.gameId = *id;
                    team.name = name->trimmed();
                    // The colour is optional and falls back to a grey. A given text is stored as
                    // it came, without a check that it is a colour.
                    team.color = textMember(*body, "sColor").value_or(QStringLiteral("#888888"));
                    const qint64 teamId = qr.addTeam(team);
                    return done({{"team", qr.teamJson(*qr.team(teamId))}}, 201);
                  });
  addManagerRoute(server, Method::Delete, QStringLiteral("/api/v2/qr/team/<arg>"),
                  [](QrStore& qr, const DevRequest& request) {
                    const std::optional<qint64> id = idArg(request);
                    if (!id || !qr.removeTeam(*id)) return missing(QStringLiteral("Team"));
                    return done();
                  });
  addManagerRoute(
      server, Method::Post, QStringLiteral("/api/v2/qr/team/<arg>/assign"),
      [](QrStore& qr, const DevRequest& request) {
        const std::optional<qint64> id = idArg(request);
        const DevQrTeam* team = id ? qr.team(*id) : nullptr;
        if (!team) return missing(QStringLiteral("Team"));
        const std::optional<Json> body = request.jsonObject();
        const std::optional<qint64> person = body ? intMember(*body, "nPersonId") : std::nullopt;
        const std::optional<qint64> game = body ? intMember(*body, "nGameId") : std::nullopt;
        // An empty optional is unequal to any number, so this one comparison refuses both a
        // missing "nGameId" and a wrong one. For a team of game 3, a body with game 4 gets 400 and
        // nobody is moved.
        if (!person || *person <= 0 || game != team->gameId) {
          return errorResponse(400, QStringLiteral("nPersonId and the team's nGameId "
                                                   "are required"));
        }
        qr.assign(*id, *person);
        return done();
      });
  addManagerRoute(server, Method::Get, QStringLiteral("/api/v2/qr/stickers"),
                  [](QrStore& qr, const DevRequest& request) { return stickersOf(qr, request); });
  addManagerRoute(server, Method::Post, QStringLiteral("/api/v2/qr/stickers/generate"),
                  [](QrStore& qr, const DevRequest& request) {
                    return generateStickers(qr, request.jsonObject());
                  });
}

}  // namespace

// Sets up the player's routes and then the organisers'. The handlers keep a reference to the
// server, and they fetch the store through it at each request.
void registerQrRoutes(DevServer& server) {
  // The origin is given as a function and not as a text, so the server's address is read when the
  // store asks for it and not fixed at registration.
  server.store().qr().setMediaOrigin([&server] { return server.url().toString(); });
  // The checkpoints' and stickers' pictures, for a signed-in user like every route here.
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/media/<arg>"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    const QByteArray picture = standInPicture(request.args.value(0));
                    // An empty picture is the sign that the name is unknown, so it becomes a 404
                    // and not an empty PNG.
                    if (picture.isEmpty())
                      return errorResponse(404, QStringLiteral("No such file"));
                    return QHttpServerResponse("image/png", picture);
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/games"),
                  [&server](const DevRequest& request) {
                    if (!server.authorizedUser(request)) return unauthorized();
                    Json games = Json::array();
                    const QrStore& qr = server.store().qr();
                    for (const DevQrGame& game : qr.games()) games.push_back(qr.gameJson(game));
                    return jsonResponse({{"data", {{"games", games}}}});
                  });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/qr/game/<arg>"), [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        const std::optional<qint64> id = idArg(request);
        // An argument that is not a number skips the lookup and ends in the same 404 as an unknown
        // id.
        const DevQrGame* game = id ? server.store().qr().game(*id) : nullptr;
        if (!game) return notFound();
        return jsonResponse({{"data", {{"game", server.store().qr().gameJson(*game)}}}});
      });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/checkpoints/<arg>"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<qint64> id = idArg(request);
                    QrStore& qr = server.store().qr();
                    if (!id || !qr.game(*id)) return notFound();
                    Json rows = Json::array();
                    for (const DevQrCheckpoint& c : qr.checkpoints(*id)) {
                      // Players and organisers share this route; the flag decides whether the row
                      // carries the code. Passing `true` here would hand the codes to players who
                      // have not found the checkpoints.
                      rows.push_back(qr.checkpointJson(c, isManager(*user)));
                    }
                    return jsonResponse({{"data", {{"checkpoints", rows}}}});
                  });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/qr/game/<arg>/progress"),
                  [&server](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    const std::optional<qint64> id = idArg(request);
                    QrStore& qr = server.store().qr();
                    if (!id || !qr.game(*id)) return notFound();
                    // Progress is asked for by the signed-in user's own id, so a request has no
                    // way to name another player.
                    return jsonResponse({{"data", {{"progress", qr.progressJson(*id, user->id)}}}});
                  });
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/qr/game/<arg>/scoreboard"),
      [&server](const DevRequest& request) {
        if (!server.authorizedUser(request)) return unauthorized();
        const std::optional<qint64> id = idArg(request);
        QrStore& qr = server.store().qr();
        if (!id || !qr.game(*id)) return notFound();
        // Uses the same name lookup and the same store call as the end route, so the live board
        // and the final standings have one shape.
        return jsonResponse({{"data", qr.scoreboardJson(*id, scoreboardPerson(server),
                                                        QDateTime::currentDateTimeUtc())}});
      });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/scan"),
                  [&server](const DevRequest& request) { return scan(server, request); });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/qr/sync"),
                  [&server](const DevRequest& request) { return sync(server, request); });
  registerManagerRoutes(server);
}

}  // namespace devserver
