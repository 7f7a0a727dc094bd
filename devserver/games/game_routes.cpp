// The multiplayer games, refereed here as the real server does: sessions as each player sees
// them (person id = user id; 0 is the server's bot), invitations, creating and answering them,
// moves checked by the game type's referee, resigning and abandoning.
//
//   GET    /api/v2/game/sessions               the caller's sessions, newest first
//   GET    /api/v2/game/invitations            sessions waiting for the caller's answer
//   GET    /api/v2/game/sessions/<id>          one session; 404 when the caller does not play it
//   POST   /api/v2/game/sessions               {"sGameType", "opponents", "sConfigJson",
//                                               "sBotDifficulty"} -> the new session; against the
//                                               bot it starts at once, else it waits for answers
//   POST   /api/v2/game/session/<id>/respond   {"accept": bool}
//   POST   /api/v2/game/session/<id>/move      {"sMove", "sEventType"} -> the move result; 409
//                                               {"error": "Nejsi na tahu"} out of turn or when the
//                                               game does not run, 422 {"error": "Neplatný tah",
//                                               "details": …} for a move the referee refuses;
//                                               against the bot its reply comes in "botMove";
//                                               chess adds "inCheck" for the player to move
//   POST   /api/v2/game/session/<id>/setup     the caller's set-up object for a game in "setup";
//                                               409 for a game without one or past it, 422
//                                               {"error": "Neplatná příprava", "details": …}
//   DELETE /api/v2/game/sessions/<id>          the session is abandoned for everyone
// and each session's chat (game_chat_routes.h).
// Every route answers 401 without a valid access token.

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <functional>
#include <memory>

#include "devserver/games/card_table.h"
#include "devserver/games/game_chat_routes.h"
#include "devserver/games/game_referee.h"
#include "devserver/route_helpers.h"

