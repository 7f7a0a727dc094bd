// The explorer map page over the real state holder (its boxes, settings and a fake position
// source) and the stand-in server's outside services (tiles, "/reverse", the radar listing and
// frames), with fakes for sync, sharing and the watch and the page's timers in virtual time:
// the start-up order and what closing leaves running, the layers handed to the map, following
// and rotation, the place label, the app bar's actions, the tracking error strip, the radar.

#include "screens/explorer/world_explorer_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QUrlQuery>
#include <coroutine>
#include <vector>

#include "devserver/dev_server.h"
#include "l10n/app_localizations.h"
#include "models/explorer/explorer_records.h"
#include "platform/image_cache/image_cache.h"
#include "platform/location/fake_position_source.h"
#include "providers/explorer/world_explorer_provider.h"
#include "screens/explorer/explorer_map_fixture.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/manual_waits.h"
#include "support/run_task.h"
#include "support/served_client.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "widgets/common/snack_bar.h"
#include "widgets/explorer/layer_picker.h"
#include "widgets/explorer/map_round_button.h"
#include "widgets/explorer/world_explorer_banners.h"
#include "widgets/explorer/world_explorer_stats_bar.h"

namespace world_explorer_screen_test_detail {

using namespace std::chrono_literals;
using explorer_map_fixture::ExplorerMapFixture;
using testing_support::ManualWaits;
using testing_support::runTask;
using testing_support::waitFor;

// A door coroutines wait at until the test opens it.
class Door {
 public:
  // Shut from the start, so a test has to let its coroutine through. Once false it stays so until
  // a test shuts it again, and later calls of pass() no longer wait.
  bool closed = true;
  // With the door open the coroutine finishes without suspending. With it shut, the caller's
  // `co_await` stays suspended until open() resumes the stored handle.
  QCoro::Task<void> pass() {
    if (!closed) co_return;
    Waiter waiter{this};
    co_await waiter;
  }
  // `closed` goes false before anything is resumed, so a coroutine that comes back to pass() while
  // it is being resumed runs straight through. The handles are moved to a local list first because
  // resumed code may reach this door again, and a push into the vector being looped over would
  // invalidate the loop.
  void open() {
    closed = false;
    const std::vector<std::coroutine_handle<>> held = std::move(_waiting);
    _waiting.clear();
    for (const std::coroutine_handle<> handle : held) handle.resume();
  }
  int waiting() const { return int(_waiting.size()); }
  // Resumes whatever is still waiting, so that no coroutine stays suspended on a handle that has
  // gone with the door.
  ~Door() { open(); }

 private:
  struct Waiter {
    Door* door;
    // Reaching this awaiter means suspending: the check whether the door is open has already been
    // made in pass().
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { door->_waiting.push_back(handle); }
    void await_resume() const noexcept {}
  };
  // Handles in the order their coroutines arrived, which is also the order open() resumes them in.
  std::vector<std::coroutine_handle<>> _waiting;
};

// A fix stamped with the real clock, not with the virtual time of ManualWaits: advancing the waits
// does not age it.
PositionFix fixAt(double lat, double lng, double speed = 1) {
  PositionFix fix;
  fix.time = QDateTime::currentDateTime();
  fix.latitude = lat;
  fix.longitude = lng;
  fix.accuracy = 5;
  fix.speed = speed;
  return fix;
}

// Sends one hand-made mouse event. sendEvent delivers it directly, so the widget has handled it by
// the time this returns. The timestamp is set by hand, which lets a drag have a duration without
// the test waiting for it.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
           quint64 ms) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  event.setTimestamp(ms);
  QApplication::sendEvent(w, &event);
}

// A press, six even moves and a release, 100 ms apart in event time. The first drag presses at
// 6000, moves at 6100 to 6600 and releases at 6700; the next one presses at 11000. The static
// clock keeps growing across tests, so two drags never share or reverse their timestamps.
void dragMap(QWidget* w, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) {
  static quint64 clock = 1000;
  clock += 5000;
  mouse(w, QEvent::MouseButtonPress, from, button, button, clock);
  // Multiplying before dividing puts the last step exactly on `to`: a drag from (200, 300) to
  // (260, 380) moves 10 px across and about 13.3 px down each time. The moves carry no changed
  // button, just the held one, as Qt reports real moves.
  for (int i = 1; i <= 6; ++i)
    mouse(w, QEvent::MouseMove, from + (to - from) * i / 6, Qt::NoButton, button, clock + i * 100);
  mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, clock + 700);
}

// Gives the decoded value of one query key. A key that is absent gives an empty string, so a
// missing parameter shows up as a failed comparison.
QString queryOf(const devserver::RecordedRequest& request, const QString& key) {
  return QUrlQuery(request.query).queryItemValue(key);
}

// Holds the page's surroundings as plain fields: the fakes read them when they are called, not
// when they are built. A test can therefore change an answer while the page is open, but the page
// notices a changed flag only when something makes it look again, such as a notification of the
// holder.
class ExplorerScreenTest : public ExplorerMapFixture {
 protected:
  void TearDown() override {
    // The page is deleted before the base fixture takes down what the page uses. A test that has
    // already closed it loses nothing, since deleting a null pointer does nothing.
    close();
    ExplorerMapFixture::TearDown();
    // The locale is set through a static call and outlives the test, so one that ended in English
    // would otherwise change the texts the next test expects.
    AppLocalizations::setLocale(QStringLiteral("cs"));
  }

  void makeExplorer() {
    WorldExplorerProvider::Sources sources = quietSources();
    // Called when the holder wants a source. Permission and last known fix are copied into the new
    // fake at that moment; later changes have to go through `gps`. Without a source it returns
    // null, which is how a test brings about the tracking error, and a retry runs this again with
    // the current `haveSource`.
    sources.position = [this](const QString&) -> std::unique_ptr<PositionSource> {
      if (!haveSource) return nullptr;
      auto source = std::make_unique<FakePositionSource>();
      source->permission = permission;
      source->lastKnown = lastKnown;
      gps = source.get();
      return source;
    };
    sources.wait = holderWaits.waiter();
    ExplorerMapFixture::makeExplorer(std::move(sources));
  }

