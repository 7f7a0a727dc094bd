// Drawing games: the creator and the invited campers take turns the server referees. Every route
// needs a valid access token (401 otherwise); a person is the camper of the user's own id.
//
//   GET  /api/v2/creative-games?scope=my -> {"data": [game]}, the user's games, newest first
//   GET  /api/v2/creative-games/summary -> {"data": {"activeGames", "myTurnGames",
//        "finishedUnseenGames"}} (a finished game counts until its turns are read)
//   POST /api/v2/creative-games {"type", "mode", "title", "prompt"?, "participantPersonIds",
//        "settings"} -> {"data": {"game": game}}; the creator is the first participant, the others
//        are invited ("creative_game_invite" notification) and "canJoin" until they join
//   POST /api/v2/creative-games/<id>/join -> {"data": game}; 409 when not invited
//   POST /api/v2/creative-games/<id>/finish -> {"data": game}; the creator only (403)
//   GET  /api/v2/creative-games/<id>/turns -> {"data": {"turns": [turn], "baseTurn"?: turn}}
//   POST /api/v2/creative-games/<id>/turns {"actionType", "payloadType", "payload"} ->
//        {"data": {"turn": turn}}; 409 for a turn out of order or of another action, 422 for a
//        drawing without a picture
//
// Turns go in participant order by the settings' "sequence": relay, strip and shared canvas draw;
// telephone alternates draw and guess; each of "maxTurns" turns (clamped to 1..50). In the
// challenge every participant draws, then every participant votes. In pictionary the creator
// draws once, then each other participant may guess once, until the creator ends the game.
// A drawing is kept under /media/creative/ and listed by its link ("imageUrl"). Games are written
// in camelCase, turns with prefixed keys and "jPayload" as JSON text.

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <memory>

#include "devserver/diary/diary_store.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace drawing_referee {

using namespace routes;

// The position in the game's list is the turn order, so entries must not be moved or removed once
// a game runs. The creator starts out accepted; the others become so by joining, and nothing sets
// the flag back.
struct Participant {
  qint64 personId = 0;
  bool accepted = false;
};

// A turn's index isn't stored: it is the position in the game's list, to which turns are only
// appended. For a drawing the payload holds the picture's link in place of the picture.
struct Turn {
  qint64 id = 0;
  qint64 personId = 0;
  QString actionType;
  QString payloadType;
  Json payload;
  QDateTime submittedAt;
};

// No field says whose turn it is. That is worked out each time from the mode, the number of turns
// and the participants, so the turn list is the single source of the game's progress.
struct Game {
  qint64 id = 0;
  QString mode;
  QString title;
  std::optional<QString> prompt;
  qint64 creatorId = 0;
  QList<Participant> participants;
  // Kept as the creator sent it and returned whole by gameJson. The referee itself reads
  // "sequence" and "maxTurns" from it, through sequenceOf and maxTurnsOf, which supply defaults.
  Json settings = Json::object();
  bool finished = false;
  QList<Turn> turns;
  QSet<qint64> seenFinished;  // users who read the turns of the finished game
  QDateTime createdAt;
  QDateTime updatedAt;
};

// Lives in memory for as long as the registered routes do. Both counters run across all games and
// only go up, so a turn id is unique beyond its own game, and a refused request may leave a gap.
struct DrawingState {
  QList<Game> games;  // oldest first
  qint64 nextGameId = 1;
  qint64 nextTurnId = 1;
};

