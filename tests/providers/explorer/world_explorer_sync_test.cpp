// The explorer's own sync against the stand-in: the order of a run and its guard, what is marked
// synced, the exact log, the download with its "since" and its bad rows, the waypoint exchange,
// the trail bodies, the process-wide flights shared with the general sync run, the clear of a
// user's data, and the sharing rules with presence and peer tracking.

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

#include "config/server_origin.h"
#include "e2e/auth_test_env.h"
#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/auth/account_lifecycle.h"
#include "services/diary/pending_changes_service.h"
#include "services/explorer/explorer_sync.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "services/sync/sync_service.h"
#include "services/watch/wear_bridge.h"
#include "support/box_support.h"
#include "utils/clock.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"

namespace {

using auth_test::kCamper;
using auth_test::kLeader;
using devserver::Method;
using devserver::ScriptedAnswer;
using testing_support::runTask;

// In milliseconds. It is only the limit given to `QTest::qWaitFor`, which returns as soon as its
// condition holds, so a passing test does not pay for the length of it.
constexpr int kWait = 20000;

class ExplorerSyncTest : public auth_test::AuthTestEnv {
 protected:
  // The order matters: the base comes first because `api` and `preferences` are used below, the
  // boxes must be open before a holder is made over them, and `owner` must be set before anything
  // is stored, since the helpers stamp their records with it.
  void SetUp() override {
    AuthTestEnv::SetUp();
    Clock::install(&clock);
    runTask(database.init());
    explorer_sync::registerQueues();
    signIn(kLeader);
    // The same origin key and textual user id go on the stored records and into the holder's
    // owners, so the two compare equal. The id is a number on the server and text here.
    owner = DataOwner{serverOriginKey(api->baseUrl()), QString::number(kLeader.id)};
    explorer = make();
  }
  // The holder goes before the boxes it works on are closed. The clock is uninstalled because it
  // is a member of the fixture: a pointer left behind would dangle once the test object is
  // destroyed.
  void TearDown() override {
    explorer.reset();
    testing_support::closeAllBoxes();
    Clock::install(nullptr);
    AuthTestEnv::TearDown();
  }

  // Each call gives a new holder with empty memory over the same boxes, preferences, trails and
  // peer value. Tests use that to run two holders side by side, or to start a case without the
  // cells an earlier holder had loaded. The lambdas capture `this`, so a holder must not outlive
  // the fixture.
  std::unique_ptr<WorldExplorerProvider> make() {
    WorldExplorerProvider::Sources sources;
    sources.preferences = [this] { return preferences; };
    sources.print = [](const QString&) {};
    sources.readOwners = [this]() -> QCoro::Task<DataOwners> {
      const DataOwners owners{owner, owner};
      co_return owners;
    };
    sources.peerTracking = &peer;
    auto made = std::make_unique<WorldExplorerProvider>(
        api.get(), nullptr, &trails, std::make_unique<SettingsService>(), sources);
    // The owners are given twice: `readOwners` is the awaited way and this one answers at once.
    // Both must follow the same `owner`, or a sync and the lists shown would disagree about whose
    // records they handle.
    made->setOwners([this] { return DataOwners{owner, owner}; });
    return made;
  }

  auto cells() const { return openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox); }
  auto revisits() const { return openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox); }
  auto waypoints() const {
    return openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox);
  }

  // Without `of` the cell belongs to the current `owner`, and without `synced` it waits to be
  // sent. The index is stored as given and is not checked here, which lets a test put a text that
  // names no cell into the box.
  std::shared_ptr<ExploredCell> storeCell(const char* index, std::optional<DataOwner> of = {},
                                          bool synced = false) {
    auto cell = std::make_shared<ExploredCell>(QString::fromLatin1(index),
                                               QDateTime(QDate(2026, 7, 1), QTime(9, 0)),
                                               QStringLiteral("walk"), synced, 12);
    const DataOwner stamp = of.value_or(owner);
    cell->ownerOrigin = stamp.origin;
    cell->ownerUserId = stamp.userId;
    cells()->add(cell);
    return cell;
  }
  // The revisit is stamped with the current `owner` and nothing marks it as synced, so it counts
  // as waiting until a run sends it.
  std::shared_ptr<CellRevisit> storeRevisit(const char* index) {
    auto revisit = std::make_shared<CellRevisit>(QString::fromLatin1(index),
                                                 QDateTime(QDate(2026, 7, 1), QTime(9, 30)),
                                                 QStringLiteral("run"));
    revisit->ownerOrigin = owner.origin;
    revisit->ownerUserId = owner.userId;
    revisits()->add(revisit);
    return revisit;
  }
  // Only builds the waypoint; the caller stores it with `addWaypoint`. The owner is a parameter
  // and not the fixture's `owner`, because some tests need waypoints of two accounts at once.
  static std::shared_ptr<ExplorerWaypoint> makeWaypoint(const char* id,
                                                        std::optional<qint64> serverId,
                                                        const DataOwner& of) {
    auto made = std::make_shared<ExplorerWaypoint>();
    made->id = QString::fromLatin1(id);
    made->lat = 48.77;
    made->lng = 14.02;
    made->name = QStringLiteral("Studánka");
    made->icon = QStringLiteral("water");
    made->createdAt = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
    made->serverId = serverId;
    // A waypoint with a server id counts as already exchanged, one without is what the next
    // exchange pushes. So `makeWaypoint("1", std::nullopt, owner)` goes out and `makeWaypoint("1",
    // 17, owner)` does not.
    made->synced = serverId.has_value();
    made->ownerOrigin = of.origin;
    made->ownerUserId = of.userId;
    return made;
  }
  // The holder's exchange without waiting for it: its result lands in `out`.
  static void startWaypointSync(WorldExplorerProvider* holder,
                                std::optional<std::optional<QString>>* out) {
    // The lambda captures nothing and takes both pointers as parameters, because a coroutine
    // copies its parameters into its frame while captures would die with the closure when this
    // function returns. The outer optional is filled when the exchange has ended; the inner one is
    // its message, empty on success. `out` must outlive the run.
    auto run = [](WorldExplorerProvider* e,
                  std::optional<std::optional<QString>>* into) -> QCoro::Task<void> {
      *into = co_await e->syncWaypoints();
    };
    spawn(run(holder, out), QStringLiteral("test.syncWaypoints"));
  }
  // How often the local waypoint `id` went to the server.
  int timesSent(const char* id) const {
    // Counts over every request recorded so far, including several pushes within one body. The
    // comparison gives a bool that is added as 0 or 1, so a waypoint sent in two exchanges counts
    // 2.
    int sent = 0;
    for (const auto& request : server.requests()) {
      if (request.path != u"/api/v2/explorer/waypoints/sync") continue;
      // Named: a range over a part of the temporary body would outlive it.
      const Json body = request.json().value();
      for (const Json& pushed : body["push"]) sent += pushed["localId"] == id;
    }
    return sent;
  }
  // Three points 0.001 degrees of latitude apart make a trail that `finalizeTrail` accepts. The
  // owner is stamped and saved before finishing, so the trail counts as this account's. The ASSERT
  // leaves only this helper when it fails, not the test that called it.
  void storeFinishedTrail() {
    auto trail = runTask(trails.createTrail(QDateTime(QDate(2026, 7, 1), QTime(9, 0))));
    for (int i = 0; i < 3; ++i) {
      runTask(trails.appendPoint(trail, 48.77 + i * 0.001, 14.02, {}));
    }
    trail->ownerOrigin = owner.origin;
    trail->ownerUserId = owner.userId;
    trail->save();
    ASSERT_TRUE(runTask(trails.finalizeTrail(trail, QDateTime(QDate(2026, 7, 1), QTime(9, 10)))));
  }

  // The log without its times.
  QStringList messages() const {
    QStringList out;
    for (const QString& line : explorer->syncLog()) out << line.mid(9);
    return out;
  }
  // `from` is the number of requests recorded before the part under test, which leaves out the
  // sign-in and earlier steps. Paths outside the explorer are dropped, so other traffic cannot
  // disturb a comparison of order.
  QStringList explorerPaths(qsizetype from) const {
    QStringList paths;
    for (qsizetype i = from; i < server.requests().size(); ++i) {
      const auto& request = server.requests()[i];
      if (request.path.startsWith(QStringLiteral("/api/v2/explorer")))
        paths << request.method + u' ' + request.path;
    }
    return paths;
  }
  // Waits for exactly `count` held answers while the event loop runs. If more requests arrive at
  // once than expected, the count passes by and the wait fails at its limit, which is wanted: it
  // shows that two steps ran together.
  bool waitForHeld(int count) {
    return QTest::qWaitFor([&] { return server.heldCount() == count; }, kWait);
  }
  // Lets the held answers go and holds the next ones.
  void releaseAndHold() {
    server.releaseHeld();
    server.holdAnswers(QStringLiteral("/api/v2/explorer"));
  }

  // Time stands still at 10:00, so every log line starts with "10:00:00 " and ages measured in a
  // test do not depend on how long it runs.
  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(10, 0))};
  DatabaseService database;
  ExplorerTrailService trails;
  PeerTrackingStatusValue peer;
  DataOwner owner;
  // Declared last, so it is destroyed first: the holder keeps pointers to `trails` and `peer` and
  // must go before them even if `TearDown` did not get to reset it.
  std::unique_ptr<WorldExplorerProvider> explorer;
};

