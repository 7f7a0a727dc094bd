// The QR games' endpoints of the server client: which failures each read folds into an empty
// answer and which it passes on, the list shapes, and the bodies the writes send, key by key.

#include <gtest/gtest.h>

#include "models/diary/pending_changes.h"
#include "models/qr_game_models.h"
#include "services/api/endpoint_fixture.h"

using namespace endpoint_test;
using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Adds two things to the endpoint fixture: a reply that never arrives and a receive time-out short
// enough to wait for it in a test.
class QrGameEndpointsTest : public EndpointTest {
 protected:
  void SetUp() override {
    // The base's set-up comes first, because the interceptor below is added to the client of the
    // api that the base provides.
    EndpointTest::SetUp();
    // The server takes the request and stays quiet, so it is the client's own time-out that ends
    // the call.
    silent.never = true;
    // A time-out in a fraction of a second, so the table's time-out rows stay quick.
    api->client().addRequestInterceptor([](http::RequestOptions& options) -> QCoro::Task<void> {
      // The options arrive by reference, so the change applies to the request about to be sent. It
      // is made for each request passing the interceptor, which spares the calls below a time-out
      // parameter.
      options.receiveTimeout = 200ms;
      co_return;
    });
  }
  ScriptedReply silent;
};

// Turns a list into the outcome text the tables compare: two entries give "value: 2". A failure
// folded into an empty list and a list that really came back empty both read "empty"; a failure
// passed on never gets here, since the co_await throws first.
template <class T>
std::string qrCountOf(const QList<T>& list) {
  return list.isEmpty() ? "empty" : "value: " + std::to_string(list.size());
}