QString iso(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Tries the camper's name, then the user's shown name, then the bare number, for instance "#12".
// The trim matters for campers with one half of the name missing, and a wholly blank name falls
// through to the user.
QString displayName(DevServer& server, qint64 personId) {
  if (const DevCamper* camper = server.store().diary().camper(personId)) {
    const QString name = (camper->name + u' ' + camper->surname).trimmed();
    if (!name.isEmpty()) return name;
  }
  if (const DevUser* user = server.store().user(personId)) return user->shownName();
  return QStringLiteral("#%1").arg(personId);
}

// Besides finding the place in the turn order, this is the membership test of the routes: -1 means
// the person doesn't belong to the game.
int participantIndex(const Game& game, qint64 personId) {
  for (int i = 0; i < game.participants.size(); ++i) {
    if (game.participants[i].personId == personId) return i;
  }
  return -1;
}

QStringList sequenceOf(const Game& game) {
  QStringList sequence;
  const auto it = game.settings.find("sequence");
  if (it != game.settings.end() && it->is_array()) {
    for (const Json& step : *it) {
      if (step.is_string()) sequence << QString::fromStdString(step.get<std::string>());
    }
  }
  // The fallback also covers a list without a single text in it. It guarantees at least one step,
  // which expectedAction needs because it takes a remainder by the list's size.
  if (sequence.isEmpty()) sequence << QStringLiteral("draw");
  return sequence;
}

int maxTurnsOf(const Game& game) {
  const auto it = game.settings.find("maxTurns");
  // Without a numeric setting a game has 4 turns. The clamp then turns 0 into 1 and 80 into 50, so
  // a game always has at least one turn and always comes to an end by turns.
  const int wanted = it != game.settings.end() && it->is_number() ? it->get<int>() : 4;
  return std::clamp(wanted, 1, 50);
}

qint64 countOf(const Game& game, const QString& action) {
  return std::count_if(game.turns.begin(), game.turns.end(),
                       [&](const Turn& turn) { return turn.actionType == action; });
}

// What the server expects of `personId` now: the action, or none when it is not their turn.
std::optional<QString> expectedAction(const Game& game, qint64 personId) {
  // Whether the person has joined isn't looked at here; submitTurn tests that before asking. An
  // invited person can thus already be the one the game waits for.
  if (game.finished || participantIndex(game, personId) < 0) return std::nullopt;
  const qsizetype n = game.participants.size();
  const qsizetype done = game.turns.size();
  if (game.mode == QLatin1String("pictionary")) {
    if (done == 0) {
      return personId == game.creatorId ? std::optional<QString>(QStringLiteral("draw"))
                                        : std::nullopt;
    }
    // After the drawing the guesses have no order: each participant but the creator may guess
    // once, so several people can be expected at the same time.
    if (personId == game.creatorId) return std::nullopt;
    const bool guessed = std::any_of(game.turns.begin(), game.turns.end(), [&](const Turn& turn) {
      return turn.personId == personId && turn.actionType == QLatin1String("guess");
    });
    return guessed ? std::nullopt : std::optional<QString>(QStringLiteral("guess"));
  }
  if (game.mode == QLatin1String("challenge")) {
    // Two rounds of n turns, drawing and then voting. With 3 participants turns 0 to 2 are
    // drawings and 3 to 5 votes; after 4 turns, 4 % 3 = 1, so the second participant is to vote.
    if (done >= 2 * n) return std::nullopt;
    if (game.participants[done % n].personId != personId) return std::nullopt;
    return done < n ? QStringLiteral("draw") : QStringLiteral("vote");
  }
  if (done >= maxTurnsOf(game)) return std::nullopt;
  // The list is never empty, because the creator is added when the game is made; the remainder by
  // n depends on that.
  if (game.participants[done % n].personId != personId) return std::nullopt;
  const QStringList sequence = sequenceOf(game);
  // Persons and actions cycle independently. With 3 participants and the sequence draw, guess,
  // turn 3 falls to the first participant (3 % 3 = 0) and is a guess (3 % 2 = 1).
  return sequence[done % sequence.size()];
}

// The counterpart of expectedAction: it names the one person the game waits for. The turn limits
// and the order are computed in both, so a new mode or a changed limit has to be entered in each.
std::optional<qint64> currentTurnPerson(const Game& game) {
  if (game.finished) return std::nullopt;
  const qsizetype n = game.participants.size();
  const qsizetype done = game.turns.size();
  if (game.mode == QLatin1String("pictionary")) {
    // Once the drawing is there, no single person is due, so the answer is none although the game
    // goes on. Callers must not take none as the end of a pictionary game.
    return done == 0 ? std::optional<qint64>(game.creatorId) : std::nullopt;
  }
  const qsizetype total = game.mode == QLatin1String("challenge") ? 2 * n : maxTurnsOf(game);
  if (done >= total) return std::nullopt;
  return game.participants[done % n].personId;
}

// The turn the next one builds on: the drawing in pictionary, none in the challenge, else the
// latest turn (in relay, strip and shared canvas the latest drawing).
const Turn* baseTurnOf(const Game& game) {
  // The result points into the game's turn list and is valid only until a turn is added. The empty
  // check comes first because first() and last() need an element.
  if (game.turns.isEmpty() || game.mode == QLatin1String("challenge")) return nullptr;
  if (game.mode == QLatin1String("pictionary")) return &game.turns.first();
  return &game.turns.last();
}

// The answer depends on the viewer: "isMyTurn", "canJoin", "canFinish" and "currentActionType" are
// worked out for that person, so one viewer's JSON must not be sent to another.
Json gameJson(DevServer& server, const Game& game, qint64 viewer) {
  Json participants = Json::array();
  for (int i = 0; i < game.participants.size(); ++i) {
    const Participant& p = game.participants[i];
    participants.push_back({{"personId", p.personId},
                            {"displayName", displayName(server, p.personId).toStdString()},
                            {"orderIndex", i},
                            {"status", p.accepted ? "accepted" : "invited"}});
  }
  const int index = participantIndex(game, viewer);
  const bool invited = index >= 0 && !game.participants[index].accepted;
  const std::optional<QString> action = expectedAction(game, viewer);
  Json json = {{"id", game.id},
               {"type", "drawing"},
               {"mode", game.mode.toStdString()},
               {"status", game.finished ? "finished" : "active"},
               {"title", game.title.toStdString()}};
  if (game.prompt) json["prompt"] = game.prompt->toStdString();
  // Left out when no single person is due. During pictionary guessing the key is therefore missing
  // while "isMyTurn" is true for everyone who may still guess.
  if (const auto person = currentTurnPerson(game)) json["currentTurnPersonId"] = *person;
  json["isMyTurn"] = action.has_value();
  // Counts from 1 by whole passes through the participants: 4 turns among 3 people give 4 / 3 + 1
  // = 2.
  json["currentRound"] = game.turns.size() / std::max<qsizetype>(1, game.participants.size()) + 1;
  json["maxRounds"] = maxTurnsOf(game);
  json["turnCount"] = game.turns.size();
  json["createdAt"] = iso(game.createdAt).toStdString();
  json["updatedAt"] = iso(game.updatedAt).toStdString();
  json["participants"] = std::move(participants);
  json["settings"] = game.settings;
  json["canJoin"] = invited && !game.finished;
  json["canStart"] = false;
  json["canFinish"] = viewer == game.creatorId && !game.finished;
  if (action) json["currentActionType"] = action->toStdString();
  return json;
}

// The index must be a valid position in the game's turns. The payload is sent as a text holding
// JSON, not as a nested object, so a reader has to parse it a second time.
Json turnJson(const Game& game, int index) {
  const Turn& turn = game.turns[index];
  return {{"nId", turn.id},
          {"nGameId", game.id},
          {"nTurnIndex", index},
          {"nPersonId", turn.personId},
          {"sActionType", turn.actionType.toStdString()},
          {"sPayloadType", turn.payloadType.toStdString()},
          {"jPayload", turn.payload.dump()},
          {"dtSubmitted", iso(turn.submittedAt).toStdString()}};
}

// The pointer leads into the list of games and is good only until a game is added, so callers use
// it within the one request. None covers both an unreadable id and an unknown one.
Game* findGame(DrawingState& state, const DevRequest& request) {
  const auto id = idArg(request);
  if (!id) return nullptr;
  for (Game& game : state.games) {
    if (game.id == *id) return &game;
  }
  return nullptr;
}

void notifyOthers(DevServer& server, const Game& game, qint64 actor, const char* type,
                  const QString& title, const QString& body) {
  // The notifier is an optional callback; without it games work the same, just silently.
  if (!server.notifyUser) return;
  for (const Participant& p : game.participants) {
    if (p.personId != actor)
      server.notifyUser(p.personId, QString::fromLatin1(type), title, body, game.id);
  }
}

// The game is assembled locally and added to the state after the last check, so a refused request
// leaves no half-made game behind. Invitations go out after that, when the game can already be
// found.
QHttpServerResponse create(DevServer& server, DrawingState& state, const DevUser& user,
                           const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(422, QStringLiteral("A JSON object is required"));
  static const QStringList modes = {"relay",         "telephone", "strip",
                                    "shared_canvas", "challenge", "pictionary"};
  const std::optional<QString> mode = textMember(*body, "mode");
  const std::optional<QString> title = textMember(*body, "title");
  const auto ids = body->find("participantPersonIds");
  if (!mode || !modes.contains(*mode) || !title || ids == body->end() || !ids->is_array())
    return errorResponse(422, QStringLiteral("mode, title and participantPersonIds are required"));
  Game game;
  game.id = state.nextGameId++;
  game.mode = *mode;
  game.title = *title;
  game.prompt = textMember(*body, "prompt");
  game.creatorId = user.id;
  // Goes in first so that the creator has index 0 and takes the first turn in the modes that go by
  // order.
  game.participants << Participant{user.id, true};
  for (const Json& id : *ids) {
    if (!id.is_number_integer()) return errorResponse(422, QStringLiteral("Ids must be integers"));
    const qint64 person = id.get<qint64>();
    // Skips repeated ids, and the creator's own id if the client lists it. For creator 5 and the
    // list [5, 8, 8] the participants are 5 and 8, so nobody gets two places in the order.
    if (participantIndex(game, person) < 0) game.participants << Participant{person, false};
  }
  const auto settings = body->find("settings");
  if (settings != body->end() && settings->is_object()) game.settings = *settings;
  game.createdAt = game.updatedAt = QDateTime::currentDateTimeUtc();
  state.games << game;
  notifyOthers(server, game, user.id, "creative_game_invite", QStringLiteral("Pozvánka k malování"),
               game.title);
  return jsonResponse({{"data", {{"game", gameJson(server, game, user.id)}}}}, 201);
}

// Checks membership, joining and turn order before looking at the payload, then stores the turn,
// ends the game if that was the last one, and notifies whoever is next. Nothing is added to the
// game until the payload has been accepted.
QHttpServerResponse submitTurn(DevServer& server, DrawingState& state, Game& game,
                               const DevUser& user, const DevRequest& request) {
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(422, QStringLiteral("A JSON object is required"));
  const int index = participantIndex(game, user.id);
  if (index < 0) return errorResponse(403, QStringLiteral("Not a participant"));
  if (!game.participants[index].accepted)
    return errorResponse(409, QStringLiteral("Join the game first"));
  const std::optional<QString> expected = expectedAction(game, user.id);
  const std::optional<QString> action = textMember(*body, "actionType");
  if (!expected) return errorResponse(409, QStringLiteral("Not your turn"));
  // A missing action is an empty optional and so differs from the expected one. Past this line the
  // action is known to be set, which the dereference below relies on.
  if (action != expected) return errorResponse(409, QStringLiteral("Expected %1").arg(*expected));
  Turn turn;
  turn.id = state.nextTurnId++;
  turn.personId = user.id;
  turn.actionType = *action;
  turn.payloadType = textMember(*body, "payloadType").value_or(QString());
  const auto payload = body->find("payload");
  // A payload that isn't an object is replaced by an empty one. That is enough for a guess or a
  // vote, while a drawing then fails for want of a picture.
  turn.payload = payload != body->end() && payload->is_object() ? *payload : Json::object();
  turn.submittedAt = QDateTime::currentDateTimeUtc();
  if (turn.actionType == QLatin1String("draw")) {
    // The decoder is told to stop at the first bad character, so damaged text is refused instead
    // of being stored as a broken picture. A text that decodes to no bytes is refused as well.
    const auto base64 = textMember(turn.payload, "imageBase64");
    const auto decoded = QByteArray::fromBase64Encoding(base64.value_or(QString()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!base64 || !decoded || decoded.decoded.isEmpty())
      return errorResponse(422, QStringLiteral("A drawing needs imageBase64"));
    // Turn ids don't repeat across games, so no two drawings share a path: turn 17 of game 3 is
    // kept as /media/creative/3_17.jpg.
    const QString path = QStringLiteral("/media/creative/%1_%2.jpg").arg(game.id).arg(turn.id);
    const QString type =
        textMember(turn.payload, "mimeType").value_or(QStringLiteral("image/jpeg"));
    server.store().diary().putMedia(path, DevMedia{decoded.decoded, type.toLatin1()});
    // The picture is listed by its link; the embedded copy is not kept.
    Json kept = Json::object();
    for (const auto& [key, value] : turn.payload.items()) {
      if (key != "imageBase64" && key != "imageDataUrl") kept[key] = value;
    }
    // Set after the client's keys are copied, so an "imageUrl" sent along is overwritten by the
    // real path.
    kept["imageUrl"] = path.toStdString();
    turn.payload = std::move(kept);
  }
  game.turns << turn;
  game.updatedAt = turn.submittedAt;
  // The turn is already in the list, so this asks about the next one: with 4 turns allowed, the
  // fourth leaves nobody due and ends the game. Pictionary is exempt because nobody is due there
  // while people are still guessing.
  if (game.mode != QLatin1String("pictionary") && !currentTurnPerson(game)) game.finished = true;
  // A game that has just ended yields none here, so no notification goes out for it. A player who
  // follows themselves, as in a game with one participant, isn't notified either.
  if (const auto next = currentTurnPerson(game)) {
    if (*next != user.id && server.notifyUser) {
      server.notifyUser(*next, QStringLiteral("creative_game_turn"), QStringLiteral("Jsi na tahu"),
                        game.title, game.id);
    }
  }
  return jsonResponse({{"data", {{"turn", turnJson(game, game.turns.size() - 1)}}}}, 201);
}

}  // namespace drawing_referee

void registerDrawingRoutes(DevServer& server) {
  using namespace drawing_referee;
  // Each route's lambda holds a share of the state, so it outlives this function and all routes
  // work on the same games.
  auto state = std::make_shared<DrawingState>();
  const QString base = QStringLiteral("/api/v2/creative-games");
  server.addRoute(Method::Get, base, [&server, state](const DevRequest& request) {
    const DevUser* user = server.authorizedUser(request);
    if (!user) return unauthorized();
    Json games = Json::array();
    // Games are appended as they are created, so walking backwards gives the newest first without
    // sorting.
    for (auto it = state->games.crbegin(); it != state->games.crend(); ++it) {
      if (participantIndex(*it, user->id) >= 0) games.push_back(gameJson(server, *it, user->id));
    }
    return jsonResponse({{"data", std::move(games)}});
  });
  server.addRoute(Method::Get, base + QStringLiteral("/summary"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    qint64 active = 0, myTurn = 0, unseen = 0;
                    for (const Game& game : state->games) {
                      if (participantIndex(game, user->id) < 0) continue;
                      if (game.finished) {
                        // The mark is set when the turns are read after the end. Reading them
                        // during play doesn't count, so a finished game shows up here even for the
                        // player who made its last turn.
                        unseen += game.seenFinished.contains(user->id) ? 0 : 1;
                        continue;
                      }
                      ++active;
                      myTurn += expectedAction(game, user->id) ? 1 : 0;
                    }
                    return jsonResponse({{"data",
                                          {{"activeGames", active},
                                           {"myTurnGames", myTurn},
                                           {"finishedUnseenGames", unseen}}}});
                  });
  server.addRoute(Method::Post, base, [&server, state](const DevRequest& request) {
    const DevUser* user = server.authorizedUser(request);
    if (!user) return unauthorized();
    return create(server, *state, *user, request);
  });
  server.addRoute(Method::Post, base + QStringLiteral("/<arg>/join"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    Game* game = findGame(*state, request);
                    if (!game) return errorResponse(404, QStringLiteral("No such game"));
                    const int index = participantIndex(*game, user->id);
                    // A stranger, someone who has already joined and a finished game all get the
                    // same answer, so repeating a join is harmless but reports 409.
                    if (index < 0 || game->participants[index].accepted || game->finished)
                      return errorResponse(409, QStringLiteral("Nothing to join"));
                    game->participants[index].accepted = true;
                    return jsonResponse({{"data", gameJson(server, *game, user->id)}});
                  });
  server.addRoute(Method::Post, base + QStringLiteral("/<arg>/finish"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    Game* game = findGame(*state, request);
                    if (!game) return errorResponse(404, QStringLiteral("No such game"));
                    if (game->creatorId != user->id)
                      return errorResponse(403, QStringLiteral("Only the creator ends a game"));
                    // Works at whatever point the game has reached. For pictionary it is the one
                    // way to end, since submitTurn never closes that mode.
                    game->finished = true;
                    game->updatedAt = QDateTime::currentDateTimeUtc();
                    return jsonResponse({{"data", gameJson(server, *game, user->id)}});
                  });
  server.addRoute(Method::Get, base + QStringLiteral("/<arg>/turns"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    Game* game = findGame(*state, request);
                    // Someone outside the game gets the same 404 as for an unknown id.
                    if (!game || participantIndex(*game, user->id) < 0)
                      return errorResponse(404, QStringLiteral("No such game"));
                    if (game->finished) game->seenFinished.insert(user->id);
                    Json turns = Json::array();
                    for (int i = 0; i < game->turns.size(); ++i)
                      turns.push_back(turnJson(*game, i));
                    Json data = {{"turns", std::move(turns)}};
                    // The key is left out when there is nothing to build on, as before the first
                    // turn or in a challenge. The index comes from the distance between the
                    // pointer and the start of the list, so the list must not change in between.
                    if (const Turn* baseTurn = baseTurnOf(*game))
                      data["baseTurn"] =
                          turnJson(*game, static_cast<int>(baseTurn - game->turns.constData()));
                    return jsonResponse({{"data", std::move(data)}});
                  });
  server.addRoute(Method::Post, base + QStringLiteral("/<arg>/turns"),
                  [&server, state](const DevRequest& request) {
                    const DevUser* user = server.authorizedUser(request);
                    if (!user) return unauthorized();
                    Game* game = findGame(*state, request);
                    if (!game) return errorResponse(404, QStringLiteral("No such game"));
                    return submitTurn(server, *state, *game, *user, request);
                  });
}

}  // namespace devserver
