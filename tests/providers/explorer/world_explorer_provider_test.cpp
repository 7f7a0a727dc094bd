// The explorer's state holder over the real boxes, the real trail store and settings, a fake
// position source and virtual time: cells and revisits, the accuracy rule, the generations of a
// start, the trail timer and what a stop or a stream failure does with the trail, the setters, and
// the owner on every record.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <coroutine>
#include <vector>

#include "game_logic/geo/web_mercator.h"
#include "models/qorm_for_qt.h"
#include "platform/devices/module/qt_device_module.h"
#include "platform/location/fake_position_source.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/manual_waits.h"
#include "support/nmea_log.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ManualWaits;
using testing_support::nmeaFixLines;
using testing_support::runTask;

// A door coroutines wait at until the test opens it.
class HeldDoor {
 public:
  // Open by default. A test sets it before the action it wants to hold; coroutines that passed
  // earlier are not affected.
  bool closed = false;
  int waiting() const { return static_cast<int>(_waiting.size()); }
  // With the door open this finishes without suspending. Otherwise the coroutine parks its handle
  // in the door's list and goes on when open() resumes it, inside the caller of open().
  QCoro::Task<void> pass() {
    if (!closed) co_return;
    Waiter waiter{this};
    co_await waiter;
  }
  // The flag is cleared and the list moved out before anyone is resumed. A resumed coroutine may
  // come straight back to the door: it then walks through, or, if the door was closed again
  // meanwhile, joins the new list and not the one being looped over.
  void open() {
    closed = false;
    const std::vector<std::coroutine_handle<>> held = std::move(_waiting);
    _waiting.clear();
    for (const std::coroutine_handle<> handle : held) handle.resume();
  }
  // Whoever still waits is let go, so that no coroutine stays suspended on a door that no longer
  // exists. What they touch after waking must therefore still be alive at this point.
  ~HeldDoor() { open(); }

 private:
  struct Waiter {
    HeldDoor* gate;
    // pass() has already looked at the flag, so whoever gets here is meant to suspend.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->_waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };
  std::vector<std::coroutine_handle<>> _waiting;
};

// The real store, whose trail creation a test may hold or fail.
class HeldTrailService : public ExplorerTrailService {
 public:
  HeldDoor gate;
  QString failure;
  // The door comes first, so a held creation has written nothing yet. The failure text is read
  // after the door and on each call, so a test can set it on a service the explorer already uses,
  // or even while a creation is held.
  QCoro::Task<Trail> createTrail(QDateTime startedAt) override {
    co_await gate.pass();
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    Trail trail = co_await ExplorerTrailService::createTrail(startedAt);
    co_return trail;
  }
};

// Cells far enough apart to be different ones; points 20 m from a centre stay in its cell.
GeoPoint cellCentre(int index) {
  // Steps of 0.01° of latitude are about 1.1 km. Snapping to the centre of the cell is what leaves
  // room for the 20 m shifts of the tests.
  return WorldExplorerLogic::h3Center(WorldExplorerLogic::geoToH3(49.19 + index * 0.01, 16.61));
}

// The defaults are a fix that scores: 5 m is well inside the accuracy limit, and 1 m/s counts as
// walking. The time comes from the installed clock, so a fix built before an advance() keeps the
// earlier time.
PositionFix explorerFixAt(GeoPoint at, double accuracy = 5, double speed = 1) {
  PositionFix fix;
  fix.time = Clock::instance().now();
  fix.latitude = at.lat;
  fix.longitude = at.lng;
  fix.altitude = 231;
  fix.accuracy = accuracy;
  fix.speed = speed;
  return fix;
}

// One degree of latitude is taken as 111,320 m, so 20 m is about 0.00018°. A negative distance
// goes south.
GeoPoint shiftedNorth(GeoPoint at, double metresNorth) {
  return GeoPoint{at.lat + metresNorth / 111320.0, at.lng};
}

class WorldExplorerTest : public ::testing::Test {
 public:
  // The explorer is made last, when everything it reads is in place, but init() is left to the
  // tests. That lets them fill the boxes or replace the explorer first.
  void SetUp() override {
    SecureStore::install(&secure);
    Clock::install(&clock);
    PreferenceStore::setInstance(prefs);
    runTask(database.init());
    explorer = make();
  }
  // The explorer goes first: it uses the trail service, the boxes and lambdas that point into this
  // fixture.
  void TearDown() override {
    explorer.reset();
    testing_support::closeAllBoxes();
    PreferenceStore::setInstance(nullptr);
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }

  // Builds an explorer over the fixture's fields. The lambdas capture the fixture and not values,
  // so admin, owner and haveSource are read whenever the explorer asks. The fields for the
  // position source are copied into each fake as it is made; a later change has to go through gps
  // or a new source.
  std::unique_ptr<WorldExplorerProvider> make() {
    WorldExplorerProvider::Sources sources;
    sources.position = [this](const QString&) -> std::unique_ptr<PositionSource> {
      if (!haveSource) return nullptr;
      auto source = std::make_unique<FakePositionSource>();
      source->permission = permission;
      source->afterRequest = afterRequest;
      source->lastKnown = lastKnown;
      source->checkFailure = checkFailure;
      // A borrowed pointer to the newest source. Ownership passes to the explorer with the return,
      // so the pointer is good only as long as the explorer keeps that source.
      gps = source.get();
      return source;
    };
    sources.preferences = [this] { return prefs; };
    sources.wait = waits.waiter();
    sources.print = [this](const QString& line) { printed << line; };
    sources.debugPrint = [this](const QString& line) { debugPrinted << line; };
    // Whatever the explorer is about to write waits at this door, which lets a test stop it
    // between the decision to store and the store itself.
    sources.beforeWrite = [this] { return writes.pass(); };
    sources.isAdmin = [this] { return admin; };
    sources.watchStatus = [this](bool tracking) -> QCoro::Task<void> {
      toldWatch << tracking;
      co_return;
    };
    auto made = std::make_unique<WorldExplorerProvider>(
        nullptr, nullptr, &trails, std::make_unique<SettingsService>(), sources);
    // Both owners are the same one here. They have to be set before init(), which leaves out the
    // cells of other owners.
    made->setOwners([this] { return DataOwners{owner, owner}; });
    return made;
  }

