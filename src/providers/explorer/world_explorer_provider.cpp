#include "providers/explorer/world_explorer_provider.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>

#include "models/qorm_for_qt.h"
#include "platform/devices/device_module_loader.h"
#include "platform/preferences/preference_store.h"
#include "providers/auth/auth_provider.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

// A recorded trip to replay instead of the machine's positions, shared with the compass.
const QString kExplorerNmeaLogKey = QStringLiteral("location_nmea_log");

QString explorerErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString explorerBoolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A heading of the platform in whole degrees (halves away from zero), or none outside [0, 360].
std::optional<qint64> explorerTrailHeading(double heading) {
  if (!std::isfinite(heading) || heading < 0 || heading > 360) return std::nullopt;
  return static_cast<qint64>(std::round(heading));
}

std::optional<double> explorerFiniteOrNone(double value) {
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

WorldExplorerProvider::Sources WorldExplorerProvider::Sources::system() {
  Sources s;
  s.position = [](const QString& nmeaLogPath) { return createSystemPositionSource(nmeaLogPath); };
  s.preferences = [] { return PreferenceStore::instance(); };
  s.wait = systemTimedWait();
  s.print = [](const QString& line) { qInfo().noquote() << line; };
  return s;
}

WorldExplorerProvider::WorldExplorerProvider(ApiService* api, AuthProvider* auth,
                                             ExplorerTrailService* trails,
                                             std::unique_ptr<SettingsService> settings,
                                             Sources sources, QObject* parent)
    : ChangeNotifier(parent),
      _api(api),
      _auth(auth),
      _trails(trails),
      _settings(std::move(settings)),
      _sources(std::move(sources)) {}

WorldExplorerProvider::~WorldExplorerProvider() {
  ++_trackingGeneration;
  ++_trailRun;
  if (_positionSource) _positionSource->stopStream();
}

void WorldExplorerProvider::print(const QString& line) const {
  if (_sources.print) _sources.print(line);
}

void WorldExplorerProvider::addLog(const QString& message) {
  _syncLog << Clock::instance().now().toString(QStringLiteral("HH:mm:ss")) + u' ' + message;
  while (_syncLog.size() > kLogLines) _syncLog.removeFirst();
}

double WorldExplorerProvider::maxGpsAccuracyMeters() const {
  const bool admin = _sources.isAdmin ? _sources.isAdmin() : (_auth && _auth->isAdmin());
  return admin ? _debugMaxGpsAccuracyMeters : kAccuracyLimitMetres;
}

std::optional<DataOwner> WorldExplorerProvider::signedInOwner() const {
  if (!_owners) return std::nullopt;
  return _owners().signedIn;
}

template <class Record>
void WorldExplorerProvider::stamp(Record& record) const {
  if (const std::optional<DataOwner> owner = signedInOwner()) {
    record.ownerOrigin = owner->origin;
    record.ownerUserId = owner->userId;
  }
}

void WorldExplorerProvider::addOutline(const QString& cell, const QString& mode, bool loading) {
  try {
    const QList<GeoPoint> outline = WorldExplorerLogic::h3Boundary(cell);
    _cellPolygons << outline;
    _cellPolygonsByMode[mode] << outline;
  } catch (const std::exception& error) {
    // The line is made only for a failure: init passes here once for every stored cell.
    print(loading ? QStringLiteral("[Explorer] init: h3Boundary error pro %1: %2")
                        .arg(cell, explorerErrorText(error))
                  : QStringLiteral("[Explorer] h3Boundary error: ") + explorerErrorText(error));
  }
}

QCoro::Task<void> WorldExplorerProvider::init() {
  if (_initialized) co_return;
  _initialized = true;
  QPointer<WorldExplorerProvider> self(this);
  _trailEnabled = co_await _settings->getExplorerTrailEnabled();
  if (!self) co_return;
  _autoStartTrail = co_await _settings->getExplorerAutoStartTrail();
  if (!self) co_return;
  _trailInterval = co_await _settings->getExplorerTrailInterval();
  if (!self) co_return;
  _adminViewAll = co_await _settings->getExplorerAdminViewAll();
  if (!self) co_return;
  _hexOpacity = co_await _settings->getExplorerHexOpacity();
  if (!self) co_return;
  _debugMaxGpsAccuracyMeters = co_await _settings->getExplorerDebugGpsAccuracy();
  if (!self) co_return;

  const std::optional<DataOwners> owners =
      _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
  const auto stored = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->values();
  // A long record of cells grows the set and the outlines once, not by doubling.
  _exploredCellIds.reserve(_exploredCellIds.size() + stored.size());
  _cellPolygons.reserve(_cellPolygons.size() + stored.size());
  for (const auto& cell : stored) {
    if (!cell || _exploredCellIds.contains(cell->h3Index)) continue;
    if (owners && !ownsRecord(*owners, *cell)) continue;
    _exploredCellIds.insert(cell->h3Index);
    addOutline(cell->h3Index, cell->travelMode, true);
  }
  print(QStringLiteral("[Explorer] init: načteno %1 buněk z Qorm").arg(_exploredCellIds.size()));

  const TrailRecovery recovery = co_await _trails->recoverOrphanedTrails();
  if (!self) co_return;
  if (recovery.recovered + recovery.discarded > 0) {
    addLog(QStringLiteral("Obnoveno %1 osiřelých tras z minulé session (%2 zahozeno jako příliš "
                          "krátké)")
               .arg(recovery.recovered)
               .arg(recovery.discarded));
  }
  loadRecentTrails();
  loadWaypoints();
}

PositionSource* WorldExplorerProvider::positionSource(const QString& nmeaLogPath) {
  // A source replays the log it was made for: another log named since is a new source.
  if (_positionSource && _positionSourceLog != nmeaLogPath) {
    _positionSource->stopStream();
    _positionSource.release()->deleteLater();
  }
  if (!_positionSource && _sources.position) {
    _positionSource = _sources.position(nmeaLogPath);
    _positionSourceLog = nmeaLogPath;
  }
  return _positionSource.get();
}

QCoro::Task<void> WorldExplorerProvider::startTracking() {
  if (_isTracking) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const quint64 generation = ++_trackingGeneration;

  QString nmeaLog;
  if (std::shared_ptr<PreferenceStore> store =
          _sources.preferences ? _sources.preferences() : nullptr) {
    try {
      const std::optional<QString> named = co_await store->getString(kExplorerNmeaLogKey);
      nmeaLog = named.value_or(QString());
    } catch (const std::exception& error) {
      print(QStringLiteral("[Explorer] location_nmea_log unreadable: ") + explorerErrorText(error));
    }
    if (!self) co_return;
  }
  PositionSource* source = positionSource(nmeaLog);

  // 2. The permission.
  std::optional<QString> refusal;
  try {
    if (!source) throw DeviceModuleUnavailable(std::string("no position source"));
    LocationPermission permission = co_await source->checkPermission();
    if (!self) co_return;
    if (permission == LocationPermission::denied) {
      permission = co_await source->requestPermission();
      if (!self) co_return;
    }
    if (permission == LocationPermission::denied ||
        permission == LocationPermission::deniedForever) {
      refusal = kPermissionDeniedText;
    }
  } catch (const DeviceModuleUnavailable& error) {
    print(QStringLiteral("[Explorer] location plugin unavailable: ") + explorerErrorText(error));
    refusal = kUnavailableText;
  } catch (const std::exception& error) {
    print(QStringLiteral("[Explorer] GPS permission error: ") + explorerErrorText(error));
    refusal = kPermissionErrorText;
  }
  if (!self) co_return;
  if (refusal) {
    // Shown even when a stop came in meanwhile: the user asked and was refused.
    _trackingError = refusal;
    notifyListeners();
    co_return;
  }
  // 3.
  if (generation != _trackingGeneration) co_return;
  // 4.
  _trackingError.reset();
  _isTracking = true;

  // 5. The last known position, when none is known yet.
  if (!_currentPosition) {
    try {
      const std::optional<PositionFix> last = co_await source->lastKnownPosition();
      if (!self) co_return;
      if (last && std::isfinite(last->latitude) && std::isfinite(last->longitude) &&
          !_currentPosition) {
        _currentPosition = GeoPoint{last->latitude, last->longitude};
      }
    } catch (const std::exception&) {
      // No last position is no loss: the stream brings one.
    }
    if (!self) co_return;
  }
  // 6.
  if (generation != _trackingGeneration) co_return;
  notifyListeners();

  // 7.
  if (_autoStartTrail && !_trailEnabled) {
    _trailEnabled = true;
    co_await _settings->setExplorerTrailEnabled(true);
    if (!self) co_return;
  }
  // 8.
  if (_trailEnabled && generation == _trackingGeneration) {
    co_await createActiveTrail(generation);
    if (!self) co_return;
  }
  // 9. The stream.
  if (generation != _trackingGeneration) co_return;
  _fixConnection = connect(source, &PositionSource::fix, this, [this](const PositionFix& fix) {
    spawn(onPosition(fix), QStringLiteral("WorldExplorerProvider._onPosition"));
  });
  _errorConnection = connect(source, &PositionSource::error, this, [this](const QString& error) {
    print(QStringLiteral("[Explorer] GPS stream error: ") + error);
    stopAfterGpsFailure(kStreamErrorText);
  });
  if (!source->startStream(kDistanceFilterMetres)) {
    const QString reason = source->unavailableReason();
    print(QStringLiteral("[Explorer] location stream plugin unavailable: ") +
          (reason.isEmpty() ? QStringLiteral("no position source") : reason));
    stopAfterGpsFailure(kUnavailableText);
  }
}

QCoro::Task<void> WorldExplorerProvider::createActiveTrail(quint64 generation) {
  QPointer<WorldExplorerProvider> self(this);
  try {
    const QDateTime now = Clock::instance().now();
    std::shared_ptr<ExplorerTrail> trail = co_await _trails->createTrail(now);
    if (!self) co_return;
    if (generation != _trackingGeneration) {
      // The start lost to a stop or another start: its trail goes at once.
      co_await _trails->deleteTrail(trail);
      co_return;
    }
    _activeTrail = trail;
    startTrailTimer();
  } catch (const std::exception& error) {
    if (!self) co_return;
    addLog(QStringLiteral("CHYBA (založení trasy): ") + explorerErrorText(error));
    print(QStringLiteral("[Explorer] createTrail selhal: ") + explorerErrorText(error));
  }
}

QCoro::Task<void> WorldExplorerProvider::onPosition(PositionFix fix) {
  QPointer<WorldExplorerProvider> self(this);
  if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) {
    addLog(QStringLiteral("VAROVÁNÍ: GPS fix zahozen, nekonečné/NaN souřadnice (lat=%1, lng=%2)")
               .arg(fix.latitude)
               .arg(fix.longitude));
    co_return;
  }
  _currentPosition = GeoPoint{fix.latitude, fix.longitude};
  _lastPosition = fix;
  _lastGpsAccuracy = explorerFiniteOrNone(fix.accuracy);

  const double limit = maxGpsAccuracyMeters();
  if (fix.accuracy > 0 && fix.accuracy > limit) {
    _lastRejectedGpsAccuracy = fix.accuracy;
    print(QStringLiteral("[Explorer] GPS ignored for scoring: accuracy=±%1m limit=±%2m")
              .arg(fix.accuracy, 0, 'f', 0)
              .arg(limit, 0, 'f', 0));
    notifyListeners();
    co_return;
  }

  const QString cell = WorldExplorerLogic::geoToH3(fix.latitude, fix.longitude);
  const QString mode = WorldExplorerLogic::speedToTravelMode(fix.speed);
  const bool isNew = !_exploredCellIds.contains(cell);
  const bool changed = _currentCell != cell;
  print(QStringLiteral("[Explorer] GPS: lat=%1 lng=%2 speed=%3 m/s mode=%4 h3=%5 nová=%6 změna=%7")
            .arg(fix.latitude, 0, 'f', 6)
            .arg(fix.longitude, 0, 'f', 6)
            .arg(fix.speed, 0, 'f', 1)
            .arg(mode, cell, explorerBoolText(isNew), explorerBoolText(changed)));
  if (!changed) {
    notifyListeners();
    co_return;
  }
  _stepsInCell = 0;
  _currentCell = cell;
  const QDateTime now = Clock::instance().now();
  if (isNew) {
    _exploredCellIds.insert(cell);
    addOutline(cell, mode, false);
    auto record = std::make_shared<ExploredCell>(cell, now, mode, false);
    stamp(*record);
    if (_sources.beforeWrite) {
      co_await _sources.beforeWrite();
      if (!self) co_return;
    }
    openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->add(record);
    print(QStringLiteral("[Explorer] nová buňka uložena, kroky=%1 celkem: %2")
              .arg(static_cast<qint64>(_stepsInCell))
              .arg(cellCount()));
  } else {
    auto record = std::make_shared<CellRevisit>(cell, now, mode, false);
    stamp(*record);
    if (_sources.beforeWrite) {
      co_await _sources.beforeWrite();
      if (!self) co_return;
    }
    openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox)->add(record);
    print(QStringLiteral("[Explorer] revisit uložen h3=%1 kroky=%2")
              .arg(cell)
              .arg(static_cast<qint64>(_stepsInCell)));
  }
  notifyListeners();
}