// Every explorer answer is held, so a step that did not wait for the one before it would show as a
// second held request or as an extra path. One record of each kind is stored so that no upload is
// skipped for want of content.
TEST_F(ExplorerSyncTest, SyncAllRunsItsStepsInOrderAndOnlyOnce) {
  storeCell("8a1e32a5a6a7fff");
  storeRevisit("8a1e32a5a6a7fff");
  storeFinishedTrail();
  const qsizetype before = server.requests().size();
  server.holdAnswers(QStringLiteral("/api/v2/explorer"));
  std::optional<bool> result;
  auto run = [](WorldExplorerProvider* e, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await e->syncAll();
  };
  spawn(run(explorer.get(), &result), QStringLiteral("test.syncAll"));
  const QStringList steps = {"POST /api/v2/explorer/sync", "POST /api/v2/explorer/revisits/sync",
                             "POST /api/v2/explorer/trails/sync",
                             "POST /api/v2/explorer/waypoints/sync"};
  // On each turn one answer is held and the paths so far must be the first `i + 1` steps. For i =
  // 1 that is the cells and the revisits, with the trails not yet asked for.
  for (qsizetype i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(waitForHeld(1)) << "step " << i;
    EXPECT_EQ(explorerPaths(before), steps.mid(0, i + 1));
    if (i == 0) {
      EXPECT_TRUE(explorer->isSyncing());
      // The guard answers false without sending anything. A request sent by mistake would appear
      // in the path list compared on the next turn.
      EXPECT_FALSE(runTask(explorer->syncAll())) << "a second run returns at once";
    }
    releaseAndHold();
  }
  // The waypoint exchange goes out even with nothing to push, because its answer also brings the
  // server's waypoints. This must be read before the next wait, which lets the event loop run and
  // the downloads become the last requests.
  EXPECT_EQ(server.requests().last().json().value()["push"], Json::array());
  ASSERT_TRUE(waitForHeld(4)) << "the download and three fetches at once";
  // The first four paths are the uploads checked above. The remaining ones start together, so
  // their order is not fixed and they are sorted before comparing.
  QStringList gets = explorerPaths(before).mid(4);
  gets.sort();
  EXPECT_EQ(gets,
            QStringList({"GET /api/v2/explorer/cells", "GET /api/v2/explorer/regions/progress",
                         "GET /api/v2/explorer/score", "GET /api/v2/explorer/sharing/incoming"}));
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWait));
  EXPECT_TRUE(*result);
  EXPECT_FALSE(explorer->isSyncing());
  EXPECT_EQ(explorer->pendingCount(), 0);

  QStringList log = messages();
  log.removeIf([](const QString& line) { return line.startsWith(u"GET /cells since="); });
  // The server returns the one cell just uploaded, which the box already has, so 0 are added. The
  // totals say 0 because `init()` was not run here: they count what the holder has in memory, not
  // what the box holds. The server time is compared with the preference, where the same download
  // has just put it.
  EXPECT_EQ(log,
            QStringList({"--- syncAll start ---", "Buňky k odeslání: 1",
                         "Buňky odeslány: accepted=1 rejected=0 teleport=0",
                         "Revisity k odeslání: 1", "Revisity odeslány: accepted=1 rejected=0",
                         "Trasy k odeslání: 1", "Trasy odeslány: accepted=1 rejected=0",
                         "GET /cells: server vrátil 1 buněk, serverTime=" +
                             preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
                         "GET /cells: přidáno 0 nových, celkem=0",
                         "syncAll hotovo: buněk=0 skóre=10 regiony=5"}));
  EXPECT_TRUE(explorer->syncLog().first().startsWith(QStringLiteral("10:00:00 ")));
}

// Goes through the kinds of answer and what each does to the records sent: a well-formed one marks
// them all, a malformed or failed one marks none. The steps build on each other, so the counts
// further down depend on what the earlier answers left unsent.
TEST_F(ExplorerSyncTest, WhatTheAnswerMarks) {
  storeCell("8a1e32a5a6a7fff");
  storeCell("8a1e32a5a617fff");
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/sync"),
                    ScriptedAnswer{200, R"({"accepted": 1, "rejected": 1})"});
  runTask(explorer->syncPending());
  // A rejected cell would be rejected again each time, so it must leave the queue with the
  // accepted one. The marking follows the fact of an answer, not its counts.
  EXPECT_EQ(explorer_sync::countUnsyncedCells(owner), 0) << "rejected cells are marked too";
  EXPECT_EQ(messages().last(), QStringLiteral("Buňky odeslány: accepted=1 rejected=1 teleport=0"));

  storeCell("8a1e32a5a6f7fff");
  // The answer has status 200 but lacks "accepted", so it is treated as an error and the cell
  // stays unsent to go again later.
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/sync"),
                    ScriptedAnswer{200, R"({"rejected": 0})"});
  runTask(explorer->syncPending());
  EXPECT_EQ(explorer_sync::countUnsyncedCells(owner), 1);
  EXPECT_TRUE(messages().last().startsWith(QStringLiteral("CHYBA (buňky): ")));

  storeRevisit("8a1e32a5a6a7fff");
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/revisits/sync"),
                    ScriptedAnswer{500, R"({"error": "down"})"});
  runTask(explorer->syncPendingRevisits());
  EXPECT_EQ(explorer_sync::countUnsyncedRevisits(owner), 1);
  EXPECT_TRUE(messages().last().startsWith(QStringLiteral("CHYBA (revisity): ")));

  // Only the signed-in owner's records go out.
  storeCell("8a1e32ae9b4ffff", DataOwner{owner.origin, QString::number(kCamper.id)});
  runTask(explorer->syncPending());
  const Json sent = server.requests().last().json().value();
  // Two earlier cells are already marked and the camper's cell belongs to another account, so the
  // one left to send is the cell whose answer was malformed.
  ASSERT_EQ(sent["cells"].size(), 1u);
  EXPECT_EQ(sent["cells"][0]["h3Index"], "8a1e32a5a6f7fff");
  EXPECT_TRUE(sent["cells"][0].contains("lat"));
  // With no owner given the count covers all accounts. The leader's cells have all gone by now, so
  // the 1 is the camper's cell, still untouched.
  EXPECT_EQ(explorer_sync::countUnsyncedCells(std::nullopt), 1);

  EXPECT_EQ(explorer->pendingCount(), 1) << "the revisit";
  explorer->resetSyncFlags();
  // The numbers tell how many flags were turned, not how many records wait. The leader's three
  // sent cells are turned; the revisit was never marked as sent, so it counts as 0.
  EXPECT_EQ(messages().last(),
            QStringLiteral("Reset sync flags: 3 buněk + 0 revisitů označeno jako neodesláno"));
  // Three cells turned back and the revisit that was waiting before make 4. The camper's cell is
  // not in the signed-in owner's count.
  EXPECT_EQ(explorer->pendingCount(), 4);
}

TEST_F(ExplorerSyncTest, TheLogKeepsFiftyLines) {
  // One line more than the log holds, so exactly the oldest one must fall out and the order of the
  // rest must stay.
  for (int i = 1; i <= 51; ++i) explorer->addLog(QStringLiteral("line %1").arg(i));
  ASSERT_EQ(explorer->syncLog().size(), 50);
  EXPECT_EQ(explorer->syncLog().first(), QStringLiteral("10:00:00 line 2"));
  EXPECT_EQ(explorer->syncLog().last(), QStringLiteral("10:00:00 line 51"));
}

