// The multiplayer and federation endpoints of the server client: each call's method, target and
// body to the byte, the answers handed back unchanged, the opponents rule of a new session, the
// chat page's defaults and a refusal's text.

#include <gtest/gtest.h>

#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using testing_support::runTask;

namespace game_endpoints_test {

// Leaves EndpointTest as it is and only names the suite.
class GameEndpointsTest : public EndpointTest {};

// Text that does not parse becomes a null value instead of an error, so a slip in a literal shows
// up later as a mismatch in the test that uses it.
Json parsed(const char* text) { return json::parse(text).value_or(Json()); }

// Puts the objects back into one array so that a whole list can be compared as bytes. Starting
// from Json::array() makes an empty list "[]" and not "null".
QByteArray dumpList(const QList<Json>& list) {
  Json out = Json::array();
  for (const Json& entry : list) out.push_back(entry);
  return json::dump(out);
}

TEST_F(GameEndpointsTest, EachCallSendsItsRequestAndHandsBackTheServersObjects) {
  // The values are irregular on purpose: an id as text, a nested null and an empty object. They
  // must come back as they are, neither converted nor dropped.
  const Json sessions = parsed(R"({"data":[{"nId":"7","x":[1,{"y":null}]},{}]})");
  // The flag stays the number 1 and the unknown member "extra" survives, because callers get the
  // server's object itself.
  const Json one = parsed(R"({"data":{"nId":7,"bIsMyTurn":1,"extra":"kept"}})");
  server.on("GET", "/api/v2/game/sessions", reply(200, sessions));
  server.on("GET", "/api/v2/game/invitations",
            reply(200, parsed(R"({"data":[{"nSessionId":3}]})")));
  server.on("GET", "/api/v2/game/sessions/7", reply(200, one));
  server.on("POST", "/api/v2/game/sessions", reply(201, one));
  // Answering an invitation has no result, so a body without "data" must not disturb it. The 204
  // for the setup and the plain text for the read mark below serve the same purpose.
  server.on("POST", "/api/v2/game/session/7/respond", reply(200, parsed("[1]")));
  server.on("POST", "/api/v2/game/session/7/move",
            reply(200, parsed(R"({"data":{"bIsGameOver":false,"botMove":{"sMove":"1,1"}}})")));
  server.on("POST", "/api/v2/game/session/7/setup", empty(204));
  server.on("DELETE", "/api/v2/game/sessions/7", reply(200, parsed(R"({"data":null})")));
  // Scripted once without a query, this route also answers the later request with "?since=41".
  server.on("GET", "/api/v2/game/session/7/chat",
            reply(200, parsed(R"({"data":{"messages":[{"nId":1}],"nUnread":2.9}})")));
  server.on("POST", "/api/v2/game/session/7/chat", reply(200, parsed(R"({"data":{"nId":2}})")));
  server.on("PATCH", "/api/v2/game/session/7/chat/read", ScriptedReply::text(202, "ok"));
  server.on("GET", "/api/v2/federation/servers",
            reply(200, parsed(R"({"data":[{"nId":1,"sDisplayName":"Sever"}]})")));
  server.on("GET", "/api/v2/federation/known-players", reply(200, parsed(R"({"data":[]})")));
  server.on("GET", "/api/v2/federation/servers/4/players",
            reply(200, parsed(R"({"data":[{"nPersonId":9}]})")));

  // Both sides go through the same dump, so a changed value, type or key order would show as a
  // difference.
  EXPECT_EQ(dumpList(runTask(api->fetchGameSessions())), json::dump(sessions["data"]));
  EXPECT_EQ(dumpList(runTask(api->fetchGameInvitations())), QByteArray(R"([{"nSessionId":3}])"));
  EXPECT_EQ(json::dump(runTask(api->fetchGameSession(7))), json::dump(one["data"]));
  // Person id 0 is an ordinary opponent here: it must be sent as an entry and not be taken for
  // "nobody". The last argument, the ready-made opponent objects, is empty, so the ids are used.
  EXPECT_EQ(json::dump(runTask(api->createGameSession(QStringLiteral("piskvorky"),
                                                      parsed(R"({"size":15,"win_count":5})"),
                                                      QStringLiteral("random"), {0}, {}))),
            json::dump(one["data"]));
  runTask(api->respondToGameInvitation(7, false));
  EXPECT_EQ(
      json::dump(runTask(api->submitGameMove(7, QStringLiteral("7,7"), QStringLiteral("move")))),
      QByteArray(R"({"bIsGameOver":false,"botMove":{"sMove":"1,1"}})"));
  runTask(api->submitGameSetup(7, parsed(R"({"ships":[[0,0,"h"]],"sConfigJson":"{}"})")));
  runTask(api->abandonGameSession(7));
  const GameChatPage page = runTask(api->fetchChatMessages(7));
  EXPECT_EQ(dumpList(page.messages), QByteArray(R"([{"nId":1}])"));
  // The scripted 2.9 loses its fraction and is not rounded up to 3.
  EXPECT_EQ(page.nUnread, 2);
  // The result is ignored; the call is made for its target, which must carry the last known
  // message id as "since".
  runTask(api->fetchChatMessages(7, 41));
  // The quotes inside the message test that the text is escaped in the JSON body.
  EXPECT_EQ(json::dump(runTask(api->sendChatMessage(7, QStringLiteral("Ahoj \"ty\"")))),
            QByteArray(R"({"nId":2})"));
  runTask(api->markChatRead(7, 41));
  EXPECT_EQ(dumpList(runTask(api->fetchFederationServers())),
            QByteArray(R"([{"nId":1,"sDisplayName":"Sever"}])"));
  EXPECT_TRUE(runTask(api->fetchKnownFederationPlayers()).isEmpty());
  // The name has spaces and an ampersand. An ampersand left bare would end the "search" value and
  // start another parameter, so the expected target has %20 and %26.
  EXPECT_EQ(runTask(api->searchFederationPlayers(4, QStringLiteral("Eva & Jan"))).size(), 1);

  // One expected request; an empty body text means that nothing may be sent as a body.
  struct Sent {
    const char* method;
    const char* target;
    const char* body;
  };
  // The entries stand in the order of the calls above and are matched by index, so a call added,
  // removed or moved there needs the same change here. Bodies are compared as bytes, which makes
  // the order of their keys part of the expectation.
  const Sent expected[] = {
      {"GET", "/api/v2/game/sessions", ""},
      {"GET", "/api/v2/game/invitations", ""},
      {"GET", "/api/v2/game/sessions/7", ""},
      {"POST", "/api/v2/game/sessions",
       R"({"sGameType":"piskvorky","opponents":[{"type":"local","personId":0}],)"
       R"("sConfigJson":{"size":15,"win_count":5},"sBotDifficulty":"random"})"},
      {"POST", "/api/v2/game/session/7/respond", R"({"accept":false})"},
      {"POST", "/api/v2/game/session/7/move", R"({"sMove":"7,7","sEventType":"move"})"},
      {"POST", "/api/v2/game/session/7/setup", R"({"ships":[[0,0,"h"]],"sConfigJson":"{}"})"},
      {"DELETE", "/api/v2/game/sessions/7", ""},
      {"GET", "/api/v2/game/session/7/chat", ""},
      {"GET", "/api/v2/game/session/7/chat?since=41", ""},
      {"POST", "/api/v2/game/session/7/chat", R"({"sMessage":"Ahoj \"ty\""})"},
      {"PATCH", "/api/v2/game/session/7/chat/read", R"({"nLastMessageId":41})"},
      {"GET", "/api/v2/federation/servers", ""},
      {"GET", "/api/v2/federation/known-players", ""},
      {"GET", "/api/v2/federation/servers/4/players?search=Eva%20%26%20Jan", ""},
  };
  const auto& requests = server.requests();
  // Must be an assertion that ends the test: with more requests than entries the loop would read
  // past the end of the array.
  ASSERT_EQ(requests.size(), std::size(expected));
  for (qsizetype i = 0; i < requests.size(); ++i) {
    // Names the target in any failure below, since the loop index alone would not tell which call
    // went wrong.
    SCOPED_TRACE(expected[i].target);
    EXPECT_EQ(requests[i].method, QByteArray(expected[i].method));
    EXPECT_EQ(requests[i].target, QString::fromLatin1(expected[i].target));
    EXPECT_EQ(requests[i].body, QByteArray(expected[i].body));
    // The authorization header is expected on reads and changes alike, federation calls included.
    EXPECT_EQ(requests[i].header("authorization"), QByteArray("Bearer token"));
  }
}