void WorldExplorerProvider::releaseTracking() {
  if (_positionSource) _positionSource->stopStream();
  disconnect(_fixConnection);
  disconnect(_errorConnection);
  stopTrailTimer();
  _stepsInCell = 0;
  _currentCell.reset();
}

QCoro::Task<void> WorldExplorerProvider::finishActiveTrail() {
  if (!_activeTrail) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const std::shared_ptr<ExplorerTrail> trail = std::exchange(_activeTrail, nullptr);
  const int count = trail->pointCount();
  const QDateTime now = Clock::instance().now();
  const bool kept = co_await _trails->finalizeTrail(trail, now);
  if (!self) co_return;
  if (kept) {
    addLog(QStringLiteral("Trasa uložena (%1 bodů)").arg(count));
    loadRecentTrails();
  } else {
    addLog(QStringLiteral("Trasa zahozena — příliš krátká (%1 bodů, min. 3 a 5 s)").arg(count));
  }
}

QCoro::Task<void> WorldExplorerProvider::discardActiveTrail() {
  if (!_activeTrail) co_return;
  const std::shared_ptr<ExplorerTrail> trail = std::exchange(_activeTrail, nullptr);
  co_await _trails->deleteTrail(trail);
}

QCoro::Task<void> WorldExplorerProvider::stopTracking() {
  QPointer<WorldExplorerProvider> self(this);
  ++_trackingGeneration;
  releaseTracking();
  co_await finishActiveTrail();
  if (!self) co_return;
  if (_isTracking) {
    _isTracking = false;
    notifyListeners();
  }
}

