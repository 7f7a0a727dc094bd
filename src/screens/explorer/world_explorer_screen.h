#pragma once
// "Průzkumník světa": the explorer's map page. Everything it draws comes from the state holder
// (explored cells in their travel mode's colour under a dark fog with a hole per cell, the recent
// and the live trail, the own position, the shared positions), over the chosen base layer and
// overlays; floating buttons turn the map (compass), choose layers and show or hide the old
// trails; the bottom column holds the radar's time control, the centring button and the
// statistics bar; banners at the top warn about background location, a recording watch and a
// tracking failure.
//
// A tracking failure does not hide the map: on a desktop without a position source that is the
// common case, so the error and its retry stand as a strip above the map and everything else
// (cells, trails, layers, sync) stays usable.
//
// The page starts after its first frame: the holder's init, the compass, the watch's answer, then
// tracking (unless the watch records) and a sync started without waiting. Every wait of the page
// gives up when the page is gone; closing it ends every timer of the page and stops the compass
// after the next frame, but leaves tracking on: tracking belongs to the holder.
//
// What the page needs of sync, sharing and the watch comes through `Services`, so that tests
// hand it fakes; `Services::system` binds what exists today.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "game_logic/world_explorer_logic.h"
#include "models/explorer/explorer_models.h"
#include "models/explorer/poi_marker.h"
#include "services/explorer/chmi_radar_service.h"
#include "services/explorer/explorer_map_layers.h"
#include "services/explorer/place_search.h"
#include "utils/latest_request.h"
#include "utils/timed_wait.h"
#include "widgets/map/map_view.h"

namespace http {
class HttpClient;
}
class MapRoundButton;
class LayerPickerButton;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QToolButton;
class QVBoxLayout;
class WorldExplorerProvider;
class WorldExplorerStatsBar;
class MeasureOverlay;
class SearchOverlay;
class ElevationLivePanel;
namespace measure_elevation {
class ElevationService;
}

enum class MapRotationMode { northUp, compass };
// "_MapRotationMode.northUp".
QString mapRotationModeText(MapRotationMode mode);

// The fill of an explored cell: the travel mode's colour ("walk", "run", "vehicle", grey for any
// other) at alpha round(opacity × 255), clamped to 0..255.
QColor explorerModeColor(const QString& mode, double opacity);

// The place name the reverse geocoder's "address" gives for a zoom: from 12 the village, town,
// city or municipality; from 7 the county, state district or state; below 7 the country. None when
// the zoom's keys are all missing.
std::optional<QString> explorerPlaceName(const QHash<QString, QString>& address, double zoom);

// The radar time control's text of a frame: its local time "HH:mm" when it is from `now`'s local
// day, else "d.M. HH:mm".
QString explorerRadarTimeLabel(const QDateTime& frameUtc, const QDateTime& now);

ORVIK_LATEST_REQUEST_WINS(kExplorerPlaceSearch, "WorldExplorerScreen::searchPlaces");
ORVIK_LATEST_REQUEST_WINS(kExplorerPlaceLabel, "WorldExplorerScreen::showPlaceAt");
ORVIK_LATEST_REQUEST_WINS(kExplorerRadarFrames, "WorldExplorerScreen::loadRadarFrames");

class WorldExplorerScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultLat = 49.8;
  static constexpr double kDefaultLng = 15.5;
  static constexpr double kStartZoom = 15;
  static constexpr int kFogAlpha = 178;

  struct RegionShare {
    QString name;
    double percent = 0;
  };
  struct FriendMarker {
    MapMarker marker;
    // "<name> · <presence>", shown for 2 s when the map reports a tap on the marker; empty when
    // the marker's view reports its taps itself (through the `show` it was made with).
    QString tapText;
  };
  struct Services {
    // A sync run with the server.
    std::function<QCoro::Task<bool>()> sync;
    std::function<bool()> isSyncing;
    std::function<std::optional<QString>()> waypointSyncMessage;
    std::function<QList<RegionShare>()> regionProgress;
    // The markers of the positions shared with the user; `show` puts a text up for 2 s.
    std::function<QList<FriendMarker>(std::function<void(const QString&)> show)> friendMarkers;
    std::function<bool()> peerTrackingActive;
    // Asks the watch whether it records: true only when it answered that it does.
    std::function<QCoro::Task<std::optional<bool>>()> watchRecording;
    // The platform's last known position (used while the watch records).
    std::function<QCoro::Task<std::optional<GeoPoint>>()> lastKnownPosition;
    // The page's timers (the label's 1 s, the radar's 600 ms and 90 s); none: the event loop's.
    TimedWait wait;
    std::function<void(const QString& location)> push;
    static Services system(WorldExplorerProvider* explorer);
  };

  explicit WorldExplorerScreen(WorldExplorerProvider* explorer, Services services = {},
                               QWidget* parent = nullptr);
  ~WorldExplorerScreen() override;

  // -- what tests and render entries read and press --
  MapView* mapView() const { return _map; }
  WorldExplorerStatsBar* statsBar() const { return _statsBar; }
  QWidget* bannerColumn() const { return _banners; }
  QToolButton* syncButton() const { return _sync; }
  QToolButton* trackingButton() const { return _tracking; }
  QToolButton* menuButton() const { return _menuButton; }
  QMenu* menu() const { return _menu; }
  QToolButton* centreButton() const { return _centre; }
  MapRoundButton* compassButton() const { return _compass; }
  MapRoundButton* trailsButton() const { return _trails; }
  LayerPickerButton* layerButton() const { return _layers; }
  QWidget* radarControl() const { return _radarCard; }
  QToolButton* radarPlayButton() const { return _radarPlay; }
  QSlider* radarSlider() const { return _radarSlider; }
  QProgressBar* radarProgress() const { return _radarBusy; }
  QString radarLabel() const;

  std::optional<QString> locationLabel() const;
  bool followPosition() const { return _followPosition; }
  MapRotationMode rotationMode() const { return _rotationMode; }
  double mapRotation() const { return _mapRotation; }
  bool showsBackgroundGpsWarning() const { return _showBackgroundGpsWarning; }
  MapLayer baseLayer() const { return _baseLayer; }
  QList<ExplorerOverlay> overlays() const { return _overlays; }
  const QList<ChmiRadarFrame>& radarFrames() const { return _radarFrames; }
  int radarIndex() const { return _radarIndex; }
  // The frames held decoded (their addresses), for tests.
  QStringList decodedRadarFrames() const { return _radarImages.keys(); }
  bool radarPlaying() const { return _radarPlaying; }
  bool radarLoading() const { return _radarLoading; }
  bool statsBarExpanded() const { return _statsBarExpanded; }

  // What the page last handed the map, bottom to top within each kind.
  const QList<MapTileLayer>& shownTileLayers() const { return _shownTiles; }
  const QList<MapImageOverlay>& shownImages() const { return _shownImages; }
  const QList<MapPolygon>& shownPolygons() const { return _shownPolygons; }
  const QList<MapPolyline>& shownLines() const { return _shownLines; }
  QStringList shownMarkerKeys() const { return _shownMarkerKeys; }
  // How often the cells and the fog were handed to the map (each costs a redraw of them).
  int polygonUpdates() const { return _polygonUpdates; }

  // The layer picker's actions.
  void chooseBaseLayer(MapLayer layer);
  void toggleOverlay(ExplorerOverlay overlay, bool enabled);
  // The time control's index action.
  void chooseRadarFrame(int index);
  void toggleRadarPlay();
  // The radar's listing load (quiet: the refresh, which keeps a chosen frame), ending when its
  // frames are shown or a newer load, or the radar turned off, took over.
  QCoro::Task<void> loadRadarFrames(bool silent);
  // The place label's load for a point, ending when its name is shown or a newer one took over.
  QCoro::Task<void> showPlaceAt(geo::LatLng point, double zoom);
  // The application's lifecycle: a resume rechecks background location.
  void onLifecycleChanged(Qt::ApplicationState state);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> startUp();
  QCoro::Task<void> startTrackingAndCheck();
  QCoro::Task<void> showLastKnownPosition();
  QCoro::Task<void> runSync(bool report);
  QCoro::Task<void> updateLocationLabel(LatestRequest::Ticket ticket, geo::LatLng point,
                                        double zoom);
  QCoro::Task<void> labelAfterRest(LatestRequest::Ticket ticket, geo::LatLng point, double zoom);
  QCoro::Task<void> checkGrantedOnResume();
  void refresh();
  void retranslate();
  void refreshAppBar();
  void refreshBanners();
  void refreshStatsBar();
  void refreshButtons();
  void refreshTileLayers();
  void refreshImages();
  void refreshCells();
  void refreshLines();
  void refreshMarkers();
  void followIfNeeded();
  void onCameraChanged(const geo::Camera& camera, CameraChangeSource source);
  void centerOnPosition();
  void toggleRotationMode();
  void applyGestures();
  void placeOverlays();
  void showSnack(const QString& text, int ms);
  QCoro::Task<void> openLayerPicker();

  // Radar.
  void onRadarToggled(bool enabled);
  void disableRadar();
  QCoro::Task<void> radarRefreshLoop(quint64 run);
  QCoro::Task<void> radarPlayLoop(quint64 run);
  QCoro::Task<void> fetchRadarImage(QString url);
  void refreshRadarControl();

  QPointer<WorldExplorerProvider> _explorer;
  Services _services;
  TimedWait _wait;

  MapView* _map = nullptr;
  QWidget* _stack = nullptr;
  QLabel* _title = nullptr;
  QToolButton* _sync = nullptr;
  QWidget* _syncSpinner = nullptr;
  QToolButton* _tracking = nullptr;
  QToolButton* _menuButton = nullptr;
  QMenu* _menu = nullptr;
  QWidget* _buttonColumn = nullptr;
  MapRoundButton* _compass = nullptr;
  LayerPickerButton* _layers = nullptr;
  MapRoundButton* _trails = nullptr;
  QWidget* _bottom = nullptr;
  QVBoxLayout* _bottomColumn = nullptr;
  QWidget* _radarCard = nullptr;
  QToolButton* _radarPlay = nullptr;
  QSlider* _radarSlider = nullptr;
  QProgressBar* _radarBusy = nullptr;
  QLabel* _radarIcon = nullptr;
  QLabel* _radarText = nullptr;
  QToolButton* _centre = nullptr;
  WorldExplorerStatsBar* _statsBar = nullptr;
  QWidget* _banners = nullptr;
  QVBoxLayout* _bannerColumn = nullptr;
  QString _bannerKey = QStringLiteral("-");

  bool _followPosition = true;
  MapRotationMode _rotationMode = MapRotationMode::northUp;
  MapLayer _baseLayer = MapLayer::osm;
  QList<ExplorerOverlay> _overlays;
  double _mapRotation = 0;
  std::optional<GeoPoint> _lastCenteredPosition;
  bool _showBackgroundGpsWarning = false;
  bool _peerBannerDismissed = false;
  bool _statsBarExpanded = true;
  // The place the map's middle lies in, as the reverse lookup named it.
  std::optional<QString> _placeName;
  std::unique_ptr<http::HttpClient> _geocoder;
  // A camera that moved on while its place was asked for: the newer camera names the place.
  LatestRequest _labels{kExplorerPlaceLabel};

  std::unique_ptr<ChmiRadarService> _radarService;
  QList<ChmiRadarFrame> _radarFrames;
  int _radarIndex = 0;
  bool _radarPlaying = false;
  bool _radarLoading = false;
  quint64 _radarPlayRun = 0;
  quint64 _radarRefreshRun = 0;
  LatestRequest _radarLoads{kExplorerRadarFrames};
  QHash<QString, QImage> _radarImages;

  QList<MapTileLayer> _shownTiles;
  QList<MapImageOverlay> _shownImages;
  QList<MapPolygon> _shownPolygons;
  QList<MapPolyline> _shownLines;
  QStringList _shownMarkerKeys;
  QHash<QString, QString> _friendTexts;
  int _polygonUpdates = 0;
  // What the cells and the fog were last made from: a notification that changes none of it
  // leaves them (and the map's picture of them) alone.
  struct CellSignature {
    const void* cells = nullptr;
    qsizetype count = -1;
    qsizetype modes = -1;
    double opacity = -1;
    bool operator==(const CellSignature&) const = default;
  };
  CellSignature _cellSignature;
  struct MarkerSignature {
    std::optional<GeoPoint> position;
    double turn = 0;
    QStringList friends;
    QStringList waypoints;
    QStringList poi;
    QString mapTools;
    bool operator==(const MarkerSignature&) const = default;
  };
  std::optional<MarkerSignature> _markerSignature;

  // -- map taps: the cell and parcel sheets and the waypoints (world_explorer_sheets.cpp) --
 public:
  struct SheetServices {
    // The server's detail of a cell, none when it does not know the cell; none set: the holder's
    // server.
    std::function<QCoro::Task<std::optional<CellDetail>>(QString cell)> cellDetail;
    // The whole parcel lookup's limit.
    std::chrono::milliseconds cadastreDeadline{8000};
  };
  void setSheetServices(SheetServices services);
  // The map's tap at a point: measuring takes it first, then the cadastre overlay's parcel
  // lookup, else an explored cell opens its sheet (an unexplored one does nothing).
  void onMapTap(geo::LatLng point);
  // A long press places a waypoint there through the "Přidat bod" dialog.
  void onMapLongPress(geo::LatLng point);

 private:
  QCoro::Task<void> showCellSheet(QString cell);
  QCoro::Task<void> showAddWaypointDialog(geo::LatLng point);
  QCoro::Task<void> showWaypointSheet(QString key);
  // The waypoints' markers (keys "waypoint:<id>") and what they are made from.
  QList<MapMarker> waypointMarkers() const;
  QStringList waypointSignature() const;
  QCoro::Task<void> openCadastreForPoint(geo::LatLng point);
  SheetServices _sheetServices;
  // The cadastre's own client: default options, never the server's token.
  std::unique_ptr<http::HttpClient> _cadastre;
  // -- points of interest --
 public:
  // The "poi" entry of the menu.
  QAction* poiMenuAction() const;
  // The categories sheet's toggle: the holder's switch, then one forced load 400 ms after the
  // last toggle of a burst.
  void togglePoiCategory(PoiCategory category, bool on);
  // The categories sheet (it follows the holder); completes when it is closed.
  QCoro::Task<void> showPoiCategoriesSheet();
  QCoro::Task<void> showPoiDetail(PoiMarker marker);
  // The marker's key on the map ("poi:<node id>").
  static QString poiMarkerKey(const PoiMarker& marker);

 private:
  void addPoiMenuEntry();
  void onPoiMarkerTapped(const QString& key);
  // After the start-up: a load 600 ms later when a category is on.
  void startPoiAfterOpening();
  void poiMapReady();
  void poiCameraMoved();
  void restartPoiTimer(std::chrono::milliseconds delay, bool force);
  QCoro::Task<void> poiAfterRest(quint64 run, std::chrono::milliseconds delay, bool force);
  // A load for the camera's visible box at zoom 12 or more, a hint to zoom in from 10.
  QCoro::Task<void> loadPoiFor(geo::Camera camera, bool force);
  // Layer 15: a marker for each loaded point of an enabled category.
  QList<MapMarker> poiMapMarkers() const;
  QStringList poiMarkerSignature() const;
  quint64 _poiRun = 0;
  // -- end points of interest --
  // -- measuring, elevation and place search (world_explorer_measure.cpp) --
 public:
  MapRoundButton* measureButton() const { return _measureButton; }
  MapRoundButton* searchButton() const { return _searchButton; }
  MeasureOverlay* measureOverlay() const { return _measureOverlay; }
  SearchOverlay* searchOverlay() const { return _searchOverlay; }
  ElevationLivePanel* elevationLivePanel() const { return _livePanel; }
  measure_elevation::ElevationService* elevationService() const { return _elevation.get(); }
  bool measuring() const { return _measuring; }
  const QList<geo::LatLng>& measurePoints() const { return _measurePoints; }
  bool searchOpen() const { return _searchOpen; }
  bool searching() const { return _searching; }
  const QList<place_search::GeoResult>& searchResults() const { return _searchResults; }
  std::optional<geo::LatLng> searchMarker() const { return _searchMarker; }
  bool elevationPanelExpanded() const { return _elevationPanelExpanded; }
  void toggleMeasuring();
  void toggleSearch();
  void selectSearchResult(const place_search::GeoResult& result);
  // The search for `query` at once, ending when its hits are shown or a newer search, or the
  // closing of the search, took over.
  QCoro::Task<void> searchPlaces(QString query);

 private:
  bool takeMeasureTap(geo::LatLng point);
  bool takeMapToolMarkerTap(const QString& key);
  void addMapToolButtons(QVBoxLayout* buttons);
  void addLiveElevationPanel();
  void refreshMapTools();
  void placeMapTools(int top);
  void endMapTools();
  QList<MapPolyline> measureLines() const;
  QList<MapMarker> mapToolMarkers() const;
  QString mapToolMarkerSignature() const;
  void setMeasurePoints(QList<geo::LatLng> points);
  void onSearchChanged(const QString& text);
  QCoro::Task<void> searchAfterRest(LatestRequest::Ticket ticket, QString query);
  QCoro::Task<void> runSearch(LatestRequest::Ticket ticket, QString query);
  QCoro::Task<void> fetchMeasurementElevation(QList<geo::LatLng> points);

  MapRoundButton* _measureButton = nullptr;
  MapRoundButton* _searchButton = nullptr;
  MeasureOverlay* _measureOverlay = nullptr;
  SearchOverlay* _searchOverlay = nullptr;
  QWidget* _liveBox = nullptr;
  ElevationLivePanel* _livePanel = nullptr;
  std::unique_ptr<measure_elevation::ElevationService> _elevation;
  bool _measuring = false;
  QList<geo::LatLng> _measurePoints;
  bool _elevationPanelExpanded = false;
  bool _searchOpen = false;
  bool _searching = false;
  LatestRequest _searches{kExplorerPlaceSearch};
  QList<place_search::GeoResult> _searchResults;
  std::optional<geo::LatLng> _searchMarker;
};