// Collects the keys in the order the object holds them. Comparing the whole vector checks three
// things at once: the order, that no key is missing and that none was added.
std::vector<std::string> qrBodyKeys(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

const Json kGame = {{"nId", 3}, {"sName", "Les"}};

TEST_F(QrGameEndpointsTest, EachReadFoldsOrPassesOnFailuresByItsRow) {
  // One row per read: the call, the path it must ask, and the outcome expected for a 404, for a
  // time-out and for a 204 without a body.
  struct Read {
    const char* name;
    QString path;
    Call call;
    const char* onNotFound;
    const char* onTimeout;
    const char* onNoContent;
  };
  // The rows differ on purpose. Where a failure is folded, the caller sees an empty answer; where
  // it is passed on, the caller gets the exception and can show an error.
  const Read reads[] = {
      {"games", QStringLiteral("/api/v2/qr/games"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         co_return qrCountOf(co_await api.fetchQrGames());
       },
       "empty", "fails", "empty"},
      {"all games", QStringLiteral("/api/v2/qr/games"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         // The same path as the row above, but here a 404 is passed on instead of being read as no
         // games.
         co_return qrCountOf(co_await api.fetchAllQrGames());
       },
       "fails", "fails", "empty"},
      {"one game", QStringLiteral("/api/v2/qr/game/3"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         // A single game has no empty form, so its absence is an empty optional.
         const std::optional<QrGame> game = co_await api.fetchQrGameDetail(3);
         co_return game ? "value" : "empty";
       },
       "empty", "fails", "empty"},
      {"checkpoints", QStringLiteral("/api/v2/qr/checkpoints/3"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         co_return qrCountOf(co_await api.fetchQrCheckpoints(3));
       },
       // An answer without the list is no game without checkpoints: the page shows the error.
       "empty", "fails", "fails"},
      {"progress", QStringLiteral("/api/v2/qr/game/3/progress"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         co_return qrCountOf(co_await api.fetchQrProgress(3));
       },
       "empty", "empty", "empty"},
      {"progress passed on", QStringLiteral("/api/v2/qr/game/3/progress"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         // Asking for failures to be passed on changes the time-out alone: compared with the row
         // above, the 404 and the 204 still give an empty list.
         co_return qrCountOf(co_await api.fetchQrProgress(3, ApiService::QrFailures::passedOn));
       },
       "empty", "fails", "empty"},
      {"scoreboard", QStringLiteral("/api/v2/qr/game/3/scoreboard"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         const QrScoreboardResponse board = co_await api.fetchQrScoreboard(3);
         // The scoreboard is a record and not a list, so "empty" is decided by comparing it with
         // the value empty() returns.
         co_return board == QrScoreboardResponse::empty() ? "empty" : "value";
       },
       "empty", "empty", "empty"},
      {"scoreboard passed on", QStringLiteral("/api/v2/qr/game/3/scoreboard"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         const QrScoreboardResponse board =
             co_await api.fetchQrScoreboard(3, ApiService::QrFailures::passedOn);
         // As with the progress, passedOn turns only the time-out from "empty" into "fails".
         co_return board == QrScoreboardResponse::empty() ? "empty" : "value";
       },
       "empty", "fails", "empty"},
      {"teams", QStringLiteral("/api/v2/qr/teams/3"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         co_return qrCountOf(co_await api.fetchQrTeams(3));
       },
       "empty", "empty", "empty"},
      {"stickers", QStringLiteral("/api/v2/qr/stickers"),
       [](ApiService& api) -> QCoro::Task<std::string> {
         co_return qrCountOf(co_await api.fetchQrStickers(std::nullopt, false));
       },
       "empty", "empty", "empty"},
  };
  // Ten reads with three answers each make thirty rows. The trace adds the read's name to a
  // failure message, since the row names repeat for each read.
  for (const Read& read : reads) {
    SCOPED_TRACE(read.name);
    // The replies are the same for all reads; only the expected outcomes come from the row. The
    // second reply is the one that never arrives, so it costs the 200 ms wait.
    runTable(read.call, {{"404", "GET", read.path, reply(404, {{"error", "x"}}), read.onNotFound},
                         {"time-out", "GET", read.path, silent, read.onTimeout},
                         {"204", "GET", read.path, empty(204), read.onNoContent}});
  }
}

TEST_F(QrGameEndpointsTest, ListsAndRecordsReadFromTheirShapes) {
  const QString games = QStringLiteral("/api/v2/qr/games");
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        // The games may be the data itself or its "games" member. An object without that member
        // counts as no games, but one game whose id is text fails the whole list, even though the
        // game before it is good. A 201 is read as empty although it carries a game: only the
        // expected status has its body read.
        co_return qrCountOf(co_await api.fetchQrGames());
      },
      {{"bare list", "GET", games, reply(200, {{"data", {kGame, kGame}}}), "value: 2"},
       {"games member", "GET", games, reply(200, {{"data", {{"games", {kGame}}}}}), "value: 1"},
       {"no games member", "GET", games, reply(200, {{"data", Json::object()}}), "empty"},
       {"an id as text fails the list", "GET", games,
        reply(200, {{"data", {kGame, {{"nId", "4"}}}}}), "fails"},
       {"201", "GET", games, reply(201, {{"data", {kGame}}}), "empty"}});

  const QString detail = QStringLiteral("/api/v2/qr/game/3");
  runTable(
      [](ApiService& api) -> QCoro::Task<std::string> {
        // The game is taken from the "game" member if there is one; when that member is null, the
        // fields beside it are read instead, which gives "Řeka". A list in place of the object is
        // a failure and not an absent game.
        const std::optional<QrGame> game = co_await api.fetchQrGameDetail(3);
        co_return game ? "value: " + game->sName.toStdString() : "empty";
      },
      {{"game member", "GET", detail, reply(200, {{"data", {{"game", kGame}}}}), "value: Les"},
       {"data itself", "GET", detail,
        reply(200, {{"data", {{"nId", 3}, {"sName", "Řeka"}, {"game", nullptr}}}}), "value: Řeka"},
       {"data a list", "GET", detail, reply(200, {{"data", Json::array()}}), "fails"}});

  // Teams and members arrive as two separate lists, joined by nTeamId. Person 7 belongs to team 2
  // and ends up in teams[1]; person 8 names team 9, which is not in the answer, and appears
  // nowhere.
  server.on(
      "GET", QStringLiteral("/api/v2/qr/teams/3"),
      reply(200, {{"data",
                   {{"teams", {{{"nId", 1}, {"sName", "A"}}, {{"nId", 2}, {"sName", "B"}}}},
                    {"members",
                     {{{"nTeamId", 2}, {"nPersonId", 7}}, {{"nTeamId", 9}, {"nPersonId", 8}}}}}}}));
  const QList<QrTeam> teams = runTask(api->fetchQrTeams(3));
  // Stops the test on a wrong size, because the next lines index into the list.
  ASSERT_EQ(teams.size(), 2);
  EXPECT_TRUE(teams[0].members.isEmpty());
  ASSERT_EQ(teams[1].members.size(), 1);
  EXPECT_EQ(teams[1].members[0].nPersonId, 7);
  // The second answer for the same path takes the place of the first. Data that is null reads as
  // no teams and does not fail.
  server.on("GET", QStringLiteral("/api/v2/qr/teams/3"), reply(200, {{"data", nullptr}}));
  EXPECT_TRUE(runTask(api->fetchQrTeams(3)).isEmpty());
}