TEST_F(ExplorerSyncTest, TheDownloadSendsSinceAsStoredAndSkipsKnownCells) {
  // Another device of the same user sent three cells; this one knows one of them.
  QList<Json> elsewhere;
  for (const char* index : {"8a1e32a5a6a7fff", "8a1e32a5a617fff", "8a1e32a5a6f7fff"}) {
    elsewhere << Json{{"h3Index", index},
                      {"exploredAt", "2026-07-01T07:00:00.000Z"},
                      {"travelMode", "run"},
                      {"lat", 48.77},
                      {"lng", 14.02}};
  }
  // Sent straight through the API client, past the boxes, so the server knows cells of this user
  // that this device has never stored.
  runTask(api->syncExplorerCells(elsewhere));
  storeCell("8a1e32a5a6a7fff", std::nullopt, true);
  // Loads the one stored cell into memory first. Without it `cellCount()` would lack that cell,
  // since the download adds only what is new. The spy is made afterwards, so that nothing `init()`
  // announces is counted.
  runTask(explorer->init());
  QSignalSpy notified(explorer.get(), &ChangeNotifier::changed);
  runTask(explorer->loadFromServer());
  EXPECT_EQ(cells()->values().size(), 3u);
  EXPECT_EQ(explorer->cellCount(), 3);
  // Two new cells give one notification: listeners are told once for each download and not for
  // each row.
  EXPECT_EQ(notified.count(), 1);
  // The answer names no owner, so the new cells are stamped with the account that asked for them.
  EXPECT_EQ(cells()->values().back()->ownerUserId, owner.userId);
  const QString stored = preferences->values().value(explorer_sync::kLastSyncAtKey).toString();
  EXPECT_TRUE(stored.endsWith(QStringLiteral("+02:00")));

  notified.clear();
  runTask(explorer->loadFromServer());
  EXPECT_EQ(notified.count(), 0) << "nothing new, no notification";
  // The offset in the time contains a "+", which has to survive the query's encoding. Full
  // decoding gives the text as the server would read it, and it must equal the stored one
  // character for character.
  EXPECT_EQ(QUrlQuery(server.requests().last().query)
                .queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded),
            stored);

  // Leaves out "since" although a time is stored, so all three cells come again. The box must
  // still hold three, as known cells are recognised and not added twice.
  runTask(explorer->forceRefreshFromServer());
  EXPECT_EQ(server.requests().last().query, QString()) << "the whole list again";
  EXPECT_EQ(cells()->values().size(), 3u);
}

TEST_F(ExplorerSyncTest, ABadRowIsSkippedAndTheTimeKeptBack) {
  // A known earlier time is put in place, so that the test can tell a time that was kept from one
  // that was replaced or never written.
  preferences->values().insert(explorer_sync::kLastSyncAtKey,
                               QStringLiteral("2026-07-01T09:00:00.000+02:00"));
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/cells"),
                    ScriptedAnswer{200, R"({"cells": [
                      {"h3Index": "8a1e32a5a6a7fff", "exploredAt": "2026-07-01 08:00:00", "travelMode": "walk"},
                      {"h3Index": "8a1e32a5a617fff", "travelMode": "walk"},
                      {"h3Index": "8a1e32a5a6f7fff", "exploredAt": "2026-07-01 08:05:00", "travelMode": "run"}],
                      "serverTime": "2026-07-01T10:00:00.000+02:00"})"});
  runTask(explorer->loadFromServer());
  EXPECT_EQ(cells()->values().size(), 2u) << "the rows after the bad one arrive";
  // The next download must ask from the old time again. Moving on to 10:00 would tell the server
  // that the skipped row had arrived, and it would not be offered again.
  EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
            QStringLiteral("2026-07-01T09:00:00.000+02:00"));
  EXPECT_EQ(messages().filter(QStringLiteral("vadný řádek přeskočen")).size(), 1);
  EXPECT_EQ(messages().last(), QStringLiteral("GET /cells: přidáno 2 nových, celkem=2"));
}

// Each download keeps within its own bound, so the bound that matters is the map's whole: cells
// held from earlier downloads count, and past them a download takes no more.
TEST_F(ExplorerSyncTest, DownloadsTogetherHoldNoMoreCellsThanTheMapDoes) {
  preferences->values().insert(explorer_sync::kLastSyncAtKey,
                               QStringLiteral("2026-07-01T09:00:00.000+02:00"));
  std::vector<std::pair<qorm::Key, std::shared_ptr<ExploredCell>>> held;
  // Leaves room for exactly two cells. Five rows are then offered: two fit and three are refused,
  // which is the number the log line must carry.
  for (int i = 0; i < outside_bounds::kHeldCells - 2; ++i) {
    auto cell = std::make_shared<ExploredCell>(QStringLiteral("held-%1").arg(i),
                                               QDateTime(QDate(2026, 6, 1), QTime(9, 0)),
                                               QStringLiteral("walk"), true, 12);
    cell->ownerOrigin = owner.origin;
    cell->ownerUserId = owner.userId;
    // Keys are given from 1 upwards and everything is written with a single `putAll`, which spares
    // a separate write for each of the many cells.
    held.emplace_back(qorm::Key(std::int64_t(i + 1)), std::move(cell));
  }
  cells()->putAll(std::move(held));
  Json rows = Json::array();
  for (int i = 0; i < 5; ++i) {
    // Steps of 0.01 degrees of latitude are a little over a kilometre, far more than a cell is
    // wide here, so the five rows name five different cells and none is dropped as already known.
    rows.push_back({{"h3Index", WorldExplorerLogic::geoToH3(49.0 + 0.01 * i, 17.0).toStdString()},
                    {"exploredAt", "2026-07-01 08:00:00"},
                    {"travelMode", "walk"}});
  }
  server.scriptNext(
      Method::Get, QStringLiteral("/api/v2/explorer/cells"),
      ScriptedAnswer{
          200, QByteArray::fromStdString(
                   Json{{"cells", rows}, {"serverTime", "2026-07-01T10:00:00.000+02:00"}}.dump())});
  runTask(explorer->loadFromServer());
  EXPECT_EQ(cells()->values().size(), std::size_t(outside_bounds::kHeldCells));
  EXPECT_EQ(messages()
                .filter(QStringLiteral("mapa drží nejvýš %1 buněk, 3 řádků nevzato")
                            .arg(outside_bounds::kHeldCells))
                .size(),
            1)
      << messages().join(u'|').toStdString();
  EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
            QStringLiteral("2026-07-01T09:00:00.000+02:00"))
      << "the cells not taken are not counted as taken";
}

// Rows of distinct cells around the camp, `count` of them.
Json distinctCellRows(int count) {
  // Walks a grid of 100 columns, 0.003 degrees of longitude by 0.002 of latitude. For i = 250 the
  // point is 49.004, 17.15. Neighbouring points may share a cell, so the loop ends on the number
  // of rows collected and not on `i`.
  Json rows = Json::array();
  QSet<QString> seen;
  for (int i = 0; int(rows.size()) < count; ++i) {
    const QString cell =
        WorldExplorerLogic::geoToH3(49.0 + 0.002 * (i / 100), 17.0 + 0.003 * (i % 100));
    if (seen.contains(cell)) continue;
    seen.insert(cell);
    rows.push_back({{"h3Index", cell.toStdString()},
                    {"exploredAt", "2026-07-01 08:00:00"},
                    {"travelMode", "walk"}});
  }
  return rows;
}