namespace devserver {

namespace game_routes_detail {

using namespace routes;
using games::GameReferee;

struct Player {
  qint64 personId = 0;  // 0: the bot
  QString name;
  QString status;  // "joined", "invited", "declined"
  // A player of another server: their id there. The stand-in has no second server to ask, so the
  // seat is played by its bot.
  std::optional<qint64> remotePersonId;
};

struct Session {
  qint64 id = 0;
  QString gameType;
  QString status;  // "waiting", "setup", "active", "finished", "abandoned"
  Json state;
  QList<Player> players;  // in turn order; index = role
  int turn = 0;
  std::optional<qint64> winnerId;
  std::optional<QString> result;
  std::optional<QString> resultDetail;
  std::optional<QString> lastMove;
  QDateTime created;
  QDateTime updated;
};

struct GameState {
  QHash<qint64, Session> sessions;
  qint64 nextId = 1;
  QRandomGenerator random{20260717};
};

QString isoOf(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

Json optionalText(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json(nullptr);
}

// A board's text: a referee's text view as it is (a FEN record), any other view as JSON.
std::string boardText(const Json& board) {
  return board.is_string() ? board.get<std::string>() : board.dump();
}

int roleOf(const Session& session, qint64 personId) {
  for (int i = 0; i < session.players.size(); ++i) {
    if (session.players[i].personId == personId) return i;
  }
  return -1;
}

// The viewer's own board and the opponent's as the viewer may see it, for the games that keep one
// per player.
void addPrivateBoards(Json& out, const GameReferee& referee, const Json& state, int role) {
  if (const std::optional<std::pair<Json, Json>> boards = referee.privateBoards(state, role)) {
    out["sMyBoardState"] = boards->first.dump();
    out["sOpponentBoardState"] = boards->second.dump();
  }
}

Json render(const Session& session, qint64 viewer) {
  const std::unique_ptr<GameReferee> referee = games::refereeFor(session.gameType);
  const QStringList roles = referee ? referee->roles(session.players.size()) : QStringList();
  const bool active = session.status == QStringLiteral("active");
  const std::optional<qint64> current =
      active ? std::optional<qint64>(session.players[session.turn].personId) : std::nullopt;
  Json players = Json::array();
  for (int i = 0; i < session.players.size(); ++i) {
    const Player& p = session.players[i];
    Json player{{"nPersonId", p.personId},
                {"sDisplayName", p.name.toStdString()},
                {"sRole", roles.value(i).toStdString()},
                {"nOrder", i + 1},
                {"sStatus", p.status.toStdString()}};
    if (p.remotePersonId) {
      player["bIsRemote"] = true;
      player["nRemotePersonId"] = *p.remotePersonId;
    }
    players.push_back(std::move(player));
  }
  const bool myTurn = current && *current == viewer;
  const int viewerRole = roleOf(session, viewer);
  const Json board = referee ? referee->viewFor(session.state, viewerRole) : session.state;
  Json moves = Json::array();
  if (myTurn && referee) {
    for (const QString& move : referee->legalMoves(session.state, session.turn))
      moves.push_back(move.toStdString());
  }
  Json out{{"nId", session.id},
           {"sGameType", session.gameType.toStdString()},
           {"sStatus", session.status.toStdString()},
           {"sBoardState", boardText(board)},
           {"nCurrentTurnPersonId", current ? Json(*current) : Json(nullptr)},
           {"nWinnerId", session.winnerId ? Json(*session.winnerId) : Json(nullptr)},
           {"sResult", optionalText(session.result)},
           {"sResultDetail", optionalText(session.resultDetail)},
           {"participants", std::move(players)},
           {"dtUpdated", isoOf(session.updated).toStdString()},
           {"dtCreated", isoOf(session.created).toStdString()},
           {"bIsMyTurn", myTurn},
           {"sLastMove", optionalText(session.lastMove)},
           {"legalMoves", std::move(moves)}};
  if (referee) addPrivateBoards(out, *referee, session.state, viewerRole);
  return out;
}

// The session the caller plays (any status but declined), or none.
Session* sessionOf(GameState& state, const DevRequest& request, qint64 userId) {
  const std::optional<qint64> id = idArg(request);
  if (!id) return nullptr;
  const auto it = state.sessions.find(*id);
  if (it == state.sessions.end()) return nullptr;
  const int role = roleOf(*it, userId);
  if (role < 0 || it->players[role].status == QStringLiteral("declined")) return nullptr;
  return &*it;
}

QHttpServerResponse gameNotFound() { return errorResponse(404, QStringLiteral("Hra nenalezena")); }

void finishIfOver(Session& session, const GameReferee& referee) {
  const std::optional<games::RefereeOutcome> outcome = referee.outcome(session.state);
  if (!outcome) return;
  session.status = QStringLiteral("finished");
  session.result = outcome->result;
  session.resultDetail = outcome->detail;
  session.winnerId = outcome->winner
                         ? std::optional<qint64>(session.players[*outcome->winner].personId)
                         : std::nullopt;
}

QHttpServerResponse listSessions(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  QList<const Session*> mine;
  for (const Session& s : state.sessions) {
    const int role = roleOf(s, user->id);
    if (role >= 0 && s.players[role].status != QStringLiteral("declined")) mine << &s;
  }
  std::sort(mine.begin(), mine.end(),
            [](const Session* a, const Session* b) { return a->id > b->id; });
  Json out = Json::array();
  for (const Session* s : mine) out.push_back(render(*s, user->id));
  return jsonResponse({{"data", std::move(out)}});
}

QHttpServerResponse listInvitations(DevServer& server, GameState& state,
                                    const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Json out = Json::array();
  QList<qint64> ids = state.sessions.keys();
  std::sort(ids.begin(), ids.end());
  for (const qint64 id : ids) {
    const Session& s = state.sessions[id];
    const int role = roleOf(s, user->id);
    if (s.status != QStringLiteral("waiting") || role < 0 ||
        s.players[role].status != QStringLiteral("invited"))
      continue;
    out.push_back(Json{{"nSessionId", s.id},
                       {"sGameType", s.gameType.toStdString()},
                       {"nCreatorId", s.players[0].personId},
                       {"sCreatorName", s.players[0].name.toStdString()},
                       {"dtCreated", isoOf(s.created).toStdString()}});
  }
  return jsonResponse({{"data", std::move(out)}});
}

QHttpServerResponse getSession(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const Session* s = sessionOf(state, request, user->id);
  if (!s) return gameNotFound();
  return jsonResponse({{"data", render(*s, user->id)}});
}

// Once everyone has joined: set-up first for the games that have one, else play.
QString startedStatus(const GameReferee& referee) {
  return referee.needsSetup() ? QStringLiteral("setup") : QStringLiteral("active");
}

// The bot sets itself up at once (a random legal set-up is the referee's business: it gets an
// empty object and fills in its own).
void setUpBots(Session& session, const GameReferee& referee) {
  if (session.status != QStringLiteral("setup")) return;
  for (int role = 0; role < session.players.size(); ++role) {
    if (session.players[role].personId == 0)
      referee.applySetup(session.state, role, Json::object());
  }
  if (referee.setupComplete(session.state)) session.status = QStringLiteral("active");
}

QString nameOf(const DevServer& server, qint64 personId) {
  if (personId == 0) return QStringLiteral("Bot");
  const DevUser* user = server.store().user(personId);
  return user ? user->shownName() : QStringLiteral("#%1").arg(personId);
}

// Opens a session between the creator and the given people (0: the bot); for the demo data and
// the create route. None for a type without a referee or an unknown person.
std::optional<qint64> openGameSession(DevServer& server, GameState& state, qint64 creatorId,
                                      const QString& gameType, const QList<qint64>& opponents,
                                      const Json& config) {
  const std::unique_ptr<GameReferee> referee = games::refereeFor(gameType);
  const int players = static_cast<int>(opponents.size()) + 1;
  if (!referee || players < referee->playerRange().first || players > referee->playerRange().second)
    return std::nullopt;
  Session s;
  s.id = state.nextId++;
  s.gameType = gameType;
  s.state = referee->initialState(config, players, state.random);
  s.created = s.updated = QDateTime::currentDateTimeUtc();
  s.players << Player{creatorId, nameOf(server, creatorId), QStringLiteral("joined")};
  bool waiting = false;
  for (const qint64 id : opponents) {
    if (id == creatorId || (id != 0 && !server.store().user(id))) return std::nullopt;
    const bool bot = id == 0;
    waiting = waiting || !bot;
    s.players << Player{id, nameOf(server, id),
                        bot ? QStringLiteral("joined") : QStringLiteral("invited")};
  }
  s.status = waiting ? QStringLiteral("waiting") : startedStatus(*referee);
  setUpBots(s, *referee);
  state.sessions.insert(s.id, s);
  return s.id;
}

QHttpServerResponse createSession(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> type = body ? textMember(*body, "sGameType") : std::nullopt;
  if (!type) return errorResponse(422, QStringLiteral("sGameType is required"));
  QList<qint64> opponents;
  const auto list = body->find("opponents");
  if (list == body->end() || !list->is_array())
    return errorResponse(422, QStringLiteral("opponents must be a list"));
  // Seats of remote players (by their index among the players) with their id and name.
  QHash<int, std::pair<qint64, QString>> remote;
  for (const Json& o : *list) {
    if (o.is_object() && o.value("type", "") == "remote") {
      const std::optional<qint64> serverId = intMember(o, "serverId");
      const std::optional<qint64> personId = intMember(o, "remotePersonId");
      const QString nickname = textMember(o, "sNickname").value_or(QString());
      const QString name = textMember(o, "sName").value_or(QString()) + u' ' +
                           textMember(o, "sSurname").value_or(QString());
      if (!serverId || *serverId <= 0 || !personId || *personId <= 0)
        return errorResponse(422, QStringLiteral("Vzdálený soupeř potřebuje server a hráče"));
      remote.insert(static_cast<int>(opponents.size()) + 1,
                    {*personId, nickname.isEmpty() ? name.trimmed() : nickname});
      opponents << 0;  // the bot plays the remote seat
      continue;
    }
    if (!o.is_object() || o.value("type", "") != "local" || !intMember(o, "personId"))
      return errorResponse(422, QStringLiteral("Soupeř musí být místní hráč"));
    opponents << o["personId"].get<qint64>();
  }
  const auto config = body->find("sConfigJson");
  const std::optional<qint64> id = openGameSession(
      server, state, user->id, *type, opponents, config == body->end() ? Json::object() : *config);
  if (!id) return errorResponse(422, QStringLiteral("Hru nelze založit"));
  Session& created = state.sessions[*id];
  for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
    Player& seat = created.players[it.key()];
    seat.remotePersonId = it.value().first;
    seat.name = it.value().second;
  }
  return jsonResponse({{"data", render(created, user->id)}}, 201);
}

QHttpServerResponse respond(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Session* s = sessionOf(state, request, user->id);
  if (!s) return gameNotFound();
  const std::optional<Json> body = request.jsonObject();
  if (!body || !body->contains("accept") || !(*body)["accept"].is_boolean())
    return errorResponse(422, QStringLiteral("accept must be true or false"));
  const bool accepted = (*body)["accept"].get<bool>();
  Player& me = s->players[roleOf(*s, user->id)];
  if (s->status != QStringLiteral("waiting") || me.status != QStringLiteral("invited"))
    return errorResponse(409, QStringLiteral("Pozvánka už neplatí"));
  s->updated = QDateTime::currentDateTimeUtc();
  if (!accepted) {
    me.status = QStringLiteral("declined");
    s->status = QStringLiteral("abandoned");
    s->result = QStringLiteral("abandoned");
    return jsonResponse({{"data", {{"accepted", false}}}});
  }
  me.status = QStringLiteral("joined");
  const bool all = std::all_of(s->players.begin(), s->players.end(), [](const Player& p) {
    return p.status == QStringLiteral("joined");
  });
  if (all) {
    const std::unique_ptr<GameReferee> referee = games::refereeFor(s->gameType);
    s->status = startedStatus(*referee);
    setUpBots(*s, *referee);
  }
  return jsonResponse({{"data", {{"accepted", true}}}});
}

QHttpServerResponse move(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Session* s = sessionOf(state, request, user->id);
  if (!s) return gameNotFound();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> text = body ? textMember(*body, "sMove") : std::nullopt;
  if (!text) return errorResponse(422, QStringLiteral("sMove is required"));
  const QString eventType = textMember(*body, "sEventType").value_or(QStringLiteral("move"));
  const int role = roleOf(*s, user->id);
  const std::unique_ptr<GameReferee> referee = games::refereeFor(s->gameType);
  const bool resigning = eventType == QStringLiteral("resign");
  if (s->status != QStringLiteral("active") || (!resigning && s->turn != role))
    return errorResponse(409, QStringLiteral("Nejsi na tahu"));
  if (resigning) {
    s->status = QStringLiteral("finished");
    const int other = (role + 1) % s->players.size();
    s->winnerId = s->players[other].personId;
    s->result = referee->winResult(other, static_cast<int>(s->players.size()));
    s->resultDetail = QStringLiteral("resign");
  } else {
    Json next = s->state;
    if (const std::optional<QString> refusal = referee->apply(next, role, *text, state.random)) {
      return jsonResponse({{"error", "Neplatný tah"}, {"details", refusal->toStdString()}}, 422);
    }
    s->state = std::move(next);
    s->lastMove = *text;
    s->turn = referee->nextTurn(s->state, role, static_cast<int>(s->players.size()));
    finishIfOver(*s, *referee);
  }
  s->updated = QDateTime::currentDateTimeUtc();
  const bool over = s->status != QStringLiteral("active");
  Json data{{"sBoardStateAfter", boardText(referee->viewFor(s->state, role))},
            {"nextTurnPersonId", over ? Json(nullptr) : Json(s->players[s->turn].personId)},
            {"bIsGameOver", over},
            {"nWinnerId", s->winnerId ? Json(*s->winnerId) : Json(nullptr)},
            {"sResult", optionalText(s->result)},
            {"sResultDetail", optionalText(s->resultDetail)}};
  // The bot answers at once with random legal moves until it is someone else's turn (a six or a
  // skip may give it another); "botMove" carries its last.
  if (!over && s->players[s->turn].personId == 0) {
    QString reply;
    for (int guard = 0;
         guard < 64 && s->status == QStringLiteral("active") && s->players[s->turn].personId == 0;
         ++guard) {
      const QStringList legal = referee->legalMoves(s->state, s->turn);
      if (legal.isEmpty()) break;
      reply = legal.value(static_cast<qsizetype>(state.random.bounded(legal.size())));
      const int botRole = s->turn;
      referee->apply(s->state, botRole, reply, state.random);
      s->lastMove = reply;
      s->turn = referee->nextTurn(s->state, botRole, static_cast<int>(s->players.size()));
      finishIfOver(*s, *referee);
    }
    const bool botOver = s->status != QStringLiteral("active");
    Json mine = Json::array();
    if (!botOver && s->turn == role) {
      for (const QString& m : referee->legalMoves(s->state, s->turn))
        mine.push_back(m.toStdString());
    }
    data["nextTurnPersonId"] = botOver ? Json(nullptr) : Json(s->players[s->turn].personId);
    data["botMove"] = Json{{"sMove", reply.toStdString()},
                           {"sBoardStateAfter", boardText(referee->viewFor(s->state, role))},
                           {"bIsGameOver", botOver},
                           {"legalMoves", std::move(mine)}};
    if (botOver) {
      data["nWinnerId"] = s->winnerId ? Json(*s->winnerId) : Json(nullptr);
      data["sResult"] = optionalText(s->result);
    }
  }
  // The private boards as they stand now, the bot's reply included: the client shows them in place
  // of its own and only learns of the reply's public board through "botMove".
  addPrivateBoards(data, *referee, s->state, role);
  // Facts of the position the caller now faces (after the bot's reply, if any): chess's check.
  const Json facts = referee->moveFacts(s->state);
  for (const auto& [key, value] : facts.items()) data[key] = value;
  return jsonResponse({{"data", std::move(data)}});
}

QHttpServerResponse setup(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Session* s = sessionOf(state, request, user->id);
  if (!s) return gameNotFound();
  const std::unique_ptr<GameReferee> referee = games::refereeFor(s->gameType);
  if (!referee->needsSetup() || s->status != QStringLiteral("setup"))
    return errorResponse(409, QStringLiteral("Tato hra nemá přípravu"));
  const std::optional<Json> body = request.jsonObject();
  if (!body) return errorResponse(422, QStringLiteral("Příprava musí být objekt JSON"));
  Json next = s->state;
  if (const std::optional<QString> refusal = referee->applySetup(next, roleOf(*s, user->id), *body))
    return jsonResponse({{"error", "Neplatná příprava"}, {"details", refusal->toStdString()}}, 422);
  s->state = std::move(next);
  if (referee->setupComplete(s->state)) s->status = QStringLiteral("active");
  s->updated = QDateTime::currentDateTimeUtc();
  return jsonResponse({{"data", {{"accepted", true}}}});
}

QHttpServerResponse abandon(DevServer& server, GameState& state, const DevRequest& request) {
  const DevUser* user = server.authorizedUser(request);
  if (!user) return unauthorized();
  Session* s = sessionOf(state, request, user->id);
  if (!s) return gameNotFound();
  if (s->status == QStringLiteral("waiting") || s->status == QStringLiteral("setup") ||
      s->status == QStringLiteral("active")) {
    s->status = QStringLiteral("abandoned");
    s->result = QStringLiteral("abandoned");
    s->updated = QDateTime::currentDateTimeUtc();
  }
  return jsonResponse({{"data", {{"abandoned", true}}}});
}

// Starts a demo session at once (everyone joined, set-ups drawn) and plays random legal moves
// until a few are made and it is the creator's turn.
void playDemoMoves(Session& s, QRandomGenerator& random) {
  const std::unique_ptr<GameReferee> referee = games::refereeFor(s.gameType);
  for (Player& p : s.players) p.status = QStringLiteral("joined");
  for (int role = 0; referee->needsSetup() && role < s.players.size(); ++role)
    referee->applySetup(s.state, role, Json::object());
  s.status = QStringLiteral("active");
  for (int played = 0; played < 64 && (played < 6 || s.turn != 0); ++played) {
    const QStringList legal = referee->legalMoves(s.state, s.turn);
    if (legal.isEmpty() || referee->outcome(s.state)) break;
    const QString move = legal.value(static_cast<qsizetype>(random.bounded(legal.size())));
    referee->apply(s.state, s.turn, move, random);
    s.lastMove = move;
    s.turn = referee->nextTurn(s.state, s.turn, static_cast<int>(s.players.size()));
  }
  finishIfOver(s, *referee);
}

// The demo's games, part-way through, for the boards' pictures: the leader against the camper
// (with a few chat lines) and against the bot, the camper's invitation to the leader, and one game
// of each other board. Skipped when the demo users are missing.
// The demo data's camper besides the demo users, whose display name has markup in it.
constexpr qint64 kDemoOtherCamper = 16;

void seedDemoGames(DevServer& server, GameState& state, GameChats& chats) {
  const qint64 leader = 2;
  const qint64 camper = 3;
  if (!server.store().user(leader) || !server.store().user(camper)) return;
  const QString type = QStringLiteral("piskvorky");
  const std::unique_ptr<GameReferee> referee = games::refereeFor(type);
  auto play = [&](qint64 id, const QStringList& moves) {
    Session& s = state.sessions[id];
    for (const QString& move : moves) {
      referee->apply(s.state, s.turn, move, state.random);
      s.lastMove = move;
      s.turn = referee->nextTurn(s.state, s.turn, static_cast<int>(s.players.size()));
    }
  };
  if (const std::optional<qint64> id =
          openGameSession(server, state, leader, type, {camper}, Json::object())) {
    for (Player& p : state.sessions[*id].players) p.status = QStringLiteral("joined");
    state.sessions[*id].status = QStringLiteral("active");
    play(*id, {"7,7", "7,8", "8,8", "6,6"});
    chats.add(*id, 0, QString(), QStringLiteral("Hra začala"));
    chats.add(*id, camper, nameOf(server, camper), QStringLiteral("Ahoj, hodně štěstí!"));
    chats.add(*id, leader, nameOf(server, leader), QStringLiteral("Díky, tobě taky."));
  }
  if (const std::optional<qint64> id =
          openGameSession(server, state, leader, type, {0}, Json{{"size", 9}, {"win_count", 4}})) {
    play(*id, {"4,4", "3,3"});
  }
  openGameSession(server, state, camper, type, {leader}, Json::object());
  // Ids of their own from 40 on, whatever comes before: the pictures open them by id.
  state.nextId = std::max<qint64>(state.nextId, 40);
  const QString reversi = QStringLiteral("reversi");
  if (const std::optional<qint64> id =
          openGameSession(server, state, leader, reversi, {0}, Json::object())) {
    Session& s = state.sessions[*id];
    games::refereeFor(reversi)->apply(s.state, 0, QStringLiteral("3,2"), state.random);
    games::refereeFor(reversi)->apply(s.state, 1, QStringLiteral("2,2"), state.random);
    s.lastMove = QStringLiteral("2,2");
  }
  if (const std::optional<qint64> id =
          openGameSession(server, state, leader, type, {0}, Json{{"size", 9}, {"win_count", 4}})) {
    play(*id, {"4,4", "3,3", "4,5", "3,4", "4,6", "3,5", "4,7"});
    finishIfOver(state.sessions[*id], *referee);
  }
  // The other games a few random legal moves in, set-ups drawn at random, on the leader's turn.
  using Demo = std::pair<const char*, qint64>;
  for (const auto& [other, opponent] :
       {Demo{"logik", 0}, Demo{"mlyn", camper}, Demo{"vlci_ovce", camper},
        Demo{"clovece_nezlob_se", 0}, Demo{"battleship", 0}, Demo{"uno", camper}}) {
    const std::optional<qint64> id = openGameSession(
        server, state, leader, QString::fromLatin1(other), {opponent}, Json::object());
    if (id) playDemoMoves(state.sessions[*id], state.random);
  }
  // One game of each further board a few moves in, on the leader's turn.
  auto seed = [&](const char* kind, qint64 opponent, const QStringList& moves) {
    const std::optional<qint64> id = openGameSession(
        server, state, leader, QString::fromLatin1(kind), {opponent}, Json::object());
    if (!id) return;
    Session& s = state.sessions[*id];
    for (Player& p : s.players) p.status = QStringLiteral("joined");
    s.status = QStringLiteral("active");
    const std::unique_ptr<GameReferee> rules = games::refereeFor(s.gameType);
    for (const QString& move : moves) {
      if (rules->apply(s.state, s.turn, move, state.random)) break;
      s.lastMove = move;
      s.turn = rules->nextTurn(s.state, s.turn, static_cast<int>(s.players.size()));
    }
  };
  seed("chess", camper, {"e2e4", "e7e5", "g1f3", "b8c6"});
  seed("dama", 0, {"32-28", "19-23"});
  seed("dama_czech", camper, {"22-18", "11-15"});
  seed("poker", 0, {"call", "check", "check"});
  // Another camper of the camp, whose name others see with markup in it, as typed.
  seed("prsi", server.store().user(kDemoOtherCamper) ? kDemoOtherCamper : camper, {"draw", "draw"});
  // Mill, wolves and sheep and ludo at fixed ids of their own, for their boards' pictures.
  state.nextId = std::max<qint64>(state.nextId, 70);
  // Mill: all eighteen stones placed without a mill, then one move each.
  seed("mlyn", camper, {"P7",  "P19", "P18", "P4",  "P13", "P20", "P2",  "P0",  "P23",   "P8",
                        "P15", "P6",  "P9",  "P16", "P22", "P21", "P10", "P11", "23-14", "4-1"});
  // Wolves and sheep: each side a few steps in.
  seed("vlci_ovce", camper, {"0-3", "27-22", "3-8", "29-24"});
  // Ludo: four colours part-way round, the leader's roll of 4 still to be used.
  if (const std::optional<qint64> id = openGameSession(
          server, state, leader, QStringLiteral("clovece_nezlob_se"), {0, 0, 0}, Json::object())) {
    Session& s = state.sessions[*id];
    s.state["pieces"] = Json{{"red", {5, -1, 40, 17}},
                             {"yellow", {2, 12, -1, -1}},
                             {"green", {44, 30, -1, -1}},
                             {"blue", {8, -1, -1, 41}}};
    s.state["pendingRoll"] = 4;
    s.lastMove = QStringLiteral("roll");
  }
  // The card tables' pictures: sessions of their own from 120 on, each dealt so that the leader
  // is to move and holds the card a picture taps (a wild card, a queen) or sees a seat out.
  state.nextId = std::max<qint64>(state.nextId, 120);
  auto dealt = [&](const char* kind, const QList<qint64>& opponents,
                   const std::function<void(Json&)>& arrange) {
    const std::optional<qint64> id = openGameSession(
        server, state, leader, QString::fromLatin1(kind), opponents, Json::object());
    if (!id) return;
    Session& s = state.sessions[*id];
    for (Player& p : s.players) p.status = QStringLiteral("joined");
    s.status = QStringLiteral("active");
    arrange(s.state);
    s.turn = std::max(0, games::cards::seatToAct(s.state));
  };
  dealt("uno", {camper}, [](Json& table) {  // 120
    table["hands"][0][0] = Json::array({"wild4", nullptr});
    table["discard"].push_back(Json::array({"7", "red"}));
  });
  dealt("prsi", {camper}, [](Json& table) {  // 121
    table["hands"]["player1"] = Json::parse(R"([["Q","L"],["9","L"],["7","Z"],["K","S"]])");
    table["discard"] = Json::parse(R"([["8","S"],["10","L"]])");
    table["toAct"] = "player1";
  });
  dealt("prsi", {camper}, [](Json& table) {  // 122
    table["hands"]["player1"] = Json::parse(R"([["Q","L"],["9","L"],["7","Z"],["K","S"]])");
    table["discard"] = Json::parse(R"([["10","L"],["7","L"]])");
    table["pendingDraw"] = 2;
    table["toAct"] = "player1";
  });
  dealt("poker", {0}, [](Json&) {});             // 123
  dealt("poker", {0, camper}, [](Json& table) {  // 124
    table["stacks"]["player3"] = 0;
    table["hands"]["player3"] = Json::array();
    table["folded"]["player3"] = true;
  });
  // A code-breaking game against the bot still waiting for the leader's code.
  openGameSession(server, state, leader, QStringLiteral("logik"), {0}, Json::object());
}

}  // namespace game_routes_detail

void registerGameRoutes(DevServer& server) {
  // Here only: at file scope its helpers would meet other route files' in a unity batch.
  using namespace game_routes_detail;
  auto state = std::make_shared<GameState>();
  using Route = QHttpServerResponse (*)(DevServer&, GameState&, const DevRequest&);
  auto add = [&server, state](Method method, const char* path, Route route) {
    server.addRoute(method, QString::fromLatin1(path),
                    [&server, state, route](const DevRequest& request) {
                      return route(server, *state, request);
                    });
  };
  add(Method::Get, "/api/v2/game/sessions", listSessions);
  add(Method::Get, "/api/v2/game/invitations", listInvitations);
  add(Method::Get, "/api/v2/game/sessions/<arg>", getSession);
  add(Method::Post, "/api/v2/game/sessions", createSession);
  add(Method::Post, "/api/v2/game/session/<arg>/respond", respond);
  add(Method::Post, "/api/v2/game/session/<arg>/move", move);
  add(Method::Post, "/api/v2/game/session/<arg>/setup", setup);
  add(Method::Delete, "/api/v2/game/sessions/<arg>", abandon);
  auto chats = std::make_shared<GameChats>();
  registerGameChatRoutes(server, chats, [state](qint64 sessionId, qint64 personId) {
    const auto it = state->sessions.constFind(sessionId);
    if (it == state->sessions.constEnd()) return false;
    const int role = roleOf(*it, personId);
    return role >= 0 && it->players[role].status != QStringLiteral("declined");
  });
  server.seedDemoGames = [&server, state, chats] { seedDemoGames(server, *state, *chats); };
}

}  // namespace devserver