  // Builds the page's services as fakes over the fixture's fields. The lambdas capture `this`, so
  // the page must not outlive the fixture.
  WorldExplorerScreen::Services services() {
    WorldExplorerScreen::Services s;
    // The call is counted before the door, so a test can see that sync has started while its
    // answer is still held. The answer is read after the door, so it can be chosen until then.
    s.sync = [this]() -> QCoro::Task<bool> {
      ++syncCalls;
      trackingWhenSynced = explorer && explorer->isTracking();
      co_await syncDoor.pass();
      co_return syncAnswer;
    };
    s.isSyncing = [this] { return syncing; };
    s.waypointSyncMessage = [this] { return waypointMessage; };
    s.regionProgress = [this] { return regions; };
    // Makes a fresh marker with a new widget on each call. The key doubles as the accessible name,
    // and the text with "online" is what the page shows when the marker is tapped. The tap
    // callback the page passes in is not used here.
    s.friendMarkers = [this](std::function<void(const QString&)>) {
      QList<WorldExplorerScreen::FriendMarker> out;
      for (const auto& [key, at] : friends) {
        MapMarker marker;
        marker.key = key;
        marker.point = at;
        marker.size = QSize(56, 64);
        marker.view = new QWidget;
        marker.accessibleName = key;
        out << WorldExplorerScreen::FriendMarker{marker, key + QStringLiteral(" · online")};
      }
      return out;
    };
    s.peerTrackingActive = [this] { return peerTracking; };
    // Takes a snapshot of the holder at the moment of the question, before waiting at the door.
    // That is how a test proves the order of the start-up: the state is what the page had reached
    // when it asked, not what it reached later.
    s.watchRecording = [this]() -> QCoro::Task<std::optional<bool>> {
      initializedWhenWatchAsked = explorer->initialized();
      compassWhenWatchAsked = explorer->compassActive();
      ++watchAsked;
      co_await watchDoor.pass();
      co_return watchAnswer;
    };
    s.lastKnownPosition = [this]() -> QCoro::Task<std::optional<GeoPoint>> {
      co_return platformPosition;
    };
    s.wait = pageWaits.waiter();
    // Records the route instead of navigating, so the page under test stays in place and the order
    // of the routes can be compared.
    s.push = [this](const QString& location) { pushed << location; };
    return s;
  }

  // Keeps a holder that already exists, so opening again in the same test gives a new page over
  // the same state, as a second visit would. Whatever the position source should answer must be
  // set before the first call.
  WorldExplorerScreen* open() {
    if (!explorer) makeExplorer();
    makePage(services());
    return showPage();
  }
  // Opens the page with the watch answering at once, and waits for tracking to have been tried.
  WorldExplorerScreen* openStarted() {
    // Setting the flags is enough here: the page is not open yet, so nothing is waiting to be
    // resumed.
    watchDoor.closed = false;
    syncDoor.closed = false;
    open();
    // The counters say that the page has asked, not that tracking runs, and they keep counting
    // across visits. Tests that need tracking wait for isTracking() themselves.
    EXPECT_TRUE(waitFor([&] { return watchAsked > 0 && syncCalls > 0; }));
    return screen;
  }
  // Deletes the page at once but leaves the holder alive, so a test can look at what goes on
  // without a page.
  void close() {
    delete screen.data();
    screen = nullptr;
  }
  int reverseRequests() const {
    return server.countRequests(QStringLiteral("GET"), QStringLiteral("/reverse"));
  }
  QList<devserver::RecordedRequest> reverseAsked() const {
    return requestsTo(QStringLiteral("/reverse"));
  }
  // Walks every widget below the banner column and keeps the two banner types, which leaves out
  // the labels and buttons inside them. The names come in the order of the child list, and the
  // tests compare that order too.
  QStringList bannerNames() const {
    QStringList names;
    for (QWidget* child : screen->bannerColumn()->findChildren<QWidget*>()) {
      if (qobject_cast<WorldExplorerBanner*>(child) ||
          qobject_cast<WorldExplorerPermissionError*>(child))
        names << child->objectName();
    }
    return names;
  }
  // Writes an explored cell straight into the box. The tests call it before the page opens, so
  // that the holder finds the cell when it loads.
  void seedCell(double lat, double lng, const QString& mode) {
    openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)
        ->add(std::make_shared<ExploredCell>(WorldExplorerLogic::geoToH3(lat, lng),
                                             QDateTime::currentDateTime(), mode));
  }

  // The page and the holder wait on separate clocks. Advancing one leaves the timers of the other
  // alone: a trail tick of the holder can pass without the page's label or radar timers firing.
  ManualWaits pageWaits;
  ManualWaits holderWaits;

  bool haveSource = true;
  // An empty value means the question stays open: the source does not answer until the test calls
  // answerHeld().
  std::optional<LocationPermission> permission = LocationPermission::whileInUse;
  std::optional<PositionFix> lastKnown;
  // The source made last, owned by the holder. It is null until a source has been made, which
  // tests use as the sign that tracking was tried or not tried at all.
  FakePositionSource* gps = nullptr;

  Door watchDoor, syncDoor;
  // True keeps the phone from tracking. Left empty, as in most tests, the page goes on and starts
  // tracking itself.
  std::optional<bool> watchAnswer;
  bool syncAnswer = true;
  bool syncing = false;
  std::optional<QString> waypointMessage;
  QList<WorldExplorerScreen::RegionShare> regions;
  QList<std::pair<QString, geo::LatLng>> friends;
  bool peerTracking = false;
  // Where the page centres when the watch is recording and the phone has no position source of its
  // own.
  std::optional<GeoPoint> platformPosition;
  int watchAsked = 0, syncCalls = 0;
  bool initializedWhenWatchAsked = false, compassWhenWatchAsked = false;
  bool trackingWhenSynced = false;
  QStringList pushed;
};

}  // namespace world_explorer_screen_test_detail

using namespace world_explorer_screen_test_detail;

