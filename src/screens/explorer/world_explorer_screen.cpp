/*
 * Runs the world map page: the constructor builds the widgets once, and refresh brings them up to
 * date whenever the provider reports a change. The parts that are costly to redraw first compare a
 * signature of what is shown. Base layer, overlays, following and rotation mode are kept by the
 * page, while tracking, trails and cells come from the provider. Waiting work runs in coroutines
 * that hold the page weakly and carry a ticket or run number, so an overtaken one ends without
 * effect. Start-up has to finish the provider's init before compass, tracking, sync and points of
 * interest begin.
 */
#include "screens/explorer/world_explorer_screen.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/map_tile_config.h"
#include "l10n/app_localizations.h"
#include "models/explorer/explorer_models.h"
#include "navigation/router.h"
#include "platform/http/http_client.h"
#include "platform/image_cache/image_cache.h"
#include "providers/explorer/world_explorer_provider.h"
#include "services/explorer/cached_network_tile_provider.h"
#include "services/watch/wear_bridge.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/friend_markers.h"
#include "widgets/explorer/layer_picker.h"
#include "widgets/explorer/map_round_button.h"
#include "widgets/explorer/world_explorer_banners.h"
#include "widgets/explorer/world_explorer_stats_bar.h"

namespace world_explorer_screen_detail {

using namespace std::chrono_literals;

// A drag changes the camera many times; waiting for this rest turns the whole drag into one
// geocoder request instead of one for each step.
constexpr auto kLabelRest = 1000ms;
constexpr auto kRadarStep = 600ms;
constexpr auto kRadarRefresh = 90s;
constexpr int kSnackFriendMs = 2000;

// The literals hold Czech letters in UTF-8, so they must be read with fromUtf8; a Latin-1 reading
// would garble them.
QString explorerText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

geo::LatLng latLng(GeoPoint point) { return {point.lat, point.lng}; }

QList<geo::LatLng> ring(const QList<GeoPoint>& points) {
  QList<geo::LatLng> out;
  out.reserve(points.size());
  for (const GeoPoint& point : points) out << latLng(point);
  return out;
}

// The own position: a blue disc in a white ring over a faint shadow, turned against the map so
// that it keeps its place on the screen whatever the map's rotation.
class PositionMarkerView : public QWidget {
 public:
  // The turn is in degrees, as QPainter::rotate takes it, and refreshMarkers passes the map's
  // rotation negated: a map turned by 30 gets a marker turned by -30. The view is never updated in
  // place; a new turn changes the marker signature and a new view is made.
  explicit PositionMarkerView(double turn) {
    setFixedSize(32, 32);
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty("turn", turn);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const QPointF c(w / 2, w / 2);
    // Moving the origin to the centre and back makes the rotation turn about the middle instead of
    // the top left corner. On a round disc only the shadow, set off by 1.5, shows the turn.
    p.translate(c);
    p.rotate(property("turn").toDouble());
    p.translate(-c);
    // At 32 pixels the radius is 14. The white ring's pen reaches 1.25 further, to 15.25, and the
    // shadow's lower edge 15.5 from the centre, so both stay within the half width of 16.
    const double r = w / 2 - 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x42));
    p.drawEllipse(c + QPointF(0, 1.5), r, r);
    p.setBrush(QColor(0x21, 0x96, 0xF3));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
  }
};

