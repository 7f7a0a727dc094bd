// Explorer sessions recorded on the watch, fed to the background message dispatcher over a fake
// channel with the explorer's forwarder set: what reaches the stand-in for the server, what the
// watch is answered and what the watch log keeps.

#include <gtest/gtest.h>

#include <QVariantMap>

#include "config/api_config.h"
#include "game_logic/world_explorer_logic.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/diagnostics/file_log.h"
#include "services/explorer/explorer_batch_processor.h"
#include "services/explorer/explorer_sync_forwarder.h"
#include "services/watch/wear_message_dispatcher.h"
#include "support/run_task.h"
#include "support/scripted_server.h"

using testing_support::runTask;
using testing_support::ScriptedReply;
using testing_support::ScriptedServer;

namespace explorer_watch_forwarding_test {

// Sends recorded sessions through the real dispatcher and forwarder and checks both ends: the
// posts that reach a scripted server, and the answer that goes back over the channel. A session
// travels as JSON text inside a "handle" call; the forwarder reads the whole of it, posts the
// cells, then the trail, and the dispatcher reports one ok flag. SetUp installs the process-wide
// forwarder, secure store and base URL before the dispatcher is bound to the channel, and TearDown
// takes them out again. Request checks count from a mark that a test moves with forget, while log
// checks need the queued writes finished first.
const QString kCells = QStringLiteral("/api/v2/explorer/sync");
const QString kTrails = QStringLiteral("/api/v2/explorer/trails/sync");
constexpr qint64 kT0 = 1'718'000'000'000;  // 2024-06-10 06:13:20 UTC
// About 100 m north of the camp's point: another resolution-10 cell.
constexpr double kLat = 49.6012, kLng = 15.5805, kLatNorth = 49.6021;

// Plays both directions of the platform channel: the dispatcher leaves its handler here for the
// test to call as the watch would, and whatever the dispatcher invokes is kept in `calls` instead
// of being sent.
class WatchChannel : public WearMessageChannel {
 public:
  void setMethodCallHandler(CallHandler handler) override { this->handler = std::move(handler); }
  void invokeMethod(const QString& method, const QVariant& arguments) override {
    calls << std::pair(method, arguments);
  }
  CallHandler handler;
  QList<std::pair<QString, QVariant>> calls;
};

Json point(qint64 t, double lat, double lng, Json extra = Json::object()) {
  Json p = {{"t", t}, {"lat", lat}, {"lng", lng}};
  // The extras are written last, so a key that is also a fixed one, such as "t", would replace it.
  for (const auto& item : extra.items()) p[item.key()] = item.value();
  return p;
}

class WatchExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, since it would otherwise undo the base URL set on the next line.
    ApiConfig::resetForTests();
    ApiConfig::setCurrentBaseUrl(server.baseUrl());
    SecureStore::install(&secure);
    // Uploading depends on this token: once the failure test clears the store, the same session
    // produces no request at all.
    secure.values().insert(QStringLiteral("access_token"), QStringLiteral("t"));
    // The reply counts the rows in the request, so the "accepted" number in the watch log follows
    // what was really sent.
    server.on("POST", kCells, [](const testing_support::RecordedRequest& request) {
      const auto n = static_cast<qint64>(request.json()["cells"].size());
      return ScriptedReply::json(200, {{"accepted", n}, {"rejected", 0}});
    });
    server.on("POST", kTrails, ScriptedReply::json(200, {{"accepted", 1}, {"rejected", 0}}));
    wear_messages::setExplorerForwarder(&forwardExplorerSession);
    wearBackgroundDispatcher(channel);
    // A clear leaves writes queued before it (an earlier test's last line) to land after it.
    runTask(WearLog::instance().pendingWrites());
    runTask(WearLog::clear());
  }
  void TearDown() override {
    // The store installed in SetUp is a member of this fixture, so the global pointer to it must
    // go before the fixture is destroyed.
    wear_messages::setExplorerForwarder({});
    SecureStore::install(nullptr);
    ApiConfig::resetForTests();
  }

  // Sends the session as an "explorer" message and answers the dispatcher's ok flag.
  bool send(const Json& session) {
    // Earlier answers are dropped so that the single call expected below can come from this
    // session alone.
    channel.calls.clear();
    runTask(channel.handler(
        QStringLiteral("handle"),
        QVariantMap{{QStringLiteral("kind"), QStringLiteral("explorer")},
                    {QStringLiteral("data"), QString::fromStdString(session.dump())}}));
    // ASSERT cannot be used in a function that returns bool, so a wrong count is recorded here and
    // the next line keeps the index below in range. A caller expecting false still fails through
    // this check.
    EXPECT_EQ(channel.calls.size(), 1);
    if (channel.calls.size() != 1) return false;
    return channel.calls[0].second.toMap().value(QStringLiteral("ok")).toBool();
  }

  // The requests since the last `forget`.
  void forget() { mark = server.requests().size(); }
  // Without a path every request counts, whatever its method, which is how the tests show that
  // nothing at all was sent. With a path only POSTs to it are returned.
  QList<testing_support::RecordedRequest> fresh(const QString& path = {}) const {
    QList<testing_support::RecordedRequest> found;
    for (qsizetype i = mark; i < server.requests().size(); ++i) {
      const auto& request = server.requests()[i];
      if (path.isEmpty() || (request.method == "POST" && request.path == path)) found << request;
    }
    return found;
  }
  // Gives a null value unless exactly one cell upload was made. Null has size 0, so a missing or
  // doubled upload shows up in the callers' size checks.
  Json sentCells() const {
    const auto sent = fresh(kCells);
    return sent.size() == 1 ? sent[0].json()["cells"] : Json();
  }
  Json sentTrail() const {
    const auto sent = fresh(kTrails);
    if (sent.size() != 1) return Json();
    EXPECT_EQ(sent[0].json()["trails"].size(), 1u);
    return sent[0].json()["trails"][0];
  }

  QStringList logLines() {
    // Log writes are queued, so reading before they finish could miss the newest lines.
    runTask(WearLog::instance().pendingWrites());
    QStringList lines;
    for (const FileLogEntry& entry : runTask(WearLog::read())) {
      lines << entry.source + u' ' + entry.event + QStringLiteral(": ") + entry.detail;
    }
    return lines;
  }

  ScriptedServer server;
  FakeSecureStore secure;
  WatchChannel channel;
  // Index of the first request that belongs to the current step; the server's list is not emptied
  // between steps.
  qsizetype mark = 0;
};