// Each stage of the start is held back by a door or by the permission, so that the stage after it
// can be shown to wait, or not to wait, for it.
TEST_F(ExplorerScreenTest, OpensInOrderAndClosingLeavesOnlyTracking) {
  permission = std::nullopt;  // the permission answer is held: tracking is still starting
  open();
  ASSERT_TRUE(waitFor([&] { return watchAsked == 1; }));
  EXPECT_TRUE(initializedWhenWatchAsked);
  EXPECT_TRUE(compassWhenWatchAsked);
  // The watch has been asked but has not answered, so sync must not have begun.
  EXPECT_EQ(syncCalls, 0);
  watchDoor.open();
  // Sync starts without waiting for tracking, which still waits for its permission.
  ASSERT_TRUE(waitFor([&] { return syncCalls == 1 && gps != nullptr; }));
  // `gps` exists, so tracking has been asked to start, but its permission is open. Sync being
  // called already shows that the two run side by side.
  EXPECT_FALSE(explorer->isTracking());
  syncDoor.open();

  // The held question is closed and asked again: "while in use". Tracking runs and the check
  // for background location fails.
  gps->permission = LocationPermission::whileInUse;
  gps->answerHeld();
  ASSERT_TRUE(waitFor([&] { return screen->showsBackgroundGpsWarning(); }));
  EXPECT_TRUE(explorer->isTracking());
  EXPECT_EQ(bannerNames(), QStringList({"backgroundGpsWarningBanner"}));
  // A resume while "while in use" holds keeps it; once "always" is granted it goes.
  screen->onLifecycleChanged(Qt::ApplicationActive);
  // Gives queued work the chance to run first; without it the check that the warning stays could
  // pass simply because nothing had happened yet.
  QApplication::processEvents();
  EXPECT_TRUE(screen->showsBackgroundGpsWarning());
  gps->permission = LocationPermission::always;
  screen->onLifecycleChanged(Qt::ApplicationActive);
  ASSERT_TRUE(waitFor([&] { return !screen->showsBackgroundGpsWarning(); }));
  EXPECT_TRUE(bannerNames().isEmpty());

  // Closing: the label's pending rest and the compass end, tracking goes on.
  screen->mapView()->moveTo({49.2, 16.6});
  ASSERT_TRUE(waitFor([&] { return reverseRequests() >= 1; }));
  const int asked = reverseRequests();
  close();
  EXPECT_TRUE(explorer->compassActive());  // stopped after the next frame
  ASSERT_TRUE(waitFor([&] { return !explorer->compassActive(); }));
  // Far longer than the 1 s rest after which the label asks for its place, so a rest that survived
  // the page would fire here. The short real wait then gives a request time to reach the server.
  pageWaits.advance(10s);
  QTest::qWait(50);
  EXPECT_EQ(reverseRequests(), asked);
  EXPECT_TRUE(explorer->isTracking());
}

// The page is deleted while a coroutine of its start is suspended, and the coroutine is resumed
// afterwards. It must notice that the page is gone and go no further.
TEST_F(ExplorerScreenTest, EveryWaitOfTheStartGivesUpWhenThePageIsGone) {
  // Closed while the watch is asked, then while sync runs, then while tracking starts.
  open();
  ASSERT_TRUE(waitFor([&] { return watchDoor.waiting() == 1; }));
  close();
  watchDoor.open();
  QApplication::processEvents();
  EXPECT_FALSE(explorer->isTracking());

  watchDoor.closed = false;
  permission = std::nullopt;
  open();
  // Both must be in flight before the page goes: sync held at its door and tracking held at the
  // permission question. Closing earlier would leave one of them untested.
  ASSERT_TRUE(waitFor([&] { return syncDoor.waiting() == 1 && gps; }));
  close();
  syncDoor.open();
  gps->answerHeld();
  QApplication::processEvents();
  // Sync answered after the page had gone, and its result must not be announced in the window that
  // is still there.
  EXPECT_TRUE(SnackBarHost::of(&window)->current() == nullptr);
}

TEST_F(ExplorerScreenTest, WhileTheWatchRecordsThePhoneDoesNotTrack) {
  watchAnswer = true;
  platformPosition = GeoPoint{50.0875, 14.4213};
  openStarted();
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel().has_value(); }));
  EXPECT_EQ(*screen->locationLabel(), QStringLiteral("Praha"));
  EXPECT_FALSE(explorer->isTracking());
  // No source was even made, which is stronger than tracking being off: the phone's positioning
  // was left alone.
  EXPECT_EQ(gps, nullptr);
  EXPECT_NEAR(screen->mapView()->camera().center.lat, 50.0875, 1e-9);
  EXPECT_EQ(screen->mapView()->camera().zoom, 15);
}

TEST_F(ExplorerScreenTest, WithoutAFixTheMapOpensAtTheDefaultCentre) {
  openStarted();
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel().has_value(); }));
  const geo::Camera camera = screen->mapView()->camera();
  EXPECT_EQ(camera.center, (geo::LatLng{49.8, 15.5}));
  EXPECT_EQ(camera.zoom, 15);
  EXPECT_FALSE(screen->shownMarkerKeys().contains(QStringLiteral("ownPosition")));
  const auto asked = reverseAsked();
  // Stops the test unless there is exactly one request, because the checks below index into the
  // list. The lookup asks for zoom 18 although the map stands at 15.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(queryOf(asked[0], "lat"), QStringLiteral("49.8"));
  EXPECT_EQ(queryOf(asked[0], "lon"), QStringLiteral("15.5"));
  EXPECT_EQ(queryOf(asked[0], "zoom"), QStringLiteral("18"));
  EXPECT_EQ(queryOf(asked[0], "accept-language"), QStringLiteral("cs"));
  EXPECT_EQ(asked[0].header("User-Agent"), QByteArray("app.orvik.client"));
  EXPECT_EQ(*screen->locationLabel(), QStringLiteral("Světlá nad Sázavou"));
  // Centring without a position moves nothing.
  screen->mapView()->moveTo({49.0, 15.0});
  screen->centreButton()->click();
  EXPECT_EQ(screen->mapView()->camera().center, (geo::LatLng{49.0, 15.0}));
}

