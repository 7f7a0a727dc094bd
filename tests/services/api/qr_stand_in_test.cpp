// The stand-in server's QR games as a referee: every refusal reason, in its order of precedence,
// points and progress per player or team, the standings of both kinds, a queued batch judged at
// each scan's own time, and the "qr_completed" notification once a player found everything.

#include <gtest/gtest.h>

#include "models/arcade/arcade_records.h"
#include "models/diary/pending_changes.h"
#include "models/multiplayer/multiplayer_records.h"
#include "models/qr_game_models.h"
#include "platform/secure_store/fake_secure_store.h"
#include "support/served_client.h"

namespace {

using devserver::DevQrCheckpoint;
using devserver::DevQrGame;
using devserver::DevQrTeam;
using devserver::QrStore;
using testing_support::runTask;

// The first test judges scans directly against a QrStore filled by a small set of games, passing
// the scan time in by hand, so no case depends on the real clock. The others go through a
// ServedClient: the same store sits behind a server, and what the client reads back must agree
// with what was scanned, synced or loaded as demo data. State builds up within a test, so the
// order of scans matters: a find made early decides whether a later scan is a duplicate, in turn
// or the last one missing. This constant is the zero point from which the hand-made times are
// counted.
const QDateTime kQrStandInStart(QDate(2025, 7, 1), QTime(9, 0), Qt::UTC);

// The four games differ in what the rules look at. The free game runs for two hours, the chain and
// the team game have a start but no end, and the last has no start at all, so it refuses scans at
// any time the cases try. The ids are kept because checkpoints, teams and scoreboards are all
// addressed by game id.
struct QrStandInGames {
  QrStore qr;
  qint64 free = 0, chain = 0, team = 0, later = 0;
  QrStandInGames() {
    free = qr.addGame({.name = "Les",
                       .mode = "free",
                       .started = kQrStandInStart,
                       .ended = kQrStandInStart.addSecs(7200)});
    chain = qr.addGame({.name = "Řeka", .mode = "chain", .started = kQrStandInStart});
    team = qr.addGame({.name = "Týmy", .mode = "team", .started = kQrStandInStart});
    later = qr.addGame({.name = "Zítra", .mode = "free"});
    qr.addCheckpoint({.gameId = free, .code = "F1", .order = 1, .points = 10});
    // The checkpoint with a position and a range. One hundredth of a degree of latitude is about
    // 1.1 km, so a scan at 49.01 lies far beyond the 50 m, while 49.0001 is about 11 m away and
    // counts.
    qr.addCheckpoint({.gameId = free,
                      .code = "F2",
                      .order = 2,
                      .points = 5,
                      .lat = 49.0,
                      .lng = 17.0,
                      .maxDistance = 50});
    // Switched off in a game that is otherwise running, so the refusal can come only from the
    // checkpoint. It also does not count towards completion: the free game is complete with F1 and
    // F2 although this one is never found.
    qr.addCheckpoint({.gameId = free, .code = "OFF", .order = 3, .disabled = true});
    qr.addCheckpoint({.gameId = chain, .code = "C1", .order = 1, .points = 1});
    qr.addCheckpoint({.gameId = chain, .code = "C2", .order = 2, .points = 2});
    qr.addCheckpoint({.gameId = team, .code = "T1", .order = 1, .points = 7});
    qr.addCheckpoint({.gameId = later, .code = "L1", .order = 1});
    // Users 1 and 2 share their finds, so a code scanned by one is a duplicate for the other. User
    // 3 is alone in the second team and can still score the same code.
    qr.addTeam({.gameId = team, .name = "Lišky", .color = "#e65100", .members = {1, 2}});
    qr.addTeam({.gameId = team, .name = "Sovy", .color = "#1565c0", .members = {3}});
  }
};

TEST(QrStandIn, ScansAreJudgedByEveryRuleAtTheirOwnTime) {
  QrStandInGames f;
  const QDateTime during = kQrStandInStart.addSecs(600);
  struct Case {
    const char* what;
    qint64 user;
    const char* code;
    QDateTime at;
    std::optional<double> lat;
    const char* reason;  // empty: accepted
  };
  // The rows run in order against one store, so they cannot be shuffled. "again" needs the find
  // before it, and C2 is first refused and later accepted, which shows that a refused scan leaves
  // no find behind. The start is inclusive of nothing earlier, as one second before it is refused,
  // and the end is exclusive: a scan at exactly 7200 seconds is already too late.
  const Case cases[] = {
      {"unknown", 1, "NOPE", during, {}, "unknown_code"},
      {"disabled", 1, "OFF", during, {}, "checkpoint_disabled"},
      {"not started", 1, "L1", during, {}, "game_not_active"},
      {"before the start", 1, "F1", kQrStandInStart.addSecs(-1), {}, "game_not_active"},
      {"after the end", 1, "F1", kQrStandInStart.addSecs(7200), {}, "game_ended"},
      {"first find", 1, "F1", during, {}, ""},
      {"again", 1, "F1", during, {}, "duplicate"},
      {"another player", 2, "F1", during, {}, ""},
      {"too far", 1, "F2", during, 49.01, "out_of_range"},
      {"chain out of turn", 1, "C2", during, {}, "wrong_chain_order"},
      {"chain in turn", 1, "C1", during, {}, ""},
      {"chain next", 1, "C2", during, {}, ""},
      {"team first", 1, "T1", during, {}, ""},
      {"team mate", 2, "T1", during, {}, "duplicate"},
      {"other team", 3, "T1", during, {}, ""},
  };
  for (const Case& c : cases) {
    // The longitude is given only together with a latitude and equals that of F2, so the distance
    // comes from the latitude alone. Rows without a position pass neither coordinate.
    const auto verdict = f.qr.scan(c.user, QString::fromUtf8(c.code), c.at, c.lat,
                                   c.lat ? std::optional<double>(17.0) : std::nullopt);
    EXPECT_EQ(verdict.reason, QString::fromUtf8(c.reason)) << c.what;
    EXPECT_EQ(verdict.accepted, QString::fromUtf8(c.reason).isEmpty()) << c.what;
  }
  // Only a complete chain tells "completed"; the free game still misses F2.
  EXPECT_TRUE(f.qr.scan(1, "F2", during, 49.0001, 17.0).completed);
  // Both teams hold 7 points here. The refused scan of the team mate added nothing, so the first
  // team has 7 and not 14, and the two members tell which team is expected at the top of the tie.
  const QrScoreboardResponse teams =
      QrScoreboardResponse::fromJson(f.qr.scoreboardJson(f.team, {}, during));
  ASSERT_EQ(teams.teamScoreboard.size(), 2);
  EXPECT_EQ(teams.teamScoreboard[0].nTotalPoints, 7);
  EXPECT_EQ(teams.teamScoreboard[0].nMembers, 2);
  EXPECT_TRUE(teams.isLive);
  // The store knows only user ids, so the caller passes a function that turns an id into a person.
  // Read at 9000 seconds, the game has been over since 7200 and is no longer live. Player 1 has 10
  // + 5 = 15 points from two scans and player 2 has 10; user 3 never scanned in this game and gets
  // no row.
  const QrScoreboardResponse free = QrScoreboardResponse::fromJson(f.qr.scoreboardJson(
      f.free,
      [](qint64 id) {
        return devserver::DevQrPerson{QStringLiteral("hráč %1").arg(id), {}, {}};
      },
      kQrStandInStart.addSecs(9000)));
  EXPECT_FALSE(free.isLive);
  ASSERT_EQ(free.scoreboard.size(), 2);
  EXPECT_EQ(free.scoreboard[0].nTotalPoints, 15);
  EXPECT_EQ(free.scoreboard[0].nScans, 2);
  // Asked for user 2, whose own scan of T1 was refused as a duplicate.
  const Json progress = f.qr.progressJson(f.team, 2);
  EXPECT_EQ(QrProgressEntry::fromJson(progress[0]).bScanned, true);  // the team's find
}

TEST(QrStandIn, TheClientScansSyncsAndIsToldOfACompletedGame) {
  FakeSecureStore store;
  testing_support::ServedClient client(store);
  QrStore& qr = client.server.store().qr();
  // The client's scans carry no time of their own here, so this test needs the real clock. A start
  // ten minutes back leaves room for a queued scan one minute old inside the game and for one an
  // hour old before it.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const qint64 game = qr.addGame({.name = "Les", .mode = "chain", .started = now.addSecs(-600)});
  qr.addCheckpoint({.gameId = game, .code = "A", .order = 1, .label = "Dub", .points = 3});
  qr.addCheckpoint({.gameId = game, .code = "B", .order = 2, .points = 4});
  ApiService& api = *client.api;

  const QList<QrGame> games = runTask(api.fetchQrGames());
  ASSERT_EQ(games.size(), 1);
  EXPECT_TRUE(games[0].isChain());
  EXPECT_EQ(games[0].nCheckpoints, 2);
  EXPECT_EQ(runTask(api.fetchQrCheckpoints(game))[0].sCode, QStringLiteral("A"));  // a leader
  // An unknown game is an empty result for the caller, not an exception.
  EXPECT_EQ(runTask(api.fetchQrGameDetail(999)), std::nullopt);

  // A refusal by the rules is an ordinary answer with a reason. B is the second link, so it is
  // refused until A is found, and the same code can be tried again later.
  const QrScanResult refused = runTask(api.postQrScan(QStringLiteral("B")));
  EXPECT_FALSE(refused.bAccepted);
  EXPECT_EQ(refused.sReason, QStringLiteral("wrong_chain_order"));
  const QrScanResult found = runTask(api.postQrScan(QStringLiteral("A")));
  EXPECT_TRUE(found.bAccepted);
  EXPECT_EQ(found.nPointsAwarded, 3);
  EXPECT_EQ(found.sLabel, QStringLiteral("Dub"));

  // Queued before the game started: refused; queued now: the last one, which completes the game.
  PendingQrScan early;
  early.nId = game;
  early.sCode = QStringLiteral("B");
  early.dtScannedAt = now.addSecs(-3600);
  PendingQrScan inTime = early;
  inTime.dtScannedAt = now.addSecs(-60);
  // Both entries carry the same code, so only their times tell them apart. The later one is
  // accepted although its time lies before the live find of A: the chain looks at what is already
  // recorded, not at whether the times ascend.
  runTask(api.postQrSync(game, {early, inTime}));
  const QList<QrProgressEntry> progress = runTask(api.fetchQrProgress(game));
  ASSERT_EQ(progress.size(), 2);
  EXPECT_TRUE(progress[1].bScanned);
  EXPECT_EQ(progress[1].nScanPoints, 4);
  // Compared in whole seconds, so the check does not depend on milliseconds surviving the trip.
  // The stored time is that of the scan, a minute back, and not that of the sync.
  EXPECT_EQ(progress[1].dtScannedAt->toSecsSinceEpoch(), inTime.dtScannedAt.toSecsSinceEpoch());
  const QrScoreboardResponse board = runTask(api.fetchQrScoreboard(game));
  ASSERT_EQ(board.scoreboard.size(), 1);
  // 3 for A and 4 for B; the refused entry of the batch added nothing.
  EXPECT_EQ(board.scoreboard[0].nTotalPoints, 7);

  http::RequestOptions list;
  list.path = QStringLiteral("/data/notifications");
  const http::HttpResponse answer = runTask(api.send(list));
  const Json& first = answer.data["data"]["notifications"][0];
  EXPECT_EQ(first["sType"], "qr_completed");
  EXPECT_EQ(first["nRefId"], game);
}

TEST(QrStandIn, TheDemoBringsAFreeAChainAndATeamGame) {
  devserver::DevServer server;
  ASSERT_TRUE(server.loadDemoData());
  QStringList modes;
  for (const DevQrGame& game : server.store().qr().games()) {
    modes << game.mode;
    EXPECT_FALSE(server.store().qr().checkpoints(game.id).isEmpty());
  }
  // The order is checked too, and the test below relies on it when it takes the first game as the
  // free one.
  EXPECT_EQ(modes, (QStringList{"free", "chain", "team"}));
}

// The users a newcomer signs in as have plain names; another camper of the camp, whose name has
// markup in it, is on the screens that show other people: the leader's games, every leaderboard and
// the free QR game's scoreboard. A result is named as its player shows to others.
TEST(QrStandIn, TheDemoNamesTheNewcomersPlainlyAndAnotherCamperWithMarkup) {
  const QString marked = QStringLiteral("<b>Kája</b>");
  FakeSecureStore store;
  testing_support::ServedClient client(store);
  ASSERT_TRUE(client.server.loadDemoData());
  for (const char* name : {"admin", "vedouci", "tabornik"}) {
    const devserver::DevUser* user = client.server.store().userByName(QString::fromLatin1(name));
    ASSERT_TRUE(user) << name;
    EXPECT_FALSE(user->shownName().contains(u'<')) << name;
  }
  // The session is opened in the server's store and its tokens are put where the client looks for
  // them, so the client acts as user 2 without a login request. This has to happen before the
  // first call that needs a user.
  const devserver::DevSession session = client.server.store().openSession(2);
  store.values().insert(QStringLiteral("access_token"), session.accessToken);
  store.values().insert(QStringLiteral("refresh_token"), session.refreshToken);
  store.values().insert(QStringLiteral("user_id"), QStringLiteral("2"));
  ApiService& api = *client.api;

  QStringList players;
  for (const Json& row : runTask(api.fetchGameSessions()))
    for (const GameParticipant& p : GameSession::fromJson(row).participants)
      players << p.sDisplayName.value_or(QString());
  // The list compares whole names, so the marked name must arrive unchanged, and the two checks
  // below tell the plain name from the same name wrapped in markup.
  EXPECT_TRUE(players.contains(marked)) << players.join(u',').toStdString();
  EXPECT_TRUE(players.contains(QStringLiteral("Tom")));
  EXPECT_FALSE(players.contains(QStringLiteral("<i>Tom</i>")));

  runTask(
      api.postArcadeResult(ArcadeGameResult(QStringLiteral("2048"), QStringLiteral("4x4"), 90, 30,
                                            QDateTime::currentDateTime(), false, Json::object())));
  QStringList ranked;
  for (const ArcadeLeaderboardEntry& row :
       runTask(api.fetchArcadeLeaderboard(QStringLiteral("2048"), QStringLiteral("4x4"))))
    ranked << row.displayName;
  // The leaderboard is read for the same game and variant as the result just posted, and both the
  // names and their order must match.
  EXPECT_EQ(ranked, (QStringList{QStringLiteral("Véňa"), marked}));

  const qint64 free = client.server.store().qr().games().first().id;
  const QrScoreboardResponse board = runTask(api.fetchQrScoreboard(free));
  ASSERT_EQ(board.scoreboard.size(), 1);
  // Name and surname stay plain; only the nickname carries the markup, so a screen that shows the
  // nickname is the one that meets it.
  EXPECT_EQ(board.scoreboard[0].sName, QStringLiteral("Karolína"));
  EXPECT_EQ(board.scoreboard[0].sSurname, QStringLiteral("Horáková"));
  EXPECT_EQ(board.scoreboard[0].sNickname, marked);
}

}  // namespace