void WorldExplorerProvider::stopAfterGpsFailure(const QString& error) {
  ++_trackingGeneration;
  releaseTracking();
  // One stream error must not lose the walk so far: the trail is finished as a stop finishes it.
  spawn(finishActiveTrail(), QStringLiteral("WorldExplorerProvider.finishTrailAfterFailure"),
        ErrorKind::caught);
  _isTracking = false;
  _trackingError = error;
  notifyListeners();
}

QCoro::Task<bool> WorldExplorerProvider::checkBackgroundGpsGranted() {
  QPointer<WorldExplorerProvider> self(this);
  PositionSource* source = positionSource(_positionSourceLog);
  try {
    if (!source) throw DeviceModuleUnavailable(std::string("no position source"));
    const LocationPermission permission = co_await source->checkPermission();
    co_return permission == LocationPermission::always;
  } catch (const DeviceModuleUnavailable& error) {
    if (self) {
      print(QStringLiteral("[Explorer] checkBackgroundGpsGranted plugin unavailable: ") +
            explorerErrorText(error));
    }
  } catch (const std::exception& error) {
    if (self)
      print(QStringLiteral("[Explorer] checkBackgroundGpsGranted error: ") +
            explorerErrorText(error));
  }
  co_return false;
}

QCoro::Task<void> WorldExplorerProvider::openGpsSettings() {
  print(QStringLiteral("[Explorer] openGpsSettings plugin unavailable: ") +
        QStringLiteral("no settings page for location access on this platform"));
  co_return;
}