TEST_F(ExplorerScreenTest, LayersAreHandedToTheMapInTheirOrderAndColours) {
  seedCell(49.30, 17.90, QStringLiteral("walk"));
  seedCell(49.31, 17.92, QStringLiteral("run"));
  seedCell(49.32, 17.94, QStringLiteral("vehicle"));
  seedCell(49.33, 17.96, QStringLiteral("bike"));
  friends = {{QStringLiteral("Eva"), {49.335, 17.99}}};
  openStarted();
  ASSERT_TRUE(waitFor([&] { return explorer->isTracking(); }));
  // Set after opening, so the polygons have to follow a change of the setting and not just its
  // value at the start.
  runTask(explorer->setHexOpacity(0.4));
  QApplication::processEvents();

  QHash<QRgb, int> fills;
  // Four cells and the fog. The fog comes last and has one hole for each cell, so the explored
  // places stay clear.
  const QList<MapPolygon> polygons = screen->shownPolygons();
  ASSERT_EQ(polygons.size(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(polygons[i].fill.alpha(), 102);  // round(0.4 × 255)
    EXPECT_EQ(polygons[i].borderWidth, 0);
    ++fills[polygons[i].fill.rgb()];
  }
  // The cells are counted by colour because their order among themselves is not part of the rule.
  // rgb() gives an opaque value, so the keys match qRgb() in spite of the translucent fill. A
  // count of 1 for each shows that the four modes have four different colours.
  for (QRgb colour : {qRgb(0x4C, 0xAF, 0x50), qRgb(0xFF, 0xB3, 0x00), qRgb(0x5C, 0x6B, 0xC0),
                      qRgb(0x9E, 0x9E, 0x9E)})
    EXPECT_EQ(fills.value(colour), 1) << QColor(colour).name().toStdString();
  const MapPolygon& fog = polygons.last();
  EXPECT_EQ(fog.fill, QColor(0, 0, 0, 178));
  EXPECT_EQ(fog.holes.size(), 4);
  EXPECT_EQ(fog.points.first(), (geo::LatLng{85, -180}));

  // The live trail (a point per trail tick) shows from its second point.
  gps->send(fixAt(49.3394, 17.9967));
  // A fix alone adds nothing to the trail: the point is taken when the holder's timer ticks, so it
  // has to be advanced after each fix. One point makes no line yet.
  holderWaits.advance(10s);
  QApplication::processEvents();
  ASSERT_EQ(explorer->trailPoints().size(), 1);
  EXPECT_TRUE(screen->shownLines().isEmpty());
  gps->send(fixAt(49.3404, 17.9967));
  holderWaits.advance(10s);
  ASSERT_TRUE(waitFor([&] { return screen->shownLines().size() == 1; }));
  EXPECT_EQ(screen->shownLines()[0].color, QColor(0x21, 0x96, 0xF3, 200));
  EXPECT_EQ(screen->shownLines()[0].width, 3);

  // The own marker, then the shared positions on top; a tap on one names it for 2 s.
  EXPECT_EQ(screen->shownMarkerKeys(), QStringList({"ownPosition", "Eva"}));
  screen->mapView()->rotateTo(30, CameraChangeSource::rotation);
  QApplication::processEvents();
  // The map wraps each marker in a host widget, so the marker's own view has to be looked up
  // inside it. With the map turned by 30 its turn is -30, the opposite of the map's.
  QWidget* host = screen->mapView()->markerWidget(QStringLiteral("ownPosition"));
  ASSERT_NE(host, nullptr);
  QWidget* own = host->findChild<QWidget*>(QStringLiteral("ownPositionMarker"));
  ASSERT_NE(own, nullptr);
  EXPECT_DOUBLE_EQ(own->property("turn").toDouble(), -30);
  // The signal is emitted directly, so this checks the page's answer to a tap and not the map's
  // search for the marker under the finger.
  emit screen->mapView()->markerTapped(QStringLiteral("Eva"));
  EXPECT_EQ(snackText(), QStringLiteral("Eva · online"));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->options().duration, 2000ms);

  // All overlays: hiking, hillshade, railway, cadastre over the base, each at its opacity.
  for (ExplorerOverlay overlay : allExplorerOverlays())
    if (overlay != ExplorerOverlay::chmiRadar) screen->toggleOverlay(overlay, true);
  // Key and opacity are joined into one string, so a single comparison covers the order of the
  // layers and the opacity of each. The radar is left out above; it is shown through images, not
  // tile layers.
  QStringList order;
  for (const MapTileLayer& layer : screen->shownTileLayers())
    order << layer.key + u'@' + QString::number(layer.opacity);
  EXPECT_EQ(order, QStringList({"_MapLayer.osm@1", "_ExplorerOverlay.hiking@0.8",
                                "_ExplorerOverlay.hillshade@0.5", "_ExplorerOverlay.railway@0.8",
                                "_ExplorerOverlay.cadastre@0.7"}));
  EXPECT_TRUE(screen->layerButton()->isHighlighted());
}

TEST_F(ExplorerScreenTest, NotificationsThatChangeNoCellLeaveTheCellsAlone) {
  openStarted();
  ASSERT_TRUE(waitFor([&] { return explorer->isTracking(); }));
  gps->send(fixAt(49.3394, 17.9967));
  // One cell and the fog. Waiting for both makes sure the update counter is read after the first
  // fix has been drawn.
  ASSERT_TRUE(waitFor([&] { return screen->shownPolygons().size() == 2; }));
  const int updates = screen->polygonUpdates();
  // A fix a few metres on stays in the cell: the position moves, the cells do not.
  gps->send(fixAt(49.33942, 17.99672));
  // Changes a setting of the trails, which makes the holder notify without touching a cell. The
  // counter must stay the same, or every notification would rebuild the polygons.
  explorer->setShowHistoricalTrails(false);
  QApplication::processEvents();
  EXPECT_EQ(screen->polygonUpdates(), updates);
}

TEST_F(ExplorerScreenTest, FollowAndRotation) {
  lastKnown = fixAt(49.3394, 17.9967);
  openStarted();
  ASSERT_TRUE(waitFor([&] { return explorer->currentPosition().has_value(); }));
  EXPECT_TRUE(screen->followPosition());
  EXPECT_EQ(screen->centreButton()->property("followIcon"), QStringLiteral("my_location"));
  // Moves of the page keep following; a drag stops it.
  gps->send(fixAt(49.3420, 17.9967));
  // Reaching the new latitude proves that the page moved the camera itself. Following must survive
  // such a move; only a drag by the user may end it.
  ASSERT_TRUE(
      waitFor([&] { return std::abs(screen->mapView()->camera().center.lat - 49.3420) < 1e-9; }));
  EXPECT_TRUE(screen->followPosition());
  MapView* map = screen->mapView();
  dragMap(map, {200, 300}, {260, 380});
  EXPECT_FALSE(screen->followPosition());
  EXPECT_EQ(screen->centreButton()->property("followIcon"), QStringLiteral("location_searching"));
  const geo::LatLng dragged = map->camera().center;
  gps->send(fixAt(49.3450, 17.9967));
  QApplication::processEvents();
  // Compared exactly, since the camera must not have moved at all after the drag although a new
  // fix came in.
  EXPECT_EQ(map->camera().center, dragged);
  screen->centreButton()->click();
  EXPECT_TRUE(screen->followPosition());
  EXPECT_NEAR(map->camera().center.lat, 49.3450, 1e-9);

  // North-up allows turning by gesture; the compass button shows it and two presses bring north.
  EXPECT_TRUE(map->gestures() & MapGesture::rotate);
  // A drag with the right button turns the map. The page's rotation then equals the camera's,
  // while the compass icon turns the other way so that it keeps pointing north.
  dragMap(map, {300, 200}, {200, 100}, Qt::RightButton);
  ASSERT_NE(map->camera().rotation, 0);
  EXPECT_EQ(screen->mapRotation(), map->camera().rotation);
  EXPECT_EQ(screen->compassButton()->iconRotation(), -map->camera().rotation);
  // The first press changes the mode but leaves the map turned, as no heading has come in. Turning
  // by gesture is switched off in this mode, so that it cannot work against the compass. The
  // second press goes back to north-up and sets the rotation to 0.
  screen->compassButton()->click();
  EXPECT_EQ(screen->rotationMode(), MapRotationMode::compass);
  EXPECT_NE(map->camera().rotation, 0);
  EXPECT_FALSE(map->gestures() & MapGesture::rotate);
  EXPECT_TRUE(screen->compassButton()->isHighlighted());
  screen->compassButton()->click();
  EXPECT_EQ(screen->rotationMode(), MapRotationMode::northUp);
  EXPECT_EQ(map->camera().rotation, 0);
  EXPECT_EQ(screen->mapRotation(), 0);
  EXPECT_TRUE(map->gestures() & MapGesture::rotate);
}

