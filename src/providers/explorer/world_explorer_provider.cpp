/*
 * Turns position fixes into explored grid cells and a recorded trail, and exchanges them with the
 * server. A start asks for permission, opens a trail and connects the position stream; an accepted
 * fix that enters another cell is stored as a new cell or a revisit, while a separate timer adds
 * the trail points. Records carry their owner and lie in local boxes, from which the lists and
 * uploads are read. Since much of this waits, counters for the tracking run, the timer run and the
 * user's data tell a step that wakes whether its result is still wanted.
 */
#include "providers/explorer/world_explorer_provider.h"

#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <cmath>
#include <exception>

#include "l10n/app_localizations.h"
#include "models/qorm_for_qt.h"
#include "platform/devices/device_module_loader.h"
#include "platform/preferences/preference_store.h"
#include "providers/auth/auth_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/explorer/explorer_sync.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/watch/wear_bridge.h"
#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/outside_bounds.h"
#include "utils/spawn.h"

namespace {

// Rows of a cell download stored between two looks at the window's events: a slice takes a few
// milliseconds, the largest download the map holds some seconds in a debug build.
constexpr qsizetype kCellsPerSlice = 1000;

// A recorded trip to replay instead of the machine's positions, shared with the compass.
const QString kExplorerNmeaLogKey = QStringLiteral("location_nmea_log");

QString explorerErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString explorerBoolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A heading of the platform in whole degrees (halves away from zero), or none outside [0, 360].
std::optional<qint64> explorerTrailHeading(double heading) {
  // The bounds apply before rounding: 359.5 gives 360, while 360.2 and -0.1 give none.
  if (!std::isfinite(heading) || heading < 0 || heading > 360) return std::nullopt;
  return static_cast<qint64>(std::round(heading));
}

// Keeps NaN and infinity out of the shown accuracy and out of the optional fields of a trail
// point.
std::optional<double> explorerFiniteOrNone(double value) {
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// An empty entry is allowed, and the holder then uses its own way: the auth provider for
// `isAdmin`, WearBridge for `watchStatus` and `peerTracking`, the stored owners for `readOwners`,
// and no wait at all for `beforeWrite`.
WorldExplorerProvider::Sources WorldExplorerProvider::Sources::system() {
  Sources s;
  s.position = [](const QString& nmeaLogPath) { return createSystemPositionSource(nmeaLogPath); };
  s.preferences = [] { return PreferenceStore::instance(); };
  // The wait stays empty: the holder's own wait ends with it (see the constructor).
  s.print = [](const QString& line) { qInfo().noquote() << line; };
  s.debugPrint = [](const QString& line) { ORVIK_DEBUG_LOG(line); };
  return s;
}

// Nothing is read from storage here; settings, cells and trails come with `init`. The connections
// name this holder as their context, so Qt cuts them when it goes.
WorldExplorerProvider::WorldExplorerProvider(ApiService* api, AuthProvider* auth,
                                             ExplorerTrailService* trails,
                                             std::unique_ptr<SettingsService> settings,
                                             Sources sources, QObject* parent)
    : ChangeNotifier(parent),
      _api(api),
      _auth(auth),
      _trails(trails),
      _settings(std::move(settings)),
      _sources(std::move(sources)) {
  // The trail timer waits for as long as tracking runs; a plain timer wait would keep its frame
  // past the holder's end once the event loop has stopped.
  if (!_sources.wait) _sources.wait = ownedTimedWait(this);
  // A value given in the sources stands in for the shared one; `peerTrackingActive` makes the same
  // choice, so the notification and the answer come from one place.
  PeerTrackingStatusValue* peer =
      _sources.peerTracking ? _sources.peerTracking : &WearBridge::peerTrackingStatus();
  connect(peer, &ChangeNotifier::changed, this, [this] { notifyListeners(); });
  connect(&explorer_sync::ExplorerDataEvents::instance(),
          &explorer_sync::ExplorerDataEvents::cleared, this, [this] { followOwner(); });
  // Whoever sent them (this holder, the general sync run, a background run), what the server
  // took no longer waits: the counts and pending lists read the boxes again.
  connect(&explorer_sync::ExplorerDataEvents::instance(), &explorer_sync::ExplorerDataEvents::sent,
          this, [this] { notifyListeners(); });
  // A close finishes the trail being recorded as a stop does, before the event loop ends (its
  // writes do not wait): left open, the next start would have to guess where it ended.
  if (auto* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, [this] {
      if (_activeTrail)
        spawn(stopTracking(), QStringLiteral("WorldExplorerProvider.stopAtQuit"),
              ErrorKind::caught);
    });
  }
}

// The QPointers held by waiting steps are cleared only in the QObject part of the destruction,
// after this body. Until then the raised counters tell a step woken by the stopping stream that
// its run is over.
WorldExplorerProvider::~WorldExplorerProvider() {
  ++_trackingGeneration;
  ++_trailRun;
  if (_positionSource) _positionSource->stopStream();
}

void WorldExplorerProvider::print(const QString& line) const {
  if (_sources.print) _sources.print(line);
}

void WorldExplorerProvider::debugPrint(const QString& line) const {
  if (_sources.debugPrint) _sources.debugPrint(line);
}

void WorldExplorerProvider::addLog(const QString& message) {
  keepLogLine(message);
  print(QStringLiteral("[Explorer] ") + message);
}

void WorldExplorerProvider::addDebugLog(const QString& message) {
  keepLogLine(message);
  debugPrint(QStringLiteral("[Explorer] ") + message);
}

// Both log methods end here, so the kept log holds the debug lines too, whether or not a printer
// is set. Past `kLogLines` the oldest line goes first.
void WorldExplorerProvider::keepLogLine(const QString& message) {
  _syncLog << Clock::instance().now().toString(QStringLiteral("HH:mm:ss")) + u' ' + message;
  while (_syncLog.size() > kLogLines) _syncLog.removeFirst();
}

// The adjustable limit counts for an admin only; for anyone else it stays stored but has no
// effect. With neither an `isAdmin` source nor an auth provider nobody is an admin.
double WorldExplorerProvider::maxGpsAccuracyMeters() const {
  const bool admin = _sources.isAdmin ? _sources.isAdmin() : (_auth && _auth->isAdmin());
  return admin ? _debugMaxGpsAccuracyMeters : kAccuracyLimitMetres;
}

std::optional<DataOwner> WorldExplorerProvider::signedInOwner() const {
  if (!_owners) return std::nullopt;
  return _owners().signedIn;
}

// With nobody signed in the record keeps the owner fields it came with.
template <class Record>
void WorldExplorerProvider::stamp(Record& record) const {
  if (const std::optional<DataOwner> owner = signedInOwner()) {
    record.ownerOrigin = owner->origin;
    record.ownerUserId = owner->userId;
  }
}

void WorldExplorerProvider::addOutline(const QString& cell, const QString& mode, bool loading) {
  try {
    // Worked out before either list is touched, so a cell whose outline fails is missing from both
    // lists alike. It still counts as explored, as the callers note its index themselves.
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
  // Set before the first wait, so a second call made meanwhile returns at once. `forgetUserData`
  // clears it again, which is how a change of owner gets a full new read.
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
  co_await loadPoiCategories();
  if (!self) co_return;

  // Without an owner reader no record is filtered out; with one, the cells of other owners stay in
  // the box but are not shown.
  const std::optional<DataOwners> owners =
      _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
  const auto stored = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->values();
  // A long record of cells grows the set and the outlines once, not by doubling.
  _exploredCellIds.reserve(_exploredCellIds.size() + stored.size());
  _cellPolygons.reserve(_cellPolygons.size() + stored.size());
  for (const auto& cell : stored) {
    // The set also holds cells walked into while the settings were being read. Passing over them,
    // and over a cell stored twice, keeps each outline drawn once.
    if (!cell || _exploredCellIds.contains(cell->h3Index)) continue;
    if (owners && !ownsRecord(*owners, *cell)) continue;
    _exploredCellIds.insert(cell->h3Index);
    addOutline(cell->h3Index, cell->travelMode, true);
  }
  print(QStringLiteral("[Explorer] init: načteno %1 buněk z Qorm").arg(_exploredCellIds.size()));

  // Runs before the lists are read, so that `loadRecentTrails` below sees the store as the
  // recovery left it.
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

// Returns null when no source can be made; the callers treat that like a missing location plugin.
PositionSource* WorldExplorerProvider::positionSource(const QString& nmeaLogPath) {
  // A source replays the log it was made for: another log named since is a new source.
  if (_positionSource && _positionSourceLog != nmeaLogPath) {
    _positionSource->stopStream();
    // Released rather than destroyed on the spot, since a permission question may still be waiting
    // inside it; the deletion is left to the event loop. The emptied pointer makes the next step
    // build the new source.
    _positionSource.release()->deleteLater();
  }
  if (!_positionSource && _sources.position) {
    _positionSource = _sources.position(nmeaLogPath);
    _positionSourceLog = nmeaLogPath;
  }
  return _positionSource.get();
}

// Works in steps with waits between them, and `_isTracking` turns true only once permission is
// there, so two starts can overlap. Each raises `_trackingGeneration`; the earlier one then finds
// a number other than its own and leaves. A stop or a pause raises it as well and so calls off a
// start that still waits. Example: a start takes 7, a stop makes it 8, and the start, back from
// the permission question, ends at 7 != 8.
QCoro::Task<void> WorldExplorerProvider::startTracking() {
  if (_isTracking) co_return;
  _trackingPaused = false;
  QPointer<WorldExplorerProvider> self(this);
  const quint64 generation = ++_trackingGeneration;

  QString nmeaLog;
  if (std::shared_ptr<PreferenceStore> store =
          _sources.preferences ? _sources.preferences() : nullptr) {
    // An unreadable preference counts as no log: the path stays empty and the start goes on.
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
    // Thrown as the same type a missing plugin uses, so both end in one message to the user.
    if (!source) throw DeviceModuleUnavailable(std::string("no position source"));
    LocationPermission permission = co_await source->checkPermission();
    if (!self) co_return;
    // Only `denied` is worth a question. `deniedForever` goes straight to the refusal, as does a
    // second `denied` after asking.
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
  // Set before the next wait, so that another start returns at its first line and a stop that
  // comes in meanwhile knows there is something to switch off.
  _isTracking = true;
  tellWatch(true);

  // 5. The last known position, when none is known yet.
  if (!_currentPosition) {
    try {
      const std::optional<PositionFix> last = co_await source->lastKnownPosition();
      if (!self) co_return;
      // The position is tested once more because it may have been set during the wait; a fresh one
      // must not give way to an older one.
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
    // The automatic start turns on the general trail setting and saves it, so trails stay enabled
    // for later walks too.
    _trailEnabled = true;
    co_await _settings->setExplorerTrailEnabled(true);
    if (!self) co_return;
  }
  // 8.
  if (_trailEnabled && generation == _trackingGeneration) {
    if (_activeTrail) {
      // A paused tracking goes on with its open trail.
      startTrailTimer();
    } else {
      co_await createActiveTrail(generation);
      if (!self) co_return;
    }
  }
  // 9. The stream.
  if (generation != _trackingGeneration) co_return;
  // Connected before `startStream`, so that a fix or an error raised during that call is not
  // missed. The handles are kept because the source outlives a stop and only these two connections
  // are to be cut.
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

// A failure is only logged and the tracking goes on without an open trail; `trailTick` then draws
// the points on the map and warns once. The generation is the caller's, so a trail created for a
// start that has ended since is recognised.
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

// Each fix runs as its own spawned call. A walk through unexplored cells A, A, B, A stores A as
// new, does nothing for the second fix, stores B as new and then a revisit of A.
QCoro::Task<void> WorldExplorerProvider::onPosition(PositionFix fix) {
  QPointer<WorldExplorerProvider> self(this);
  if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) {
    addLog(QStringLiteral("VAROVÁNÍ: GPS fix zahozen, nekonečné/NaN souřadnice (lat=%1, lng=%2)")
               .arg(fix.latitude)
               .arg(fix.longitude));
    co_return;
  }
  // Kept before the accuracy is judged: a poor fix still moves the position on the map, and the
  // trail timer takes it up too. It only scores no cell.
  _currentPosition = GeoPoint{fix.latitude, fix.longitude};
  _lastPosition = fix;
  _lastGpsAccuracy = explorerFiniteOrNone(fix.accuracy);

  const double limit = maxGpsAccuracyMeters();
  // An accuracy of zero, below zero or NaN passes, as does one equal to the limit. With a limit of
  // 30 a fix of 30 counts and one of 31 does not.
  if (fix.accuracy > 0 && fix.accuracy > limit) {
    _lastRejectedGpsAccuracy = fix.accuracy;
    debugPrint(QStringLiteral("[Explorer] GPS ignored for scoring: accuracy=±%1m limit=±%2m")
                   .arg(fix.accuracy, 0, 'f', 0)
                   .arg(limit, 0, 'f', 0));
    notifyListeners();
    co_return;
  }

  const QString cell = WorldExplorerLogic::geoToH3(fix.latitude, fix.longitude);
  const QString mode = WorldExplorerLogic::speedToTravelMode(fix.speed);
  const bool isNew = !_exploredCellIds.contains(cell);
  // Compared with the cell stood in, not with the explored ones. A stop empties `_currentCell`, so
  // the next start in the same place counts as entering; a pause keeps it, so going on in the same
  // cell writes nothing.
  const bool changed = _currentCell != cell;
  debugPrint(
      QStringLiteral("[Explorer] GPS: lat=%1 lng=%2 speed=%3 m/s mode=%4 h3=%5 nová=%6 změna=%7")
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
  // A stop while the write waits ends this fix too: it belongs to a tracking that is over.
  const quint64 generation = _trackingGeneration;
  if (isNew) {
    _exploredCellIds.insert(cell);
    addOutline(cell, mode, false);
    auto record = std::make_shared<ExploredCell>(cell, now, mode, false);
    // Stamped before the wait, so the record belongs to whoever was signed in when the fix came.
    stamp(*record);
    if (_sources.beforeWrite) {
      co_await _sources.beforeWrite();
      if (!self || generation != _trackingGeneration) co_return;
    }
    explorer_sync::storeCell(record);
    debugPrint(QStringLiteral("[Explorer] nová buňka uložena, kroky=%1 celkem: %2")
                   .arg(static_cast<qint64>(_stepsInCell))
                   .arg(cellCount()));
  } else {
    auto record = std::make_shared<CellRevisit>(cell, now, mode, false);
    stamp(*record);
    if (_sources.beforeWrite) {
      co_await _sources.beforeWrite();
      // A stop or pause during the wait has raised the generation, and the revisit is then not
      // stored.
      if (!self || generation != _trackingGeneration) co_return;
    }
    explorer_sync::storeRevisit(record);
    debugPrint(QStringLiteral("[Explorer] revisit uložen h3=%1 kroky=%2")
                   .arg(cell)
                   .arg(static_cast<qint64>(_stepsInCell)));
  }
  notifyListeners();
}

// Shared by a stop and a GPS failure. The connections must be cut because the next start may use
// the same source: left in place, they would handle each fix twice. Emptying `_currentCell` lets
// the next walk begin by entering a cell.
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
  // Taken out of the member before the wait: a second stop then finds nothing to finish, and a
  // trail opened by a new start meanwhile is left alone. If the store throws, the error goes to
  // the caller with the member already empty.
  const std::shared_ptr<ExplorerTrail> trail = std::exchange(_activeTrail, nullptr);
  // Read before the store is asked, so that both messages name the length the trail had when it
  // ended.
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
  // The last thing done, and no member is used after it, so no check of the holder follows.
  co_await _trails->deleteTrail(trail);
}

// Does not go through `releaseTracking`, which would empty `_currentCell` and make the resumed
// walk enter its cell a second time.
void WorldExplorerProvider::pauseTracking() {
  if (!_isTracking) return;
  ++_trackingGeneration;
  // The stream and the trail's timer end; the cell it stands in and the open trail stay.
  if (_positionSource) _positionSource->stopStream();
  disconnect(_fixConnection);
  disconnect(_errorConnection);
  stopTrailTimer();
  _isTracking = false;
  // Taken by `resumeTracking`. A start, a stop or a change of owner clears it, so that none of
  // them is followed by an unexpected resume.
  _trackingPaused = true;
  tellWatch(false);
  notifyListeners();
}

// Does nothing unless a pause came before, and takes the flag so that a second call does nothing
// either. The start it spawns checks the permission again and, when trails are enabled and one is
// still open, only restarts its timer.
void WorldExplorerProvider::resumeTracking() {
  if (!std::exchange(_trackingPaused, false)) return;
  spawn(startTracking(), QStringLiteral("WorldExplorerProvider.resumeTracking"), ErrorKind::caught);
}

QCoro::Task<void> WorldExplorerProvider::stopTracking() {
  QPointer<WorldExplorerProvider> self(this);
  _trackingPaused = false;
  // Raised even when no tracking is on: a start may still be waiting for the permission, and this
  // is what calls it off.
  ++_trackingGeneration;
  releaseTracking();
  // Off before the trail is finished: a finish that fails (or waits) must not leave tracking on
  // for whoever comes next.
  if (std::exchange(_isTracking, false)) {
    tellWatch(false);
    notifyListeners();
  }
  std::exception_ptr failure;
  try {
    co_await finishActiveTrail();
  } catch (const std::exception& error) {
    // Held back so that the log line is written first, then thrown again: the caller learns that
    // the trail was not finished although the tracking is off.
    failure = std::current_exception();
    if (self) addLog(QStringLiteral("CHYBA (ukončení trasy): ") + explorerErrorText(error));
  }
  if (failure) std::rethrow_exception(failure);
}

void WorldExplorerProvider::followOwner() {
  _trackingPaused = false;
  // Must come before `init`, because it clears `_initialized`; otherwise `init` would return at
  // once and the lists would stay empty.
  forgetUserData();
  // Read again for the account signed in now; signed out, the next map opens reads it.
  if (signedInOwner())
    spawn(init(), QStringLiteral("WorldExplorerProvider.init"), ErrorKind::caught);
}

// Called from the source's error signal, so it cannot wait: the trail is finished by a spawned
// task while the state is switched off here. `finishActiveTrail` takes the trail out before its
// wait, so a stop right after this finds none.
void WorldExplorerProvider::stopAfterGpsFailure(const QString& error) {
  ++_trackingGeneration;
  releaseTracking();
  // One stream error must not lose the walk so far: the trail is finished as a stop finishes it.
  spawn(finishActiveTrail(), QStringLiteral("WorldExplorerProvider.finishTrailAfterFailure"),
        ErrorKind::caught);
  _isTracking = false;
  tellWatch(false);
  _trackingError = error;
  notifyListeners();
}

// Sent by a task of its own, so that the tracking does not wait for the answer of a watch.
void WorldExplorerProvider::tellWatch(bool tracking) {
  spawn(_sources.watchStatus ? _sources.watchStatus(tracking)
                             : WearBridge::sendExplorerStatus(tracking),
        QStringLiteral("WearBridge.sendExplorerStatus"), ErrorKind::caught);
}

QCoro::Task<bool> WorldExplorerProvider::checkBackgroundGpsGranted() {
  QPointer<WorldExplorerProvider> self(this);
  // Asks with the log the present source was made for. Any other path would make `positionSource`
  // stop a running stream and replace it.
  PositionSource* source = positionSource(_positionSourceLog);
  try {
    if (!source) throw DeviceModuleUnavailable(std::string("no position source"));
    const LocationPermission permission = co_await source->checkPermission();
    // Permission while the app is in use is not enough. A missing source and a failed check both
    // answer no.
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
  // Raises `_trailRun`, which ends the earlier loop: with run 4 asleep and 5 started, the first
  // wakes, finds 4 != 5 and leaves without a tick. There is thus one live loop, however often this
  // is called.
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

// The sleeping loop is not woken. It ends by itself after its present wait, so a stop takes effect
// at once but the coroutine lives on for up to one interval.
void WorldExplorerProvider::stopTrailTimer() {
  ++_trailRun;
  _trailTimerRunning = false;
}

QCoro::Task<void> WorldExplorerProvider::runTrailTimer(quint64 run) {
  QPointer<WorldExplorerProvider> self(this);
  // Read once for each run, which is why `setTrailInterval` starts the timer anew. The lower bound
  // keeps a stored zero or negative interval from turning the loop into one without a pause; 5
  // gives 5000 ms, 0 gives 1000 ms.
  const std::chrono::milliseconds period{std::max(1, _trailInterval) * 1000LL};
  while (true) {
    co_await _sources.wait(period);
    if (!self || run != _trailRun) co_return;
    // The next wait begins only after the tick has ended, so a slow write stretches the distance
    // between points instead of letting two writes overlap.
    co_await trailTick();
    if (!self || run != _trailRun) co_return;
  }
}

QCoro::Task<void> WorldExplorerProvider::trailTick() {
  QPointer<WorldExplorerProvider> self(this);
  ++_trailTicks;
  if (!_currentPosition) {
    // Only the first three ticks speak up, so a long wait for a position does not push everything
    // else out of the kept log.
    if (_trailTicks <= 3) {
      addDebugLog(QStringLiteral("Trail tick #%1: zatím žádná GPS pozice").arg(_trailTicks));
    }
    co_return;
  }
  const GeoPoint here = *_currentPosition;
  // Standing still adds nothing.
  if (!_trailPoints.isEmpty() && _trailPoints.last() == here) co_return;
  // The line on the map gets the point first, and keeps it when no trail is open or the write
  // below fails.
  _trailPoints << here;
  // The local copy keeps the trail alive through the write, even if a stop empties `_activeTrail`
  // meanwhile.
  if (const std::shared_ptr<ExplorerTrail> trail = _activeTrail) {
    TrailPointExtras extras;
    // Empty while the position is still the last known one from the start of the tracking; such a
    // point is stored without time, altitude, accuracy and heading.
    if (_lastPosition) {
      // The time is that of the fix, not of the tick; an invalid one is left out.
      if (_lastPosition->time.isValid()) extras.timestamp = _lastPosition->time.toMSecsSinceEpoch();
      extras.altitude = explorerFiniteOrNone(_lastPosition->altitude);
      extras.accuracy = explorerFiniteOrNone(_lastPosition->accuracy);
      extras.heading = explorerTrailHeading(_lastPosition->heading);
    }
    try {
      co_await _trails->appendPoint(trail, here.lat, here.lng, extras);
      if (!self) co_return;
      const int count = trail->pointCount();
      // Logs points 1, 10, 20 and so on, enough to see that the recording works.
      if (count == 1 || count % 10 == 0) {
        addDebugLog(QStringLiteral("Trail bod uložen (#%1) v %2").arg(count).arg(trail->id));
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
    // One warning for each timer run: `startTrailTimer` clears the flag.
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
    // Switching trails off deletes the open trail. A stop, by contrast, finishes it and keeps it
    // if it is long enough.
    co_await discardActiveTrail();
    if (!self) co_return;
  } else if (_isTracking && !_activeTrail) {
    // Enabled in the middle of a walk, a trail opens at once. Passing the present generation lets
    // a stop during the creation throw the new trail away.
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
  // Zero and negative values are ignored, so they are never saved from here.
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
  // Told before the save, so the map follows the change without waiting for the storage. The value
  // is held to 0 to 1 first: 1.3 is kept as 1.0.
  notifyListeners();
  co_await _settings->setExplorerHexOpacity(_hexOpacity);
}

QCoro::Task<void> WorldExplorerProvider::setDebugMaxGpsAccuracyMeters(double metres) {
  // Clamped before the comparison, so a value beyond the bound, given again and again, is saved
  // once.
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
  if (!self) co_return;
  notifyListeners();
  // The flag is part of the request for incoming positions, so those on view no longer fit it and
  // are fetched again.
  co_await fetchIncomingPositions();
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
  // Only a waypoint with neither owner field is given the present owner; one that already names
  // either keeps what it has.
  if (!waypoint->ownerOrigin && !waypoint->ownerUserId) stamp(*waypoint);
  explorer_sync::storeWaypoint(std::move(waypoint));
  loadWaypoints();
  co_return;
}

QCoro::Task<void> WorldExplorerProvider::deleteWaypoint(
    std::shared_ptr<ExplorerWaypoint> waypoint) {
  explorer_sync::deleteWaypoint(waypoint->id);
  loadWaypoints();
  co_return;
}

void WorldExplorerProvider::loadRecentTrails() {
  _recentTrails = _trails->getCompleted();
  notifyListeners();
}

// -- sync --

namespace world_explorer_sync_detail {

// A date with a time of day (a zone or not), as the server writes its clock: what "since" takes.
bool isServerTimestamp(const QString& text) {
  QString iso = text.trimmed();
  // A bare date has 10 characters and is refused; date, hour and minute make 16, the shortest
  // taken. The lower bound also makes the access to position 10 below valid.
  if (iso.size() < 16 || iso.size() > 64) return false;
  if (iso[10] == u' ') iso[10] = u'T';
  return QDateTime::fromString(iso, Qt::ISODateWithMs).isValid() ||
         QDateTime::fromString(iso, Qt::ISODate).isValid();
}

}  // namespace world_explorer_sync_detail

using namespace world_explorer_sync_detail;

std::optional<DataOwners> WorldExplorerProvider::ownersNow() const {
  return _owners ? std::optional<DataOwners>(_owners()) : std::nullopt;
}

// The first way that is there decides: the reader from the sources, then the owners stored for the
// API, then those held in memory, and empty owners if there is none.
QCoro::Task<DataOwners> WorldExplorerProvider::readOwners() const {
  if (_sources.readOwners) co_return co_await _sources.readOwners();
  if (_api) {
    const DataOwnersReader stored = storedDataOwnersReader(_api);
    co_return co_await stored();
  }
  co_return _owners ? _owners() : DataOwners{};
}

// Builds the three lists anew at each call, so it walks the boxes each time. Waiting waypoints are
// not part of the count.
int WorldExplorerProvider::pendingCount() const {
  // The same records the pending lists show, so that a badge never counts what no list has.
  return static_cast<int>(unsyncedCells().size() + unsyncedRevisits().size() +
                          unsyncedTrails().size());
}

QList<std::shared_ptr<ExplorerTrail>> WorldExplorerProvider::unsyncedTrails() const {
  return _trails ? _trails->getUnsynced() : QList<std::shared_ptr<ExplorerTrail>>();
}

QList<std::shared_ptr<ExploredCell>> WorldExplorerProvider::unsyncedCells() const {
  const std::optional<DataOwners> owners = ownersNow();
  QList<std::shared_ptr<ExploredCell>> out;
  for (const auto& cell : openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox)->values()) {
    // Without an owner reader every unsent cell counts; with one, only the cells `ownsRecord`
    // accepts, so another account's waiting cells do not show here.
    if (cell && !cell->synced && (!owners || ownsRecord(*owners, *cell))) out << cell;
  }
  return out;
}

QList<std::shared_ptr<CellRevisit>> WorldExplorerProvider::unsyncedRevisits() const {
  const std::optional<DataOwners> owners = ownersNow();
  QList<std::shared_ptr<CellRevisit>> out;
  for (const auto& revisit :
       openedBox<CellRevisit>(DatabaseService::kExplorerRevisitsBox)->values()) {
    if (revisit && !revisit->synced && (!owners || ownsRecord(*owners, *revisit))) out << revisit;
  }
  return out;
}

// Empties what is held in memory; the boxes, the settings, the log and the open trail are not
// touched here. The fetches of score, regions and leaderboard compare the generation after their
// wait, so an answer asked for before this call cannot fill the emptied lists again.
void WorldExplorerProvider::forgetUserData() {
  // Answers still on their way belong to the owner whose data goes now.
  ++_userDataGeneration;
  _exploredCellIds.clear();
  // The walk shown and the last fix are of the previous owner too.
  _trailPoints.clear();
  _currentPosition.reset();
  _lastPosition.reset();
  _cellPolygons.clear();
  _cellPolygonsByMode.clear();
  _waypoints.clear();
  _recentTrails.clear();
  _score.reset();
  _regionProgress.clear();
  _leaderboard.clear();
  _sharingScopes.clear();
  _outgoingShares.clear();
  _incomingPositions.clear();
  _incomingServerTime.reset();
  _waypointSyncMessage.reset();
  _currentCell.reset();
  // The next map opens loads what the account signed in then has.
  _initialized = false;
  notifyListeners();
}

void WorldExplorerProvider::logUpload(const char* what, const char* sentWhat,
                                      const ExplorerUploadPass& pass, bool withTeleport) {
  const QString kind = QString::fromUtf8(what);
  addLog(QStringLiteral("%1 k odeslání: %2").arg(kind).arg(pass.pending));
  // A bad record left out of an upload is logged but does not count as a failed step; only
  // `pass.error` does.
  for (const QString& why : pass.skipped)
    addLog(QStringLiteral("%1: vadný záznam vynechán: ").arg(kind) + why);
  if (pass.counts) {
    QString line = QStringLiteral("%1 odeslány: accepted=%2 rejected=%3")
                       .arg(kind)
                       .arg(pass.counts->accepted)
                       .arg(pass.counts->rejected);
    if (withTeleport) line += QStringLiteral(" teleport=%1").arg(pass.counts->teleport);
    addLog(line);
  }
  if (pass.error) {
    // `syncAll` compares this counter before and after its steps, which is how an error that is
    // only logged still makes the run fail.
    ++_failedSteps;
    addLog(QStringLiteral("CHYBA (%1): ").arg(QString::fromUtf8(sentWhat)) + *pass.error);
  }
}

// An upload error comes back inside the pass and is logged there instead of being thrown, so in a
// sync run the next kind of record still gets its turn. Without an API nothing happens, and that
// is no failure.
QCoro::Task<void> WorldExplorerProvider::syncPending() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const DataOwnersReader owners = [this]() { return readOwners(); };
  const ExplorerUploadPass pass = co_await explorer_sync::uploadCells(_api, owners);
  if (!self) co_return;
  logUpload("Buňky", "buňky", pass, true);
}

QCoro::Task<void> WorldExplorerProvider::syncPendingRevisits() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const DataOwnersReader owners = [this]() { return readOwners(); };
  const ExplorerUploadPass pass = co_await explorer_sync::uploadRevisits(_api, owners);
  if (!self) co_return;
  logUpload("Revisity", "revisity", pass, false);
}

QCoro::Task<void> WorldExplorerProvider::syncPendingTrails() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const DataOwnersReader owners = [this]() { return readOwners(); };
  const ExplorerUploadPass pass = co_await explorer_sync::uploadTrails(_api, owners);
  if (!self) co_return;
  logUpload("Trasy", "trasy", pass, false);
}

// Gives the text to show, or none when the exchange went through. The same text stays in
// `_waypointSyncMessage` until a later exchange writes something or the user's data is cleared.
QCoro::Task<std::optional<QString>> WorldExplorerProvider::syncWaypoints() {
  if (!_api) co_return std::nullopt;
  QPointer<WorldExplorerProvider> self(this);
  // The exchange is the account's it started under: the answer is theirs, whoever is signed in
  // when it lands, and it is dropped when their data was cleared meanwhile.
  const std::optional<DataOwners> owners = ownersNow();
  const WaypointExchange exchange = co_await explorer_sync::exchangeWaypoints(_api, owners);
  if (!self) co_return std::nullopt;
  if (!exchange.failure) {
    if (exchange.written) {
      loadWaypoints();
      _waypointSyncMessage.reset();
    }
    co_return std::nullopt;
  }
  // In the language shown when the exchange ended: the page shows it at once, in its snack bar.
  QString message;
  try {
    // Thrown again only to sort it by type: a 404 means the server has no such endpoint and gets
    // its own text, other request failures show their message, and the rest show what the
    // exception says.
    std::rethrow_exception(exchange.failure);
  } catch (const http::RequestFailure& error) {
    if (error.statusCode() == 404) {
      message = AppLocalizations::pair(
          QStringLiteral(
              "Waypointy: API endpoint ještě není dostupný (/api/v2/explorer/waypoints/sync)"),
          QStringLiteral(
              "Waypoints: API endpoint not available yet (/api/v2/explorer/waypoints/sync)"));
    } else {
      message = AppLocalizations::pair(QStringLiteral("Waypointy: chyba syncu (%1)"),
                                       QStringLiteral("Waypoints: sync error (%1)"))
                    .arg(error.message().isEmpty() ? QStringLiteral("null") : error.message());
    }
  } catch (const std::exception& error) {
    message = AppLocalizations::pair(QStringLiteral("Waypointy: "), QStringLiteral("Waypoints: ")) +
              QString::fromUtf8(error.what());
  }
  _waypointSyncMessage = message;
  co_return message;
}

// Downloads the cells added since the stored server time and keeps those not held yet. The time
// moves forward only when every row was read, so a run cut short asks for the same rows again;
// those already stored are then passed over, which makes a repeat harmless.
QCoro::Task<void> WorldExplorerProvider::loadFromServer() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  std::exception_ptr failure;
  try {
    const std::shared_ptr<PreferenceStore> store =
        _sources.preferences ? _sources.preferences() : nullptr;
    std::optional<QString> since;
    if (store) since = co_await store->getString(explorer_sync::kLastSyncAtKey);
    if (!self) co_return;
    // Only a whole date-time says from when: anything else asks for every cell again.
    if (since && !isServerTimestamp(*since)) since.reset();
    addLog(QStringLiteral("GET /cells since=") + since.value_or(QStringLiteral("null")));
    const ExplorerCellPull pull = co_await _api->fetchExplorerCells(since);
    if (!self) co_return;
    addLog(QStringLiteral("GET /cells: server vrátil %1 buněk, serverTime=%2")
               .arg(pull.cells.size())
               .arg(pull.serverTime));
    auto box = openedBox<ExploredCell>(DatabaseService::kExplorerCellsBox);
    // Built from the box, so it holds the stored cells of all owners, while `_exploredCellIds` has
    // only those shown. The bound below is measured against this set.
    QSet<QString> known;
    for (const auto& cell : box->values()) {
      if (cell) known.insert(cell->h3Index);
    }
    int added = 0;
    int notCells = 0;
    int pastBound = 0;
    bool everyRowRead = true;
    const std::optional<DataOwner> reader = signedInOwner();
    for (qsizetype at = 0; at < pull.cells.size(); ++at) {
      // A large download is stored a slice at a time, with the window's events between slices.
      // What comes back after a slice must still be the same account's: otherwise the rest is
      // left on the server and the time kept back.
      if (at > 0 && at % kCellsPerSlice == 0) {
        QCoro::Task<void> pause = timed_wait_detail::ownedSleep(this, std::chrono::milliseconds(0));
        co_await std::move(pause);
        if (!self) co_return;
        if (signedInOwner() != reader) {
          addLog(QStringLiteral("GET /cells: účet se během ukládání změnil, zbytek nevzat"));
          co_return;
        }
      }
      const Json& row = pull.cells[at];
      // Downloads add up: past the cells the map holds, the rest stays on the server, and the time
      // is kept back so that nothing is counted as taken.
      if (known.size() >= outside_bounds::kHeldCells) {
        // Includes the row just reached: with 100 rows and the bound met at index 40, rows 40 to
        // 99 are left, 60 in all.
        pastBound = static_cast<int>(pull.cells.size() - at);
        everyRowRead = false;
        break;
      }
      try {
        record_json::requireObject(row, "cell row");
        // A row that names no cell is no cell to keep, now or at the next download: skipped
        // without holding the time back. A cell written otherwise (capitals) is kept in the
        // grid's own text, the one its other records carry.
        const std::optional<QString> named = WorldExplorerLogic::cellText(
            record_json::requiredString(row, "h3Index", "ExploredCell"));
        if (!named) {
          ++notCells;
          continue;
        }
        const QString index = *named;
        // A cell already held is passed over without a note and does not hold the time back. This
        // also drops a cell named twice in one download.
        if (known.contains(index) || _exploredCellIds.contains(index)) continue;
        auto cell = std::make_shared<ExploredCell>(ExploredCell::fromServerJson(row));
        // Replaces the server's spelling, so that the lookups by index, here and in `onPosition`,
        // find the cell.
        cell->h3Index = index;
        stamp(*cell);
        // Copied now, because the record is moved away on the next line and the mode is still
        // needed for the outline.
        const QString mode = cell->travelMode;
        explorer_sync::storeCell(std::move(cell));
        known.insert(index);
        _exploredCellIds.insert(index);
        // Has its own try because the cell is stored by now: a failed outline costs the drawing
        // only. Left to the outer handlers, which take just `RecordTypeError` for a single row, it
        // could end the whole download.
        try {
          const QList<GeoPoint> outline = WorldExplorerLogic::h3Boundary(index);
          _cellPolygons << outline;
          _cellPolygonsByMode[mode] << outline;
        } catch (const std::exception& error) {
          addLog(QStringLiteral("h3Boundary error: ") + explorerErrorText(error));
        }
        ++added;
      } catch (const RecordTypeError& error) {
        // One bad row must not hold back the rows after it; the time is kept back instead, so
        // the next download asks again from the same point.
        everyRowRead = false;
        addLog(QStringLiteral("GET /cells: vadný řádek přeskočen: ") + explorerErrorText(error));
      }
    }
    if (notCells > 0)
      addLog(QStringLiteral("GET /cells: přeskočeno %1 řádků bez platné buňky").arg(notCells));
    if (pastBound > 0) {
      addLog(QStringLiteral("GET /cells: mapa drží nejvýš %1 buněk, %2 řádků nevzato")
                 .arg(outside_bounds::kHeldCells)
                 .arg(pastBound));
    }
    // A time that could not be used as "since" is not stored, and the earlier one stays. The log
    // takes at most 40 characters of it.
    if (!isServerTimestamp(pull.serverTime)) {
      addLog(QStringLiteral("GET /cells: serverTime není datum a čas, neuloženo: ") +
             pull.serverTime.left(40));
    } else if (everyRowRead && store) {
      // Stored after the rows, never before: a failure in between leaves the old time, and the
      // next download brings the rows again.
      co_await store->setString(explorer_sync::kLastSyncAtKey, pull.serverTime);
      if (!self) co_return;
    }
    addLog(QStringLiteral("GET /cells: přidáno %1 nových, celkem=%2")
               .arg(added)
               .arg(_exploredCellIds.size()));
    // One notification for the whole download, not one for each cell.
    if (added > 0) notifyListeners();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (self && failure) {
    // Not thrown on: the requests running beside this one in `syncAll` go on, and the counter
    // carries the failure to its result.
    ++_failedSteps;
    addLog(QStringLiteral("GET /cells CHYBA: ") + explorer_sync::failureText(failure));
  }
}

// The map's sync and the statistics page both refresh these; of overlapping fetches of one kind
// the latest started wins, and an answer for an owner whose data went since is dropped.

QCoro::Task<void> WorldExplorerProvider::fetchScore() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const quint64 generation = _userDataGeneration;
  const LatestRequest::Ticket mine = _scoreLoads.start();
  std::optional<ExplorerScore> read;
  std::exception_ptr failure;
  try {
    const Json body = co_await _api->fetchExplorerScore();
    read = ExplorerScore::fromJson(body);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // `self` comes first because the other conditions read members. An outdated fetch leaves here
  // even when it failed, so its error is not printed.
  if (!self || generation != _userDataGeneration || !_scoreLoads.isLatest(mine)) co_return;
  if (failure) {
    // Printed only and not counted in `_failedSteps`, so a sync run can succeed without a new
    // score. The earlier score stays.
    print(QStringLiteral("[Explorer] fetchScore ERROR: ") + explorer_sync::failureText(failure));
    co_return;
  }
  _score = std::move(read);
  print(QStringLiteral("[Explorer] fetchScore: %1 bodů, %2 buněk")
            .arg(_score->totalPoints)
            .arg(_score->cells()));
  notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::fetchRegionProgress() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const quint64 generation = _userDataGeneration;
  const LatestRequest::Ticket mine = _regionLoads.start();
  QList<ExplorerRegionProgress> read;
  std::exception_ptr failure;
  try {
    const QList<Json> rows = co_await _api->fetchExplorerRegionsProgress();
    // If one row cannot be read, the whole answer is given up and the earlier list stays; the
    // leaderboard, in contrast, skips single rows.
    for (const Json& row : rows) read << ExplorerRegionProgress::fromJson(row);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || generation != _userDataGeneration || !_regionLoads.isLatest(mine)) co_return;
  if (failure) {
    print(QStringLiteral("[Explorer] fetchRegionProgress ERROR: ") +
          explorer_sync::failureText(failure));
    co_return;
  }
  _regionProgress = std::move(read);
  QStringList names;
  for (const ExplorerRegionProgress& region : _regionProgress)
    names << QStringLiteral("%1(%2)").arg(region.name, region.type);
  print(
      QStringLiteral("[Explorer] fetchRegionProgress: %1 regionů — ").arg(_regionProgress.size()) +
      names.join(QStringLiteral(", ")));
  notifyListeners();
}

QCoro::Task<void> WorldExplorerProvider::fetchLeaderboard() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  const quint64 generation = _userDataGeneration;
  const LatestRequest::Ticket mine = _leaderboardLoads.start();
  QList<ExplorerLeaderboardEntry> read;
  QStringList skipped;
  std::exception_ptr failure;
  try {
    const QList<Json> rows = co_await _api->fetchExplorerLeaderboard();
    read = explorerLeaderboardOf(rows, skipped);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self || generation != _userDataGeneration || !_leaderboardLoads.isLatest(mine)) co_return;
  if (failure) {
    print(QStringLiteral("[Explorer] fetchLeaderboard ERROR: ") +
          explorer_sync::failureText(failure));
    co_return;
  }
  // Reported only after the checks above, so that an answer nobody waits for any more leaves no
  // lines behind.
  for (const QString& why : skipped)
    print(QStringLiteral("[Explorer] fetchLeaderboard: řádek přeskočen: ") + why);
  _leaderboard = std::move(read);
  print(QStringLiteral("[Explorer] fetchLeaderboard: %1 záznamů").arg(_leaderboard.size()));
  notifyListeners();
}

QCoro::Task<bool> WorldExplorerProvider::syncAll() {
  // One flag serves this run, `syncPendingChanges` and `forceRefreshFromServer`, so no two of them
  // overlap. The one that comes second gives up rather than waits.
  if (_isSyncing) co_return false;
  // The previous user's records wait for the answer to the switch: none goes out meanwhile.
  if (_hold && _hold()) {
    addLog(QStringLiteral("syncAll odloženo: čeká se na odpověď ke změně uživatele"));
    co_return false;
  }
  QPointer<WorldExplorerProvider> self(this);
  _isSyncing = true;
  notifyListeners();
  addLog(QStringLiteral("--- syncAll start ---"));
  // A step that could not move its records fails the run, though the steps after it still run:
  // what was not sent or not fetched must not be reported as done.
  const int failedBefore = _failedSteps;
  std::optional<QString> waypointFailure;
  std::exception_ptr failure;
  try {
    // The uploads run one after another and before any download, so that the score and the regions
    // are asked for when the server has already been sent the new cells.
    co_await syncPending();
    if (!self) co_return false;
    co_await syncPendingRevisits();
    if (!self) co_return false;
    co_await syncPendingTrails();
    if (!self) co_return false;
    waypointFailure = co_await syncWaypoints();
    if (!self) co_return false;
    // A QCoro task starts when it is called, so these four requests are on their way together, and
    // the awaits below only collect them. The whole takes about as long as the slowest.
    QCoro::Task<void> cells = loadFromServer();
    QCoro::Task<void> score = fetchScore();
    QCoro::Task<void> incoming = fetchIncomingPositions();
    QCoro::Task<void> regions = fetchRegionProgress();
    co_await cells;
    co_await score;
    co_await incoming;
    co_await regions;
    if (!self) co_return false;
    addLog(QStringLiteral("syncAll hotovo: buněk=%1 skóre=%2 regiony=%3")
               .arg(_exploredCellIds.size())
               .arg(_score ? QString::number(_score->totalPoints) : QStringLiteral("null"))
               .arg(_regionProgress.size()));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) addLog(QStringLiteral("syncAll CHYBA: ") + explorer_sync::failureText(failure));
  // Reached after a failure as well, since the catch above holds the exception; otherwise the flag
  // would stay set and block later runs.
  _isSyncing = false;
  notifyListeners();
  // Compared with the value at the start because earlier runs have left their failures in the
  // counter: 3 before and 4 after means that this run had one.
  co_return !failure && !waypointFailure && _failedSteps == failedBefore;
}

// Only sends: cells, revisits and trails go out, while waypoints and downloads are left to
// `syncAll`. Errors inside an upload pass are logged there; what is thrown beyond that reaches the
// caller, after the flag is cleared.
QCoro::Task<void> WorldExplorerProvider::syncPendingChanges() {
  if (_isSyncing) co_return;
  if (_hold && _hold()) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _isSyncing = true;
  notifyListeners();
  std::exception_ptr failure;
  try {
    co_await syncPending();
    if (!self) co_return;
    co_await syncPendingRevisits();
    if (!self) co_return;
    co_await syncPendingTrails();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  _isSyncing = false;
  notifyListeners();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> WorldExplorerProvider::forceRefreshFromServer() {
  if (_isSyncing) co_return;
  QPointer<WorldExplorerProvider> self(this);
  _isSyncing = true;
  notifyListeners();
  addLog(QStringLiteral("--- force refresh: mazání lastSyncAt ---"));
  std::exception_ptr failure;
  try {
    if (const std::shared_ptr<PreferenceStore> store =
            _sources.preferences ? _sources.preferences() : nullptr) {
      // Without a stored time the download asks for all cells. Cells held here are not deleted,
      // and those the server sends again are passed over. If the download fails the time stays
      // away, so the next one is a full one too.
      co_await store->remove(explorer_sync::kLastSyncAtKey);
      if (!self) co_return;
    }
    co_await loadFromServer();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure)
    addLog(QStringLiteral("force refresh CHYBA: ") + explorer_sync::failureText(failure));
  _isSyncing = false;
  notifyListeners();
}

// Marked as unsent, the cells and revisits go out again with the next upload. The notification
// makes the pending lists and the count show them at once.
void WorldExplorerProvider::resetSyncFlags() {
  const ExplorerFlagsReset reset = explorer_sync::resetSyncFlags(ownersNow());
  const int cells = reset.cells;
  const int revisits = reset.revisits;
  addLog(QStringLiteral("Reset sync flags: %1 buněk + %2 revisitů označeno jako neodesláno")
             .arg(cells)
             .arg(revisits));
  notifyListeners();
}

// -- sharing --

QCoro::Task<void> WorldExplorerProvider::fetchSharingScopes() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  try {
    const QList<Json> rows = co_await _api->fetchExplorerSharingScopes();
    if (!self) co_return;
    // Filled apart from the member, so that a row which cannot be read leaves the earlier scopes
    // in place.
    QList<ExplorerShareScope> scopes;
    for (const Json& row : rows) scopes << ExplorerShareScope::fromJson(row);
    _sharingScopes = scopes;
    notifyListeners();
  } catch (const std::exception& error) {
    if (self) print(QStringLiteral("[Explorer] fetchSharingScopes: ") + explorerErrorText(error));
  }
}

QCoro::Task<void> WorldExplorerProvider::fetchOutgoingShares() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  try {
    const QList<Json> rows = co_await _api->fetchExplorerSharingOutgoing();
    if (!self) co_return;
    QList<LocationShareEntry> shares;
    for (const Json& row : rows) shares << LocationShareEntry::fromJson(row);
    _outgoingShares = shares;
    notifyListeners();
  } catch (const std::exception& error) {
    if (self) print(QStringLiteral("[Explorer] fetchOutgoingShares: ") + explorerErrorText(error));
  }
}

QCoro::Task<void> WorldExplorerProvider::fetchIncomingPositions() {
  if (!_api) co_return;
  QPointer<WorldExplorerProvider> self(this);
  try {
    const ExplorerIncomingShares shares =
        co_await _api->fetchExplorerSharingIncoming(_adminViewAll);
    if (!self) co_return;
    QStringList skipped;
    // Rows that cannot be used are left out with their reason, and the other positions are still
    // shown.
    _incomingPositions = incomingPositionsOf(shares.positions, skipped);
    for (const QString& why : skipped)
      print(QStringLiteral("[Explorer] fetchIncomingPositions: řádek přeskočen: ") + why);
    _incomingServerTime = explorer_time::sharingTime(shares.serverTime);
    notifyListeners();
  } catch (const std::exception& error) {
    if (self) {
      print(QStringLiteral("[Explorer] fetchIncomingPositions: ") + explorerErrorText(error));
    }
  }
}

QCoro::Task<bool> WorldExplorerProvider::upsertShare(qint64 viewerId, QString mode) {
  if (!_api) co_return false;
  QPointer<WorldExplorerProvider> self(this);
  try {
    co_await _api->upsertExplorerSharing(viewerId, std::move(mode));
  } catch (const std::exception&) {
    // The answer says whether the server took the change. The reason for a refusal is not passed
    // on.
    co_return false;
  }
  // The change has been taken by now, so the answer is yes even if the holder is gone; only the
  // refresh of the list falls away.
  if (!self) co_return true;
  co_await fetchOutgoingShares();
  co_return true;
}

QCoro::Task<bool> WorldExplorerProvider::deleteShare(qint64 viewerId) {
  if (!_api) co_return false;
  QPointer<WorldExplorerProvider> self(this);
  try {
    co_await _api->deleteExplorerSharing(viewerId);
  } catch (const std::exception&) {
    co_return false;
  }
  if (!self) co_return true;
  // The entry is removed here without asking the server for the list again, unlike after an
  // upsert, where the server's new entry is needed.
  _outgoingShares.removeIf(
      [viewerId](const LocationShareEntry& e) { return e.viewerId == viewerId; });
  notifyListeners();
  co_return true;
}

namespace world_explorer_sync_detail {

// "all", or a group id as the server takes it (a number).
Json scopeTargetJson(const QString& target) {
  // "12" goes out as the number 12. "all", an empty text and "12a" do not parse as a whole number
  // and go out as text.
  bool isNumber = false;
  const qint64 group = target.toLongLong(&isNumber);
  return isNumber ? Json(group) : Json(target.toStdString());
}

}  // namespace world_explorer_sync_detail

QCoro::Task<bool> WorldExplorerProvider::upsertScope(QString target, QString mode) {
  if (!_api) co_return false;
  QPointer<WorldExplorerProvider> self(this);
  try {
    co_await _api->upsertExplorerSharingScope(scopeTargetJson(target), std::move(mode));
  } catch (const std::exception&) {
    co_return false;
  }
  if (!self) co_return true;
  // Its failure is printed and not thrown, so it does not change the answer about the upsert
  // itself.
  co_await fetchSharingScopes();
  co_return true;
}

QCoro::Task<bool> WorldExplorerProvider::deleteScope(QString target) {
  if (!_api) co_return false;
  QPointer<WorldExplorerProvider> self(this);
  try {
    co_await _api->deleteExplorerSharingScope(scopeTargetJson(target));
  } catch (const std::exception&) {
    co_return false;
  }
  if (!self) co_return true;
  // Compared as text, because a scope may stand for "all" as well as for a group number.
  _sharingScopes.removeIf(
      [&target](const ExplorerShareScope& s) { return s.targetText() == target; });
  notifyListeners();
  co_return true;
}

// A report counts only while it is fresh, so a peer that fell silent without saying it stopped is
// not shown as tracking for ever. A report exactly as old as the limit still counts, one a second
// older does not. The age is worked out at each call.
bool WorldExplorerProvider::peerTrackingActive() const {
  const PeerTrackingStatusValue& peer =
      _sources.peerTracking ? *_sources.peerTracking : WearBridge::peerTrackingStatus();
  const std::optional<PeerTrackingStatus>& status = peer.value();
  if (!status || !status->tracking || !status->at.isValid()) return false;
  return status->at.secsTo(Clock::instance().now()) <= WearBridge::kPeerTrackingFreshnessSeconds;
}