// Both cases store the same 3500 rows while a timer looks on. The first shows that the event loop
// gets turns during the storing, the second that an account change seen in such a turn ends it
// without mixing the two accounts' cells.
TEST_F(ExplorerSyncTest, ALargeDownloadIsStoredASliceAtATimeAndStopsWhenTheAccountChanges) {
  struct Case {
    const char* what;
    bool switchMidway;
  };
  const Case cases[] = {{"the same account throughout", false},
                        {"another account signed in between two slices", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cells()->clear();
    // A new holder for each case, since the old one still has the previous case's cells in memory,
    // although the box was cleared.
    explorer = make();
    owner = DataOwner{serverOriginKey(api->baseUrl()), QString::number(kLeader.id)};
    const DataOwner first = owner;
    // Without this the second case would find the time the first one stored, and its check that no
    // time was written would fail for the wrong reason.
    preferences->values().remove(explorer_sync::kLastSyncAtKey);
    server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/cells"),
                      ScriptedAnswer{200, QByteArray::fromStdString(
                                              Json{{"cells", distinctCellRows(3500)},
                                                   {"serverTime", "2026-07-01T10:00:00.000+02:00"}}
                                                  .dump())});
    // The window's events while the answer is stored: each look counts what is stored so far.
    QList<std::size_t> storedAtEachLook;
    // With an interval of 0 the timer fires whenever the event loop gets a turn. If the whole
    // answer were stored in one stretch, the looks would see only 0 or 3500, so a count in between
    // proves that the storing yields.
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
      const std::size_t stored = cells()->values().size();
      storedAtEachLook << stored;
      // Waits for the first slice, so that the switch falls between two slices and not before the
      // storing began. Later looks assign the same value again, which changes nothing.
      if (c.switchMidway && stored > 0) owner = DataOwner{first.origin, QStringLiteral("999")};
    });
    look.start();
    runTask(explorer->loadFromServer());
    look.stop();
    const bool lookedMidway = std::any_of(storedAtEachLook.begin(), storedAtEachLook.end(),
                                          [](std::size_t n) { return n > 0 && n < 3500; });
    EXPECT_TRUE(lookedMidway) << "the window had no turn while the download was stored";
    std::size_t firstOwners = 0;
    for (const auto& cell : cells()->values()) {
      if (cell && cell->ownerUserId == first.userId) ++firstOwners;
    }
    if (!c.switchMidway) {
      EXPECT_EQ(firstOwners, std::size_t(3500));
      EXPECT_EQ(cells()->values().size(), std::size_t(3500));
      EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
                QStringLiteral("2026-07-01T10:00:00.000+02:00"));
    } else {
      // Every cell in the box still carries the first account's id. A slice written after the
      // switch would either be stamped 999 or make the total larger than this count.
      EXPECT_EQ(cells()->values().size(), firstOwners) << "nothing stored as the next account's";
      EXPECT_LT(firstOwners, std::size_t(3500));
      // Part of the answer was dropped, so writing its server time would make the next download
      // skip the rest. With no time stored the whole list is asked for again.
      EXPECT_FALSE(preferences->values().contains(explorer_sync::kLastSyncAtKey))
          << "the rows left on the server are not counted as taken";
    }
  }
}

TEST_F(ExplorerSyncTest, ARowThatIsNoCellIsNotStoredAndAStoredOneHoldsNoUploadBack) {
  // Three rows name no usable cell: one has a letter that is no hexadecimal digit, one is an H3
  // index of resolution 9 where the others have 10, and one is all ones. The fourth is valid but
  // in capitals, and must be stored in lower case so that it matches the same cell from elsewhere.
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/cells"),
                    ScriptedAnswer{200, R"({"cells": [
                      {"h3Index": "8a1e32a5a6a7ffz", "exploredAt": "2026-07-01 08:00:00", "travelMode": "walk"},
                      {"h3Index": "891e32a5a6bffff", "exploredAt": "2026-07-01 08:00:00", "travelMode": "walk"},
                      {"h3Index": "ffffffffffffffff", "exploredAt": "2026-07-01 08:00:00", "travelMode": "walk"},
                      {"h3Index": "8A1E32A5A6F7FFF", "exploredAt": "2026-07-01 08:05:00", "travelMode": "run"}],
                      "serverTime": "2026-07-01T10:00:00.000+02:00"})"});
  runTask(explorer->loadFromServer());
  ASSERT_EQ(cells()->values().size(), 1u);
  EXPECT_EQ(cells()->values().front()->h3Index, QStringLiteral("8a1e32a5a6f7fff"))
      << "kept in the grid's own text";
  EXPECT_EQ(explorer->cellCount(), 1);
  EXPECT_EQ(messages().filter(QStringLiteral("přeskočeno 3 řádků bez platné buňky")).size(), 1);
  // Unlike a row without its time, a row without a valid cell does not hold the time back: asking
  // again would bring the same row forever and every download would repeat it.
  EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
            QStringLiteral("2026-07-01T10:00:00.000+02:00"))
      << "a row that names no cell is nothing to ask for again";

  // One such cell stored before (an older download), among cells sent again after a reset.
  storeCell("8a1e32a5a6a7ffz", std::nullopt, true);
  storeCell("8a1e32a5a617fff", std::nullopt, true);
  // All three stored cells become unsent, the invalid one among them, so the next upload has to
  // deal with it in the middle of the others.
  explorer->resetSyncFlags();
  const qsizetype before = server.requests().size();
  runTask(explorer->syncPending());
  ASSERT_EQ(server.requests().size(), before + 1);
  const Json sent = server.requests().last().json().value();
  // The invalid record is left out of the body and the other two go in one request, in the order
  // they were stored. One bad record must not make the whole upload fail.
  ASSERT_EQ(sent["cells"].size(), 2u);
  EXPECT_EQ(sent["cells"][0]["h3Index"], "8a1e32a5a6f7fff");
  EXPECT_EQ(sent["cells"][1]["h3Index"], "8a1e32a5a617fff");
  EXPECT_EQ(explorer_sync::countUnsyncedCells(owner), 1) << "the bad one stays as it was";
  EXPECT_EQ(
      messages().filter(QStringLiteral("Buňky: vadný záznam vynechán: h3=8a1e32a5a6a7ffz")).size(),
      1);
  EXPECT_TRUE(
      messages().contains(QStringLiteral("Buňky odeslány: accepted=2 rejected=0 teleport=0")))
      << messages().join(u'|').toStdString();
}

TEST_F(ExplorerSyncTest, SinceIsAWholeTimestampOrNotSentAtAll) {
  // Tells an absent "since" from one that is present but empty, which a plain `queryItemValue`
  // would return as the same empty string.
  const auto sinceSent = [this]() -> std::optional<QString> {
    const QUrlQuery query(server.requests().last().query);
    if (!query.hasQueryItem(QStringLiteral("since"))) return std::nullopt;
    return query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
  };
  // A time that is only a zone offset, as an older download kept it.
  preferences->values().insert(explorer_sync::kLastSyncAtKey, QStringLiteral("+02:00"));
  // The answer's own time is just as incomplete as the stored one. That checks both directions:
  // such a text is neither sent to the server nor taken from it.
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/cells"),
                    ScriptedAnswer{200, R"({"cells": [], "serverTime": "+02:00"})"});
  runTask(explorer->loadFromServer());
  EXPECT_EQ(sinceSent(), std::nullopt);
  EXPECT_TRUE(messages().contains(QStringLiteral("GET /cells since=null")))
      << messages().join(u'|').toStdString();
  EXPECT_FALSE(messages().join(u'|').contains(QStringLiteral("since=+02:00")));
  EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
            QStringLiteral("+02:00"))
      << "an answer's time that is no timestamp is not kept";

  // None stored: none sent; the stand-in's whole timestamp is kept and sent back as it came.
  preferences->values().remove(explorer_sync::kLastSyncAtKey);
  runTask(explorer->loadFromServer());
  EXPECT_EQ(sinceSent(), std::nullopt);
  const QString stored = preferences->values().value(explorer_sync::kLastSyncAtKey).toString();
  // The text must parse as a whole date and time before it is used as "since". It is parsed only
  // as a check; the comparison below is still with the original text, which must go back
  // unchanged.
  ASSERT_TRUE(QDateTime::fromString(stored, Qt::ISODateWithMs).isValid()) << stored.toStdString();
  runTask(explorer->loadFromServer());
  EXPECT_EQ(sinceSent(), stored);
  EXPECT_TRUE(messages().contains(QStringLiteral("GET /cells since=") + stored));
}