  void start() {
    runTask(explorer->init());
    runTask(explorer->startTracking());
  }
  void send(const PositionFix& fix) { gps->send(fix); }
  // Moves both the clock and the waits on.
  void advance(std::chrono::milliseconds by) {
    // The clock moves before the waits, so whatever a finished wait wakes already sees the new
    // time.
    clock.advanceMs(by.count());
    waits.advance(by);
  }
  // These three read the boxes themselves, so that a check on them is about what was stored and
  // not about the explorer's own lists.
  auto cells() const { return openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox); }
  auto revisits() const { return openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox); }
  auto storedTrails() const {
    return openedBox<ExplorerTrail>(DatabaseService::kExplorerTrailsBox);
  }
  // Searches the log kept by the explorer. The lines in printed and debugPrinted are collected
  // separately and are not covered.
  bool logged(const QString& part) const {
    for (const QString& line : explorer->syncLog())
      if (line.contains(part)) return true;
    return false;
  }
  int loggedCount(const QString& part) const {
    int count = 0;
    for (const QString& line : explorer->syncLog()) count += line.contains(part) ? 1 : 0;
    return count;
  }

  ManualWaits waits;
  FakeSecureStore secure;
  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(10, 0))};
  std::shared_ptr<PreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  DatabaseService database;
  HeldTrailService trails;
  HeldDoor writes;
  bool haveSource = true;
  // No value means that the answer is held back: for permission the first check stays open, for
  // afterRequest the request does, until the test calls answerHeld() on the source.
  std::optional<LocationPermission> permission = LocationPermission::whileInUse;
  std::optional<LocationPermission> afterRequest = LocationPermission::whileInUse;
  std::optional<PositionFix> lastKnown;
  QString checkFailure;
  bool admin = false;
  DataOwner owner{QStringLiteral("https://camp.example.org"), QStringLiteral("7")};
  FakePositionSource* gps = nullptr;
  QStringList printed;
  QStringList debugPrinted;  // the debug log's lines

  static int countOf(const QStringList& lines, const QString& part) {
    int count = 0;
    for (const QString& line : lines) count += line.contains(part) ? 1 : 0;
    return count;
  }
  QList<bool> toldWatch;
  // Declared last and so destroyed first, before the members its sources refer to.
  std::unique_ptr<WorldExplorerProvider> explorer;
};

TEST_F(WorldExplorerTest, NewCellsAndRevisitsWithTheirOwner) {
  start();
  ASSERT_TRUE(explorer->isTracking());
  EXPECT_EQ(gps->distanceFilter(), WorldExplorerProvider::kDistanceFilterMetres);
  const GeoPoint a = cellCentre(0);
  const GeoPoint b = cellCentre(1);
  // Precondition of the counts below: the 20 m shift has to stay inside the cell, or the second
  // fix would be a new cell.
  ASSERT_EQ(WorldExplorerLogic::geoToH3(a.lat, a.lng),
            WorldExplorerLogic::geoToH3(shiftedNorth(a, 20).lat, shiftedNorth(a, 20).lng));
  // The four fixes in turn: A is new, 20 m on is still A and stores nothing, B is new and at 3.5
  // m/s counts as a run, and A again is a revisit. That makes two cells and one revisit.
  send(explorerFixAt(a));
  send(explorerFixAt(shiftedNorth(a, 20)));
  send(explorerFixAt(b, 5, 3.5));
  send(explorerFixAt(a));
  ASSERT_EQ(cells()->values().size(), 2u);
  ASSERT_EQ(revisits()->values().size(), 1u);
  const auto cellA = cells()->values()[0];
  EXPECT_EQ(cellA->h3Index, WorldExplorerLogic::geoToH3(a.lat, a.lng));
  EXPECT_EQ(cellA->travelMode, u"walk");
  EXPECT_EQ(cells()->values()[1]->travelMode, u"run");
  EXPECT_EQ(revisits()->values()[0]->h3Index, cellA->h3Index);
  EXPECT_EQ(cellA->ownerOrigin, owner.origin);
  EXPECT_EQ(cellA->ownerUserId, owner.userId);
  EXPECT_EQ(revisits()->values()[0]->ownerUserId, owner.userId);
  EXPECT_EQ(explorer->cellCount(), 2);
  EXPECT_EQ(explorer->cellPolygons().size(), 2);
  EXPECT_EQ(explorer->cellPolygonsByMode().value(QStringLiteral("run")).size(), 1);

  // Stopped and started again inside A: its first fix is one revisit.
  runTask(explorer->stopTracking());
  EXPECT_FALSE(explorer->isTracking());
  // The stop forgets the current cell. This is why the first fix after the next start counts as
  // entering A again, although the position never left it; the second fix finds A as the current
  // cell and adds nothing.
  EXPECT_EQ(explorer->currentCell(), std::nullopt);
  runTask(explorer->startTracking());
  send(explorerFixAt(shiftedNorth(a, -20)));
  send(explorerFixAt(a));
  EXPECT_EQ(revisits()->values().size(), 2u);
  EXPECT_EQ(cells()->values().size(), 2u);
}

TEST_F(WorldExplorerTest, TwoFixesInANewCellDuringAHeldWriteWriteOneRecord) {
  start();
  // Closed after the start, so that the start itself can't get stuck at the door.
  writes.closed = true;
  const GeoPoint c = cellCentre(2);
  send(explorerFixAt(c));
  send(explorerFixAt(shiftedNorth(c, 20)));
  send(explorerFixAt(c));
  // The explorer notes the cell as known and current before it waits for the write. The second and
  // third fixes therefore find it there and reach neither a write nor a revisit. Noting it after
  // the write would give three records for one cell.
  EXPECT_EQ(writes.waiting(), 1) << "only the first fix writes";
  EXPECT_EQ(explorer->cellCount(), 1) << "the cell is known before its write";
  writes.open();
  EXPECT_EQ(cells()->values().size(), 1u);
  EXPECT_TRUE(revisits()->values().empty());
}