TEST_F(QrGameEndpointsTest, BodiesCarryTheirKeysInOrderAndOnlyThoseGiven) {
  const QString create = QStringLiteral("/api/v2/qr/game/3/checkpoint");
  server.on("POST", create, reply(201, {{"data", {{"checkpoint", {{"nId", 4}}}}}}));
  // Gives all the optional values, so that the full key order can be seen.
  const auto created = runTask(api->createQrCheckpoint(
      3, 10, QStringLiteral("AB"), QStringLiteral("u dubu"), QStringLiteral("Dub"), 2, 55));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->nId, 4);
  // "sCode" is not among the keys although "AB" was passed: with a sticker named, the sticker's id
  // is sent in place of the code.
  EXPECT_EQ(qrBodyKeys(server.requests().last().json()),
            (std::vector<std::string>{"nStickerId", "nOrder", "sLabel", "nPoints", "sHint"}));
  // Without a sticker the code itself is sent, and the label, hint and order that were not given
  // leave no keys behind.
  runTask(api->createQrCheckpoint(3, 10, QStringLiteral("AB")));
  EXPECT_EQ(server.requests().last().json(), (Json{{"nPoints", 10}, {"sCode", "AB"}}));
  // Zero points is a value and not a missing one, so "nPoints" is still sent when nothing else is.
  runTask(api->createQrCheckpoint(3, 0));
  EXPECT_EQ(server.requests().last().json(), (Json{{"nPoints", 0}}));

  server.on("POST", QStringLiteral("/api/v2/qr/scan"),
            reply(200, {{"data", {{"bAccepted", true}, {"nPointsAwarded", 5}}}}));
  const QrScanResult scan = runTask(api->postQrScan(QStringLiteral("AB")));
  EXPECT_TRUE(scan.bAccepted);
  // Without a position the body has no "fLat" or "fLng" at all. It carries two times, that of the
  // scan and that of the device at sending.
  EXPECT_EQ(qrBodyKeys(server.requests().last().json()),
            (std::vector<std::string>{"sCode", "dtScannedAt", "dtDeviceNow"}));
  runTask(api->postQrScan(QStringLiteral("AB"), 49.5, 17.25));
  const Json placed = server.requests().last().json();
  // A position adds its two keys at the end and leaves the order of the others alone.
  EXPECT_EQ(qrBodyKeys(placed),
            (std::vector<std::string>{"sCode", "dtScannedAt", "dtDeviceNow", "fLat", "fLng"}));
  // The closing Z marks the time as UTC. The exact time depends on the clock, so only its form is
  // checked.
  EXPECT_TRUE(placed["dtScannedAt"].get<std::string>().ends_with("Z"));

  server.on("POST", QStringLiteral("/api/v2/qr/sync"), empty(204));
  // The two scans differ only in code and position, as the second is a copy of the first, so any
  // difference between their JSON forms comes from those fields.
  PendingQrScan bare;
  bare.nId = 5;
  bare.sCode = QStringLiteral("A");
  // A fixed UTC time makes the text predictable: ten o'clock must come out as 10:00:00.000Z, with
  // milliseconds and no shift into local time.
  bare.dtScannedAt = QDateTime(QDate(2025, 7, 1), QTime(10, 0), Qt::UTC);
  PendingQrScan placedScan = bare;
  placedScan.sCode = QStringLiteral("B");
  placedScan.fLat = 49.5;
  placedScan.fLng = 17.25;
  runTask(api->postQrSync(5, {bare, placedScan}));
  const Json sync = server.requests().last().json();
  EXPECT_EQ(qrBodyKeys(sync), (std::vector<std::string>{"nGameId", "dtDeviceNow", "scans"}));
  // The local nId of 5 is not sent with the scan; an unplaced scan consists of its code and time
  // only.
  EXPECT_EQ(sync["scans"][0], (Json{{"sCode", "A"}, {"dtScannedAt", "2025-07-01T10:00:00.000Z"}}));
  EXPECT_EQ(qrBodyKeys(sync["scans"][1]),
            (std::vector<std::string>{"sCode", "dtScannedAt", "fLat", "fLng"}));

  server.on("GET", QStringLiteral("/api/v2/qr/stickers"),
            reply(200, {{"data", {{"stickers", Json::array()}}}}));
  // The batch number and the flag go into the query, where true is written as 1. The target is
  // compared because it includes the query.
  runTask(api->fetchQrStickers(4, true));
  EXPECT_EQ(server.requests().last().target,
            QStringLiteral("/api/v2/qr/stickers?nBatch=4&unused=1"));
}