// The limits 12 and 7 belong to the closer view: 12 still names the village and 11.99 the county,
// 7 the county and 6.99 the country. A village goes before a town and a county before a state.
// Without a matching key there is no name, as for the city address at zoom 3.
TEST(ExplorerPlaceName, ZoomChoosesTheAddressKeys) {
  const QHash<QString, QString> full = {{"village", "Lhotka"},
                                        {"town", "Bystřice"},
                                        {"county", "okres Kroměříž"},
                                        {"state", "Zlínský kraj"},
                                        {"country", "Česko"}};
  const QHash<QString, QString> cityOnly = {{"city", "Brno"}, {"state_district", "Jihomoravský"}};
  const struct {
    const QHash<QString, QString>* address;
    double zoom;
    std::optional<QString> name;
  } cases[] = {
      {&full, 18, "Lhotka"},
      {&full, 12, "Lhotka"},
      {&full, 11.99, "okres Kroměříž"},
      {&full, 7, "okres Kroměříž"},
      {&full, 6.99, "Česko"},
      {&cityOnly, 12, "Brno"},
      {&cityOnly, 7, "Jihomoravský"},
      {&cityOnly, 3, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(explorerPlaceName(*c.address, c.zoom), c.name) << c.zoom;
}

TEST_F(ExplorerScreenTest, ARegionShareThatArrivesAfterThePlaceReachesTheBar) {
  openStarted();
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel().has_value(); }));
  const QString place = *screen->locationLabel();
  // Searches the bar's labels for the text as a part, since the bar may show more around it.
  const auto barShows = [&](const QString& text) {
    for (const QLabel* label : screen->statsBar()->findChildren<QLabel*>())
      if (label->text().contains(text)) return true;
    return false;
  };
  ASSERT_TRUE(waitFor([&] { return barShows(place); }));
  // The open's sync brings the regions' shares later than the place's name.
  regions = {{place, 40.2}};
  // Changing the fixture's list tells the page nothing, so the holder is made to notify as it
  // would after a sync. The label is right straight after that, with 40.2 shown as 40, while the
  // bar may take until a later event.
  explorer->notifyListeners();
  const QString withShare = place + QStringLiteral(" · 40 %");
  EXPECT_EQ(screen->locationLabel(), withShare);
  EXPECT_TRUE(waitFor([&] { return barShows(withShare); }));
}

TEST_F(ExplorerScreenTest, LabelWaitsForTheCameraToRestAndKeepsItsTextOnAFailure) {
  regions = {{QStringLiteral("zlínský KRAJ"), 12.4}, {QStringLiteral("Rajnochovice"), 3.6}};
  openStarted();
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel().has_value(); }));
  // The opening has already made lookups of its own, so the test compares with this count and not
  // with zero.
  const int before = reverseRequests();
  MapView* map = screen->mapView();
  map->moveTo({49.3394, 17.9967}, 7);
  pageWaits.advance(600ms);
  map->moveTo({49.3395, 17.9967}, 7);  // a second change restarts the rest
  // By now 1599 ms have passed since the first move and 999 ms since the second. A rest counted
  // from the first move would have ended at 1000 ms; the next millisecond ends the one counted
  // from the second.
  pageWaits.advance(999ms);
  QTest::qWait(30);
  EXPECT_EQ(reverseRequests(), before);
  pageWaits.advance(1ms);
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel() == QStringLiteral("okres Kroměříž"); }));
  map->moveTo({49.3394, 17.9967}, 12);
  pageWaits.advance(1s);
  ASSERT_TRUE(
      waitFor([&] { return screen->locationLabel() == QStringLiteral("Rajnochovice · 4 %"); }));
  // The state's region matches whatever its letter case.
  map->moveTo({49.3394, 17.9967}, 8);
  // The answer holds just a state, so at zoom 8, where a county would come first, the state is the
  // name. Its region is stored as "zlínský KRAJ" with 12.4, which gives "12 %".
  server.scriptNext(devserver::Method::Get, QStringLiteral("/reverse"),
                    {200, R"({"address":{"state":"Zlínský kraj"}})"});
  pageWaits.advance(1s);
  ASSERT_TRUE(
      waitFor([&] { return screen->locationLabel() == QStringLiteral("Zlínský kraj · 12 %"); }));
  // A failure and an answer without an address keep it.
  double zoom = 13;
  for (const devserver::ScriptedAnswer& answer :
       {devserver::ScriptedAnswer{500, "{}"}, devserver::ScriptedAnswer{200, R"({"error":"x"})"},
        devserver::ScriptedAnswer{200, "not json"}}) {
    const int asked = reverseRequests();
    server.scriptNext(devserver::Method::Get, QStringLiteral("/reverse"), answer);
    // The zoom goes 13, 14, 15, so each round is a real camera change and starts a new rest.
    // Moving to the same view again might ask for nothing.
    map->moveTo({49.3394, 17.9967}, zoom++);
    pageWaits.advance(1s);
    ASSERT_TRUE(waitFor([&] { return reverseRequests() == asked + 1; }));
    // The request has been counted, but its answer may still be on the way. The pause lets a wrong
    // change of the label happen before the check.
    QTest::qWait(30);
    EXPECT_EQ(screen->locationLabel(), QStringLiteral("Zlínský kraj · 12 %"));
  }
}