TEST_F(WatchExplorerTest, RecordingsBecomeCellRowsAndOneTrail) {
  struct Cell {
    const char* mode;
    qint64 steps;  // 0: no "steps" key
  };
  struct Case {
    const char* label;
    Json points;
    QList<Cell> cells;
    int trailPoints;  // 0: no trail uploaded
  };
  // The 0.0009° between the two latitudes is about 100 m, so 20 s gives 5 m/s and a run, while 60
  // s gives about 1.7 m/s and stays a walk. Accuracy 60 still scores and 61 does not. Steps are
  // counted from the previous new cell, not the previous point: 1200 − 1000 = 200, although the
  // point between them read 1100. The first cell takes its counter reading whole.
  const Case cases[] = {
      {"one accurate point: a cell, no trail",
       Json::array({point(kT0, kLat, kLng)}),
       {{"walk", 0}},
       0},
      {"acc 61 is in the trail but scores nothing",
       Json::array({point(kT0, kLat, kLng, {{"acc", 61}}),
                    point(kT0 + 60'000, kLatNorth, kLng, {{"acc", 60}})}),
       {{"walk", 0}},
       2},
      {"100 m in 20 s without a speed is a run",
       Json::array({point(kT0, kLat, kLng), point(kT0 + 20'000, kLatNorth, kLng)}),
       {{"walk", 0}, {"run", 0}},
       2},
      {"the step counter's growth between new cells",
       Json::array({point(kT0, kLat, kLng, {{"steps", 1000}, {"spd", 1}}),
                    point(kT0 + 1000, kLat, kLng, {{"steps", 1100}, {"spd", 1}}),
                    point(kT0 + 60'000, kLatNorth, kLng, {{"steps", 1200}, {"spd", 1}})}),
       {{"walk", 1000}, {"walk", 200}},
       3},
      {"a falling counter gives no steps",
       Json::array({point(kT0, kLat, kLng, {{"steps", 1000}, {"spd", 1}}),
                    point(kT0 + 60'000, kLatNorth, kLng, {{"steps", 900}, {"spd", 1}})}),
       {{"walk", 1000}, {"walk", 0}},
       2},
      {"a wild speed still makes a vehicle",
       Json::array(
           {point(kT0, kLat, kLng, {{"alt", 12000}, {"spd", 200}}), point(kT0 + 1000, kLat, kLng)}),
       {{"vehicle", 0}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases run against one server, so the mark moves on or sentCells would find the earlier
    // uploads too and return null.
    forget();
    ASSERT_TRUE(send({{"id", 5}, {"points", c.points}}));
    const Json cells = sentCells();
    // Fatal on a mismatch, because the loop below indexes the cells by the expected count.
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.cells.size())) << cells.dump();
    for (qsizetype i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(cells[i]["travelMode"], c.cells[i].mode) << i;
      if (c.cells[i].steps > 0) {
        EXPECT_EQ(cells[i]["steps"], c.cells[i].steps) << i;
      } else {
        // Zero steps means the key is left out, not sent as 0.
        EXPECT_FALSE(cells[i].contains("steps")) << i;
      }
    }
    if (c.trailPoints == 0) {
      EXPECT_EQ(fresh(kTrails).size(), 0);
    } else {
      EXPECT_EQ(sentTrail()["points"].size(), static_cast<size_t>(c.trailPoints));
    }
  }
}

TEST_F(WatchExplorerTest, RowsCarryTheCellCentreAndOnlyPlausibleSensorValues) {
  // The later point comes first to show the sorting. Its altitude 12000 and speed 200 are left out
  // of the trail, as is the other point's heading 361, while 4.26 becomes 4.3, 359.6 becomes 360
  // and 12.9 steps become 12.
  const Json points = Json::array(
      {point(kT0 + 20'000, kLatNorth, kLng,
             {{"alt", 12000}, {"spd", 200}, {"acc", 4.26}, {"hdg", 359.6}, {"hr", 120}}),
       point(kT0, kLat + 0.00000049, kLng, {{"alt", 451.26}, {"steps", 12.9}, {"hdg", 361}})});
  ASSERT_TRUE(send({{"points", points}}));

  // The recorded latitude is 0.00000049° higher, about 5 cm, so it falls in the same cell and is
  // rounded back to kLat in the trail.
  const QString first = WorldExplorerLogic::geoToH3(kLat, kLng);
  const GeoPoint centre = WorldExplorerLogic::h3Center(first);
  const Json cells = sentCells();
  ASSERT_EQ(cells.size(), 2u);
  // Earliest first, whatever the order given; the keys in the order the server documents.
  EXPECT_EQ(cells[0].dump(), Json({{"h3Index", first.toStdString()},
                                   {"exploredAt", "2024-06-10T06:13:20.000Z"},
                                   {"travelMode", "walk"},
                                   {"steps", 12},
                                   {"lat", centre.lat},
                                   {"lng", centre.lng}})
                                 .dump());
  // The speed of 200 decides the travel mode even though it is too high to be kept in the trail
  // point.
  EXPECT_EQ(cells[1]["travelMode"], "vehicle");
  EXPECT_EQ(cells[1]["exploredAt"], "2024-06-10T06:13:40.000Z");

  // No "id", "startedAt" or "endedAt": the first and last point's times.
  const Json trail = sentTrail();
  EXPECT_EQ(trail["id"], std::to_string(kT0));
  EXPECT_EQ(trail["startedAt"], "2024-06-10T06:13:20.000Z");
  EXPECT_EQ(trail["endedAt"], "2024-06-10T06:13:40.000Z");
  ASSERT_EQ(trail["points"].size(), 2u);
  // Neither "steps" nor the heading of 361 appears: steps go into the cell row only, and a heading
  // out of range is dropped without losing its point.
  EXPECT_EQ(trail["points"][0].dump(),
            Json({{"lat", kLat}, {"lng", kLng}, {"t", kT0}, {"alt", 451.3}}).dump());
  EXPECT_EQ(trail["points"][1].dump(), Json({{"lat", kLatNorth},
                                             {"lng", kLng},
                                             {"t", kT0 + 20'000},
                                             {"acc", 4.3},
                                             {"hdg", 360},
                                             {"hr", 120}})
                                           .dump());
}

TEST_F(WatchExplorerTest, ReversedPointsGiveTheSameUpload) {
  Json points = Json::array({point(kT0, kLat, kLng, {{"steps", 10}}),
                             point(kT0 + 20'000, kLatNorth, kLng, {{"steps", 50}}),
                             point(kT0 + 40'000, 49.603, kLng, {{"acc", 3}})});
  // The given times lie outside the points, 5 s before the first and 5 s after the last, so the
  // checks can tell them from times taken from the points.
  const Json session = {{"id", 9}, {"startedAt", kT0 - 5000}, {"endedAt", kT0 + 45'000}};
  Json inOrder = session, reversed = session;
  inOrder["points"] = points;
  reversed["points"] = Json::array({points[2], points[1], points[0]});

  ASSERT_TRUE(send(inOrder));
  const Json cells = sentCells(), trail = sentTrail();
  forget();
  ASSERT_TRUE(send(reversed));
  EXPECT_EQ(sentCells(), cells);
  EXPECT_EQ(sentTrail(), trail);
  // Two missing uploads would compare equal as null above; this size shows that there was
  // something to compare.
  EXPECT_EQ(cells.size(), 3u);
  EXPECT_EQ(trail["id"], "9");
  EXPECT_EQ(trail["startedAt"], "2024-06-10T06:13:15.000Z");
  EXPECT_EQ(trail["endedAt"], "2024-06-10T06:14:05.000Z");
}

TEST_F(WatchExplorerTest, TheWatchLogTellsWhatWasProcessedAndAccepted) {
  // A session without points is still answered as taken, or the watch would hold on to a recording
  // that has nothing to upload.
  ASSERT_TRUE(send({{"id", 3}}));
  EXPECT_TRUE(fresh().isEmpty());
  EXPECT_EQ(logLines(),
            (QStringList{QStringLiteral("bg bg-handle: explorer"),
                         QStringLiteral("bg batch-processed: id=3 bodů=0 → buněk=0, trasa=ne"),
                         QStringLiteral("bg batch-empty: id=3 — nic k nahrání")}));

  runTask(WearLog::instance().pendingWrites());
  runTask(WearLog::clear());
  ASSERT_TRUE(send(
      {{"id", 4},
       {"points", Json::array({point(kT0, kLat, kLng), point(kT0 + 20'000, kLatNorth, kLng)})}}));
  // The reply holds no teleport count, and the log line writes it as 0. "trasa=ano" says that a
  // trail was made, "trasa=ne" that none was.
  EXPECT_EQ(logLines(),
            (QStringList{QStringLiteral("bg bg-handle: explorer"),
                         QStringLiteral("bg batch-processed: id=4 bodů=2 → buněk=2, trasa=ano"),
                         QStringLiteral("bg backend-cells: accepted=2 rejected=0 teleport=0"),
                         QStringLiteral("bg backend-trails: accepted=1 rejected=0")}));
}

TEST_F(WatchExplorerTest, AFailureIsNeverAnsweredAsTakenSoTheWatchKeepsTheRecording) {
  const Json twoPoints =
      Json::array({point(kT0, kLat, kLng), point(kT0 + 20'000, kLatNorth, kLng)});
  struct Case {
    const char* label;
    Json points;
  };
  // In the first row a good point comes before the unreadable one, and still nothing is sent: the
  // session is read whole before any upload, so it is not half delivered.
  const Case unreadable[] = {
      {"a time as text",
       Json::array({point(kT0, kLat, kLng), {{"t", "1"}, {"lat", 1}, {"lng", 1}}})},
      {"no latitude", Json::array({{{"t", kT0}, {"lng", kLng}}})},
      {"an accuracy as text", Json::array({point(kT0, kLat, kLng, {{"acc", "5"}})})},
      {"points not a list", Json::object()},
  };
  for (const Case& c : unreadable) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(send({{"id", 1}, {"points", c.points}}));
    EXPECT_TRUE(fresh().isEmpty());
  }

  // The cells are sent before the trail fails; nothing undoes them, but the watch keeps it all.
  server.on("POST", kTrails, ScriptedReply::json(500, {{"error", "down"}}));
  runTask(WearLog::instance().pendingWrites());
  runTask(WearLog::clear());
  EXPECT_FALSE(send({{"id", 2}, {"points", twoPoints}}));
  EXPECT_EQ(sentCells().size(), 2u);
  EXPECT_EQ(fresh(kTrails).size(), 1);
  const QStringList lines = logLines();
  ASSERT_GE(lines.size(), 2);
  // The order of the last two lines shows how far the upload got: the cells were accepted, then
  // the trail's error ended the message.
  EXPECT_EQ(lines[lines.size() - 2],
            QStringLiteral("bg backend-cells: accepted=2 rejected=0 teleport=0"));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("bg bg-error: ")))
      << lines.last().toStdString();

  forget();
  // Without a token the session is refused before any request, and the watch is told so, although
  // the server would still accept the cells.
  secure.values().clear();
  EXPECT_FALSE(send({{"id", 2}, {"points", twoPoints}}));
  EXPECT_TRUE(fresh().isEmpty());
}

TEST(ExplorerBatchProcessor, HaversineOnTheEarthSphere) {
  // One degree of latitude: 6,371 km × π / 180.
  EXPECT_NEAR(ExplorerBatchProcessor::distanceMetres(49, 15, 50, 15), 111'194.93, 0.01);
  EXPECT_DOUBLE_EQ(ExplorerBatchProcessor::distanceMetres(49, 15, 49, 15), 0);
}

}  // namespace explorer_watch_forwarding_test