TEST_F(GameEndpointsTest, OpponentObjectsWinOverIds) {
  server.on("POST", "/api/v2/game/sessions", reply(200, parsed(R"({"data":{"nId":1}})")));
  // Ids 3 and 7 are passed together with one remote opponent. Only the object may be sent,
  // unchanged; the two sources are not merged into three opponents.
  runTask(api->createGameSession(QStringLiteral("chess"), Json::object(), QStringLiteral("hard"),
                                 {3, 7},
                                 {parsed(R"({"type":"remote","nServerId":2,"nPersonId":5})")}));
  // Without objects each id becomes a local opponent, in the order given: 3, then 7.
  runTask(api->createGameSession(QStringLiteral("chess"), Json::object(), QStringLiteral("random"),
                                 {3, 7}, {}));
  // With neither source the "opponents" member is still sent, as an empty array.
  runTask(api->createGameSession(QStringLiteral("uno"), Json::object(), QStringLiteral("random"),
                                 {}, {}));
  const auto& r = server.requests();
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0].body,
            QByteArray(R"({"sGameType":"chess","opponents":[{"type":"remote","nServerId":2,)"
                       R"("nPersonId":5}],"sConfigJson":{},"sBotDifficulty":"hard"})"));
  EXPECT_EQ(r[1].body,
            QByteArray(R"({"sGameType":"chess","opponents":[{"type":"local","personId":3},)"
                       R"({"type":"local","personId":7}],"sConfigJson":{},)"
                       R"("sBotDifficulty":"random"})"));
  EXPECT_EQ(r[2].body, QByteArray(R"({"sGameType":"uno","opponents":[],"sConfigJson":{},)"
                                  R"("sBotDifficulty":"random"})"));
}