TEST_F(ExplorerScreenTest, AppBarSyncsTogglesTrackingAndOpensTheMenuRoutes) {
  openStarted();
  ASSERT_TRUE(waitFor([&] { return explorer->isTracking(); }));
  const struct {
    const char* locale;
    bool ok;
    std::optional<QString> waypoints;
    const char* text;
  } cases[] = {
      {"cs", true, std::nullopt, "Synchronizace dokončena"},
      {"cs", false, std::nullopt, "Synchronizace selhala"},
      {"en", true, std::nullopt, "Sync complete"},
      {"en", false, std::nullopt, "Sync failed"},
  };
  for (const auto& c : cases) {
    AppLocalizations::setLocale(QString::fromLatin1(c.locale));
    syncAnswer = c.ok;
    waypointMessage = c.waypoints;
    // Taken before the click, so the wait is for this round's sync and not for an earlier one.
    const int calls = syncCalls;
    screen->syncButton()->click();
    ASSERT_TRUE(waitFor([&] { return syncCalls == calls + 1 && !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QString::fromUtf8(c.text));
    // Takes the message away, otherwise the next round's wait for a text that is not empty would
    // be met by the old one.
    SnackBarHost::of(&window)->hideCurrent();
  }
  AppLocalizations::setLocale(QStringLiteral("cs"));
  // While a sync runs the button gives way to a spinner.
  syncing = true;
  // Flipping the setting guarantees a change, and so a notification, whatever its value was. The
  // page then asks isSyncing() again and swaps the button for the spinner.
  explorer->setShowHistoricalTrails(!explorer->showHistoricalTrails());
  EXPECT_FALSE(screen->syncButton()->isVisibleTo(screen));
  EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("syncSpinner"))->isVisibleTo(screen));
  syncing = false;

  screen->trackingButton()->click();
  ASSERT_TRUE(waitFor([&] { return !explorer->isTracking(); }));
  EXPECT_EQ(screen->trackingButton()->toolTip(), QStringLiteral("Sledování neaktivní"));
  screen->trackingButton()->click();
  ASSERT_TRUE(waitFor([&] { return explorer->isTracking(); }));
  EXPECT_EQ(screen->trackingButton()->toolTip(), QStringLiteral("Sledování aktivní"));

  // The entry for points of interest is in this menu too, but it opens a sheet and not a route, so
  // it leaves nothing in `pushed`.
  for (QAction* action : screen->menu()->actions()) action->trigger();
  EXPECT_EQ(pushed, QStringList({"/home/games/explorer/trails", "/home/games/explorer/competition",
                                 "/home/games/explorer/stats", "/home/games/explorer/settings"}));
  // The bar's cell item opens the statistics too; its tracking item stops tracking.
  QList<WorldExplorerStatItem*> items = screen->statsBar()->expandedItems();
  ASSERT_EQ(items.size(), 4);
  items[0]->click();
  EXPECT_EQ(pushed.last(), QStringLiteral("/home/games/explorer/stats"));
  EXPECT_EQ(items[2]->value(), QStringLiteral("Aktivní"));
  items[2]->click();
  ASSERT_TRUE(waitFor([&] { return !explorer->isTracking(); }));
}