void WorldExplorerProvider::startCompass() {
  // No heading is applied here, but the map asked for it until it calls stopCompass.
  _compassActive = true;
  print(QStringLiteral("[Explorer] compass unsupported on this platform"));
}

void WorldExplorerProvider::stopCompass() { _compassActive = false; }

// -- trail timer --

void WorldExplorerProvider::startTrailTimer() {
  stopTrailTimer();
  _trailWarningLogged = false;
  addLog(QStringLiteral("Trail timer start: interval=%1s trail=%2")
             .arg(_trailInterval)
             .arg(_activeTrail ? _activeTrail->id : QStringLiteral("null")));
  _trailTicks = 0;
  _trailTimerRunning = true;
  spawn(runTrailTimer(_trailRun), QStringLiteral("WorldExplorerProvider.trailTimer"),
        ErrorKind::caught);
}

void WorldExplorerProvider::stopTrailTimer() {
  ++_trailRun;
  _trailTimerRunning = false;
}

QCoro::Task<void> WorldExplorerProvider::runTrailTimer(quint64 run) {
  QPointer<WorldExplorerProvider> self(this);
  const std::chrono::milliseconds period{std::max(1, _trailInterval) * 1000LL};
  while (true) {
    co_await _sources.wait(period);
    if (!self || run != _trailRun) co_return;
    co_await trailTick();
    if (!self || run != _trailRun) co_return;
  }
}