TEST_F(ExplorerSyncTest, ADownloadOfAMillionCellsIsRefusedAndLosesNothing) {
  storeCell("8a1e32a5a6a7fff");
  preferences->values().insert(explorer_sync::kLastSyncAtKey,
                               QStringLiteral("2026-07-01T09:00:00.000+02:00"));
  QByteArray body = R"({"serverTime": "2026-07-01T10:00:00.000+02:00", "cells": [)";
  // The rows are empty objects, the smallest that still count as rows, joined by commas from the
  // second on. The log line expected below speaks of their number, so the answer is refused as a
  // whole and not row by row.
  for (int i = 0; i < 1000000; ++i) body += i ? ",{}" : "{}";
  body += "]}";
  server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/cells"),
                    ScriptedAnswer{200, body});
  runTask(explorer->loadFromServer());
  EXPECT_EQ(cells()->values().size(), 1u) << "the stored cell stays, none is added";
  // A refused answer must not move the time on, or the cells in it would be missed by the next
  // download.
  EXPECT_EQ(preferences->values().value(explorer_sync::kLastSyncAtKey).toString(),
            QStringLiteral("2026-07-01T09:00:00.000+02:00"));
  EXPECT_TRUE(messages().last().contains(QStringLiteral("1000000 cells, at most")))
      << messages().last().toStdString();
}

TEST_F(ExplorerSyncTest, WaypointsTakeTheServersIdsAndFields) {
  // Built by hand without a visibility, a `synced` flag or an owner, to see what the exchange
  // makes of a waypoint that has only its basic fields.
  auto local = std::make_shared<ExplorerWaypoint>();
  local->id = QStringLiteral("1751356800000");
  local->lat = 48.77;
  local->lng = 14.02;
  local->name = QStringLiteral("Studánka");
  local->icon = QStringLiteral("water");
  local->createdAt = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
  runTask(explorer->addWaypoint(local));
  // The server gives "localId" back as a number here although the id is kept as text, so the match
  // has to work on its decimal form. The same accepted entry comes in both answers, and taking it
  // twice must do no harm.
  const auto answer = [](const char* waypoints) {
    return ScriptedAnswer{
        200,
        QByteArray(
            R"({"data": {"accepted": [{"localId": 1751356800000, "serverId": 5}], "waypoints": )") +
            waypoints + "}}"};
  };
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                    answer(R"([{"id": 17, "lat": 48.7, "lng": 14.1, "name": "Ohniště",
                                "icon": "fire", "visibility": "camp", "authorName": "Eva",
                                "createdAt": "2026-07-01 08:00:00"}])"));
  EXPECT_EQ(runTask(explorer->syncWaypoints()), std::nullopt);
  const Json pushed = server.requests().last().json().value()["push"];
  ASSERT_EQ(pushed.size(), 1u);
  // A waypoint without a visibility goes out as private, so nothing becomes visible to others
  // unless it was chosen.
  EXPECT_EQ(pushed[0]["visibility"], "private");
  EXPECT_EQ(waypoints()->get(qorm::Key(std::string("1751356800000")))->serverId, 5);
  // A waypoint that exists only on the server gets a local key made of "server_" and its id, here
  // "server_17". The next exchange finds the same row and does not add another.
  const auto fromServer = waypoints()->get(qorm::Key(std::string("server_17")));
  ASSERT_TRUE(fromServer);
  EXPECT_TRUE(fromServer->synced.value_or(false));
  EXPECT_EQ(fromServer->authorName, QStringLiteral("Eva"));

  // The second answer tells apart a field that is missing from one that is null. Name, icon and
  // visibility are missing and stay as they were, the author is null and is cleared, and the
  // coordinates 0, 0 do not replace the 48.7 already known.
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                    answer(R"([{"id": 17, "lat": 0, "lng": 0, "authorName": null,
                                "createdAt": "2026-07-02 08:00:00"}])"));
  EXPECT_EQ(runTask(explorer->syncWaypoints()), std::nullopt);
  // The local waypoint has received server id 5, so nothing is left to push.
  EXPECT_EQ(server.requests().last().json().value()["push"], Json::array());
  EXPECT_EQ(waypoints()->values().size(), 2u) << "found by its server id";
  const auto updated = waypoints()->get(qorm::Key(std::string("server_17")));
  EXPECT_EQ(updated->authorName, std::nullopt);
  EXPECT_EQ(updated->name, QStringLiteral("Ohniště"));
  EXPECT_EQ(updated->icon, QStringLiteral("fire"));
  EXPECT_EQ(updated->visibility, QStringLiteral("camp"));
  EXPECT_DOUBLE_EQ(updated->lat, 48.7);

  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                    ScriptedAnswer{404, R"({"error": "Not found"})"});
  const qsizetype before = server.requests().size();
  // The failed waypoint step gives the run its false result but does not stop it: the download
  // that comes after it is still asked for, as the last check shows.
  EXPECT_FALSE(runTask(explorer->syncAll())) << "a failed exchange fails the run";
  EXPECT_EQ(explorer->waypointSyncMessage(),
            QStringLiteral("Waypointy: API endpoint ještě není dostupný "
                           "(/api/v2/explorer/waypoints/sync)"));
  EXPECT_TRUE(explorerPaths(before).contains(QStringLiteral("GET /api/v2/explorer/cells")));
}

// Each failure of the exchange in the language shown when it ended.
TEST_F(ExplorerSyncTest, AWaypointFailureIsToldInTheShownLanguage) {
  // The expected texts are beginnings only. For a server failure they end at the opening bracket,
  // because the rest is the error's own wording and not part of what is translated.
  struct Row {
    const char* what;
    ScriptedAnswer answer;
    const char* czech;
    const char* english;
  };
  const Row rows[] = {
      {"no such endpoint", ScriptedAnswer{404, R"({"error": "Not found"})"},
       "Waypointy: API endpoint ještě není dostupný (/api/v2/explorer/waypoints/sync)",
       "Waypoints: API endpoint not available yet (/api/v2/explorer/waypoints/sync)"},
      {"a server failure", ScriptedAnswer{500, R"({"error": "down"})"}, "Waypointy: chyba syncu (",
       "Waypoints: sync error ("},
      {"an answer of the wrong shape", ScriptedAnswer{200, R"({"data": {"accepted": 5}})"},
       "Waypointy: waypoint sync: \"accepted\" is not a list.",
       "Waypoints: waypoint sync: \"accepted\" is not a list."},
  };
  for (const Row& row : rows) {
    for (const char* language : {"cs", "en"}) {
      SCOPED_TRACE(std::string(row.what) + ", " + language);
      AppLocalizations::setLocale(QString::fromLatin1(language));
      server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                        row.answer);
      const std::optional<QString> message = runTask(explorer->syncWaypoints());
      // The view compares the characters. `language == "en"` on two `const char*` would compare
      // addresses, which need not be equal for equal text.
      const QString expected =
          QString::fromUtf8(QByteArrayView(language) == "en" ? row.english : row.czech);
      ASSERT_TRUE(message.has_value());
      EXPECT_TRUE(message->startsWith(expected)) << message->toStdString();
      // The returned message and the one the holder keeps for display must be the same, so a page
      // that reads it later shows what the caller was told.
      EXPECT_EQ(explorer->waypointSyncMessage(), message);
    }
  }
}