TEST_F(QrGameEndpointsTest, WritesAnswerFalseOrNothingForAnotherSuccessStatus) {
  // wrongStatus is a success status other than the one the call accepts, for instance a 204 for a
  // deletion.
  struct Write {
    const char* name;
    QByteArray method;
    QString path;
    int wrongStatus;
    Call call;
  };
  // The deletions and the assignment are tried with 204, the creations with 200. None of these may
  // pass for a success just because it lies in the 2xx range.
  const Write writes[] = {
      {"delete game", "DELETE", QStringLiteral("/api/v2/qr/game/3"), 204,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok = co_await api.deleteQrGame(3);
         co_return ok ? "value" : "empty";
       }},
      {"delete checkpoint", "DELETE", QStringLiteral("/api/v2/qr/checkpoint/4"), 204,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok = co_await api.deleteQrCheckpoint(4);
         co_return ok ? "value" : "empty";
       }},
      {"delete team", "DELETE", QStringLiteral("/api/v2/qr/team/2"), 204,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok = co_await api.deleteQrTeam(2);
         co_return ok ? "value" : "empty";
       }},
      {"assign", "POST", QStringLiteral("/api/v2/qr/team/2/assign"), 204,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok = co_await api.assignQrTeamMember(2, 3, 7);
         co_return ok ? "value" : "empty";
       }},
      {"create team", "POST", QStringLiteral("/api/v2/qr/teams/3"), 200,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok =
             co_await api.createQrTeam(3, QStringLiteral("A"), QStringLiteral("#ff0000"));
         co_return ok ? "value" : "empty";
       }},
      {"generate stickers", "POST", QStringLiteral("/api/v2/qr/stickers/generate"), 200,
       [](ApiService& api) -> QCoro::Task<std::string> {
         const bool ok = co_await api.generateQrStickers(10);
         co_return ok ? "value" : "empty";
       }},
      {"create game", "POST", QStringLiteral("/api/v2/qr/game"), 200,
       [](ApiService& api) -> QCoro::Task<std::string> {
         // This call returns the created game or nothing, so its refusal shows as an absent value
         // where the others return false.
         const auto game = co_await api.createQrGame(QStringLiteral("Les"), QStringLiteral("free"));
         co_return game ? "value" : "empty";
       }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    // The two rows keep the outcomes apart: an unexpected success status gives false or nothing,
    // while a 500 must throw, so callers have to handle both.
    runTable(write.call,
             {{"wrong success", write.method, write.path, empty(write.wrongStatus), "empty"},
              {"server error", write.method, write.path, reply(500, {{"error", "x"}}), "fails"}});
  }
}

}  // namespace