TEST_F(WorldExplorerTest, TheAccuracyRuleReadAtEveryFix) {
  start();
  struct Case {
    const char* name;
    bool admin;
    double debugLimit;
    double accuracy;
    bool scored;
  };
  // The limit itself still scores (60 passes, 60.1 does not), and an accuracy of 0 or NaN is taken
  // as not known and passes. A limit of 120 holds for the administrator alone: with it 100 m
  // scores, while for someone else the same setting works as 60, which the log line checked below
  // shows.
  const Case cases[] = {
      {"limit 60, accuracy 60", false, 60, 60, true},
      {"limit 60, accuracy 60.1", false, 60, 60.1, false},
      {"accuracy 0", false, 60, 0, true},
      {"accuracy not known", false, 60, std::nan(""), true},
      {"the administrator's 120, accuracy 100", true, 120, 100, true},
      {"someone else with the administrator's 120, accuracy 100", false, 120, 100, false},
  };
  // A cell that no case has used before for each round. In a repeated cell a scored fix would add
  // no record, and the count could not tell it from a rejected one.
  int index = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    admin = c.admin;
    // Tracking is not restarted between the cases, so a changed limit or role has to take effect
    // at the very next fix.
    runTask(explorer->setDebugMaxGpsAccuracyMeters(c.debugLimit));
    const std::size_t before = cells()->values().size();
    const GeoPoint at = cellCentre(index++);
    send(explorerFixAt(at, c.accuracy));
    EXPECT_EQ(cells()->values().size(), before + (c.scored ? 1 : 0));
    // Scored or not, the position moves.
    ASSERT_TRUE(explorer->currentPosition());
    EXPECT_EQ(*explorer->currentPosition(), at);
    // Checked just for rejected fixes, as the value describes the last rejection.
    if (!c.scored) {
      EXPECT_EQ(explorer->lastRejectedGpsAccuracy(), c.accuracy);
    }
  }
  EXPECT_TRUE(debugPrinted.contains(
      QStringLiteral("[Explorer] GPS ignored for scoring: accuracy=±100m limit=±60m")));

  // A coordinate that is not a number changes nothing and tells nobody.
  const std::optional<GeoPoint> position = explorer->currentPosition();
  const std::size_t stored = cells()->values().size();
  // The spy is attached after the good fixes, so its count covers the broken one alone.
  QSignalSpy notified(explorer.get(), &ChangeNotifier::changed);
  // Cell 30 is one the cases never reached (they used 10 to 15), so scoring it by mistake would
  // show up as a new record.
  PositionFix broken = explorerFixAt(cellCentre(30));
  broken.latitude = std::nan("");
  send(broken);
  EXPECT_EQ(explorer->currentPosition(), position);
  EXPECT_EQ(cells()->values().size(), stored);
  EXPECT_EQ(notified.count(), 0);
  EXPECT_TRUE(
      logged(QStringLiteral("VAROVÁNÍ: GPS fix zahozen, nekonečné/NaN souřadnice (lat=nan")));
}

TEST_F(WorldExplorerTest, AnUnscoredFixFeedsTheTrail) {
  start();
  // An accuracy of 500 m is far over the limit. The limit decides about cells alone; the timer
  // samples the current position, which moves with unscored fixes too, so one tick gives one point
  // and no cell.
  send(explorerFixAt(cellCentre(0), 500));
  advance(10s);
  ASSERT_NE(explorer->activeTrail(), nullptr);
  EXPECT_EQ(explorer->activeTrail()->pointCount(), 1);
  EXPECT_TRUE(cells()->values().empty());
}

TEST_F(WorldExplorerTest, TheGenerationsOfAStart) {
  runTask(explorer->init());
  {
    SCOPED_TRACE("a stop during the held permission request");
    permission = LocationPermission::denied;
    afterRequest = std::nullopt;
    explorer = make();
    // The task runs at once up to its first real wait, so the permission request is already out
    // when the next line looks at it. The task is kept, since the rest of the start happens only
    // after the held answer and has to be awaited.
    auto starting = explorer->startTracking();
    ASSERT_EQ(gps->requests, 1);
    runTask(explorer->stopTracking());
    // The start wakes up after the stop. It must not begin streaming any more, yet the refusal is
    // still shown as the error.
    gps->answerHeld();
    runTask(std::move(starting));
    EXPECT_FALSE(explorer->isTracking());
    EXPECT_EQ(explorer->trackingError(), WorldExplorerProvider::kPermissionDeniedText);
    EXPECT_FALSE(gps->streaming());
  }
  {
    SCOPED_TRACE("a second start during the first's wait takes over");
    permission = std::nullopt;  // the first check is held
    afterRequest = LocationPermission::whileInUse;
    explorer = make();
    auto first = explorer->startTracking();
    // Set on the live source, as the fixture's field was copied when the source was made. The
    // second start's check is now answered at once, while the first start still waits for its own.
    gps->permission = LocationPermission::whileInUse;
    runTask(explorer->startTracking());
    EXPECT_TRUE(explorer->isTracking());
    gps->answerHeld();  // the first gets "denied", asks, is allowed and gives up
    runTask(std::move(first));
    EXPECT_TRUE(explorer->isTracking());
    EXPECT_EQ(explorer->trackingError(), std::nullopt);
    // A start that wakes up and finds a newer one in its place must leave before it creates a
    // trail; otherwise there would be two open trails and one of them would never be finished.
    EXPECT_EQ(storedTrails()->values().size(), 1u) << "one trail, the second start's";
    runTask(explorer->stopTracking());
    // Emptied so that the next block's check for an empty box speaks of its own trail.
    storedTrails()->clear();
  }
  {
    SCOPED_TRACE("a stop while the trail is created deletes it");
    permission = LocationPermission::whileInUse;
    explorer = make();
    // Closed before the start, which then gets as far as creating the trail and waits there. The
    // stop comes while no trail exists that it could remove, so the start has to delete the trail
    // itself once the door opens and it sees that it is out of date.
    trails.gate.closed = true;
    auto starting = explorer->startTracking();
    runTask(explorer->stopTracking());
    trails.gate.open();
    runTask(std::move(starting));
    EXPECT_FALSE(explorer->isTracking());
    EXPECT_TRUE(storedTrails()->values().empty());
    EXPECT_EQ(explorer->activeTrail(), nullptr);
    EXPECT_FALSE(gps->streaming());
  }
}