TEST_F(ExplorerSyncTest, AWaypointAnswerIsTheAccountsThatAskedWhoeverIsSignedInWhenItLands) {
  const DataOwner leader = owner;
  const DataOwner camper{owner.origin, QString::number(kCamper.id)};
  runTask(explorer->addWaypoint(makeWaypoint("1751356800000", std::nullopt, leader)));
  // The camper's own waypoint, which the server knows as 17.
  runTask(explorer->addWaypoint(makeWaypoint("1751356900000", 17, camper)));

  // The answer is held so that the account can change between the request and its answer. The
  // request was already made for the leader, and everything in the answer has to follow that
  // owner.
  server.holdAnswers(QStringLiteral("/api/v2/explorer/waypoints/sync"));
  std::optional<std::optional<QString>> result;
  startWaypointSync(explorer.get(), &result);
  ASSERT_TRUE(waitForHeld(1));
  // The user switches while the answer is on its way.
  signIn(kCamper);
  owner = camper;
  // Holding ends before the answer is released, so that a request made as a consequence of it is
  // answered at once and does not leave the run waiting.
  server.stopHolding();
  server.releaseHeldAs(200, R"({"data": {"accepted": [{"localId": "1751356800000", "serverId": 5}],
      "waypoints": [{"id": 17, "lat": 48.7, "lng": 14.1, "name": "Ohniště", "icon": "fire",
                     "visibility": "camp", "authorName": "Eva", "createdAt": "2026-07-01 08:00:00"}]}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWait));
  EXPECT_EQ(*result, std::nullopt);

  // The leader's waypoint is marked and gets its server id even though the camper is signed in by
  // now. Otherwise the leader's next exchange would push it a second time.
  const auto asked = waypoints()->get(qorm::Key(std::string("1751356800000")));
  EXPECT_TRUE(asked->synced.value_or(false));
  EXPECT_EQ(asked->serverId, 5);
  // The server's 17 is the leader's row, not the camper's waypoint of the same server id.
  const auto fromServer = waypoints()->get(qorm::Key(std::string("server_17")));
  ASSERT_TRUE(fromServer);
  EXPECT_EQ(fromServer->ownerUserId, leader.userId);
  EXPECT_EQ(fromServer->name, QStringLiteral("Ohniště"));
  const auto campers = waypoints()->get(qorm::Key(std::string("1751356900000")));
  EXPECT_EQ(campers->name, QStringLiteral("Studánka"));
  EXPECT_EQ(campers->authorName, std::nullopt);
  EXPECT_EQ(campers->ownerUserId, camper.userId);
  // The camper's list shows only the camper's.
  ASSERT_EQ(explorer->waypoints().size(), 1);
  EXPECT_EQ(explorer->waypoints().first()->id, QStringLiteral("1751356900000"));

  // An answer that lands after the asking account's data was cleared writes nothing.
  owner = leader;
  runTask(explorer->addWaypoint(makeWaypoint("1751357000000", std::nullopt, leader)));
  server.holdAnswers(QStringLiteral("/api/v2/explorer/waypoints/sync"));
  result.reset();
  startWaypointSync(explorer.get(), &result);
  ASSERT_TRUE(waitForHeld(1));
  // The data goes while the request is under way. Neither the accepted waypoint nor the server's
  // new one may be written afterwards, or a cleared account would come back into the box through a
  // late answer.
  account_lifecycle::clearAll(leader);
  server.stopHolding();
  server.releaseHeldAs(200, R"({"data": {"accepted": [{"localId": "1751357000000", "serverId": 6}],
      "waypoints": [{"id": 18, "lat": 48.7, "lng": 14.1, "createdAt": "2026-07-01 08:00:00"}]}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWait));
  EXPECT_FALSE(waypoints()->get(qorm::Key(std::string("server_18"))));
  EXPECT_FALSE(waypoints()->get(qorm::Key(std::string("1751357000000"))));
}

// A camp waypoint both accounts of the camp see: each keeps a row of its own, and the second
// account's sync never takes over (or overwrites) the first one's row of the same server id.
TEST_F(ExplorerSyncTest, ACampWaypointSeenByTwoAccountsIsARowOfEach) {
  const DataOwner leader = owner;
  const DataOwner camper{owner.origin, QString::number(kCamper.id)};
  // Both accounts receive exactly the same answer, so any difference between the rows can come
  // only from the owner for whom it was asked.
  const char* seventeen = R"({"data": {"accepted": [], "waypoints": [{"id": 17, "lat": 48.7,
      "lng": 14.1, "name": "Ohniště", "visibility": "camp", "createdAt": "2026-07-01 08:00:00"}]}})";
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                    ScriptedAnswer{200, seventeen});
  EXPECT_EQ(runTask(explorer->syncWaypoints()), std::nullopt);
  signIn(kCamper);
  owner = camper;
  server.scriptNext(Method::Post, QStringLiteral("/api/v2/explorer/waypoints/sync"),
                    ScriptedAnswer{200, seventeen});
  EXPECT_EQ(runTask(explorer->syncWaypoints()), std::nullopt);

  QList<std::shared_ptr<ExplorerWaypoint>> rows;
  for (const auto& row : waypoints()->values())
    if (row && row->serverId == 17) rows << row;
  ASSERT_EQ(rows.size(), 2);
  // The key "server_17" is already taken by the leader's row, so the camper's row needs another
  // one. Using the same key would replace the leader's row.
  EXPECT_NE(rows[0]->id, rows[1]->id);
  const auto leaders = waypoints()->get(qorm::Key(std::string("server_17")));
  ASSERT_TRUE(leaders);
  EXPECT_EQ(leaders->ownerUserId, leader.userId);
  ASSERT_EQ(explorer->waypoints().size(), 1);
  EXPECT_EQ(explorer->waypoints().first()->ownerUserId, camper.userId);
  EXPECT_EQ(explorer->waypoints().first()->name, QStringLiteral("Ohniště"));
}

// Two holders exchanging at once: the second waits for the first and then asks again, so each
// waypoint goes to the server once and each of the server's is stored once.
TEST_F(ExplorerSyncTest, WaypointExchangesAtOnceSendAndStoreEachWaypointOnce) {
  // A camp waypoint of the camper's, which the server hands the leader.
  signIn(kCamper);
  const Json campers = {{"localId", "2"},
                        {"lat", 48.7},
                        {"lng", 14.1},
                        {"name", "Ohniště"},
                        {"icon", "fire"},
                        {"visibility", "camp"},
                        {"createdAt", "2026-07-01T08:00:00.000Z"}};
  // The server chooses the id, so it is read from the answer and not assumed. It is used below to
  // find the local copies of this waypoint.
  const qint64 campersId =
      runTask(api->syncExplorerWaypoints({campers}))["accepted"][0]["serverId"].get<qint64>();
  signIn(kLeader);
  runTask(explorer->addWaypoint(makeWaypoint("1751356800000", std::nullopt, owner)));
  // A second holder over the same boxes. Any guard kept inside one holder would not see the other,
  // so this shows that the exchange is guarded for the whole process.
  const std::unique_ptr<WorldExplorerProvider> second = make();

  std::optional<std::optional<QString>> first;
  std::optional<std::optional<QString>> again;
  // Both are started before either is waited for, so the second begins while the first is still
  // under way. The waypoint is unsent at that moment, and without the wait both would push it.
  startWaypointSync(explorer.get(), &first);
  startWaypointSync(second.get(), &again);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first && again; }, kWait));
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_EQ(*again, std::nullopt);

  EXPECT_EQ(timesSent("1751356800000"), 1);
  QList<std::shared_ptr<ExplorerWaypoint>> campRows;
  for (const auto& row : waypoints()->values())
    if (row && row->serverId == campersId) campRows << row;
  EXPECT_EQ(campRows.size(), 1);
  // The leader's own waypoint and one copy of the camper's. Both holders must also list the two,
  // including the one whose exchange did not store them first.
  EXPECT_EQ(waypoints()->values().size(), 2u);
  EXPECT_EQ(explorer->waypoints().size(), 2);
  EXPECT_EQ(second->waypoints().size(), 2);
}

// An exchange that waits behind another belongs to the session it was asked in: once the account
// has changed, it sends nothing of the previous account's, not even what was stored meanwhile.
TEST_F(ExplorerSyncTest, AnExchangeWaitingBehindAnotherSendsNothingOnceTheAccountChanged) {
  runTask(explorer->addWaypoint(makeWaypoint("1751356800000", std::nullopt, owner)));
  server.holdAnswers(QStringLiteral("/api/v2/explorer/waypoints/sync"));
  std::optional<std::optional<QString>> first;
  startWaypointSync(explorer.get(), &first);
  ASSERT_TRUE(waitForHeld(1));
  const std::unique_ptr<WorldExplorerProvider> second = make();
  std::optional<std::optional<QString>> waiting;
  startWaypointSync(second.get(), &waiting);
  // Stored after the first request went out, so that request does not carry it. It is what the
  // waiting exchange would push if it still ran for the leader.
  runTask(explorer->addWaypoint(makeWaypoint("1751356900000", std::nullopt, owner)));
  signIn(kCamper);
  owner = DataOwner{owner.origin, QString::number(kCamper.id)};
  server.stopHolding();
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first && waiting; }, kWait));
  EXPECT_EQ(*waiting, std::nullopt);
  // The only request is the first holder's. The waiting exchange ends with no message, as giving
  // up after a change of account is not a failure to show to the user.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"),
                                 QStringLiteral("/api/v2/explorer/waypoints/sync")),
            1);
  const auto meanwhile = waypoints()->get(qorm::Key(std::string("1751356900000")));
  ASSERT_TRUE(meanwhile);
  // The waypoint stays unsent in the leader's name, so it is not lost and can go when the leader
  // is signed in again.
  EXPECT_FALSE(meanwhile->synced.value_or(false));
}