// Uses a real client against its own server instead of the fixture's fakes, so that the refusal
// passes through the holder's sync and its message on the way to the page.
TEST_F(ExplorerScreenTest, AWaypointSyncTheServerRefusesMakesTheMapSaySyncFailed) {
  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  const DataOwner owner{QStringLiteral("served"),
                        QString::number(testing_support::ServedClient::kLeaderId)};
  WorldExplorerProvider::Sources sources = quietSources();
  sources.position = [this](const QString&) -> std::unique_ptr<PositionSource> {
    auto source = std::make_unique<FakePositionSource>();
    source->permission = permission;
    gps = source.get();
    return source;
  };
  sources.wait = holderWaits.waiter();
  sources.readOwners = [owner]() -> QCoro::Task<DataOwners> {
    const DataOwners owners{owner, owner};
    co_return owners;
  };
  // Replaces the fixture's usual holder and is built before the page, with the client's api and a
  // fixed owner for both sides of the ownership check.
  explorer = std::make_unique<WorldExplorerProvider>(
      client.api.get(), nullptr, &trails, std::make_unique<SettingsService>(), std::move(sources));
  explorer->setOwners([owner] { return DataOwners{owner, owner}; });
  // The page's sync, its busy flag and the waypoint message are the holder's own.
  WorldExplorerScreen::Services page = services();
  // With these three empty the page falls back to the holder's own functions. The other fakes
  // stay, which is why the watch's door still has to be opened below.
  page.sync = nullptr;
  page.isSyncing = nullptr;
  page.waypointSyncMessage = nullptr;
  watchDoor.closed = false;
  makePage(std::move(page));
  showPage();
  const QString waypointsPath = QStringLiteral("/api/v2/explorer/waypoints/sync");
  const auto asked = [&] {
    return client.server.countRequests(QStringLiteral("POST"), waypointsPath);
  };
  // The run the page starts on opening, which goes through.
  ASSERT_TRUE(waitFor([&] { return asked() == 1 && !explorer->isSyncing(); }));
  EXPECT_EQ(explorer->waypointSyncMessage(), std::nullopt);

  client.server.scriptNext(devserver::Method::Post, waypointsPath,
                           devserver::ScriptedAnswer{500, R"({"error": "down"})"});
  screen->syncButton()->click();
  ASSERT_TRUE(waitFor([&] { return asked() == 2 && !snackText().isEmpty(); }));
  EXPECT_TRUE(
      snackText().startsWith(QStringLiteral("Synchronizace selhala\nWaypointy: chyba syncu (")))
      << snackText().toStdString();
  // Everything after the first line break is the holder's own message, so the page adds its line
  // above it and changes nothing in it.
  EXPECT_EQ(snackText().section(u'\n', 1), explorer->waypointSyncMessage().value_or(QString()));
  // The opening run asked for the cells once. More than one request means that the refused run
  // carried on past the waypoints; had it stopped there, the count would still be 1.
  EXPECT_GT(
      client.server.countRequests(QStringLiteral("GET"), QStringLiteral("/api/v2/explorer/cells")),
      1)
      << "the steps after the waypoints still ran";
  SnackBarHost::of(&window)->hideCurrent();

  // The next run that goes through says so, with no word of the waypoints.
  screen->syncButton()->click();
  ASSERT_TRUE(waitFor([&] { return asked() == 3 && !snackText().isEmpty(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Synchronizace dokončena"));
  // The holder and the page go before the server they talk to.
  close();
  // The client and its server are locals of this test and go at its end, before TearDown runs. The
  // holder keeps a pointer to the client's api, so it has to be gone by then.
  explorer.reset();
}

TEST_F(ExplorerScreenTest, ATrackingErrorStandsAboveAUsableMap) {
  haveSource = false;
  seedCell(49.30, 17.90, QStringLiteral("walk"));
  peerTracking = true;
  openStarted();
  ASSERT_TRUE(waitFor([&] { return explorer->trackingError().has_value(); }));
  QApplication::processEvents();
  // The error strip first, then the watch's banner; the map keeps its cells and layers.
  EXPECT_EQ(bannerNames(), QStringList({"worldExplorerPermissionError", "peerTrackingBanner"}));
  auto* error = screen->findChild<WorldExplorerPermissionError*>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message(), WorldExplorerProvider::kUnavailableText);
  EXPECT_EQ(error->retryButton()->text(), QStringLiteral("Zkusit znovu"));
  EXPECT_TRUE(screen->mapView()->isVisible());
  // The seeded cell and the fog: the failure of tracking takes nothing off the map.
  EXPECT_EQ(screen->shownPolygons().size(), 2);
  screen->toggleOverlay(ExplorerOverlay::hiking, true);
  EXPECT_EQ(screen->shownTileLayers().size(), 2);
  // Retry with a source now there: tracking runs and the strip goes.
  haveSource = true;
  // Retry makes the holder ask for a source again, and the factory now finds `haveSource` true.
  error->retryButton()->click();
  ASSERT_TRUE(waitFor([&] { return explorer->isTracking(); }));
  ASSERT_TRUE(waitFor([&] { return bannerNames() == QStringList({"peerTrackingBanner"}); }));
  // Closed, the watch's banner stays away until the watch stops and records again.
  screen->findChild<WorldExplorerPeerTrackingBanner*>()->closeButton()->click();
  ASSERT_TRUE(waitFor([&] { return bannerNames().isEmpty(); }));
  peerTracking = false;
  // The page has to see the watch stop before it starts again, so each change of the flag is
  // followed by a notification. Without this one the flag would be true at both looks and the
  // closed banner would stay away.
  explorer->setShowHistoricalTrails(false);
  peerTracking = true;
  explorer->setShowHistoricalTrails(true);
  EXPECT_EQ(bannerNames(), QStringList({"peerTrackingBanner"}));
}

namespace world_explorer_screen_test_detail {

// A listing of `count` five-minute frames of 2 July 2026 from 8:00 (UTC).
devserver::ScriptedAnswer listingOf(int count) {
  // The hour comes from whole division: frame 11 is 08:55 and frame 12 is 09:00. Two digits with
  // leading zeros keep the names in the fixed form. Up to 192 frames fit before the hour would
  // pass 23.
  QByteArray body;
  for (int i = 0; i < count; ++i)
    body += QStringLiteral("<a>pacz2gmaps3.z_max3d.20260702.%1%2.0.png</a>\n")
                .arg(8 + i * 5 / 60, 2, 10, QLatin1Char('0'))
                .arg(i * 5 % 60, 2, 10, QLatin1Char('0'))
                .toUtf8();
  return devserver::ScriptedAnswer{200, body, "text/html"};
}

}  // namespace world_explorer_screen_test_detail

TEST(ExplorerRadarLabel, TodayShowsTheTimeAndEarlierDaysTheDateToo) {
  // Built in local time and passed on as UTC, so the label has to convert it back and the expected
  // text holds in any time zone. An hour later is still the same day and gives just the time; a
  // day later adds the date.
  const QDateTime frame(QDate(2026, 7, 1), QTime(9, 5), Qt::LocalTime);
  EXPECT_EQ(explorerRadarTimeLabel(frame.toUTC(), frame.addSecs(3600)), QStringLiteral("09:05"));
  EXPECT_EQ(explorerRadarTimeLabel(frame.toUTC(), frame.addDays(1)), QStringLiteral("1.7. 09:05"));
}

TEST_F(ExplorerScreenTest, RadarLoadsRefreshesAndPlays) {
  openStarted();
  const QString listing = ChmiRadarService::kListingPath;
  // Holds the listing's answer, so the loading text and progress can be checked before the frames
  // arrive.
  server.holdAnswers(listing);
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, true);
  EXPECT_TRUE(screen->radarControl()->isVisibleTo(screen));
  EXPECT_EQ(screen->radarLabel(), QStringLiteral("Načítám radar…"));
  EXPECT_TRUE(screen->radarProgress()->isVisibleTo(screen));
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  server.releaseHeld();
  // A loud load shows the newest of the stand-in's twelve.
  ASSERT_TRUE(waitFor([&] { return screen->radarFrames().size() == 12; }));
  // The frames run from oldest to newest, so the newest of twelve has index 11.
  EXPECT_EQ(screen->radarIndex(), 11);
  EXPECT_FALSE(screen->radarLoading());
  EXPECT_EQ(screen->radarLabel(),
            explorerRadarTimeLabel(screen->radarFrames()[11].time, QDateTime::currentDateTime()));
  EXPECT_EQ(screen->radarSlider()->maximum(), 11);
  // The frames are shown over the fixed box, and the tiles' cache holds none of them.
  ASSERT_TRUE(waitFor([&] { return screen->shownImages().size() == 1; }));
  const QUrl newest(screen->radarFrames()[11].url);
  EXPECT_FALSE(tiles->contains(newest));
  EXPECT_EQ(screen->shownImages()[0].opacity, 0.6);
  EXPECT_EQ(screen->shownImages()[0].box.north, 52.167);
  EXPECT_EQ(screen->shownImages()[0].box.west, 11.267);

  // Silent refreshes every 90 s: an older frame stays (clamped to a shorter list)...
  screen->chooseRadarFrame(3);
  QString lastUrl;
  // One refresh period in two parts: nothing is asked in the first 89 s, and exactly one request
  // comes with the last second. The answer is scripted before time moves. The comparison with the
  // last URL shows that the new list has really replaced the old one, even when the count is the
  // same.
  const auto refreshTo = [&](int count) {
    server.scriptNext(devserver::Method::Get, listing, listingOf(count));
    const int asked = server.countRequests(QStringLiteral("GET"), listing);
    pageWaits.advance(89s);
    QTest::qWait(20);
    EXPECT_EQ(server.countRequests(QStringLiteral("GET"), listing), asked);
    pageWaits.advance(1s);
    EXPECT_TRUE(waitFor([&] {
      return server.countRequests(QStringLiteral("GET"), listing) == asked + 1 &&
             screen->radarFrames().size() == count &&
             screen->radarFrames().last().url.contains(QStringLiteral(".20260702.")) &&
             screen->radarFrames().last().url != lastUrl;
    }));
    lastUrl = screen->radarFrames().last().url;
  };
  refreshTo(12);
  // Frame 3 was not the newest of twelve, so it keeps its index through the refresh.
  EXPECT_EQ(screen->radarIndex(), 3);
  refreshTo(2);
  // Index 3 does not exist in a list of two and is clamped to 1. That happens to be the newest
  // frame, which is why the next refresh moves it along to the end.
  EXPECT_EQ(screen->radarIndex(), 1);
  // The frames the listing dropped are no longer held decoded.
  ASSERT_TRUE(waitFor([&] { return !screen->decodedRadarFrames().isEmpty(); }));
  for (const QString& url : screen->decodedRadarFrames())
    EXPECT_TRUE(url == screen->radarFrames()[0].url || url == screen->radarFrames()[1].url)
        << url.toStdString();
  // ...and one at the newest follows the newest.
  refreshTo(9);
  EXPECT_EQ(screen->radarIndex(), 8);

  // The loop steps every 600 ms and wraps; the slider stops it.
  screen->toggleRadarPlay();
  EXPECT_TRUE(screen->radarPlaying());
  EXPECT_EQ(screen->radarPlayButton()->toolTip(), QStringLiteral("Pozastavit"));
  // The steps below add up to 2.4 s, well inside the 90 s refresh period, so no refresh changes
  // the frames while the loop is checked.
  pageWaits.advance(599ms);
  EXPECT_EQ(screen->radarIndex(), 8);
  pageWaits.advance(1ms);
  // From index 8, the last of nine frames, the next step goes to 0.
  EXPECT_EQ(screen->radarIndex(), 0);
  pageWaits.advance(600ms);
  EXPECT_EQ(screen->radarIndex(), 1);
  screen->radarSlider()->setValue(5);
  EXPECT_FALSE(screen->radarPlaying());
  EXPECT_EQ(screen->radarIndex(), 5);
  // Long enough for two steps of the loop, so a loop that had not really stopped would move the
  // index away from 5.
  pageWaits.advance(1200ms);
  EXPECT_EQ(screen->radarIndex(), 5);

  // One frame: nothing to play.
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, false);
  EXPECT_FALSE(screen->radarControl()->isVisibleTo(screen));
  EXPECT_TRUE(screen->shownImages().isEmpty());
  EXPECT_TRUE(screen->decodedRadarFrames().isEmpty()) << "nothing decoded stays for a hidden radar";
  server.scriptNext(devserver::Method::Get, listing, listingOf(1));
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, true);
  ASSERT_TRUE(waitFor([&] { return screen->radarFrames().size() == 1; }));
  EXPECT_FALSE(screen->radarPlayButton()->isEnabled());
  // Must have no effect with one frame, even when called directly and not through the disabled
  // button.
  screen->toggleRadarPlay();
  EXPECT_FALSE(screen->radarPlaying());
  EXPECT_EQ(screen->radarSlider()->tickPosition(), QSlider::NoTicks);
}