TEST_F(GameEndpointsTest, AnswersOfAnotherShapeAndRefusalsFail) {
  // Reduces the answer to the number of sessions. An empty list reads "value: 0" here, so success
  // without sessions stays apart from a failure.
  const Call sessions = [](ApiService& api) -> QCoro::Task<std::string> {
    co_return "value: " + std::to_string((co_await api.fetchGameSessions()).size());
  };
  // Only a real list under "data" is accepted. A missing member or an object is not read as "no
  // sessions", and a single bad element, the 3 after a good {}, fails the whole list.
  runTable(
      sessions,
      {
          {"empty list", "GET", "/api/v2/game/sessions", reply(200, parsed(R"({"data":[]})")),
           "value: 0"},
          {"no data", "GET", "/api/v2/game/sessions", reply(200, Json::object()), "fails"},
          {"data an object", "GET", "/api/v2/game/sessions", reply(200, parsed(R"({"data":{}})")),
           "fails"},
          {"an element not an object", "GET", "/api/v2/game/sessions",
           reply(200, parsed(R"({"data":[{},3]})")), "fails"},
          {"server error", "GET", "/api/v2/game/sessions", reply(500, Json::object()), "fails"},
      });
  // Joins the message count and the unread count, so "1/4" is one message and four unread.
  const Call chat = [](ApiService& api) -> QCoro::Task<std::string> {
    const GameChatPage page = co_await api.fetchChatMessages(3);
    co_return "value: " + std::to_string(page.messages.size()) + "/" + std::to_string(page.nUnread);
  };
  // The two members are treated differently. The unread count is forgiving: missing, null,
  // negative or non-numeric gives 0, and the text "4" gives 4, so a bad counter does not cost the
  // user the messages. The messages themselves are required and must be a list, otherwise the call
  // fails.
  runTable(
      chat,
      {
          {"no unread", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":[]}})")), "value: 0/0"},
          {"null unread", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":[{}],"nUnread":null}})")), "value: 1/0"},
          {"unread as text", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":[{}],"nUnread":"4"}})")), "value: 1/4"},
          {"unread not a count", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":[{}],"nUnread":"viele"}})")), "value: 1/0"},
          {"unread below zero", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":[{}],"nUnread":-3}})")), "value: 1/0"},
          {"no messages", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"nUnread":1}})")), "fails"},
          {"messages not a list", "GET", "/api/v2/game/session/3/chat",
           reply(200, parsed(R"({"data":{"messages":{}}})")), "fails"},
      });
  // A move hands back an object, so a list under "data" is an error even with status 200.
  server.on("POST", "/api/v2/game/session/3/move", reply(200, parsed(R"({"data":[]})")));
  EXPECT_ANY_THROW(runTask(api->submitGameMove(3, QStringLiteral("0,0"), QStringLiteral("move"))));
  // A refusal reads as the server's error with its details in brackets.
  struct Refusal {
    int status;
    const char* body;
    const char* text;
  };
  // The first refusal has no "details" and must show no brackets; the second has them, giving
  // "Neplatný tah (Pole je obsazené)".
  const Refusal refusals[] = {
      {409, R"({"error":"Nejsi na tahu"})", "Nejsi na tahu"},
      {422, R"({"error":"Neplatný tah","details":"Pole je obsazené"})",
       "Neplatný tah (Pole je obsazené)"},
  };
  for (const Refusal& refusal : refusals) {
    server.on("POST", "/api/v2/game/session/3/move", reply(refusal.status, parsed(refusal.body)));
    // The exception is caught by hand because its text and status are examined, not only its type.
    // An exception of another type is not caught here and fails the test.
    try {
      runTask(api->submitGameMove(3, QStringLiteral("0,0"), QStringLiteral("move")));
      // Reached only if the move did not throw; without it a refusal taken for success would pass
      // unnoticed.
      ADD_FAILURE() << "a refused move succeeded";
    } catch (const http::RequestFailure& failure) {
      // The text for the user puts the status before the server's words, for example "HTTP 409 —
      // Nejsi na tahu".
      EXPECT_EQ(
          failure.describeForUser(),
          QStringLiteral("HTTP %1 — %2").arg(refusal.status).arg(QString::fromUtf8(refusal.text)));
      EXPECT_EQ(failure.statusCode(), refusal.status);
    }
  }
  // The calls without a result complete on any 2xx answer, whatever its body.
  for (const int status : {200, 201, 204}) {
    // The bodies are HTML, plain text, nothing and a bare list, so a call that tried to read its
    // answer as a JSON object would fail here.
    server.on("POST", "/api/v2/game/session/3/respond", ScriptedReply::text(status, "<html>"));
    server.on("POST", "/api/v2/game/session/3/setup", ScriptedReply::text(status, "not json"));
    server.on("DELETE", "/api/v2/game/sessions/3", empty(status));
    server.on("PATCH", "/api/v2/game/session/3/chat/read", ScriptedReply::text(status, "[]"));
    EXPECT_NO_THROW(runTask(api->respondToGameInvitation(3, true))) << status;
    EXPECT_NO_THROW(runTask(api->submitGameSetup(3, Json::object()))) << status;
    EXPECT_NO_THROW(runTask(api->abandonGameSession(3))) << status;
    EXPECT_NO_THROW(runTask(api->markChatRead(3, 1))) << status;
  }
  // Ignoring the body does not mean ignoring the status: the same call that just accepted an empty
  // answer has to throw on a 403.
  server.on("DELETE", "/api/v2/game/sessions/3", reply(403, parsed(R"({"error":"Nesmíš"})")));
  EXPECT_ANY_THROW(runTask(api->abandonGameSession(3)));
}

}  // namespace game_endpoints_test