// The radar time control's card.
class RadarCard : public QFrame {
 public:
  RadarCard() {
    setObjectName(QStringLiteral("radarTimeControl"));
    setProperty("role", QStringLiteral("card"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is read at each paint, so the card follows a theme change with its next repaint.
    p.setBrush(Theme::instance().colors().surfaceContainer);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// Pads with a leading zero: 7 becomes "07", 12 stays "12".
QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A frame is known by its url, which is also the key of its decoded image in _radarImages.
bool listsFrame(const QList<ChmiRadarFrame>& frames, const QString& url) {
  return std::any_of(frames.begin(), frames.end(),
                     [&url](const ChmiRadarFrame& frame) { return frame.url == url; });
}

}  // namespace world_explorer_screen_detail

using namespace world_explorer_screen_detail;

QString mapRotationModeText(MapRotationMode mode) {
  return mode == MapRotationMode::compass ? QStringLiteral("_MapRotationMode.compass")
                                          : QStringLiteral("_MapRotationMode.northUp");
}

QColor explorerModeColor(const QString& mode, double opacity) {
  QColor color(0x9E, 0x9E, 0x9E);
  if (mode == QLatin1String("walk")) color = QColor(0x4C, 0xAF, 0x50);
  if (mode == QLatin1String("run")) color = QColor(0xFF, 0xB3, 0x00);
  if (mode == QLatin1String("vehicle")) color = QColor(0x5C, 0x6B, 0xC0);
  const double alpha = std::isfinite(opacity) ? std::round(opacity * 255) : 0;
  color.setAlpha(int(std::clamp(alpha, 0.0, 255.0)));
  return color;
}

// The zoom picks one group of keys, and within it the first key present wins, so a village goes
// before a town. There is no falling back to a coarser group: at zoom 13 an address holding
// nothing but a country gives no name, and the caller then keeps the label it has.
std::optional<QString> explorerPlaceName(const QHash<QString, QString>& address, double zoom) {
  QStringList keys;
  if (zoom >= 12) {
    keys = {"village", "town", "city", "municipality"};
  } else if (zoom >= 7) {
    keys = {"county", "state_district", "state"};
  } else {
    keys = {"country"};
  }
  for (const QString& key : keys)
    if (address.contains(key)) return address.value(key);
  return std::nullopt;
}

// The date is added only when the frame's local day differs from today's. Ten minutes after
// midnight on 2 May, a frame from 23:55 the evening before reads "1.5. 23:55", while one from
// 00:05 reads "00:05".
QString explorerRadarTimeLabel(const QDateTime& frameUtc, const QDateTime& now) {
  const QDateTime local = frameUtc.toLocalTime();
  const QString time = two(local.time().hour()) + u':' + two(local.time().minute());
  if (local.date() == now.toLocalTime().date()) return time;
  return QStringLiteral("%1.%2. %3").arg(local.date().day()).arg(local.date().month()).arg(time);
}

// The functions that ask the provider hold it weakly, so a call after its end answers false, empty
// or nothing instead of reading freed memory.
WorldExplorerScreen::Services WorldExplorerScreen::Services::system(
    WorldExplorerProvider* explorer) {
  Services s;
  QPointer<WorldExplorerProvider> holder(explorer);
  s.sync = [holder]() -> QCoro::Task<bool> {
    if (!holder) co_return false;
    const bool ok = co_await holder->syncAll();
    co_return ok;
  };
  s.isSyncing = [holder] { return holder && holder->isSyncing(); };
  s.waypointSyncMessage = [holder] {
    return holder ? holder->waypointSyncMessage() : std::optional<QString>();
  };
  s.regionProgress = [holder] {
    QList<RegionShare> regions;
    if (holder)
      for (const ExplorerRegionProgress& row : holder->regionProgress())
        regions << RegionShare{row.name, row.percent};
    return regions;
  };
  // The views in these markers are made on each call and belong to the caller, who has to hand
  // them to the map or delete them. The tap text stays empty, so the page's markerTapped handler
  // shows no snack for them; the builder gets `show` instead.
  s.friendMarkers = [holder](std::function<void(const QString&)> show) {
    QList<FriendMarker> markers;
    if (!holder) return markers;
    for (MapMarker& marker : friend_markers::buildFriendMarkers(
             holder->incomingPositions(), holder->incomingServerTime(), std::move(show)))
      markers << FriendMarker{marker, QString()};
    return markers;
  };
  s.peerTrackingActive = [holder] { return holder && holder->peerTrackingActive(); };
  // A desktop has no watch: the question is asked and nothing answers.
  s.watchRecording = []() -> QCoro::Task<std::optional<bool>> {
    co_await WearBridge::queryWatchTrackingStatus();
    co_return std::nullopt;
  };
  s.lastKnownPosition = [holder]() -> QCoro::Task<std::optional<GeoPoint>> {
    if (!holder || !holder->lastPosition()) co_return std::nullopt;
    co_return GeoPoint{holder->lastPosition()->latitude, holder->lastPosition()->longitude};
  };
  s.push = [](const QString& location) { pushTo(location); };
  return s;
}

WorldExplorerScreen::WorldExplorerScreen(WorldExplorerProvider* explorer, Services services,
                                         QWidget* parent)
    : QWidget(parent), _explorer(explorer), _services(std::move(services)) {
  setObjectName(QStringLiteral("WorldExplorerScreen"));
  // Whatever the caller left unset is taken from the system services, so a single function can be
  // replaced and the rest kept. All must be filled before retranslate at the end of the
  // constructor: its refresh calls isSyncing, peerTrackingActive and friendMarkers, and calling an
  // empty std::function throws.
  const Services defaults = Services::system(explorer);
  if (!_services.sync) _services.sync = defaults.sync;
  if (!_services.isSyncing) _services.isSyncing = defaults.isSyncing;
  if (!_services.waypointSyncMessage) _services.waypointSyncMessage = defaults.waypointSyncMessage;
  if (!_services.regionProgress) _services.regionProgress = defaults.regionProgress;
  if (!_services.friendMarkers) _services.friendMarkers = defaults.friendMarkers;
  if (!_services.peerTrackingActive) _services.peerTrackingActive = defaults.peerTrackingActive;
  if (!_services.watchRecording) _services.watchRecording = defaults.watchRecording;
  if (!_services.lastKnownPosition) _services.lastKnownPosition = defaults.lastKnownPosition;
  if (!_services.push) _services.push = defaults.push;
  // The label's rest, the delays of the points of interest and both radar loops wait through this
  // one function, so a supplied wait governs the timing of them all.
  _wait = _services.wait ? _services.wait : ownedTimedWait(this);

  http::ClientOptions geocoding;
  geocoding.connectTimeout = 5s;
  geocoding.receiveTimeout = 5s;
  geocoding.answerDeadline = 10s;
  geocoding.headers.set("User-Agent", "app.orvik.client");
  // No base address is given here; updateLocationLabel sets it before each request.
  _geocoder = std::make_unique<http::HttpClient>(geocoding);
  _radarService = std::make_unique<ChmiRadarService>();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // App bar.
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 6, 8, 6);
  bar->setSpacing(4);
  bar->addWidget(new BackButton(this));
  _title = new QLabel(this);
  _title->setObjectName(QStringLiteral("explorerTitle"));
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  _title->setMinimumWidth(60);
  bar->addWidget(_title, 1);
  _syncSpinner = new ProgressRing(20, this);
  _syncSpinner->setObjectName(QStringLiteral("syncSpinner"));
  _syncSpinner->hide();
  bar->addWidget(_syncSpinner);
  _sync = new QToolButton(this);
  _sync->setObjectName(QStringLiteral("explorerSync"));
  connect(_sync, &QToolButton::clicked, this,
          [this] { spawn(runSync(true), QStringLiteral("WorldExplorerScreen.sync")); });
  bar->addWidget(_sync);
  _tracking = new QToolButton(this);
  _tracking->setObjectName(QStringLiteral("explorerTracking"));
  connect(_tracking, &QToolButton::clicked, this, [this] {
    if (!_explorer) return;
    if (_explorer->isTracking()) {
      spawn(_explorer->stopTracking(), QStringLiteral("WorldExplorerProvider.stopTracking"));
    } else {
      spawn(_explorer->startTracking(), QStringLiteral("WorldExplorerProvider.startTracking"));
    }
  });
  bar->addWidget(_tracking);
  _menuButton = new QToolButton(this);
  _menuButton->setObjectName(QStringLiteral("explorerMenu"));
  _menuButton->setPopupMode(QToolButton::InstantPopup);
  _menu = new QMenu(_menuButton);
  _menuButton->setMenu(_menu);
  bar->addWidget(_menuButton);
  column->addLayout(bar);

  // The map and what floats over it.
  _stack = new QWidget(this);
  _stack->setObjectName(QStringLiteral("explorerMapArea"));
  // The parts over the map are in no layout, so the page watches this area's size itself and
  // places them in placeOverlays.
  _stack->installEventFilter(this);
  column->addWidget(_stack, 1);
  _map = new MapView(_stack);
  _map->setObjectName(QStringLiteral("explorerMap"));
  // The default place is the fallback when the provider has no position yet. Both moves come
  // before cameraChanged is connected below: onCameraChanged would otherwise start label and point
  // loads and touch buttons that do not exist yet.
  _map->moveTo({kDefaultLat, kDefaultLng}, kStartZoom);
  if (_explorer && _explorer->currentPosition())
    _map->moveTo(latLng(*_explorer->currentPosition()), kStartZoom);
  connect(_map, &MapView::cameraChanged, this, &WorldExplorerScreen::onCameraChanged);
  connect(_map, &MapView::tapped, this, &WorldExplorerScreen::onMapTap);
  connect(_map, &MapView::longPressed, this, &WorldExplorerScreen::onMapLongPress);
  connect(_map, &MapView::mapReady, this, [this] { poiMapReady(); });
  connect(_map, &MapView::markerTapped, this, [this](const QString& key) {
    // The key's prefix decides the order of handling. Points of interest are taken first, then the
    // map tools may claim the tap, and what remains is a friend's text or a waypoint's sheet.
    if (key.startsWith(u"poi:")) return onPoiMarkerTapped(key);
    if (takeMapToolMarkerTap(key)) return;
    if (!_friendTexts.value(key).isEmpty()) showSnack(_friendTexts.value(key), kSnackFriendMs);
    if (key.startsWith(u"waypoint:"))
      spawn(showWaypointSheet(key), QStringLiteral("WorldExplorerScreen.waypoint"),
            ErrorKind::caught);
  });

  // The floating parts stand over the map by design.
  _buttonColumn = new QWidget(_stack);
  _buttonColumn->setProperty("overlay", true);
  auto* buttons = new QVBoxLayout(_buttonColumn);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  _compass = new MapRoundButton(QStringLiteral("explore"), 26, _buttonColumn);
  _compass->setObjectName(QStringLiteral("compassButton"));
  connect(_compass, &QAbstractButton::clicked, this, [this] { toggleRotationMode(); });
  _layers = new LayerPickerButton(_buttonColumn);
  _layers->setObjectName(QStringLiteral("layerPickerButton"));
  connect(_layers, &QAbstractButton::clicked, this,
          [this] { spawn(openLayerPicker(), QStringLiteral("WorldExplorerScreen.layers")); });
  _trails = new MapRoundButton(QStringLiteral("route"), 24, _buttonColumn);
  _trails->setObjectName(QStringLiteral("trailsToggleButton"));
  connect(_trails, &QAbstractButton::clicked, this, [this] {
    // Nothing is redrawn here. The provider holds the setting, and the button and the lines follow
    // when refresh reads it again.
    if (_explorer) _explorer->setShowHistoricalTrails(!_explorer->showHistoricalTrails());
  });
  for (QWidget* button : {static_cast<QWidget*>(_compass), static_cast<QWidget*>(_layers),
                          static_cast<QWidget*>(_trails)})
    buttons->addWidget(button);
  addMapToolButtons(buttons);

  _bottom = new QWidget(_stack);
  _bottom->setProperty("overlay", true);
  _bottomColumn = new QVBoxLayout(_bottom);
  _bottomColumn->setContentsMargins(0, 0, 0, 0);
  _bottomColumn->setSpacing(0);
  _radarCard = new RadarCard;
  auto* radarRow = new QHBoxLayout(_radarCard);
  radarRow->setContentsMargins(8, 4, 12, 4);
  radarRow->setSpacing(8);
  _radarPlay = new QToolButton(_radarCard);
  _radarPlay->setObjectName(QStringLiteral("radarPlay"));
  connect(_radarPlay, &QToolButton::clicked, this, [this] { toggleRadarPlay(); });
  radarRow->addWidget(_radarPlay);
  _radarSlider = new QSlider(Qt::Horizontal, _radarCard);
  _radarSlider->setObjectName(QStringLiteral("radarSlider"));
  _radarSlider->setAccessibleName(QStringLiteral("Radar"));
  _radarSlider->setMinimumHeight(32);
  connect(_radarSlider, &QSlider::valueChanged, this, [this](int value) {
    // A value equal to the shown frame is no choice. Any other one comes from the user, since
    // refreshRadarControl moves the slider with its signals blocked.
    if (value != _radarIndex) chooseRadarFrame(value);
  });
  radarRow->addWidget(_radarSlider, 1);
  _radarBusy = new QProgressBar(_radarCard);
  _radarBusy->setObjectName(QStringLiteral("radarBusy"));
  // An empty range makes QProgressBar show a moving busy bar instead of a share; it takes the
  // slider's place while there are no frames.
  _radarBusy->setRange(0, 0);
  _radarBusy->setTextVisible(false);
  _radarBusy->setMaximumHeight(6);
  radarRow->addWidget(_radarBusy, 1);
  _radarIcon = new QLabel(_radarCard);
  _radarIcon->setFixedSize(18, 18);
  radarRow->addWidget(_radarIcon);
  _radarText = new QLabel(_radarCard);
  _radarText->setObjectName(QStringLiteral("radarLabel"));
  _radarText->setFont(Theme::font(TextStyle::LabelLarge));
  radarRow->addWidget(_radarText);
  auto* radarBox = new QHBoxLayout;
  radarBox->setContentsMargins(12, 0, 12, 8);
  radarBox->addWidget(_radarCard);
  _bottomColumn->addLayout(radarBox);
  _radarCard->hide();
  _centre = new QToolButton(_bottom);
  _centre->setObjectName(QStringLiteral("centreButton"));
  _centre->setProperty("variant", QStringLiteral("fab"));
  _centre->setFixedSize(40, 40);
  connect(_centre, &QToolButton::clicked, this, [this] { centerOnPosition(); });
  auto* centreRow = new QHBoxLayout;
  centreRow->setContentsMargins(0, 0, 12, 8);
  centreRow->addStretch(1);
  centreRow->addWidget(_centre);
  _bottomColumn->addLayout(centreRow);
  _statsBar = new WorldExplorerStatsBar(_bottom);
  addLiveElevationPanel();
  _bottomColumn->addWidget(_statsBar);

  _banners = new QWidget(_stack);
  _banners->setObjectName(QStringLiteral("explorerBanners"));
  _banners->setProperty("overlay", true);
  _bannerColumn = new QVBoxLayout(_banners);
  _bannerColumn->setContentsMargins(0, 0, 0, 0);
  _bannerColumn->setSpacing(0);
  _banners->installEventFilter(this);
  _bottom->installEventFilter(this);

  // The page is the connection's context, so the notices stop with it although the provider lives
  // on.
  if (_explorer) connect(_explorer, &ChangeNotifier::changed, this, [this] { refresh(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { retranslate(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          &WorldExplorerScreen::onLifecycleChanged);
  // These three calls need every widget above to exist: retranslate ends in a full refresh, which
  // fills the buttons, bars and banners and places them.
  applyGestures();
  refreshTileLayers();
  retranslate();

  QPointer<WorldExplorerScreen> self(this);
  // Start-up begins on a later turn of the event loop, once the constructor has returned and the
  // page is complete.
  QTimer::singleShot(0, this, [self] {
    if (self)
      spawn(self->startUp(), QStringLiteral("WorldExplorerScreen.start"), ErrorKind::caught);
  });
}

WorldExplorerScreen::~WorldExplorerScreen() {
  // Every timer of the page ends with it (the runs' generations move on, the event loop's waits
  // go with their owner); tracking goes on in the holder.
  _labels.supersedeAll();
  ++_poiRun;
  ++_radarPlayRun;
  ++_radarRefreshRun;
  _radarLoads.supersedeAll();
  endMapTools();
  // Requests for place names that are still under way have no label left to fill.
  _geocoder->abortAll();
  // The provider, not the page, is the timer's context: a timer bound to the dying page would be
  // dropped and the compass would go on running. The weak pointer covers a provider that ends
  // before the timer fires.
  if (WorldExplorerProvider* explorer = _explorer) {
    QPointer<WorldExplorerProvider> holder(explorer);
    QTimer::singleShot(0, explorer, [holder] {
      if (holder) holder->stopCompass();
    });
  }
}

// --- start-up and lifecycle ---

QCoro::Task<void> WorldExplorerScreen::startUp() {
  // Page and provider may both be destroyed during any co_await, so they are held weakly and
  // tested again after each one before a member is used.
  QPointer<WorldExplorerScreen> self(this);
  QPointer<WorldExplorerProvider> explorer = _explorer;
  if (!explorer) co_return;
  co_await explorer->init();
  if (!self || !explorer) co_return;
  explorer->startCompass();
  // The service is copied into the coroutine's own frame. A lambda that is a coroutine reads its
  // captures from the function object, and the one in _services would vanish with the page during
  // the wait. runSync and showLastKnownPosition copy theirs for the same reason.
  auto askWatch = _services.watchRecording;
  const std::optional<bool> recording = co_await askWatch();
  if (!self || !explorer) co_return;
  // The answer has three states. No answer compares unequal to true, so the phone tracks unless
  // the watch clearly says that it is recording.
  if (recording == true) {
    // The watch records: the phone does not track as well.
    spawn(showLastKnownPosition(), QStringLiteral("WorldExplorerScreen.lastKnown"),
          ErrorKind::caught);
  } else {
    spawn(startTrackingAndCheck(), QStringLiteral("WorldExplorerScreen.tracking"));
  }
  // Tracking was spawned and not awaited, so this quiet sync and the first load of points do not
  // depend on how long it takes to get a position.
  spawn(runSync(false), QStringLiteral("WorldExplorerScreen.sync"));
  startPoiAfterOpening();
}

QCoro::Task<void> WorldExplorerScreen::startTrackingAndCheck() {
  QPointer<WorldExplorerScreen> self(this);
  QPointer<WorldExplorerProvider> explorer = _explorer;
  co_await explorer->startTracking();
  if (!self || !explorer) co_return;
  // Without a position source there is nothing to track in the background either.
  if (explorer->trackingError()) {
    // With no position to name, the label is asked for the default place, and the question about
    // background permission is left out.
    const geo::LatLng labelAt{kDefaultLat, kDefaultLng};
    spawn(showPlaceAt(labelAt, kStartZoom), QStringLiteral("WorldExplorerScreen.label"),
          ErrorKind::caught);
    co_return;
  }
  const std::optional<GeoPoint> at = explorer->currentPosition();
  // A user who dragged the map while tracking started keeps that view. The move comes before the
  // label request: a camera change takes a label ticket of its own, and showPlaceAt has to take
  // the later one for its answer to count.
  if (at && _followPosition) _map->moveTo(latLng(*at), kStartZoom);
  const geo::LatLng labelAt = at ? latLng(*at) : geo::LatLng{kDefaultLat, kDefaultLng};
  spawn(showPlaceAt(labelAt, kStartZoom), QStringLiteral("WorldExplorerScreen.label"),
        ErrorKind::caught);
  const bool granted = co_await explorer->checkBackgroundGpsGranted();
  if (!self) co_return;
  if (!granted) {
    // The flag also arms onLifecycleChanged, which asks for the permission again each time the
    // application becomes active.
    _showBackgroundGpsWarning = true;
    refreshBanners();
  }
}

QCoro::Task<void> WorldExplorerScreen::showLastKnownPosition() {
  QPointer<WorldExplorerScreen> self(this);
  auto lastKnown = _services.lastKnownPosition;
  std::optional<GeoPoint> at;
  try {
    at = co_await lastKnown();
  } catch (const std::exception&) {
    // Not knowing where we were is no failure worth a word.
    co_return;
  }
  if (!self || !at) co_return;
  // As in startTrackingAndCheck, the map moves only while it still follows, but the label names
  // the known position either way.
  if (_followPosition) _map->moveTo(latLng(*at), kStartZoom);
  co_await showPlaceAt(latLng(*at), kStartZoom);
}

void WorldExplorerScreen::onLifecycleChanged(Qt::ApplicationState state) {
  // Coming back to the application is the moment when the permission may have been granted in the
  // system's settings. Without a warning to take down there is nothing to ask.
  if (state != Qt::ApplicationActive || !_showBackgroundGpsWarning) return;
  spawn(checkGrantedOnResume(), QStringLiteral("WorldExplorerScreen.resume"), ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerScreen::checkGrantedOnResume() {
  QPointer<WorldExplorerScreen> self(this);
  QPointer<WorldExplorerProvider> explorer = _explorer;
  if (!explorer) co_return;
  const bool granted = co_await explorer->checkBackgroundGpsGranted();
  // A refusal leaves the warning standing; this path can only remove it.
  if (!self || !granted) co_return;
  _showBackgroundGpsWarning = false;
  refreshBanners();
}

// With `report` false, as at start-up, the run updates the app bar but shows no message. The sync
// button passes true.
QCoro::Task<void> WorldExplorerScreen::runSync(bool report) {
  QPointer<WorldExplorerScreen> self(this);
  auto sync = _services.sync;
  refreshAppBar();
  bool ok = false;
  try {
    ok = co_await sync();
  } catch (const std::exception&) {
    // An exception counts as a failed sync and goes no further, so the app bar below is still
    // brought back to its resting state.
    ok = false;
  }
  if (!self) co_return;
  // The state is asked anew after the run, which brings the button back and hides the spinner once
  // the service no longer reports a sync.
  refreshAppBar();
  if (!report) co_return;
  QString text = ok ? explorerText("Synchronizace dokončena", "Sync complete")
                    : explorerText("Synchronizace selhala", "Sync failed");
  // The waypoint exchange's own word, whatever the run's outcome.
  if (const std::optional<QString> message = _services.waypointSyncMessage())
    text += u'\n' + *message;
  SnackBarHost::of(this)->hideCurrent();
  showSnack(text, 4000);
}

void WorldExplorerScreen::showSnack(const QString& text, int ms) {
  SnackBarOptions options;
  options.text = text;
  options.duration = std::chrono::milliseconds(ms);
  SnackBarHost::of(this)->show(options);
}

// --- the place label ---

QCoro::Task<void> WorldExplorerScreen::showPlaceAt(geo::LatLng point, double zoom) {
  // Taking a ticket overtakes any label still waiting or being asked for, and this request goes
  // out without the one second rest.
  const LatestRequest::Ticket ticket = _labels.start();
  co_await updateLocationLabel(ticket, point, zoom);
}

QCoro::Task<void> WorldExplorerScreen::updateLocationLabel(LatestRequest::Ticket ticket,
                                                           geo::LatLng point, double zoom) {
  QPointer<WorldExplorerScreen> self(this);
  // Set before each request, so that a changed service address takes effect on a page that is
  // already open.
  _geocoder->setBaseUrl(map_tile_config::baseFor(map_tile_config::OutsideService::geocoder));
  const QString path = QStringLiteral("/reverse");
  // The zoom sent is fixed at 18 whatever the map shows. The map's own zoom is used later, in
  // explorerPlaceName, to pick the part of the address that fits the view.
  const QList<std::pair<QString, QString>> query = {
      {QStringLiteral("format"), QStringLiteral("json")},
      {QStringLiteral("lat"), QString::number(point.lat, 'g', 12)},
      {QStringLiteral("lon"), QString::number(point.lng, 'g', 12)},
      {QStringLiteral("zoom"), QStringLiteral("18")},
      {QStringLiteral("accept-language"), QStringLiteral("cs")}};
  http::HttpResponse response;
  try {
    response = co_await _geocoder->get(path, query);
  } catch (const std::exception&) {
    // The label stays as it was; a place name is not worth an error.
    co_return;
  }
  // The camera moved on while this place was asked for: the newer camera's answer names it.
  if (!self || !_labels.isLatest(ticket)) co_return;
  // An answer that is no object, or has no address object, leaves the label alone. The checks come
  // before the values are read, because reading a JSON value as the wrong type throws.
  if (!response.data.is_object()) co_return;
  const auto address = response.data.find("address");
  if (address == response.data.end() || !address->is_object()) co_return;
  // Only text values are kept, since every key that explorerPlaceName looks for is shown as it
  // stands.
  QHash<QString, QString> names;
  for (auto it = address->begin(); it != address->end(); ++it)
    if (it.value().is_string())
      names.insert(QString::fromStdString(it.key()),
                   QString::fromStdString(it.value().get<std::string>()));
  const std::optional<QString> place = explorerPlaceName(names, zoom);
  if (!place) co_return;
  _placeName = *place;
  refreshStatsBar();
}

// Without a place name there is no label. The first region whose name matches, ignoring case, adds
// its rounded share: 12.6 gives "name · 13 %". A place without a matching region is shown by its
// name alone.
std::optional<QString> WorldExplorerScreen::locationLabel() const {
  if (!_placeName) return std::nullopt;
  // The region's share is read at each showing: it may arrive (the open's sync) after the place.
  QString label = *_placeName;
  for (const RegionShare& region : _services.regionProgress()) {
    if (region.name.compare(*_placeName, Qt::CaseInsensitive) == 0) {
      label += QStringLiteral(" · %1 %").arg(qint64(std::llround(region.percent)));
      break;
    }
  }
  return label;
}

QCoro::Task<void> WorldExplorerScreen::labelAfterRest(LatestRequest::Ticket ticket,
                                                      geo::LatLng point, double zoom) {
  // The ticket was taken before the wait, in onCameraChanged, so each further camera change makes
  // this one stale. The test after the wait saves the request; updateLocationLabel tests again
  // after the answer, since the camera may move in between.
  QPointer<WorldExplorerScreen> self(this);
  co_await _wait(kLabelRest);
  if (!self || !_labels.isLatest(ticket)) co_return;
  co_await updateLocationLabel(ticket, point, zoom);
}

// --- the camera ---

void WorldExplorerScreen::onCameraChanged(const geo::Camera& camera, CameraChangeSource source) {
  // Only a gesture ends following. If the page's own moves did so too, the first move made by
  // followIfNeeded would switch following off.
  if (isGesture(source) && _followPosition) {
    _followPosition = false;
    refreshButtons();
  }
  // The compass icon and the own position marker are both drawn against the map's rotation, so a
  // new angle redraws them. Plain panning and zooming skip this.
  if (camera.rotation != _mapRotation) {
    _mapRotation = camera.rotation;
    refreshButtons();
    refreshMarkers();
  }
  // The ticket is taken at once and not after the rest, which makes the last of many camera
  // changes the only one to reach the geocoder.
  const LatestRequest::Ticket ticket = _labels.start();
  spawn(labelAfterRest(ticket, camera.center, camera.zoom),
        QStringLiteral("WorldExplorerScreen.label"), ErrorKind::caught);
  poiCameraMoved();
}

void WorldExplorerScreen::centerOnPosition() {
  // Without a position the press does nothing, and following stays as it was.
  if (!_explorer || !_explorer->currentPosition()) return;
  _map->moveTo(latLng(*_explorer->currentPosition()));
  _followPosition = true;
  refreshButtons();
}

void WorldExplorerScreen::toggleRotationMode() {
  if (_rotationMode == MapRotationMode::compass) {
    _rotationMode = MapRotationMode::northUp;
    // The stored angle is set here as well, so that the refreshes below already draw the compass
    // icon and the own marker upright.
    _map->rotateTo(0);
    _mapRotation = 0;
  } else {
    _rotationMode = MapRotationMode::compass;
  }
  applyGestures();
  refreshButtons();
  refreshMarkers();
}

void WorldExplorerScreen::applyGestures() {
  // Starts from the full set each time, so leaving compass mode gives the rotate gesture back.
  // _rotationMode has to be changed before this is called.
  MapGestures gestures = kAllMapGestures;
  if (_rotationMode == MapRotationMode::compass) gestures &= ~MapGestures(MapGesture::rotate);
  _map->setGestures(gestures);
}

void WorldExplorerScreen::followIfNeeded() {
  if (!_explorer || !_followPosition) return;
  const std::optional<GeoPoint> at = _explorer->currentPosition();
  // The provider also reports changes that have nothing to do with the position. An unchanged
  // position does not move the map again.
  if (!at || at == _lastCenteredPosition) return;
  _lastCenteredPosition = at;
  QPointer<WorldExplorerScreen> self(this);
  const GeoPoint target = *at;
  // Moving the map reports a camera change, which refreshes buttons and markers; putting it off
  // keeps that from running inside the refresh that called this. Following is tested again because
  // a gesture may end it in the meantime.
  QTimer::singleShot(0, this, [self, target] {
    if (self && self->_followPosition) self->_map->moveTo(latLng(target));
  });
}

// --- layers ---

QCoro::Task<void> WorldExplorerScreen::openLayerPicker() {
  QPointer<WorldExplorerScreen> self(this);
  auto onBase = [self](MapLayer layer) {
    if (self) self->chooseBaseLayer(layer);
  };
  auto onOverlay = [self](ExplorerOverlay overlay, bool on) {
    if (self) self->toggleOverlay(overlay, on);
  };
  co_await showLayerPicker(this, _baseLayer, _overlays, onBase, onOverlay);
}

void WorldExplorerScreen::chooseBaseLayer(MapLayer layer) {
  _baseLayer = layer;
  refreshTileLayers();
  refreshButtons();
}

void WorldExplorerScreen::toggleOverlay(ExplorerOverlay overlay, bool enabled) {
  // Removing before adding keeps each overlay in the list once, even when it is switched on twice.
  // The order here does not matter, as refreshTileLayers sorts by drawing order.
  QList<ExplorerOverlay> next = _overlays;
  next.removeAll(overlay);
  if (enabled) next << overlay;
  _overlays = next;
  refreshTileLayers();
  refreshButtons();
  // Comes after _overlays has been updated, because the radar's methods read that list to learn
  // whether the overlay is on.
  if (overlay == ExplorerOverlay::chmiRadar) onRadarToggled(enabled);
}

void WorldExplorerScreen::refreshTileLayers() {
  QList<MapTileLayer> layers;
  const auto provider = [] {
    auto made = std::make_shared<CachedNetworkTileProvider>();
    return made;
  };
  layers << MapTileLayer{mapLayerText(_baseLayer), tileSourceOf(_baseLayer), provider(), 1.0};
  for (ExplorerOverlay overlay : overlaysInDrawingOrder(_overlays)) {
    const std::optional<TileSource> source = tileSourceOf(overlay);
    // An overlay without a tile source adds no tile layer. The radar's picture reaches the map
    // through refreshImages.
    if (!source) continue;
    layers << MapTileLayer{explorerOverlayText(overlay), *source, provider(),
                           explorerOverlayOpacity(overlay)};
  }
  // The same layers keep their loaded tiles (the map keys them); only a change is handed over.
  QStringList before, after;
  // Layers count as equal when key, base address and opacity agree in the same order. A further
  // property that can change while the page is open has to join both loops, or its change would
  // not reach the map.
  for (const MapTileLayer& layer : _shownTiles)
    before << layer.key + layer.source.base + QString::number(layer.opacity);
  for (const MapTileLayer& layer : layers)
    after << layer.key + layer.source.base + QString::number(layer.opacity);
  if (before == after) return;
  _shownTiles = layers;
  _map->setTileLayers(layers);
}

void WorldExplorerScreen::refreshImages() {
  QList<MapImageOverlay> images;
  if (_overlays.contains(ExplorerOverlay::chmiRadar) && !_radarFrames.isEmpty()) {
    // QList::value gives an empty frame for an index out of range, and its image is null as well.
    // The overlay is then simply left out, as it is while the chosen frame's picture is still
    // loading.
    const QString url = _radarFrames.value(_radarIndex).url;
    const QImage image = _radarImages.value(url);
    if (!image.isNull())
      images << MapImageOverlay{image, ChmiRadarService::imageBounds(),
                                explorerOverlayOpacity(ExplorerOverlay::chmiRadar)};
  }
  // Only the step from nothing to nothing is skipped. An empty list after a shown picture must go
  // through, since that is what takes the radar off the map.
  if (images.isEmpty() && _shownImages.isEmpty()) return;
  _shownImages = images;
  _map->setImageOverlays(images);
}

void WorldExplorerScreen::refreshCells() {
  if (!_explorer) return;
  const auto& cells = _explorer->cellPolygons();
  const auto& byMode = _explorer->cellPolygonsByMode();
  // Comparing every polygon at each notice would cost too much, so the list's data address, the
  // counts and the opacity stand for the content. This relies on the provider replacing or growing
  // the list when cells change.
  const CellSignature signature{cells.constData(), cells.size(), byMode.size(),
                                _explorer->hexOpacity()};
  if (signature == _cellSignature) return;
  _cellSignature = signature;
  QList<MapPolygon> polygons;
  // One place more than there are cells, for the fog added at the end.
  polygons.reserve(cells.size() + 1);
  // Modes in a fixed order, so that the same cells always draw alike.
  QStringList modes = byMode.keys();
  modes.sort();
  for (const QString& mode : modes) {
    const QColor fill = explorerModeColor(mode, _explorer->hexOpacity());
    for (const QList<GeoPoint>& boundary : byMode.value(mode))
      polygons << MapPolygon{ring(boundary), {}, fill, {}, 0};
  }
  // The fog is one polygon over the world with a hole for each explored cell. The holes come from
  // the full cell list and not from the modes, so the fog opens wherever a cell is explored. Web
  // Mercator ends near latitude 85.05, so 85 covers practically the whole map.
  MapPolygon fog;
  fog.points = {{85, -180}, {85, 180}, {-85, 180}, {-85, -180}};
  fog.fill = QColor(0, 0, 0, kFogAlpha);
  fog.holes.reserve(cells.size());
  for (const QList<GeoPoint>& boundary : cells) fog.holes << ring(boundary);
  polygons << fog;
  _shownPolygons = polygons;
  ++_polygonUpdates;
  _map->setPolygons(std::move(polygons));
}

void WorldExplorerScreen::refreshLines() {
  // Later lines are listed after earlier ones: past trails first, then the live trail, then the
  // measured line.
  QList<MapPolyline> lines;
  if (_explorer) {
    if (_explorer->showHistoricalTrails()) {
      for (const std::shared_ptr<ExplorerTrail>& trail : _explorer->recentTrails()) {
        if (!trail || trail->pointCount() < 2) continue;
        MapPolyline line;
        // Latitudes and longitudes lie in two separate lists; the shorter one limits the loop, so
        // a trail with uneven lists is never read past an end.
        const qsizetype n = std::min(trail->lats.size(), trail->lngs.size());
        for (qsizetype i = 0; i < n; ++i)
          line.points << geo::LatLng{trail->lats[i], trail->lngs[i]};
        line.color = QColor(0x9C, 0x27, 0xB0, 140);
        line.width = 2;
        lines << line;
      }
    }
    const QList<GeoPoint> live = _explorer->trailPoints();
    if (_explorer->trailEnabled() && live.size() >= 2)
      lines << MapPolyline{ring(live), QColor(0x21, 0x96, 0xF3, 200), 3};
  }
  lines << measureLines();
  // The lines are built anew at each call but handed over only when their number, a point or a
  // colour differs. The size test comes first because the loop indexes both lists.
  bool same = lines.size() == _shownLines.size();
  for (qsizetype i = 0; same && i < lines.size(); ++i)
    same = lines[i].points == _shownLines[i].points && lines[i].color == _shownLines[i].color;
  if (same) return;
  _shownLines = lines;
  _map->setPolylines(lines);
}

void WorldExplorerScreen::refreshMarkers() {
  QPointer<WorldExplorerScreen> self(this);
  // The friends' markers have to be built before the comparison, because their keys, places and
  // texts are part of the signature.
  const QList<FriendMarker> friends = _services.friendMarkers([self](const QString& text) {
    if (self) self->showSnack(text, kSnackFriendMs);
  });
  MarkerSignature signature;
  if (_explorer) signature.position = _explorer->currentPosition();
  // The turn belongs to the signature, so rotating the map replaces the own marker even when
  // nobody has moved. Whatever a marker shows has to be represented here, or its change stays
  // undrawn.
  signature.turn = -_mapRotation;
  signature.waypoints = waypointSignature();
  signature.mapTools = mapToolMarkerSignature();
  for (const FriendMarker& marker : friends)
    signature.friends << marker.marker.key + u'@' +
                             QString::number(marker.marker.point.lat, 'g', 10) + u',' +
                             QString::number(marker.marker.point.lng, 'g', 10) + u'=' +
                             marker.tapText;
  signature.poi = poiMarkerSignature();
  if (_markerSignature == signature) {
    // These views were made only for the comparison and never reached the map. They have no other
    // owner, so leaving them would leak one widget for each friend at every notice.
    for (const FriendMarker& marker : friends) delete marker.marker.view;
    return;
  }
  _markerSignature = signature;
  // Bottom to top: the measured points and the search pin, waypoints, points of interest, then
  // the positions.
  QList<MapMarker> markers = mapToolMarkers();
  markers << waypointMarkers() << poiMapMarkers();
  QStringList keys;
  if (signature.position) {
    MapMarker own;
    own.key = QStringLiteral("ownPosition");
    own.point = latLng(*signature.position);
    own.size = QSize(32, 32);
    own.view = new PositionMarkerView(signature.turn);
    own.view->setObjectName(QStringLiteral("ownPositionMarker"));
    own.accessibleName = explorerText("Moje poloha", "My position");
    // A tap on the own position is a tap on the cell or the point under it.
    own.tappable = false;
    markers << own;
  }
  // Emptied first, so that the key of a friend who no longer shares a position finds no old text
  // when tapped.
  _friendTexts.clear();
  // Shared positions stand topmost.
  for (const FriendMarker& marker : friends) {
    markers << marker.marker;
    _friendTexts.insert(marker.marker.key, marker.tapText);
  }
  for (const MapMarker& marker : markers) keys << marker.key;
  _shownMarkerKeys = keys;
  _map->setMarkers(markers);
}

// --- radar ---

void WorldExplorerScreen::onRadarToggled(bool enabled) {
  if (!enabled) {
    disableRadar();
    return;
  }
  spawn(loadRadarFrames(false), QStringLiteral("WorldExplorerScreen.radar"), ErrorKind::caught);
  // The new number ends any earlier refresh loop. Switched on, off and on again within 90 seconds,
  // the numbers run 1, 2, 3: the first loop wakes, finds 3 instead of 1 and ends, so two loops
  // never keep asking side by side.
  const quint64 run = ++_radarRefreshRun;
  spawn(radarRefreshLoop(run), QStringLiteral("WorldExplorerScreen.radarRefresh"),
        ErrorKind::caught);
}

void WorldExplorerScreen::disableRadar() {
  // Moving the numbers on stops the play loop, the refresh loop and any listing under way.
  // Pictures still loading find the frame list empty and are dropped. toggleOverlay has already
  // removed the radar from _overlays, so the two refreshes at the end hide the card and clear the
  // picture.
  ++_radarPlayRun;
  ++_radarRefreshRun;
  _radarLoads.supersedeAll();
  _radarFrames.clear();
  _radarImages.clear();
  _radarIndex = 0;
  _radarPlaying = false;
  _radarLoading = false;
  refreshRadarControl();
  refreshImages();
}

QCoro::Task<void> WorldExplorerScreen::radarRefreshLoop(quint64 run) {
  QPointer<WorldExplorerScreen> self(this);
  while (true) {
    co_await _wait(kRadarRefresh);
    if (!self || run != _radarRefreshRun) co_return;
    // The load is spawned and not awaited, so a slow listing does not stretch the interval. It
    // runs silently and leaves the loading text alone.
    spawn(loadRadarFrames(true), QStringLiteral("WorldExplorerScreen.radar"), ErrorKind::caught);
  }
}

QCoro::Task<void> WorldExplorerScreen::loadRadarFrames(bool silent) {
  QPointer<WorldExplorerScreen> self(this);
  const LatestRequest::Ticket ticket = _radarLoads.start();
  if (!silent) {
    _radarLoading = true;
    refreshRadarControl();
  }
  QList<ChmiRadarFrame> frames;
  try {
    frames = co_await _radarService->fetchRecentFrames();
  } catch (const std::exception&) {
    // An older listing's failure says nothing of the newer one's.
    if (self && _radarLoads.isLatest(ticket)) {
      // Frames already shown stay after a failure. Only the loading state ends, so a card without
      // frames changes from loading to unavailable.
      _radarLoading = false;
      refreshRadarControl();
    }
    co_return;
  }
  // A listing asked before a newer one (the refresh and a turning on) would bring back frames
  // the newer one dropped.
  if (!self || !_radarLoads.isLatest(ticket) || !_overlays.contains(ExplorerOverlay::chmiRadar))
    co_return;
  // Has to be worked out before the frames are replaced, because it compares the index with the
  // old list. An empty list counts as standing at the newest.
  const bool atNewest = _radarFrames.isEmpty() || _radarIndex >= _radarFrames.size() - 1;
  _radarFrames = frames;
  // A frame the listing no longer names is never shown again: its decoded image goes.
  for (auto it = _radarImages.begin(); it != _radarImages.end();)
    it = listsFrame(frames, it.key()) ? std::next(it) : _radarImages.erase(it);
  for (const ChmiRadarFrame& frame : frames)
    if (!_radarImages.contains(frame.url))
      spawn(fetchRadarImage(frame.url), QStringLiteral("WorldExplorerScreen.radarImage"),
            ErrorKind::caught);
  _radarLoading = false;
  if (frames.isEmpty()) {
    _radarIndex = 0;
  } else if (!silent || atNewest) {
    // Someone watching the newest frame is carried along: at index 5 of 6 frames, a listing of 7
    // moves to 6. Someone at index 2 stays at 2, and index 4 with only 3 frames left is clamped to
    // 2.
    _radarIndex = int(frames.size()) - 1;
  } else {
    _radarIndex = std::clamp(_radarIndex, 0, int(frames.size()) - 1);
  }
  refreshRadarControl();
  refreshImages();
}

// The url is taken by value, because the frame it came from may be gone from the list before the
// download ends.
QCoro::Task<void> WorldExplorerScreen::fetchRadarImage(QString url) {
  QPointer<WorldExplorerScreen> self(this);
  QByteArray bytes;
  try {
    bytes = co_await ImageCache::shared().fetch(QUrl(url));
  } catch (const std::exception&) {
    // A frame that does not load is left out, as a missing tile is.
    co_return;
  }
  // A frame dropped from the listing, or the radar turned off, while it loaded is not kept.
  if (!self || !listsFrame(_radarFrames, url)) co_return;
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) co_return;
  _radarImages.insert(url, image);
  // Only the picture of the chosen frame needs drawing now; the others wait in _radarImages until
  // the index reaches them.
  if (_radarFrames.value(_radarIndex).url == url) refreshImages();
}

void WorldExplorerScreen::toggleRadarPlay() {
  if (_radarPlaying) {
    // The loop is not stopped directly. It wakes from its current step, sees that the number has
    // moved on and ends without changing the frame.
    ++_radarPlayRun;
    _radarPlaying = false;
    refreshRadarControl();
    return;
  }
  // With fewer than two frames there is nothing to step through; refreshRadarControl disables the
  // button in that case as well.
  if (_radarFrames.size() < 2) return;
  _radarPlaying = true;
  const quint64 run = ++_radarPlayRun;
  spawn(radarPlayLoop(run), QStringLiteral("WorldExplorerScreen.radarPlay"), ErrorKind::caught);
  refreshRadarControl();
}

QCoro::Task<void> WorldExplorerScreen::radarPlayLoop(quint64 run) {
  QPointer<WorldExplorerScreen> self(this);
  while (true) {
    co_await _wait(kRadarStep);
    if (!self || run != _radarPlayRun) co_return;
    // An empty listing does not end playback: the loop waits on and resumes when frames return.
    // Going past here would divide by zero below.
    if (_radarFrames.isEmpty()) continue;
    // Wraps from the last frame to the first: with 6 frames, 5 is followed by 0.
    _radarIndex = (_radarIndex + 1) % int(_radarFrames.size());
    refreshRadarControl();
    refreshImages();
  }
}

void WorldExplorerScreen::chooseRadarFrame(int index) {
  // Playback stops first, otherwise the loop would carry the index away from the chosen frame
  // within 600 ms.
  if (_radarPlaying) toggleRadarPlay();
  _radarIndex = index;
  refreshRadarControl();
  refreshImages();
}

QString WorldExplorerScreen::radarLabel() const {
  // The loading text appears only when there are no frames. A reload with frames present goes on
  // showing the chosen frame's time.
  if (_radarFrames.isEmpty())
    return _radarLoading ? QStringLiteral("Načítám radar…") : QStringLiteral("Radar nedostupný");
  return explorerRadarTimeLabel(_radarFrames.value(_radarIndex).time, Clock::instance().now());
}

void WorldExplorerScreen::refreshRadarControl() {
  const bool on = _overlays.contains(ExplorerOverlay::chmiRadar);
  _radarCard->setVisible(on);
  if (!on) return;
  const ColorScheme& colors = Theme::instance().colors();
  _radarPlay->setIcon(makeMaterialIcon(_radarPlaying ? u"pause" : u"play_arrow", colors.onSurface));
  _radarPlay->setToolTip(_radarPlaying ? QStringLiteral("Pozastavit")
                                       : QStringLiteral("Přehrát smyčku"));
  _radarPlay->setAccessibleName(_radarPlay->toolTip());
  _radarPlay->setEnabled(_radarFrames.size() >= 2);
  const bool haveFrames = !_radarFrames.isEmpty();
  _radarSlider->setVisible(haveFrames);
  _radarBusy->setVisible(!haveFrames);
  if (haveFrames) {
    // setRange and setValue would report a changed value, and chooseRadarFrame would take it for
    // the user's choice and stop playback. The blocker keeps both quiet until the end of this
    // block.
    const QSignalBlocker quiet(_radarSlider);
    _radarSlider->setRange(0, int(_radarFrames.size()) - 1);
    _radarSlider->setSingleStep(1);
    _radarSlider->setPageStep(1);
    _radarSlider->setTickPosition(_radarFrames.size() > 1 ? QSlider::TicksBelow : QSlider::NoTicks);
    _radarSlider->setEnabled(_radarFrames.size() > 1);
    _radarSlider->setValue(_radarIndex);
  }
  _radarIcon->setPixmap(materialIconPixmap(u"radar", 18, colors.primary, devicePixelRatioF()));
  _radarText->setText(radarLabel());
}

// --- building ---

void WorldExplorerScreen::refresh() {
  refreshAppBar();
  refreshBanners();
  refreshStatsBar();
  refreshButtons();
  refreshCells();
  refreshLines();
  refreshMarkers();
  refreshMapTools();
  followIfNeeded();
}

void WorldExplorerScreen::retranslate() {
  _title->setText(explorerText("Průzkumník světa", "World Explorer"));
  const ColorScheme& colors = Theme::instance().colors();
  _menuButton->setIcon(makeMaterialIcon(u"more_vert", colors.onSurface));
  _menuButton->setToolTip(explorerText("Nabídka", "Menu"));
  _menuButton->setAccessibleName(_menuButton->toolTip());
  // Rebuilt from scratch because both the texts and the icon colours depend on the language and
  // the theme. Clearing first keeps the entries from piling up with each call.
  _menu->clear();
  addPoiMenuEntry();
  const struct {
    const char* value;
    const char* icon;
    const char* cs;
    const char* en;
  } entries[] = {
      {"trails", "route", "Záznamy tras", "Trail records"},
      {"competition", "emoji_events", "Souboj o území", "Territory battle"},
      {"stats", "bar_chart", "Statistiky", "Statistics"},
      {"settings", "settings", "Nastavení", "Settings"},
  };
  for (const auto& entry : entries) {
    // The value serves as the end of the route and as the action's mark: "stats" leads to
    // "/home/games/explorer/stats".
    const QString route = QStringLiteral("/home/games/explorer/") + QLatin1String(entry.value);
    QAction* action = _menu->addAction(
        makeMaterialIcon(QString::fromLatin1(entry.icon), colors.onSurface),
        explorerText(entry.cs, entry.en), this, [this, route] { _services.push(route); });
    action->setData(QString::fromLatin1(entry.value));
  }
  _centre->setToolTip(explorerText("Centrovat na polohu", "Center on location"));
  _centre->setAccessibleName(_centre->toolTip());
  refresh();
  // The radar card is not part of refresh, so it needs its own call to pick up a new theme's icon
  // colours.
  refreshRadarControl();
}

void WorldExplorerScreen::refreshAppBar() {
  const ColorScheme& colors = Theme::instance().colors();
  const bool syncing = _services.isSyncing();
  // Button and spinner change places by the service's state, whoever started the sync, and a
  // second press is impossible while one runs.
  _sync->setEnabled(!syncing);
  _sync->setVisible(!syncing);
  _syncSpinner->setVisible(syncing);
  _sync->setIcon(makeMaterialIcon(u"sync", colors.onSurface));
  _sync->setToolTip(explorerText("Synchronizovat s serverem", "Sync with server"));
  _sync->setAccessibleName(_sync->toolTip());
  const bool tracking = _explorer && _explorer->isTracking();
  _tracking->setIcon(tracking ? makeMaterialIcon(u"location_on", worldExplorerActiveGreen())
                              : makeMaterialIcon(u"location_off", colors.onSurface));
  _tracking->setToolTip(tracking ? explorerText("Sledování aktivní", "Tracking active")
                                 : explorerText("Sledování neaktivní", "Tracking inactive"));
  _tracking->setAccessibleName(_tracking->toolTip());
}

void WorldExplorerScreen::refreshBanners() {
  const bool peerActive = _services.peerTrackingActive();
  // Dismissal holds for one recording. When the watch stops, the flag falls back, and the next
  // walk shows the banner again.
  if (!peerActive) _peerBannerDismissed = false;
  // Made again only when what they say changed: the holder notifies at every fix.
  const QString key =
      (_explorer && _explorer->trackingError() ? *_explorer->trackingError() : QString()) + u'|' +
      QString::number(peerActive && !_peerBannerDismissed) + u'|' +
      QString::number(_showBackgroundGpsWarning) + u'|' +
      AppLocalizations::pair(QStringLiteral("cs"), QStringLiteral("en")) +
      QString::number(Theme::instance().colors().dark);
  if (key == _bannerKey) return;
  _bannerKey = key;
  // takeAt hands over the layout item but not the widget, so both are deleted. The widgets die at
  // once, which is why the banners' dismiss handlers below do not call refreshBanners directly.
  while (QLayoutItem* item = _bannerColumn->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (_explorer && _explorer->trackingError()) {
    QPointer<WorldExplorerProvider> holder(_explorer);
    auto* error = new WorldExplorerPermissionError(
        *_explorer->trackingError(), explorerText("Zkusit znovu", "Try again"),
        [holder] {
          if (holder)
            spawn(holder->startTracking(), QStringLiteral("WorldExplorerProvider.startTracking"));
        },
        true, _banners);
    auto* box = new QWidget(_banners);
    auto* pad = new QHBoxLayout(box);
    pad->setContentsMargins(12, 8, 12, 0);
    pad->addWidget(error);
    _bannerColumn->addWidget(box);
  }
  if (peerActive && !_peerBannerDismissed) {
    QPointer<WorldExplorerScreen> self(this);
    _bannerColumn->addWidget(new WorldExplorerPeerTrackingBanner(
        explorerText("Hodinky právě zaznamenávají procházku.",
                     "The watch is currently recording a walk."),
        [self] {
          if (!self) return;
          self->_peerBannerDismissed = true;
          // The rebuild deletes the very banner whose handler is running, so it waits for the next
          // turn of the event loop.
          QTimer::singleShot(0, self, [self] {
            if (self) self->refreshBanners();
          });
        },
        _banners));
  }
  if (_showBackgroundGpsWarning) {
    QPointer<WorldExplorerScreen> self(this);
    QPointer<WorldExplorerProvider> holder(_explorer);
    _bannerColumn->addWidget(new WorldExplorerBackgroundGpsWarningBanner(
        explorerText(
            "GPS sleduje jen při aktivní notifikaci. Povolte polohu \"Vždy\" aby sledování "
            "pokračovalo i po jejím zavření.",
            "GPS tracks only while the notification is active. Allow location \"Always\" so "
            "tracking continues after it is closed."),
        explorerText("Nastavit", "Settings"),
        [self] {
          if (!self) return;
          // With the flag off, onLifecycleChanged no longer asks about the permission either. The
          // rebuild is put off for the same reason as in the watch banner.
          self->_showBackgroundGpsWarning = false;
          QTimer::singleShot(0, self, [self] {
            if (self) self->refreshBanners();
          });
        },
        [holder] {
          if (holder)
            spawn(holder->openGpsSettings(),
                  QStringLiteral("WorldExplorerProvider.openGpsSettings"));
        },
        _banners));
  }
  // Shown now, not when the layout gets round to it: their height places the buttons below.
  for (int i = 0; i < _bannerColumn->count(); ++i)
    if (QWidget* banner = _bannerColumn->itemAt(i)->widget()) banner->show();
  _banners->setVisible(_bannerColumn->count() > 0);
  placeOverlays();
}

void WorldExplorerScreen::refreshStatsBar() {
  QPointer<WorldExplorerScreen> self(this);
  // The expanded state is kept by the page and passed in each time, so new data does not fold the
  // bar. The label is also read afresh, which lets a region's share appear after a sync.
  _statsBar->setData(explorerStatsBarData(
      _explorer, locationLabel(), _statsBarExpanded,
      [self] {
        if (self) self->_services.push(QStringLiteral("/home/games/explorer/stats"));
      },
      [self] {
        if (!self) return;
        self->_statsBarExpanded = !self->_statsBarExpanded;
        // After the tap's own handling: the bar's items go with the new form.
        QTimer::singleShot(0, self, [self] {
          if (!self) return;
          self->refreshStatsBar();
          self->placeOverlays();
        });
      }));
  // New data can change the bar's height, and the bottom part is placed by its size hint.
  placeOverlays();
}

void WorldExplorerScreen::refreshButtons() {
  const ColorScheme& colors = Theme::instance().colors();
  const bool compass = _rotationMode == MapRotationMode::compass;
  _compass->setHighlighted(compass);
  // Turned against the map, so the icon keeps pointing north on the screen: a map rotated by 90
  // shows it at -90.
  _compass->setIconRotation(-_mapRotation);
  _compass->setTip(compass ? explorerText("Otáčení podle kompasu (klepni pro sever)",
                                          "Compass rotation (tap for north)")
                           : explorerText("Otočit mapu podle kompasu", "Rotate map by compass"));
  _layers->setState(_baseLayer, !_overlays.isEmpty());
  const bool trails = _explorer && _explorer->showHistoricalTrails();
  _trails->setHighlighted(trails);
  _trails->setTip(trails ? explorerText("Skrýt historické trasy", "Hide historical trails")
                         : explorerText("Zobrazit historické trasy", "Show historical trails"));
  _centre->setIcon(makeMaterialIcon(_followPosition ? u"my_location" : u"location_searching",
                                    colors.onPrimaryContainer));
  // A QIcon does not tell which symbol it was made from, so the name is kept as a property next to
  // it.
  _centre->setProperty("followIcon", _followPosition ? QStringLiteral("my_location")
                                                     : QStringLiteral("location_searching"));
}

void WorldExplorerScreen::placeOverlays() {
  const QRect area = _stack->rect();
  _map->setGeometry(area);
  const QSize column = _buttonColumn->sizeHint();
  // The buttons start 12 pixels from the top, or 12 below the banners: with banners 64 pixels high
  // they start at 76. The map tools get the same value.
  int top = 12;
  if (_banners->isVisible()) {
    // Banner texts wrap, so their height depends on the width. A layout whose height does not
    // depend on it answers with a negative number, and then the size hint is used.
    const int height = _banners->layout()->heightForWidth(area.width()) > 0
                           ? _banners->layout()->heightForWidth(area.width())
                           : _banners->sizeHint().height();
    _banners->setGeometry(0, 0, area.width(), height);
    _banners->raise();
    top += height;
  }
  _buttonColumn->setGeometry(area.width() - 12 - column.width(), top, column.width(),
                             column.height());
  _buttonColumn->raise();
  placeMapTools(top);
  const int bottomHeight = _bottom->sizeHint().height();
  // Sits flush with the lower edge: in an area 800 high, a bottom part of 150 starts at 650. It
  // grows upwards when the card or the bar does.
  _bottom->setGeometry(0, area.height() - bottomHeight, area.width(), bottomHeight);
  _bottom->raise();
  // Raised once more at the end, so that the banners stay on top where a low window makes the
  // parts overlap.
  _banners->raise();
}

void WorldExplorerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

bool WorldExplorerScreen::eventFilter(QObject* watched, QEvent* event) {
  // A new size of the area is handled at once. A layout request from the banners or the bottom
  // part is answered a turn later, when their layouts can give the new height. No event is
  // swallowed; the watched widgets still get theirs.
  if (watched == _stack && event->type() == QEvent::Resize) placeOverlays();
  // A floating part that grew or shrank (a banner's text wrapped, the bar switched form).
  if ((watched == _banners || watched == _bottom) && event->type() == QEvent::LayoutRequest)
    QTimer::singleShot(0, this, [this] { placeOverlays(); });
  return QWidget::eventFilter(watched, event);
}

void WorldExplorerScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A theme change arrives by the signal connected in the constructor, a language change by this
  // event; both end in retranslate.
  if (event->type() == QEvent::LanguageChange) retranslate();
}