// The overlay goes off while the listing is still being answered. The late answer must not bring
// the frames or the control back.
TEST_F(ExplorerScreenTest, RadarDisabledDuringItsFirstLoadStaysOff) {
  openStarted();
  server.holdAnswers(ChmiRadarService::kListingPath);
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, true);
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, false);
  server.releaseHeld();
  QTest::qWait(100);
  EXPECT_TRUE(screen->radarFrames().isEmpty());
  EXPECT_FALSE(screen->radarLoading());
  EXPECT_FALSE(screen->radarControl()->isVisibleTo(screen));
  // Its refresh timer went with it.
  pageWaits.advance(180s);
  QTest::qWait(50);
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), ChmiRadarService::kListingPath), 1);
}

TEST_F(ExplorerScreenTest, OfflineThePageOpensFromCachedTilesAndKeepsItsLabel) {
  openStarted();
  MapView* map = screen->mapView();
  ASSERT_TRUE(waitFor([&] { return screen->locationLabel().has_value(); }));
  // Nothing is pending before the first tile is asked for either, so the wait needs both
  // conditions. The second visit depends on these tiles being stored.
  ASSERT_TRUE(waitFor([&] { return map->requestedTiles() > 0 && map->pendingTiles() == 0; }));
  const QString label = *screen->locationLabel();
  server.stop();
  // A tiny move is enough to start the label's rest. The lookup then fails against the stopped
  // server, and the old text has to stay.
  map->moveTo({49.8001, 15.5001});
  pageWaits.advance(1s);
  QTest::qWait(200);
  EXPECT_EQ(screen->locationLabel(), label);
  screen->toggleOverlay(ExplorerOverlay::chmiRadar, true);
  ASSERT_TRUE(waitFor([&] { return !screen->radarLoading(); }));
  EXPECT_EQ(screen->radarLabel(), QStringLiteral("Radar nedostupný"));
  EXPECT_TRUE(screen->radarProgress()->isVisibleTo(screen));
  EXPECT_EQ(SnackBarHost::of(&window)->current(), nullptr);
  // A new visit: every tile of the view comes from the disk.
  close();
  openStarted();
  map = screen->mapView();
  // With the server stopped the tiles can come just from the cache. The new page opens at the same
  // default centre and zoom as the first, so its view is the one already stored.
  ASSERT_TRUE(waitFor([&] { return map->requestedTiles() > 0 && map->pendingTiles() == 0; }));
  const geo::Camera camera = map->camera();
  // Works out the tile under the centre at zoom 15 to check the cache by address, apart from what
  // the map itself reports.
  const geo::TileIndex centre =
      CachedNetworkTileProvider::toTile(15, camera.center.lat, camera.center.lng);
  EXPECT_TRUE(tiles->contains(tileSourceOf(MapLayer::osm).urlFor(centre.x, centre.y, 15)));
  EXPECT_EQ(SnackBarHost::of(&window)->current(), nullptr);
}