TEST_F(ExplorerSyncTest, TrailPointsCarryOnlyWhatTheyHave) {
  ExplorerTrail full(QStringLiteral("1751356800000"), QDateTime(QDate(2026, 7, 1), QTime(9, 0)),
                     {50.12345678, 50.1, 50.2, 50.3}, {14.0, 14.1, 14.2, 14.3},
                     QDateTime(QDate(2026, 7, 1), QTime(9, 10)));
  // The four lists run parallel to the points by position. The values are picked around the
  // limits: an altitude of 0, accuracies of -1 and 0, and headings of 361, -1, 360 and 0.
  full.timestamps = QList<qint64>{1, 2, 3, 4};
  full.altitudes = QList<double>{0, 250.5, 0, 0};
  full.accuracies = QList<double>{-1, 4.5, 0, 3};
  full.headings = QList<qint64>{361, -1, 360, 0};
  const Json points = explorer_sync::trailElement(full)["points"];
  ASSERT_EQ(points.size(), 4u);
  // The latitude 50.12345678 is rounded to six decimals, 50.123457. An altitude of 0 is a real
  // height and is sent, while the accuracy -1 and the heading 361 lie outside their ranges and
  // their keys are left out altogether.
  EXPECT_EQ(points[0], Json::parse(R"({"lat": 50.123457, "lng": 14.0, "t": 1, "alt": 0})"));
  EXPECT_EQ(points[1],
            Json::parse(R"({"lat": 50.1, "lng": 14.1, "t": 2, "alt": 250.5, "acc": 4.5})"));
  // Both ends of the range count: 360 and 0 are sent as they are, and so is an accuracy of 0.
  EXPECT_EQ(points[2]["hdg"], 360);
  EXPECT_EQ(points[2]["acc"], 0.0);
  EXPECT_EQ(points[3]["hdg"], 0);

  // A trail without any of the optional lists gives points with only their coordinates, with no
  // keys holding null.
  const ExplorerTrail bare(QStringLiteral("2"), QDateTime(QDate(2026, 7, 1), QTime(9, 0)), {50.0},
                           {14.0}, QDateTime(QDate(2026, 7, 1), QTime(9, 10)));
  const Json element = explorer_sync::trailElement(bare);
  EXPECT_EQ(element["points"], Json::parse(R"([{"lat": 50.0, "lng": 14.0}])"));
  // The trail was ended in local time, and the "Z" shows that the body carries it converted to
  // UTC.
  EXPECT_TRUE(element["endedAt"].get<std::string>().ends_with("Z"));
}

// A trail with a point that cannot be written stays unsent and is named in the log; the trails
// beside it still go.
TEST_F(ExplorerSyncTest, ATrailThatCannotBeWrittenHoldsBackNoOther) {
  storeFinishedTrail();
  auto bad = runTask(trails.createTrail(QDateTime(QDate(2026, 7, 1), QTime(8, 0))));
  for (int i = 0; i < 3; ++i) runTask(trails.appendPoint(bad, 48.77 + i * 0.001, 14.02, {}));
  // A latitude without its longitude (an older file's lists of unequal length).
  bad->lngs.removeLast();
  bad->ownerOrigin = owner.origin;
  bad->ownerUserId = owner.userId;
  bad->save();
  // Finishing a trail does not look at the lengths of its lists, so the uneven one does get into
  // the queue and the upload has to recognise it.
  ASSERT_TRUE(runTask(trails.finalizeTrail(bad, QDateTime(QDate(2026, 7, 1), QTime(8, 10)))));

  runTask(explorer->syncPendingTrails());
  const auto unsent = explorer->unsyncedTrails();
  ASSERT_EQ(unsent.size(), 1);
  EXPECT_EQ(unsent[0]->id, bad->id);
  // The good trail goes in a single request. The bad one is taken out beforehand and does not
  // cause a failed attempt followed by a second one.
  EXPECT_EQ(
      server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/explorer/trails/sync")),
      1);
  const QStringList log = messages();
  EXPECT_TRUE(log.contains(QStringLiteral("Trasy odeslány: accepted=1 rejected=0")));
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
    return line.startsWith(QStringLiteral("Trasy: vadný záznam vynechán: id=") + bad->id);
  }));
}

TEST_F(ExplorerSyncTest, OneFlightPerQueueForTheProcess) {
  storeCell("8a1e32a5a6a7fff");
  // A second sender of the same queue, built apart from the holder and sharing only the box and
  // the API client with it. The flight must therefore be known to the process and not to either
  // object.
  SyncService general(api.get(), &database, nullptr, nullptr, nullptr, nullptr);
  general.setOwnersReader([this]() -> QCoro::Task<DataOwners> {
    const DataOwners owners{owner, owner};
    co_return owners;
  });
  server.holdAnswers(QStringLiteral("/api/v2/explorer/sync"));
  std::optional<int> marked;
  auto runGeneral = [](SyncService* s, std::optional<int>* out) -> QCoro::Task<void> {
    *out = co_await s->syncPendingExplorerCells();
  };
  spawn(runGeneral(&general, &marked), QStringLiteral("test.general"));
  ASSERT_TRUE(waitForHeld(1));
  // Stored during the send: it goes in the follow-up, the first cell not again.
  storeCell("8a1e32a5a617fff");
  bool explorerDone = false;
  auto runExplorer = [](WorldExplorerProvider* e, bool* done) -> QCoro::Task<void> {
    co_await e->syncPending();
    *done = true;
  };
  spawn(runExplorer(explorer.get(), &explorerDone), QStringLiteral("test.explorer"));
  // Gives the holder's run time to send if it were going to. Nothing can be waited for here, since
  // the expected outcome is that no request comes, so the count after a short pause stands for it.
  QTest::qWait(50);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/explorer/sync")),
            1);
  server.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return explorerDone && marked; }, kWait));
  // The general run reports only the cell it sent itself. The one stored meanwhile goes with the
  // holder's follow-up and is not added to this number.
  EXPECT_EQ(*marked, 1);
  const auto sent = server.requests();
  QList<Json> bodies;
  for (const auto& r : sent)
    if (r.path == u"/api/v2/explorer/sync") bodies << r.json().value();
  ASSERT_EQ(bodies.size(), 2);
  // The follow-up reads the box again after the first send was marked. It therefore holds the new
  // cell alone; a list gathered before the wait would have sent the first cell twice.
  EXPECT_EQ(bodies[1]["cells"].size(), 1u);
  EXPECT_EQ(bodies[1]["cells"][0]["h3Index"], "8a1e32a5a617fff");
  EXPECT_EQ(explorer->pendingCount(), 0);
}

