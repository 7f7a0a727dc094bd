#pragma once
// The world explorer's one state holder: it turns the position fixes into explored cells and
// revisits, keeps their outlines for the map, records the live trail, holds the waypoints and the
// explorer settings, and keeps the explorer log. It lives for the process: leaving the map does not
// stop tracking.
//
// Tracking: a start asks for the location permission, takes the last known position, opens a trail
// when trail recording is on and then follows the position stream (15 m distance filter). Each
// asynchronous step of a start gives up when a stop, a failure stop or another start came in
// meanwhile (the generation counter); a trail made by a start that lost is deleted at once.
//
// A fix with a coordinate that is not finite is dropped (logged). Every other fix moves the
// position; it is scored (a cell or revisit) only when its accuracy is not worse than the limit
// (60 m, the administrator's own between 50 and 200 m), read at every fix. A cell not known yet is
// stored as explored, a known one entered from another cell as a revisit; the cell joins the set
// before its write is awaited, so a second fix in it during the write writes nothing.
//
// A stop and a failure stop both finish the trail being recorded: kept with at least 3 points over
// 5 s, else deleted. Switching trail recording off deletes it.
//
// Every record belongs to the account signed in when it was stored (its server and user id).
// Console lines go to the sources' print; the explorer log keeps the 50 most recent lines shown on
// the pending-records screen.
//
// Sync: `syncAll` uploads cells, revisits, trails and then waypoints, each after the last, then
// downloads the cells the server knows and the device does not, with the score, the shared
// positions and the region progress at once. The cells, revisits, trails and the waypoint exchange
// each go through the process's one flight (services/explorer/explorer_sync.h), the first three
// shared with the general sync run; only the signed-in owner's records are sent, and no run starts
// while a user switch is unanswered (the hold). The explorer's boxes have one writer, there: the
// holder hands it what it stores and deletes, and keeps the signed-in owner's waypoints in memory,
// read again after it stores or deletes one, after an exchange that wrote its answer, and after
// each clear. A download stores the server's time only when every row was read, so a bad row
// is skipped and logged and the rows after it still arrive. The stored data of an owner that is
// cleared (a user switch, a server change) leaves the holder's memory too.
//
// Sharing: the rules of the signed-in user for groups or everybody, the persons allowed to see
// them, and the positions others share with them; a change alters a list only after the server
// took it.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "game_logic/world_explorer_logic.h"
#include "models/data_owner.h"
#include "models/explorer/explorer_models.h"
#include "models/explorer/explorer_records.h"
#include "models/explorer/explorer_trail.h"
#include "models/explorer/poi_marker.h"
#include "models/incoming_position.h"
#include "platform/location/position_source.h"
#include "services/auth/data_owners.h"
#include "services/explorer/poi_overpass.h"
#include "services/storage/settings_service.h"
#include "utils/change_notifier.h"
#include "utils/latest_request.h"
#include "utils/timed_wait.h"

class ApiService;
class PeerTrackingStatusValue;
class AuthProvider;
class ExplorerTrailService;
class PreferenceStore;

ORVIK_LATEST_REQUEST_WINS(kWorldExplorerFetchScore, "WorldExplorerProvider::fetchScore");
ORVIK_LATEST_REQUEST_WINS(kWorldExplorerFetchLeaderboard,
                          "WorldExplorerProvider::fetchLeaderboard");
ORVIK_LATEST_REQUEST_WINS(kWorldExplorerFetchRegionProgress,
                          "WorldExplorerProvider::fetchRegionProgress");

class WorldExplorerProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr double kDistanceFilterMetres = 15;
  static constexpr double kAccuracyLimitMetres = 60;
  static constexpr double kMinAdminAccuracyMetres = 50;
  static constexpr double kMaxAdminAccuracyMetres = 200;
  static constexpr double kCellAreaKm2 = 0.0150475;
  static constexpr int kLogLines = 50;

  static inline const QString kPermissionDeniedText =
      QStringLiteral("Přístup k poloze byl odepřen. Povolte ho v nastavení aplikace.");
  static inline const QString kUnavailableText =
      QStringLiteral("GPS sledování není na tomto zařízení nebo buildu dostupné.");
  static inline const QString kPermissionErrorText =
      QStringLiteral("Nepodařilo se ověřit přístup k poloze. Zkuste to prosím znovu.");
  static inline const QString kStreamErrorText =
      QStringLiteral("GPS sledování se nepodařilo spustit. Zkuste to prosím znovu.");

  struct Sources {
    // Made at a start and kept while the preference "location_nmea_log" names the same log.
    std::function<std::unique_ptr<PositionSource>(const QString& nmeaLogPath)> position;
    std::function<std::shared_ptr<PreferenceStore>()> preferences;
    // The trail timer's period.
    TimedWait wait;
    // A console line.
    std::function<void(const QString&)> print;
    // A line of every fix or trail tick, for the debug log only (none: dropped). A console that
    // printed each fix would be a wall of lines nobody asked for.
    std::function<void(const QString&)> debugPrint;
    // Awaited before each cell or revisit is written (none: written at once); tests hold it.
    std::function<QCoro::Task<void>()> beforeWrite;
    // The administrator (group "4"); none: the authentication state is asked.
    std::function<bool()> isAdmin;
    // Who the uploads compare their records with; none: the stores of the holder's server.
    std::function<QCoro::Task<DataOwners>()> readOwners;
    // The watch's tracking reports; none: the watch bridge's.
    PeerTrackingStatusValue* peerTracking = nullptr;
    // Tells a paired watch whether tracking runs; none: the watch bridge.
    std::function<QCoro::Task<void>(bool tracking)> watchStatus;
    static Sources system();
  };

  WorldExplorerProvider(ApiService* api, AuthProvider* auth, ExplorerTrailService* trails,
                        std::unique_ptr<SettingsService> settings,
                        Sources sources = Sources::system(), QObject* parent = nullptr);
  ~WorldExplorerProvider() override;

  ApiService* api() const { return _api; }
  AuthProvider* authProvider() const { return _auth; }
  ExplorerTrailService* trailService() const { return _trails; }
  SettingsService* settings() const { return _settings.get(); }
  // Who is signed in now: new records are stamped with it, and only its stored cells are loaded.
  void setOwners(DataOwnersNow owners) { _owners = std::move(owners); }
  // Where the next start takes its positions from (a running start keeps its source); the
  // render entries hand the holder a fake one at the demo camp.
  void setPositionSourceFactory(
      std::function<std::unique_ptr<PositionSource>(const QString& nmeaLogPath)> factory) {
    _sources.position = std::move(factory);
    if (!_isTracking && _positionSource) _positionSource.release()->deleteLater();
  }

  // Unsynced cells, revisits and finished trails of the signed-in owner: the sizes of the three
  // lists below together; each read scans the boxes.
  int pendingCount() const;
  // The signed-in owner's unsynced cells, revisits and finished trails, in box order, for the
  // pending lists.
  QList<std::shared_ptr<ExploredCell>> unsyncedCells() const;
  QList<std::shared_ptr<CellRevisit>> unsyncedRevisits() const;
  QList<std::shared_ptr<ExplorerTrail>> unsyncedTrails() const;
  // While it answers true (a user switch waits for its answer) no sync run starts.
  void setHold(std::function<bool()> hold) { _hold = std::move(hold); }

  // -- sync --
  // False at once while a run is under way or held, and when the run failed: an error escaped a
  // step, or an upload, the waypoint exchange or the cell download failed (the steps after a
  // failed one still run; the figures' fetches only keep what they had).
  QCoro::Task<bool> syncAll();
  // Cells, revisits and trails only; nothing while a run is under way. An error that escapes a
  // step is passed on.
  QCoro::Task<void> syncPendingChanges();
  // Forgets the last download time and downloads every cell again.
  QCoro::Task<void> forceRefreshFromServer();
  void resetSyncFlags();
  QCoro::Task<void> loadFromServer();
  QCoro::Task<void> syncPending();
  QCoro::Task<void> syncPendingRevisits();
  QCoro::Task<void> syncPendingTrails();
  // None on success, else the failure text (also kept as `waypointSyncMessage`).
  QCoro::Task<std::optional<QString>> syncWaypoints();
  // The server's figures, which the map (its region percentages) and the statistics page read
  // from here: each fetch replaces what is kept and notifies; a failure is only printed and keeps
  // it (the fetch completes normally). Of overlapping fetches of one kind the latest started wins,
  // and an answer for an owner whose data the holder forgot since is dropped. A leaderboard row
  // that does not read is left out; the regions are replaced only when every row reads.
  QCoro::Task<void> fetchScore();
  QCoro::Task<void> fetchRegionProgress();
  QCoro::Task<void> fetchLeaderboard();

  std::optional<QString> waypointSyncMessage() const { return _waypointSyncMessage; }
  std::optional<ExplorerScore> score() const { return _score; }
  QList<ExplorerRegionProgress> regionProgress() const { return _regionProgress; }
  QList<ExplorerLeaderboardEntry> leaderboard() const { return _leaderboard; }
  // -- end sync --

  // -- sharing --
  QList<ExplorerShareScope> sharingScopes() const { return _sharingScopes; }
  QList<LocationShareEntry> outgoingShares() const { return _outgoingShares; }
  QList<IncomingPosition> incomingPositions() const { return _incomingPositions; }
  // The server's clock at the last incoming-positions answer (UTC).
  std::optional<QDateTime> incomingServerTime() const { return _incomingServerTime; }
  // The three fetches keep their lists on any failure.
  QCoro::Task<void> fetchSharingScopes();
  QCoro::Task<void> fetchOutgoingShares();
  QCoro::Task<void> fetchIncomingPositions();
  // True once the server took the change; false on any failure, with the lists unchanged.
  QCoro::Task<bool> upsertShare(qint64 viewerId, QString mode);
  QCoro::Task<bool> deleteShare(qint64 viewerId);
  // `target`: a group id in decimal or "all".
  QCoro::Task<bool> upsertScope(QString target, QString mode);
  QCoro::Task<bool> deleteScope(QString target);
  // The watch reported within the last 15 minutes that it records a walk.
  bool peerTrackingActive() const;
  // -- end sharing --

  // -- points of interest --
  // The enabled categories come from the preference at init (a first start: water, shelter,
  // medical, rescue); markers live in memory only. A load asks for the visible box grown by 30 %
  // and is needed unless the last one is under 30 minutes old, had every enabled category and
  // covers the box. Loads never overlap: one asked during another is skipped, not queued. A failed
  // load keeps the markers it had and logs "POI chyba: ...".
  static constexpr int kPoiFreshMinutes = 30;
  QList<PoiCategory> poiCategories() const { return _poiCategories; }
  QList<PoiMarker> poiMarkers() const { return _poiMarkers; }
  bool poiLoading() const { return _poiLoading; }
  // The services asked, made at first use (tests shorten its deadline).
  PoiOverpassService& poiService();
  QCoro::Task<void> setPoiCategoryEnabled(PoiCategory category, bool on);
  bool poiNeedsLoad(GeoPoint southWest, GeoPoint northEast) const;
  QCoro::Task<PoiLoadResult> loadPoi(GeoPoint southWest, GeoPoint northEast, bool force = false);
  // -- end points of interest --

  const QSet<QString>& exploredCellIds() const { return _exploredCellIds; }
  const QList<QList<GeoPoint>>& cellPolygons() const { return _cellPolygons; }
  const QHash<QString, QList<QList<GeoPoint>>>& cellPolygonsByMode() const {
    return _cellPolygonsByMode;
  }
  QList<GeoPoint> trailPoints() const { return _trailPoints; }
  std::shared_ptr<const ExplorerTrail> activeTrail() const { return _activeTrail; }
  QList<std::shared_ptr<ExplorerTrail>> recentTrails() const { return _recentTrails; }
  bool showHistoricalTrails() const { return _showHistoricalTrails; }
  QList<std::shared_ptr<ExplorerWaypoint>> waypoints() const { return _waypoints; }
  std::optional<GeoPoint> currentPosition() const { return _currentPosition; }
  std::optional<PositionFix> lastPosition() const { return _lastPosition; }
  bool isTracking() const { return _isTracking; }
  bool trailEnabled() const { return _trailEnabled; }
  bool autoStartTrail() const { return _autoStartTrail; }
  int trailInterval() const { return _trailInterval; }
  std::optional<QString> trackingError() const { return _trackingError; }
  bool initialized() const { return _initialized; }
  bool compassActive() const { return _compassActive; }
  bool isSyncing() const { return _isSyncing; }
  bool adminViewAll() const { return _adminViewAll; }
  double hexOpacity() const { return _hexOpacity; }
  double debugMaxGpsAccuracyMeters() const { return _debugMaxGpsAccuracyMeters; }
  std::optional<double> lastGpsAccuracy() const { return _lastGpsAccuracy; }
  std::optional<double> lastRejectedGpsAccuracy() const { return _lastRejectedGpsAccuracy; }
  std::optional<QString> currentCell() const { return _currentCell; }
  // "HH:mm:ss message", oldest first.
  QStringList syncLog() const { return _syncLog; }

  int cellCount() const { return static_cast<int>(_exploredCellIds.size()); }
  double exploredAreaKm2() const { return cellCount() * kCellAreaKm2; }
  double maxGpsAccuracyMeters() const;

  QCoro::Task<void> init();
  QCoro::Task<void> startTracking();
  // Tracking is off at once, whatever finishing the trail then does; a finish that fails is
  // logged and passed on.
  QCoro::Task<void> stopTracking();
  // While a question before an exit is open: tracking is off and takes no position, but the open
  // trail stays open, so that a declined exit goes on with it (resumeTracking). Nothing when not
  // tracking. A stop after the pause finishes the trail as ever.
  void pauseTracking();
  // Tracking paused by pauseTracking starts again, adding to the same open trail; nothing
  // otherwise.
  void resumeTracking();
  // The signed-in owner changed: forgets what the holder keeps of the previous one, and reads the
  // new one's cells, trails and waypoints again.
  void followOwner();
  // Only "always" (the position may be read in the background) is true; never fails.
  QCoro::Task<bool> checkBackgroundGpsGranted();
  // There is no settings page of the application for location access on this platform.
  QCoro::Task<void> openGpsSettings();
  void startCompass();
  void stopCompass();

  QCoro::Task<void> setTrailEnabled(bool value);
  QCoro::Task<void> setAutoStartTrail(bool value);
  QCoro::Task<void> setTrailInterval(int seconds);
  QCoro::Task<void> setHexOpacity(double value);
  QCoro::Task<void> setDebugMaxGpsAccuracyMeters(double metres);
  QCoro::Task<void> setAdminViewAll(bool value);
  void setShowHistoricalTrails(bool value);

  void loadWaypoints();
  QCoro::Task<void> addWaypoint(std::shared_ptr<ExplorerWaypoint> waypoint);
  QCoro::Task<void> deleteWaypoint(std::shared_ptr<ExplorerWaypoint> waypoint);
  void loadRecentTrails();

  // Adds a line to the explorer log (the local time of day before it).
  void addLog(const QString& message);
  // The same, on the console only with the debug log on: a line of every fix or tick.
  void addDebugLog(const QString& message);
  void keepLogLine(const QString& message);

 private:
  void print(const QString& line) const;
  void debugPrint(const QString& line) const;
  QCoro::Task<void> onPosition(PositionFix fix);
  void stopAfterGpsFailure(const QString& error);
  // Tells the watch that tracking is on or off, without waiting.
  void tellWatch(bool tracking);
  // Cancels the stream and the trail timer; clears the current cell.
  void releaseTracking();
  // Ends the trail being recorded as a stop does: kept or discarded, logged, the list reloaded.
  QCoro::Task<void> finishActiveTrail();
  QCoro::Task<void> discardActiveTrail();
  void startTrailTimer();
  void stopTrailTimer();
  QCoro::Task<void> runTrailTimer(quint64 run);
  QCoro::Task<void> trailTick();
  QCoro::Task<void> createActiveTrail(quint64 generation);
  // Keeps the outline of `cell` for the map; a failure is printed (`loading`: by init).
  void addOutline(const QString& cell, const QString& mode, bool loading);
  std::optional<DataOwner> signedInOwner() const;
  // Forgets the cleared owner's data held in memory; the next init loads the boxes again.
  void forgetUserData();
  QCoro::Task<DataOwners> readOwners() const;
  std::optional<DataOwners> ownersNow() const;
  void logUpload(const char* what, const char* sentWhat, const struct ExplorerUploadPass& pass,
                 bool withTeleport);
  template <class Record>
  void stamp(Record& record) const;
  PositionSource* positionSource(const QString& nmeaLogPath);

  ApiService* _api;
  AuthProvider* _auth;
  ExplorerTrailService* _trails;
  std::unique_ptr<SettingsService> _settings;
  Sources _sources;
  DataOwnersNow _owners;

  QSet<QString> _exploredCellIds;
  QList<QList<GeoPoint>> _cellPolygons;
  QHash<QString, QList<QList<GeoPoint>>> _cellPolygonsByMode;
  QList<GeoPoint> _trailPoints;
  std::shared_ptr<ExplorerTrail> _activeTrail;
  QList<std::shared_ptr<ExplorerTrail>> _recentTrails;
  bool _showHistoricalTrails = true;
  QList<std::shared_ptr<ExplorerWaypoint>> _waypoints;
  std::optional<GeoPoint> _currentPosition;
  std::optional<PositionFix> _lastPosition;
  std::unique_ptr<PositionSource> _positionSource;
  QString _positionSourceLog;
  QMetaObject::Connection _fixConnection;
  QMetaObject::Connection _errorConnection;
  bool _isTracking = false;
  quint64 _trackingGeneration = 0;
  bool _trailEnabled = true;
  bool _autoStartTrail = false;
  int _trailInterval = 10;
  std::optional<QString> _trackingError;
  bool _initialized = false;
  bool _compassActive = false;
  bool _isSyncing = false;
  bool _adminViewAll = false;
  double _hexOpacity = 0.55;
  double _debugMaxGpsAccuracyMeters = 60;
  std::optional<double> _lastGpsAccuracy;
  std::optional<double> _lastRejectedGpsAccuracy;
  double _stepsInCell = 0;
  std::optional<QString> _currentCell;
  QStringList _syncLog;
  std::function<bool()> _hold;
  // Steps of the sync that failed to move their records, counted so that a run can tell.
  int _failedSteps = 0;
  std::optional<QString> _waypointSyncMessage;
  // Moves on whenever the holder forgets an owner's data: an answer for that owner is dropped.
  quint64 _userDataGeneration = 0;
  LatestRequest _scoreLoads{kWorldExplorerFetchScore};
  LatestRequest _leaderboardLoads{kWorldExplorerFetchLeaderboard};
  LatestRequest _regionLoads{kWorldExplorerFetchRegionProgress};
  std::optional<ExplorerScore> _score;
  QList<ExplorerRegionProgress> _regionProgress;
  QList<ExplorerLeaderboardEntry> _leaderboard;
  QList<ExplorerShareScope> _sharingScopes;
  QList<LocationShareEntry> _outgoingShares;
  QList<IncomingPosition> _incomingPositions;
  std::optional<QDateTime> _incomingServerTime;
  bool _trailWarningLogged = false;
  // -- points of interest --
  QCoro::Task<void> loadPoiCategories();
  QCoro::Task<Json> queryOverpass(QString query);
  QList<PoiCategory> _poiCategories;
  QList<PoiMarker> _poiMarkers;
  std::optional<PoiBox> _poiLoadedArea;
  QList<PoiCategory> _poiLoadedCategories;
  std::optional<QDateTime> _poiLoadedAt;
  bool _poiLoading = false;
  std::unique_ptr<PoiOverpassService> _poiService;
  // -- end points of interest --
  // The trail timer's run: a loop of an earlier run ends when it sees another.
  quint64 _trailRun = 0;
  bool _trailTimerRunning = false;
  int _trailTicks = 0;
  // Paused for a question before an exit, with what it tracked kept for its resume.
  bool _trackingPaused = false;
};