QCoro::Task<void> WorldExplorerProvider::trailTick() {
  QPointer<WorldExplorerProvider> self(this);
  ++_trailTicks;
  if (!_currentPosition) {
    if (_trailTicks <= 3) {
      addLog(QStringLiteral("Trail tick #%1: zatím žádná GPS pozice").arg(_trailTicks));
    }
    co_return;
  }
  const GeoPoint here = *_currentPosition;
  // Standing still adds nothing.
  if (!_trailPoints.isEmpty() && _trailPoints.last() == here) co_return;
  _trailPoints << here;
  if (const std::shared_ptr<ExplorerTrail> trail = _activeTrail) {
    TrailPointExtras extras;
    if (_lastPosition) {
      if (_lastPosition->time.isValid()) extras.timestamp = _lastPosition->time.toMSecsSinceEpoch();
      extras.altitude = explorerFiniteOrNone(_lastPosition->altitude);
      extras.accuracy = explorerFiniteOrNone(_lastPosition->accuracy);
      extras.heading = explorerTrailHeading(_lastPosition->heading);
    }
    try {
      co_await _trails->appendPoint(trail, here.lat, here.lng, extras);
      if (!self) co_return;
      const int count = trail->pointCount();
      if (count == 1 || count % 10 == 0) {
        addLog(QStringLiteral("Trail bod uložen (#%1) v %2").arg(count).arg(trail->id));
      }
    } catch (const std::exception& error) {
      if (!self) co_return;
      addLog(QStringLiteral("CHYBA (zápis bodu trasy #%1): ").arg(_trailPoints.size()) +
             explorerErrorText(error));
    }
  } else if (!_trailWarningLogged) {
    addLog(
        QStringLiteral("VAROVÁNÍ: trail tick běží, ale _activeTrail je null — bod se zapsal "
                       "jen do živé čáry na mapě, ne do Qorm"));
    _trailWarningLogged = true;
  }
  notifyListeners();
}