// The general run sends every explorer queue, and whoever sent, the holder tells its listeners, so
// that its count and the pages that list what waits read the boxes again.
TEST_F(ExplorerSyncTest, WhatTheGeneralRunSendsLeavesTheHoldersCount) {
  SyncService general(api.get(), &database, nullptr, nullptr, nullptr, nullptr);
  general.setOwnersReader([this]() -> QCoro::Task<DataOwners> {
    const DataOwners owners{owner, owner};
    co_return owners;
  });
  // The functions capture the fixture and `general` by reference, which is sound because they are
  // used only within this test. Each pair fills one queue and then sends that same queue.
  struct Case {
    const char* queue;
    std::function<void()> store;
    std::function<QCoro::Task<int>()> send;
  };
  const Case cases[] = {
      {"cells", [&] { storeCell("8a1e32a5a6a7fff"); },
       [&] { return general.syncPendingExplorerCells(); }},
      {"revisits", [&] { storeRevisit("8a1e32a5a6a7fff"); },
       [&] { return general.syncPendingExplorerRevisits(); }},
      {"trails", [&] { storeFinishedTrail(); },
       [&] { return general.syncPendingExplorerTrails(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    c.store();
    // Exactly 1 in every turn also shows that the queue of the turn before was emptied, since
    // `pendingCount()` covers all three kinds together.
    ASSERT_EQ(explorer->pendingCount(), 1);
    QSignalSpy changed(explorer.get(), &ChangeNotifier::changed);
    EXPECT_EQ(runTask(c.send()), 1);
    EXPECT_EQ(explorer->pendingCount(), 0);
    // At least one, because the number of notifications during a send is not fixed. What counts is
    // that listeners hear of it although the holder itself sent nothing.
    EXPECT_GE(changed.count(), 1);
  }
}

TEST_F(ExplorerSyncTest, ASessionThatEndsSendsNothingMore) {
  storeCell("8a1e32a5a6a7fff");
  bool held = true;
  // The hold is a function asked at the time of a run, so changing the local `held` later takes
  // effect without setting it again.
  explorer->setHold([&held] { return held; });
  EXPECT_FALSE(runTask(explorer->syncAll())) << "held while a user switch waits";
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/explorer/sync")),
            0);
  held = false;

  auto slowOwners = std::make_shared<bool>(true);
  WorldExplorerProvider::Sources sources;
  sources.preferences = [this] { return preferences; };
  sources.peerTracking = &peer;
  // Starts a new session in the very step where the run awaits the owners, and then returns the
  // same owner as before. So it is the change of session alone that must stop the run, not a
  // difference between the owners.
  sources.readOwners = [this]() -> QCoro::Task<DataOwners> {
    // The account changes while the owners are read.
    AuthService::beginNewSession();
    const DataOwners owners{owner, owner};
    co_return owners;
  };
  WorldExplorerProvider switching(api.get(), nullptr, &trails, std::make_unique<SettingsService>(),
                                  sources);
  runTask(switching.syncPending());
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/explorer/sync")),
            0);
  // The cell must stay unsent: marking it without a request would lose it for the server.
  EXPECT_EQ(explorer_sync::countUnsyncedCells(owner), 1);
}

TEST_F(ExplorerSyncTest, AClearedOwnerLeavesBoxesPreferenceAndMemory) {
  storeCell("8a1e32a5a6a7fff", std::nullopt, true);
  storeCell("8a1e32a5a617fff");
  const DataOwner other{owner.origin, QString::number(kCamper.id)};
  storeCell("8a1e32a5a6f7fff", other);
  storeRevisit("8a1e32a5a6a7fff");
  storeFinishedTrail();
  preferences->values().insert(explorer_sync::kLastSyncAtKey, QStringLiteral("2026-07-01T09:00"));
  runTask(explorer->init());
  ASSERT_EQ(explorer->cellCount(), 2);
  // Counts what has not been sent yet: the unsynced cell, the revisit and the trail make 3. The
  // synced cell and the other owner's cell are not included, although the synced one is cleared as
  // well.
  EXPECT_EQ(account_lifecycle::countAll(owner), 3);

  account_lifecycle::clearAll(owner);
  EXPECT_EQ(cells()->values().size(), 1u) << "the other owner's cell stays";
  EXPECT_TRUE(revisits()->values().empty());
  EXPECT_TRUE(openedBox<ExplorerTrail>(DatabaseService::kExplorerTrailsBox)->values().empty());
  // Memory is emptied within the call, before anything is read again, so a page never shows the
  // cells of a cleared account.
  EXPECT_EQ(explorer->cellCount(), 0);
  // Read again for the account signed in now, whose cells went: none of them comes back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->initialized(); }, kWait));
  EXPECT_EQ(explorer->cellCount(), 0);
  // The preference is removed by an asynchronous step, so it may still be there when `clearAll`
  // returns and has to be waited for.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !preferences->values().contains(explorer_sync::kLastSyncAtKey); }, kWait));

  account_lifecycle::clearAll(std::nullopt);
  EXPECT_TRUE(cells()->values().empty()) << "a change of server takes everything";
}

TEST_F(ExplorerSyncTest, SharingListsChangeOnlyAfterTheServerTookIt) {
  EXPECT_TRUE(runTask(explorer->upsertScope(QStringLiteral("all"), QStringLiteral("precise"))));
  // The scope's target is passed as text, either "all" or the number of a group. The number is
  // read back as `targetGroupId` 5 further down, and the same text is what deletes it.
  EXPECT_TRUE(runTask(explorer->upsertScope(QStringLiteral("5"), QStringLiteral("lastCell"))));
  ASSERT_EQ(explorer->sharingScopes().size(), 2);
  EXPECT_TRUE(runTask(explorer->upsertShare(kCamper.id, QStringLiteral("precise"))));
  ASSERT_EQ(explorer->outgoingShares().size(), 1);

  server.scriptNext(Method::Delete, QStringLiteral("/api/v2/explorer/sharing/scopes"),
                    ScriptedAnswer{500, R"({"error": "down"})"});
  // After a refused deletion the entry must stay in the list. Removing it first would show a
  // sharing as ended while the server still allows it.
  EXPECT_FALSE(runTask(explorer->deleteScope(QStringLiteral("all"))));
  EXPECT_EQ(explorer->sharingScopes().size(), 2);
  server.scriptNext(Method::Delete, QStringLiteral("/api/v2/explorer/sharing/%1").arg(kCamper.id),
                    ScriptedAnswer{500, R"({"error": "down"})"});
  EXPECT_FALSE(runTask(explorer->deleteShare(kCamper.id)));
  EXPECT_EQ(explorer->outgoingShares().size(), 1);
  EXPECT_FALSE(runTask(explorer->upsertShare(999, QStringLiteral("precise")))) << "no such person";

  EXPECT_TRUE(runTask(explorer->deleteScope(QStringLiteral("all"))));
  ASSERT_EQ(explorer->sharingScopes().size(), 1);
  EXPECT_EQ(explorer->sharingScopes().first().targetGroupId, 5);
  EXPECT_TRUE(runTask(explorer->deleteScope(QStringLiteral("5"))));
  EXPECT_TRUE(explorer->sharingScopes().isEmpty());
  EXPECT_TRUE(runTask(explorer->deleteShare(kCamper.id)));
  EXPECT_TRUE(explorer->outgoingShares().isEmpty());
}

TEST_F(ExplorerSyncTest, IncomingPositionsAndTheAdministratorsView) {
  // The leader uploads a position and opens it to all directly through the API, so that there is
  // something for the camper to receive. The holder takes no part until the account is switched.
  runTask(api->syncExplorerCells({Json{{"h3Index", "8a1e32a5a6a7fff"},
                                       {"exploredAt", "2026-07-01T07:00:00.000Z"},
                                       {"travelMode", "walk"},
                                       {"lat", 48.77},
                                       {"lng", 14.02}}}));
  runTask(api->upsertExplorerSharingScope(Json("all"), QStringLiteral("precise")));
  signIn(kCamper);
  runTask(explorer->fetchIncomingPositions());
  ASSERT_EQ(explorer->incomingPositions().size(), 1);
  EXPECT_EQ(explorer->incomingPositions().first().lat, 48.77);
  EXPECT_TRUE(explorer->incomingServerTime());
  EXPECT_EQ(server.requests().last().query, QString());

  // Turning the view on fetches the positions again by itself, so the last request already carries
  // "all=1" without a call to `fetchIncomingPositions`.
  runTask(explorer->setAdminViewAll(true));
  EXPECT_EQ(server.requests().last().query, QStringLiteral("all=1"));

  server.scriptNext(Method::Get, QStringLiteral("/api/v2/explorer/sharing/incoming"),
                    ScriptedAnswer{500, R"({"error": "down"})"});
  runTask(explorer->fetchIncomingPositions());
  EXPECT_EQ(explorer->incomingPositions().size(), 1) << "a failure keeps the list";
}

TEST_F(ExplorerSyncTest, PeerTrackingCountsForFifteenMinutes) {
  struct Case {
    const char* label;
    std::optional<PeerTrackingStatus> status;
    bool active;
  };
  // The times are taken from the fixed clock: 600 seconds back is 10 minutes and within the limit,
  // 960 is 16 minutes and past it. The last case is recent but says that nothing is tracked, so
  // age alone does not make it active.
  const QDateTime now = clock.now();
  const Case cases[] = {{"none", std::nullopt, false},
                        {"10 min ago", PeerTrackingStatus{now.addSecs(-600), true}, true},
                        {"16 min ago", PeerTrackingStatus{now.addSecs(-960), true}, false},
                        {"not tracking", PeerTrackingStatus{now, false}, false}};
  QSignalSpy notified(explorer.get(), &ChangeNotifier::changed);
  for (const Case& c : cases) {
    peer.setValue(c.status);
    EXPECT_EQ(explorer->peerTrackingActive(), c.active) << c.label;
  }
  // Four values are set but the first is none over none, which is no change, so three
  // notifications remain. They follow the changes of the value and not of the result, which turns
  // only twice: on at the second case and off at the third.
  EXPECT_EQ(notified.count(), 3);
}

}  // namespace