TEST_F(WorldExplorerTest, TheFourErrorTexts) {
  struct Case {
    const char* name;
    std::function<void(WorldExplorerTest&)> arrange;
    QString text;
  };
  // For a permission denied forever the explorer doesn't ask again: afterRequest would have
  // granted it and the start would have succeeded. The other two cases show that a missing source
  // and a failing check have texts of their own.
  const Case cases[] = {
      {"refused", [](WorldExplorerTest& t) { t.permission = LocationPermission::deniedForever; },
       QStringLiteral("Přístup k poloze byl odepřen. Povolte ho v nastavení aplikace.")},
      {"no source", [](WorldExplorerTest& t) { t.haveSource = false; },
       QStringLiteral("GPS sledování není na tomto zařízení nebo buildu dostupné.")},
      {"the check fails",
       [](WorldExplorerTest& t) { t.checkFailure = QStringLiteral("platform broke"); },
       QStringLiteral("Nepodařilo se ověřit přístup k poloze. Zkuste to prosím znovu.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fields go back to their defaults before each case, so that one case's arrangement
    // doesn't reach the next.
    permission = LocationPermission::whileInUse;
    haveSource = true;
    checkFailure.clear();
    c.arrange(*this);
    explorer = make();
    runTask(explorer->init());
    runTask(explorer->startTracking());
    EXPECT_FALSE(explorer->isTracking());
    EXPECT_EQ(explorer->trackingError(), c.text);
  }
  // The platform's own message goes to the console; the user gets the general text.
  EXPECT_TRUE(printed.contains(QStringLiteral("[Explorer] GPS permission error: platform broke")));
  // The last case left its failure set, and the next explorer must be able to start.
  haveSource = true;
  checkFailure.clear();
  // A stream error after a start.
  permission = LocationPermission::whileInUse;
  explorer = make();
  start();
  gps->fail(QStringLiteral("lost"));
  EXPECT_FALSE(explorer->isTracking());
  EXPECT_EQ(explorer->trackingError(),
            QStringLiteral("GPS sledování se nepodařilo spustit. Zkuste to prosím znovu."));
  EXPECT_TRUE(printed.contains(QStringLiteral("[Explorer] GPS stream error: lost")));
  // The next start clears it.
  runTask(explorer->startTracking());
  EXPECT_TRUE(explorer->isTracking());
  EXPECT_EQ(explorer->trackingError(), std::nullopt);
}

TEST_F(WorldExplorerTest, TheLastKnownPositionIsTakenAtTheStart) {
  // Set before make(), because the source takes its copy of the last position when it is made.
  lastKnown = explorerFixAt(cellCentre(3));
  explorer = make();
  start();
  ASSERT_TRUE(explorer->currentPosition());
  EXPECT_EQ(*explorer->currentPosition(), cellCentre(3));
  EXPECT_TRUE(cells()->values().empty()) << "a last position scores nothing";
}

TEST_F(WorldExplorerTest, TheTrailTimerSamplesTheMovingPosition) {
  start();
  const auto trail = explorer->activeTrail();
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(logged(QStringLiteral("Trail timer start: interval=10s trail=") + trail->id));
  PositionFix first = explorerFixAt(cellCentre(0));
  // Rounded to whole degrees: 359.6 is stored as 360 and not turned into 0.
  first.heading = 359.6;
  send(first);
  advance(9999ms);
  EXPECT_EQ(trail->pointCount(), 0) << "the first tick comes one period after the start";
  advance(1ms);
  ASSERT_EQ(trail->pointCount(), 1);
  EXPECT_EQ(trail->headings->last(), 360);
  EXPECT_EQ(trail->altitudes->last(), 231);
  EXPECT_EQ(trail->accuracies->last(), 5);
  // The point carries the time of the fix and not that of the tick, which came ten seconds later.
  EXPECT_EQ(trail->timestamps->last(), first.time.toMSecsSinceEpoch());
  EXPECT_TRUE(logged(QStringLiteral("Trail bod uložen (#1) v ") + trail->id));
  // Ten ticks in one place add nothing more.
  advance(100s);
  // The timer keeps ticking, but a position that hasn't moved is not stored a second time.
  // Standing still therefore doesn't fill the trail.
  EXPECT_EQ(trail->pointCount(), 1);
  EXPECT_EQ(explorer->trailPoints().size(), 1);

  struct Heading {
    double given;
    qint64 stored;
  };
  // A heading that is negative, over 360 or NaN is stored as -1, not known, and keeps its place in
  // the list so that the lists stay in step. A valid one is rounded: 0.5 becomes 1.
  const Heading headings[] = {{-1, -1}, {400, -1}, {0.5, 1}, {std::nan(""), -1}};
  // Each fix lies 20 m beyond the one before, so each tick finds a moved position and stores a
  // point.
  int step = 1;
  for (const Heading& h : headings) {
    PositionFix moved = explorerFixAt(shiftedNorth(cellCentre(0), 20.0 * step++));
    moved.heading = h.given;
    send(moved);
    advance(10s);
    EXPECT_EQ(trail->headings->last(), h.stored) << h.given;
  }
  for (int i = 0; i < 5; ++i) {
    send(explorerFixAt(shiftedNorth(cellCentre(0), 20.0 * step++)));
    advance(10s);
  }
  // One point from the start, four from the headings and five from this loop.
  ASSERT_EQ(trail->pointCount(), 10);
  EXPECT_TRUE(logged(QStringLiteral("Trail bod uložen (#10) v ") + trail->id));
  // Ten points give two lines in the log, for the first and the tenth. A line for each point would
  // soon crowd out the rest.
  EXPECT_EQ(loggedCount(QStringLiteral("Trail bod uložen")), 2);
  // Each fix and each stored point is a line of the debug log, never of the console.
  EXPECT_EQ(countOf(debugPrinted, QStringLiteral("[Explorer] Trail bod uložen")), 2);
  EXPECT_GE(countOf(debugPrinted, QStringLiteral("[Explorer] GPS: lat=")), 10);
  EXPECT_EQ(countOf(printed, QStringLiteral("Trail bod")), 0) << printed.join(u'\n').toStdString();
  EXPECT_EQ(countOf(printed, QStringLiteral("GPS: ")), 0) << printed.join(u'\n').toStdString();
  EXPECT_EQ(countOf(printed, QStringLiteral("buňka uložena")) +
                countOf(printed, QStringLiteral("revisit uložen")),
            0)
      << printed.join(u'\n').toStdString();
  // Read from the box while the trail is still recording: the points are written as they come and
  // not at the stop, which is what makes recovery after a crash possible.
  EXPECT_EQ(storedTrails()->values().front()->pointCount(), 10) << "each point is stored";

  // The stop keeps it and lists it.
  runTask(explorer->stopTracking());
  EXPECT_TRUE(logged(QStringLiteral("Trasa uložena (10 bodů)")));
  ASSERT_EQ(explorer->recentTrails().size(), 1);
  EXPECT_EQ(explorer->recentTrails()[0]->id, trail->id);
  EXPECT_EQ(explorer->trailPoints().size(), 10) << "the live line stays after a stop";
  advance(60s);
  EXPECT_EQ(storedTrails()->values().front()->pointCount(), 10) << "the timer stopped";
}

TEST_F(WorldExplorerTest, AShortTrailIsDiscardedAtTheStop) {
  start();
  send(explorerFixAt(cellCentre(0)));
  // One tick gives one point, short of the three points and five seconds a trail needs to be kept.
  advance(10s);
  runTask(explorer->stopTracking());
  EXPECT_TRUE(logged(QStringLiteral("Trasa zahozena — příliš krátká (1 bodů, min. 3 a 5 s)")));
  EXPECT_TRUE(storedTrails()->values().empty());
  EXPECT_TRUE(explorer->recentTrails().isEmpty());
}

TEST_F(WorldExplorerTest, AStreamFailureKeepsTheWalkSoFar) {
  start();
  // Three points at 0, 10 and 20 seconds: enough in number and in time for the trail to be kept.
  for (int i = 0; i < 3; ++i) {
    send(explorerFixAt(shiftedNorth(cellCentre(0), 20.0 * i)));
    advance(10s);
  }
  // The id is taken first, since the failure leaves no active trail to ask.
  const QString id = explorer->activeTrail()->id;
  // No stop is called here. The failure itself has to finish the trail and list it, just as a stop
  // does.
  gps->fail(QStringLiteral("lost"));
  EXPECT_EQ(explorer->activeTrail(), nullptr);
  ASSERT_EQ(explorer->recentTrails().size(), 1);
  EXPECT_EQ(explorer->recentTrails()[0]->id, id);
  EXPECT_EQ(explorer->recentTrails()[0]->pointCount(), 3);
  EXPECT_TRUE(logged(QStringLiteral("Trasa uložena (3 bodů)")));
}

TEST_F(WorldExplorerTest, TheWatchIsToldWhenTrackingStartsStopsOrFails) {
  start();
  EXPECT_EQ(toldWatch, QList<bool>({true}));
  runTask(explorer->stopTracking());
  // The second stop finds nothing running, so the watch must not hear of it again.
  runTask(explorer->stopTracking());
  EXPECT_EQ(toldWatch, QList<bool>({true, false})) << "a stop while stopped tells nothing";
  runTask(explorer->startTracking());
  gps->fail(QStringLiteral("lost"));
  EXPECT_EQ(toldWatch, QList<bool>({true, false, true, false}));
  // A start the location permission refuses never told the watch it tracks.
  permission = afterRequest = LocationPermission::deniedForever;
  explorer = make();
  // Cleared after the old explorer was replaced, so that the list holds what the new one tells and
  // nothing older.
  toldWatch.clear();
  start();
  EXPECT_FALSE(explorer->isTracking());
  EXPECT_TRUE(toldWatch.isEmpty());
}

TEST_F(WorldExplorerTest, WithoutATrailTheTimerWarnsOncePerStart) {
  // The explorer from SetUp already holds this service. The text works all the same, because it is
  // read at each creation.
  trails.failure = QStringLiteral("disk full");
  start();
  EXPECT_TRUE(explorer->isTracking()) << "tracking goes on without a trail";
  EXPECT_TRUE(logged(QStringLiteral("CHYBA (založení trasy): disk full")));
  EXPECT_TRUE(printed.contains(QStringLiteral("[Explorer] createTrail selhal: disk full")));
  runTask(explorer->setTrailInterval(30));  // a timer without a trail
  EXPECT_TRUE(logged(QStringLiteral("Trail timer start: interval=30s trail=null")));
  // One tick before any fix has come: there is no position to sample, so the live line stays empty
  // and the log says why.
  advance(30s);
  EXPECT_TRUE(logged(QStringLiteral("Trail tick #1: zatím žádná GPS pozice")));
  send(explorerFixAt(cellCentre(0)));
  // Each of these three ticks adds a point to the live line, but only one of them warns about the
  // missing trail.
  for (int i = 1; i <= 3; ++i) {
    send(explorerFixAt(shiftedNorth(cellCentre(0), 20.0 * i)));
    advance(30s);
  }
  EXPECT_EQ(loggedCount(QStringLiteral("_activeTrail je null")), 1);
  // A new interval starts the timer again, and with it the right to one more warning.
  runTask(explorer->setTrailInterval(60));
  send(explorerFixAt(cellCentre(5)));
  advance(60s);
  EXPECT_EQ(loggedCount(QStringLiteral("_activeTrail je null")), 2);
  // Three points at the 30-second ticks and one at the 60-second tick.
  EXPECT_EQ(explorer->trailPoints().size(), 4) << "the live line still grows";
}

TEST_F(WorldExplorerTest, Setters) {
  start();
  runTask(explorer->setDebugMaxGpsAccuracyMeters(30));
  // Values under the lower bound are raised to it: 30 becomes 50. What goes into the settings is
  // the corrected value, so a restart reads the same one.
  EXPECT_EQ(explorer->debugMaxGpsAccuracyMeters(), 50);
  EXPECT_EQ(runTask(explorer->settings()->getExplorerDebugGpsAccuracy()), 50);
  runTask(explorer->setHexOpacity(1.5));
  // Limited from above in the same way: 1.5 becomes 1.0, both in the explorer and in the settings.
  EXPECT_EQ(explorer->hexOpacity(), 1.0);
  EXPECT_EQ(runTask(explorer->settings()->getExplorerHexOpacity()), 1.0);

  // A new period restarts the timer while recording.
  advance(5s);
  // Five of the old ten seconds have passed. The new period counts from here: nothing at 29
  // seconds, one point at 30. An old timer left running would have sampled the fix after five
  // seconds.
  runTask(explorer->setTrailInterval(30));
  EXPECT_EQ(runTask(explorer->settings()->getExplorerTrailInterval()), 30);
  send(explorerFixAt(cellCentre(0)));
  advance(29s);
  EXPECT_EQ(explorer->activeTrail()->pointCount(), 0);
  advance(1s);
  EXPECT_EQ(explorer->activeTrail()->pointCount(), 1);

  // Trails off: the open trail goes, never among the completed, and the live line is cleared.
  runTask(explorer->setTrailEnabled(false));
  EXPECT_EQ(explorer->activeTrail(), nullptr);
  // Checked in the box too: switching trails off removes the open trail from the store instead of
  // leaving it there for the next start to recover.
  EXPECT_TRUE(storedTrails()->values().empty());
  EXPECT_TRUE(explorer->trailPoints().isEmpty());
  EXPECT_FALSE(runTask(explorer->settings()->getExplorerTrailEnabled()));
  // On again while tracking: a new trail and timer.
  runTask(explorer->setTrailEnabled(true));
  ASSERT_NE(explorer->activeTrail(), nullptr);
  // The box was empty a moment ago, so the one record is the new trail.
  EXPECT_EQ(storedTrails()->values().size(), 1u);
}

TEST_F(WorldExplorerTest, InitLoadsCellsAndRecoversOpenTrails) {
  // 1,000 stored cells, one of them twice.
  auto box = cells();
  // A grid of 25 rows and 40 columns. Steps of 0.003° north and 0.004° east are each roughly 300 m
  // at this latitude, far enough apart for 1,000 different cells.
  for (int i = 0; i < 1000; ++i) {
    const QString cell =
        WorldExplorerLogic::geoToH3(49.0 + (i / 40) * 0.003, 16.0 + (i % 40) * 0.004);
    // These records carry no owner and are loaded all the same, unlike those that name someone
    // else.
    box->add(std::make_shared<ExploredCell>(cell, clock.now(), QStringLiteral("walk")));
  }
  // The first record of a cell wins: the count stays at 1,000, and this second one adds neither
  // area nor a polygon among the runs.
  box->add(std::make_shared<ExploredCell>(box->values().front()->h3Index, clock.now(),
                                          QStringLiteral("run")));
  // A trail a crash left open: 12 points over a minute.
  auto open = runTask(trails.createTrail(clock.now()));
  for (int i = 0; i < 12; ++i) {
    TrailPointExtras at;
    // Eleven gaps of 5,455 ms make 60,005 ms, just over a minute and far more than the minimum for
    // keeping a trail.
    at.timestamp = clock.now().toMSecsSinceEpoch() + i * 5455;
    runTask(trails.appendPoint(open, 49.0, 16.0 + i * 0.001, at));
  }

  runTask(explorer->init());
  EXPECT_EQ(explorer->cellCount(), 1000);
  // The area comes from the number of different cells, 0.0150475 km² for each; counting the
  // duplicate would give more.
  EXPECT_DOUBLE_EQ(explorer->exploredAreaKm2(), 15.0475);
  EXPECT_EQ(explorer->cellPolygons().size(), 1000);
  EXPECT_TRUE(explorer->cellPolygonsByMode().value(QStringLiteral("run")).isEmpty());
  EXPECT_TRUE(printed.contains(QStringLiteral("[Explorer] init: načteno 1000 buněk z Qorm")));
  EXPECT_TRUE(
      logged(QStringLiteral("Obnoveno 1 osiřelých tras z minulé session (0 zahozeno jako "
                            "příliš krátké)")));
  ASSERT_EQ(explorer->recentTrails().size(), 1);
  // The end is the time of the last point and not the moment of recovery, so the hours between a
  // crash and the next start don't count as walking.
  EXPECT_EQ(explorer->recentTrails()[0]->endedAt,
            QDateTime::fromMSecsSinceEpoch(open->timestamps->last()));
  // The log line starts with the time of day.
  EXPECT_TRUE(explorer->syncLog().last().startsWith(QStringLiteral("10:00:00 ")));
}

TEST_F(WorldExplorerTest, ATrailOfALogDatedMonthsBackSurvivesAKill) {
  // The process was killed while it recorded a log replayed with the log's own dates: the open
  // trail started now, its 12 points a minute long but five months back.
  const QDateTime logDate = clock.now().addDays(-150);
  auto open = runTask(trails.createTrail(clock.now()));
  for (int i = 0; i < 12; ++i) {
    TrailPointExtras at;
    // The stamps lie 150 days before the trail's start. Measured from that start to the last point
    // the trail would have a negative length and be thrown away as too short.
    at.timestamp = logDate.toMSecsSinceEpoch() + i * 5455;
    runTask(trails.appendPoint(open, 49.0, 16.0 + i * 0.001, at));
  }

  runTask(explorer->init());
  EXPECT_TRUE(
      logged(QStringLiteral("Obnoveno 1 osiřelých tras z minulé session (0 zahozeno jako "
                            "příliš krátké)")));
  ASSERT_EQ(explorer->recentTrails().size(), 1);
  EXPECT_EQ(explorer->recentTrails()[0]->pointCount(), 12);
  // The end is the trail's start plus the span of its points, 11 times 5,455 ms. Taking the last
  // stamp itself would put the end five months before the start.
  EXPECT_EQ(explorer->recentTrails()[0]->endedAt, clock.now().addMSecs(11 * 5455));
}

TEST_F(WorldExplorerTest, AnotherOwnersCellsAreNotLoaded) {
  auto box = cells();
  auto theirs = std::make_shared<ExploredCell>(WorldExplorerLogic::geoToH3(49.19, 16.61),
                                               clock.now(), QStringLiteral("walk"));
  theirs->ownerOrigin = owner.origin;
  // The server is the same and only the user differs, which is enough to leave the cell out.
  theirs->ownerUserId = QStringLiteral("8");
  box->add(theirs);
  runTask(explorer->init());
  EXPECT_EQ(explorer->cellCount(), 0);
}

}  // namespace

namespace {

// Through the system's source over the devices module: why there is no source, and the retry that
// finds the log named.
TEST_F(WorldExplorerTest, WithoutASourceItSaysWhyAndTheRetryFindsTheLog) {
  QTemporaryDir dir;
  // Only the path exists so far. The file is written later, so the first start has a log named
  // that can't be opened.
  const QString path = dir.filePath(QStringLiteral("walk.nmea"));
  WorldExplorerProvider::Sources sources;
  sources.position = [](const QString& log) {
    return createSystemPositionSource(log, qtDeviceModule());
  };
  sources.preferences = [this] { return prefs; };
  sources.wait = waits.waiter();
  sources.print = [this](const QString& line) { printed << line; };
  // Stored before the explorer is made, so that its first search for a source already finds the
  // path.
  runTask(prefs->setString(QStringLiteral("location_nmea_log"), path));
  explorer = std::make_unique<WorldExplorerProvider>(nullptr, nullptr, &trails,
                                                     std::make_unique<SettingsService>(), sources);
  runTask(explorer->init());
  runTask(explorer->startTracking());
  EXPECT_FALSE(explorer->isTracking());
  EXPECT_EQ(explorer->trackingError(), WorldExplorerProvider::kUnavailableText);
  EXPECT_TRUE(printed.contains(
      QStringLiteral("[Explorer] location stream plugin unavailable: the NMEA log %1 cannot be "
                     "opened")
          .arg(path)));
  // The failed start must leave no open trail behind, or the next init() would take it for the
  // remains of a crash.
  EXPECT_TRUE(storedTrails()->values().empty()) << "a trail of a failed start is not kept";

  QFile log(path);
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  // One fix at 49°11.4' north and 16°36.6' east, which is 49.19 and 16.61 in degrees. A single
  // readable log is enough for the source to open.
  log.write("$GPGGA,100000.00,4911.40000,N,01636.60000,E,1,08,0.9,312.4,M,46.9,M,,*6E\r\n");
  log.close();
  // The same explorer is started again. It can succeed only if a start looks for a source anew
  // instead of remembering that there was none.
  runTask(explorer->startTracking());
  EXPECT_TRUE(explorer->isTracking());
  EXPECT_EQ(explorer->trackingError(), std::nullopt);
  EXPECT_TRUE(runTask(explorer->checkBackgroundGpsGranted())) << "a desktop answers always";
  runTask(explorer->stopTracking());
}

}  // namespace

namespace {

// A walk over four cells of the grid: three around one corner of a cell, 10 m from it (each two
// 17 m apart, past the 15 m filter), and one around the next corner of the same edge.
QList<GeoPoint> walkOverFourCells(GeoPoint near) {
  const QString first = WorldExplorerLogic::geoToH3(near.lat, near.lng);
  const QList<GeoPoint> corners = WorldExplorerLogic::h3Boundary(first);
  // A point 10 m from the corner, with the angle counted from east towards north. 111,195 m is a
  // degree on a sphere of 6,371 km; a degree of longitude is shorter by the cosine of the
  // latitude. Three points a third of a turn apart are 2 · 10 · sin 60°, about 17.3 m, from each
  // other.
  const auto around = [](GeoPoint corner, double degrees) {
    const double radians = degrees * M_PI / 180;
    return GeoPoint{
        corner.lat + 10 * std::sin(radians) / 111195.0,
        corner.lng + 10 * std::cos(radians) / (111195.0 * std::cos(corner.lat * M_PI / 180))};
  };
  // Each cell at a corner spans about a third of the turn: the middle of its span.
  const auto cellsAround = [&around](GeoPoint corner) {
    QList<std::pair<QString, QList<double>>> spans;
    // Walks round the corner in 72 steps of 5° and notes which cell each direction falls into.
    for (int degrees = 0; degrees < 360; degrees += 5) {
      const GeoPoint at = around(corner, degrees);
      const QString cell = WorldExplorerLogic::geoToH3(at.lat, at.lng);
      auto found = std::find_if(spans.begin(), spans.end(),
                                [&cell](const auto& span) { return span.first == cell; });
      if (found == spans.end()) {
        spans.append({cell, {}});
        // Looked up again, because the append may have moved the list and left the old iterator
        // invalid.
        found = spans.end() - 1;
      }
      found->second << degrees;
    }
    QList<std::pair<QString, GeoPoint>> middles;
    for (const auto& [cell, angles] : spans) {
      // A span may wrap past 0°: measured from its largest gap.
      double sumSin = 0, sumCos = 0;
      // The middle is the direction of the summed unit vectors. For a span from 300° through 0° to
      // 55° this gives 357.5°, while the plain average of the numbers would be 177.5°, on the
      // opposite side and in another cell.
      for (double a : angles) {
        sumSin += std::sin(a * M_PI / 180);
        sumCos += std::cos(a * M_PI / 180);
      }
      middles.append({cell, around(corner, std::atan2(sumSin, sumCos) * 180 / M_PI)});
    }
    return middles;
  };
  QList<GeoPoint> walk;
  QSet<QString> seen;
  for (const auto& [cell, at] : cellsAround(corners[0])) {
    walk << at;
    seen << cell;
  }
  // The two corners share an edge, so the cells on both sides of that edge are already in the
  // walk. The first cell not seen yet is the fourth one.
  for (const auto& [cell, at] : cellsAround(corners[1])) {
    if (!seen.contains(cell)) {
      walk << at;
      break;
    }
  }
  return walk;
}

class ExplorerReplayTest : public WorldExplorerTest {};

// End to end: an NMEA log replayed by Qt through the real source and devices module into the
// explorer, with the trail sampled at each fix. A lead-in comes first (Qt's replay takes the log's
// first fix for its clock): its HDOP is too poor to score, so it makes no cell of its own.
TEST_F(ExplorerReplayTest, ALogReplayedThroughTheSystemReaderExploresFourCellsOnFoot) {
  struct Case {
    const char* name;
    GeoPoint camp;
    bool rmc;  // GGA with RMC (its speed), else GGA alone (speed from distance over time)
  };
  // The two camps lie 0.02° of latitude apart, over 2 km. The boxes keep the cells of the first
  // case while the second runs, so a shared place would count as revisits and not as new cells.
  const QList<Case> cases = {
      {"GGA with RMC", GeoPoint{49.2302, 16.5731}, true},
      {"GGA alone", GeoPoint{49.2502, 16.5731}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<GeoPoint> walk = walkOverFourCells(c.camp);
    ASSERT_EQ(walk.size(), 4);
    QSet<QString> walkCells;
    for (const GeoPoint& at : walk) walkCells << WorldExplorerLogic::geoToH3(at.lat, at.lng);
    // Four points in fewer than four cells would make the counts at the end meaningless.
    ASSERT_EQ(walkCells.size(), 4);
    for (int i = 1; i < 4; ++i) {
      // A step shorter than the distance filter would never be reported, and the wait for that
      // point would run to its limit. The half metre covers rounding of the coordinates.
      ASSERT_GT(geo::sphereDistanceMetres(walk[i - 1].lat, walk[i - 1].lng, walk[i].lat,
                                          walk[i].lng, 6371000.0),
                WorldExplorerProvider::kDistanceFilterMetres + 0.5)
          << i;
    }

    // 2.7 m/s between fixes on foot, a brisk walk; with RMC the log says 1.5 knots and runs faster.
    constexpr double kWalkMetresPerSecond = 2.7;
    // 16 m south of the first point, so that the step from the lead-in is also past the 15 m
    // filter.
    const GeoPoint leadIn{walk[0].lat - 16 / 111195.0, walk[0].lng};
    QDateTime at(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC);
    QByteArray log =
        nmeaFixLines(at, leadIn.lat, leadIn.lng, 20.0, c.rmc ? std::optional(1.5) : std::nullopt);
    GeoPoint previous = leadIn;
    for (const GeoPoint& point : walk) {
      const double metres =
          geo::sphereDistanceMetres(previous.lat, previous.lng, point.lat, point.lng, 6371000.0);
      // Without a speed in the log it follows from distance and time. For 17.3 m the step is 6.41
      // s, rounded up to 6.5 s, so the speed comes out just under 2.7 m/s and never over it. With
      // RMC the speed is read from the log, and half a second between fixes will do.
      at = at.addMSecs(c.rmc ? 500 : qint64(std::ceil(metres / kWalkMetresPerSecond * 10)) * 100);
      log += nmeaFixLines(at, point.lat, point.lng, 0.9, c.rmc ? std::optional(1.5) : std::nullopt);
      previous = point;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("walk.nmea"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();

    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString& named) {
      return createSystemPositionSource(named, qtDeviceModule());
    };
    sources.preferences = [this] { return prefs; };
    sources.wait = waits.waiter();
    sources.print = [this](const QString& line) { printed << line; };
    runTask(prefs->setString(QStringLiteral("location_nmea_log"), path));
    explorer = std::make_unique<WorldExplorerProvider>(
        nullptr, nullptr, &trails, std::make_unique<SettingsService>(), sources);
    explorer->setOwners([this] { return DataOwners{owner, owner}; });
    runTask(explorer->init());
    // In the second case this already includes the cells of the first, so the final count is
    // compared with it and not with a bare four.
    const int cellsBefore = explorer->cellCount();
    runTask(explorer->setTrailEnabled(true));
    runTask(explorer->startTracking());
    ASSERT_TRUE(explorer->isTracking());
    ASSERT_NE(explorer->activeTrail(), nullptr);

    // Each fix of the walk reaches the explorer; a trail tick then samples it.
    for (const GeoPoint& point : walk) {
      // The log is replayed in real time, while the trail timer runs on virtual time. Waiting
      // until the position is here before moving the timer ties one tick to one fix. A difference
      // of 1e-6° is about 0.1 m, room for the rounding in the log.
      ASSERT_TRUE(testing_support::waitUntil(
          [&] {
            const std::optional<GeoPoint> here = explorer->currentPosition();
            return here && std::abs(here->lat - point.lat) < 1e-6 &&
                   std::abs(here->lng - point.lng) < 1e-6;
          },
          90000));
      // Exactly one period: less would give no tick, and more could sample the same fix twice.
      advance(std::chrono::seconds(explorer->trailInterval()));
    }
    const std::shared_ptr<const ExplorerTrail> trail = explorer->activeTrail();
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->pointCount(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(trail->lats[i], walk[i].lat, 1e-6) << i;
      EXPECT_NEAR(trail->lngs[i], walk[i].lng, 1e-6) << i;
    }
    ASSERT_TRUE(trail->accuracies.has_value());
    EXPECT_GT(trail->accuracies->last(), 0) << "the accuracy comes from the HDOP";
    runTask(explorer->stopTracking());

    QSet<QString> stored;
    for (const auto& cell : cells()->values()) {
      // The box also holds the cells of an earlier case, which are not part of this walk.
      if (!walkCells.contains(cell->h3Index)) continue;
      stored << cell->h3Index;
      EXPECT_EQ(cell->travelMode, u"walk") << cell->h3Index.toStdString();
    }
    EXPECT_EQ(stored, walkCells);
    EXPECT_EQ(explorer->cellCount(), cellsBefore + 4) << "the lead-in is not scored";
    ASSERT_FALSE(explorer->recentTrails().isEmpty()) << "the walk's trail is kept";
    EXPECT_EQ(explorer->recentTrails().first()->pointCount(), 4);
    // Dropped before the temporary directory of this round goes, as the explorer's source reads
    // the log inside it.
    explorer.reset();
  }
}

}  // namespace

namespace {

// A log dated months back replayed through the system's reader while a trail records, and then
// the window closed as a user closes it (the last window's close ends the event loop): at the
// next start the trail is there, finished, its points stamped when they were delivered.
TEST_F(ExplorerReplayTest, ATrailOfAnOldLogSurvivesAWindowClose) {
  const QDateTime logDate(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
  const GeoPoint camp{49.2302, 16.5731};
  QByteArray log;
  for (int i = 0; i < 6; ++i) {
    // Six fixes a second apart, each 20 m further north and so past the distance filter, with an
    // accuracy good enough to score.
    log += nmeaFixLines(logDate.addSecs(i), camp.lat + i * 20 / 111195.0, camp.lng, 0.9, 1.5);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.nmea"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(log);
  file.close();
  runTask(prefs->setString(QStringLiteral("location_nmea_log"), path));
  const auto systemSources = [this] {
    WorldExplorerProvider::Sources sources;
    sources.position = [](const QString& named) {
      return createSystemPositionSource(named, qtDeviceModule());
    };
    sources.preferences = [this] { return prefs; };
    sources.wait = waits.waiter();
    sources.print = [this](const QString& line) { printed << line; };
    return sources;
  };
  explorer = std::make_unique<WorldExplorerProvider>(
      nullptr, nullptr, &trails, std::make_unique<SettingsService>(), systemSources());
  explorer->setOwners([this] { return DataOwners{owner, owner}; });
  runTask(explorer->init());
  runTask(explorer->setTrailEnabled(true));
  runTask(explorer->startTracking());
  ASSERT_TRUE(explorer->isTracking());
  // The wall clock and not the fixture's fixed one, since the replayed points are stamped with the
  // real time of their delivery.
  const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
  // Each fix after the first is sampled by a trail tick.
  for (int i = 1; i < 5; ++i) {
    const double lat = camp.lat + i * 20 / 111195.0;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
          const std::optional<GeoPoint> here = explorer->currentPosition();
          return here && std::abs(here->lat - lat) < 1e-6;
        },
        30000))
        << i;
    advance(std::chrono::seconds(explorer->trailInterval()));
  }
  ASSERT_NE(explorer->activeTrail(), nullptr);
  const QString id = explorer->activeTrail()->id;
  const int points = explorer->activeTrail()->pointCount();
  // Three is the least a trail needs to be kept, so with fewer the end of the test would prove
  // nothing.
  ASSERT_GE(points, 3);

  // The close: the only window goes, the event loop ends, and the process with it.
  QWidget window;
  window.show();
  bool closedByWindow = false;
  // Fires once the event loop below is running. Closed before that, the window could not end a
  // loop that had not begun.
  QTimer::singleShot(0, &window, [&] {
    closedByWindow = true;
    window.close();
  });
  // Ends the loop after 30 seconds if closing the window does not, so that the test can't hang.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::quit(); });
  safety.start(30000);
  QCoreApplication::exec();
  safety.stop();
  ASSERT_TRUE(closedByWindow);
  // Nobody has called stopTracking(). The trail has to be finished by the end of the event loop or
  // by the explorer's own destruction, and before the boxes close.
  explorer.reset();
  testing_support::closeAllBoxes();

  // The next start reads the boxes from their files again.
  BoxCatalog::markAllWaiting();
  // This explorer has a fake source again, which is enough: init() alone brings back the stored
  // trails.
  explorer = make();
  runTask(explorer->init());
  // Without this check a trail left open and then recovered by init() would look the same in the
  // list below.
  EXPECT_FALSE(logged(QStringLiteral("osiřelých tras"))) << "nothing was left open";
  ASSERT_EQ(explorer->recentTrails().size(), 1);
  const auto trail = explorer->recentTrails().first();
  EXPECT_EQ(trail->id, id);
  EXPECT_TRUE(trail->endedAt.has_value());
  // The count from before the close: the points taken while recording all came back from the
  // files.
  EXPECT_EQ(trail->pointCount(), points);
  ASSERT_TRUE(trail->timestamps.has_value());
  // Delivered times are the log's own spacing from the first fix's delivery: a little ahead of
  // the wall clock at most, and months from the log's date.
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  // Five seconds of room on both sides are nothing against the months between the log's date and
  // today, so a point that kept its old date would clearly fail.
  for (const qint64 at : *trail->timestamps) {
    EXPECT_GE(at, startedMs - 5000) << "stamped when delivered, not at the log's date";
    EXPECT_LE(at, nowMs + 5000);
  }
}

}  // namespace