// -- setters --

QCoro::Task<void> WorldExplorerProvider::setTrailEnabled(bool value) {
  if (value == _trailEnabled) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _trailEnabled = value;
  co_await _settings->setExplorerTrailEnabled(value);
  if (!self) co_return;
  if (!value) {
    stopTrailTimer();
    _trailPoints.clear();
    co_await discardActiveTrail();
    if (!self) co_return;
  } else if (_isTracking && !_activeTrail) {
    co_await createActiveTrail(_trackingGeneration);
    if (!self) co_return;
  }
  notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::setAutoStartTrail(bool value) {
  if (value == _autoStartTrail) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _autoStartTrail = value;
  co_await _settings->setExplorerAutoStartTrail(value);
  if (self) notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::setTrailInterval(int seconds) {
  if (seconds == _trailInterval || seconds <= 0) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _trailInterval = seconds;
  co_await _settings->setExplorerTrailInterval(seconds);
  if (!self) co_return;
  if (_isTracking && _trailEnabled) startTrailTimer();
  notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::setHexOpacity(double value) {
  _hexOpacity = std::clamp(value, 0.0, 1.0);
  notifyListeners();
  co_await _settings->setExplorerHexOpacity(_hexOpacity);
}

QCoro::Task<void> WorldExplorerProvider::setDebugMaxGpsAccuracyMeters(double metres) {
  const double clamped = std::clamp(metres, kMinAdminAccuracyMetres, kMaxAdminAccuracyMetres);
  if (clamped == _debugMaxGpsAccuracyMeters) co_return;
  _debugMaxGpsAccuracyMeters = clamped;
  notifyListeners();
  co_await _settings->setExplorerDebugGpsAccuracy(clamped);
}

QCoro::Task<void> WorldExplorerProvider::setAdminViewAll(bool value) {
  if (value == _adminViewAll) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _adminViewAll = value;
  co_await _settings->setExplorerAdminViewAll(value);
  // The shared positions are reloaded by the location sharing, which is not here yet.
  if (self) notifyListeners();
}

void WorldExplorerProvider::setShowHistoricalTrails(bool value) {
  if (value == _showHistoricalTrails) return;
  _showHistoricalTrails = value;
  notifyListeners();
}

// -- waypoints and trails --

void WorldExplorerProvider::loadWaypoints() {
  _waypoints.clear();
  const std::optional<DataOwners> owners =
      _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
  for (const auto& waypoint :
       openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)->values()) {
    if (!waypoint) continue;
    if (owners && !ownsRecord(*owners, *waypoint)) continue;
    _waypoints << waypoint;
  }
  notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::addWaypoint(std::shared_ptr<ExplorerWaypoint> waypoint) {
  if (!waypoint->ownerOrigin && !waypoint->ownerUserId) stamp(*waypoint);
  const QString id = waypoint->id;
  openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
      ->put(qorm::Key(id.toStdString()), std::move(waypoint));
  loadWaypoints();
  co_return;
}

QCoro::Task<void> WorldExplorerProvider::deleteWaypoint(
    std::shared_ptr<ExplorerWaypoint> waypoint) {
  const QString id = waypoint->id;
  openedBox<ExplorerWaypoint>(DatabaseService::kExplorerWaypointsBox)
      ->deleteKey(qorm::Key(id.toStdString()));
  loadWaypoints();
  co_return;
}

void WorldExplorerProvider::loadRecentTrails() {
  _recentTrails = _trails->getCompleted();
  notifyListeners();
}
