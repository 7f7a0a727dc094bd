/*
 * Runs the compass screen's live data: it turns sensor readings and GPS fixes into stored state
 * and tells listeners about changes at most once per tick. Starting loads the settings first,
 * since they name the recorded trip that may replace the machine's positions, then starts the tick
 * loop and the sensors, and last asks for GPS permission and opens the position stream. Sensor and
 * GPS handlers store a value and mark the state dirty; the tick loop clears that mark and
 * notifies. Each start, stop and destruction moves a run number on, and coroutines that resume
 * later compare it with their own to see that their run is over. Platform permission calls race
 * against a time limit, so one that does not answer cannot hold up the start for good.
 */
#include "providers/compass/compass_provider.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <exception>

#include "platform/preferences/preference_store.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

using namespace std::chrono_literals;

// The answer of a platform call, or none when `limit` passed first (the call's own answer is then
// dropped).
template <typename T>
struct CompassRace {
  ChangeNotifier settled;
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  // The first side to arrive wins and later calls do nothing, so the signal goes out once. `done`
  // is set before notifying, so that a waiter resumed by the signal already sees the race as
  // decided.
  void settle() {
    if (done) return;
    done = true;
    settled.notifyListeners();
  }
};

// The result is written before `settle`, because settling may resume the waiter at once and it
// reads the fields straight away. After a time-out, neither a late value nor a late error is kept.
template <typename T>
QCoro::Task<void> compassRacer(QCoro::Task<T> task, std::shared_ptr<CompassRace<T>> race) {
  try {
    const T value = co_await std::move(task);
    if (!race->done) race->value = value;
  } catch (const std::exception&) {
    if (!race->done) race->error = std::current_exception();
  }
  race->settle();
}

// Nothing cancels this wait when the call answers first: it runs to its end and `settle` then
// returns early. The race is held by shared pointer because either side may outlive the waiter.
template <typename T>
QCoro::Task<void> compassDeadline(TimedWait wait, std::chrono::milliseconds limit,
                                  std::shared_ptr<CompassRace<T>> race) {
  co_await wait(limit);
  race->settle();
}

// Gives the call's value, an empty optional when the limit passed first, or rethrows the call's
// own error. Callers must therefore treat empty as "no answer yet", not as a refusal.
template <typename T>
QCoro::Task<std::optional<T>> compassWithin(QCoro::Task<T>&& task, std::chrono::milliseconds limit,
                                            const TimedWait& wait) {
  auto race = std::make_shared<CompassRace<T>>();
  spawn(compassRacer<T>(std::move(task), race), QStringLiteral("Compass platform call"),
        ErrorKind::caught);
  // A call that finished without suspending has already settled the race, so no deadline is
  // started for it.
  if (!race->done)
    spawn(compassDeadline<T>(wait, limit, race), QStringLiteral("Compass time-out"),
          ErrorKind::caught);
  // The signal is sent once, so waiting for it after the race is decided would never end. This
  // second check also covers a deadline that passes at once.
  if (!race->done) co_await qCoro(&race->settled, &ChangeNotifier::changed);
  if (race->error) std::rethrow_exception(race->error);
  const std::optional<T> value = race->value;
  co_return value;
}

// A recorded trip to replay instead of the machine's positions: a simulation for a desk without
// GPS.
const QString kNmeaLogKey = QStringLiteral("location_nmea_log");

QString compassErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

}  // namespace

CompassProvider::Sources CompassProvider::Sources::system() {
  Sources s;
  s.sensor = [](SensorKind kind) { return createSystemSensor(kind); };
  s.position = [](const QString& nmeaLogPath) { return createSystemPositionSource(nmeaLogPath); };
  s.preferences = [] { return PreferenceStore::instance(); };
  s.wait = systemTimedWait();
  s.log = [](const QString& line) { qInfo().noquote() << line; };
  return s;
}

CompassProvider::CompassProvider(Sources sources, QObject* parent)
    : ChangeNotifier(parent), _sources(std::move(sources)) {}

// Moving the run on and stopping the streams comes before the members go, so no reading is
// delivered to a half-destroyed object.
CompassProvider::~CompassProvider() {
  _running = false;
  ++_run;
  releaseSensors();
  if (_positionSource) _positionSource->stopStream();
}

void CompassProvider::log(const QString& line) const {
  if (_sources.log) _sources.log(line);
}

// Finishes only after the GPS part, which can take over half a minute when the permission question
// stays open; sensors and ticks already run by then. `self` guards each resumption, since the
// provider may be deleted during a wait.
QCoro::Task<void> CompassProvider::start() {
  if (_running) {
    log(QStringLiteral("[Compass] start() called but already running"));
    co_return;
  }
  QPointer<CompassProvider> self(this);
  log(QStringLiteral("[Compass] start() BEGIN"));
  _startedAt = Clock::instance().now();
  _calibrationDismissed = false;
  _badFieldChecks = 0;
  _needsCalibration = false;
  log(QStringLiteral("[Compass] loadSettings..."));
  co_await loadSettings();
  // `_running` is still false while the settings load, so two starts can both get this far. The
  // first to resume carries on and the second leaves here, which keeps a single tick loop.
  if (!self || _running) co_return;
  log(QStringLiteral("[Compass] loadSettings OK"));
  _running = true;
  const quint64 run = ++_run;
  _tickCount = 0;
  // The loop starts before GPS so that sensor changes reach the listeners while the permission
  // question is pending.
  spawn(runTicks(run), QStringLiteral("Compass tick"), ErrorKind::caught);
  log(QStringLiteral("[Compass] timer started"));
  log(QStringLiteral("[Compass] _startCompass..."));
  _headingSensor = startSensor(SensorKind::heading);
  if (!_headingSensor) log(QStringLiteral("[Compass] compass unsupported on this platform"));
  _magnetometer = startSensor(SensorKind::magnetometer);
  log(QStringLiteral("[Compass] _startCompass OK"));
  log(QStringLiteral("[Compass] _startAccelerometer..."));
  _accelerometer = startSensor(SensorKind::accelerometer);
  if (!_accelerometer) log(QStringLiteral("[Compass] accelerometer unsupported on this platform"));
  log(QStringLiteral("[Compass] _startAccelerometer OK"));
  log(QStringLiteral("[Compass] _startBarometer..."));
  _barometer = startSensor(SensorKind::pressure);
  if (!_barometer) log(QStringLiteral("[Compass] barometer unsupported on this platform"));
  log(QStringLiteral("[Compass] _startBarometer OK"));
  // Which sensors run shows on the screen (the level, the note without a heading sensor).
  _dirty = true;
  log(QStringLiteral("[Compass] _startGps..."));
  co_await startGps(run);
  if (!self) co_return;
  log(QStringLiteral("[Compass] _startGps OK"));
  log(QStringLiteral("[Compass] start() DONE"));
}

// Null means the sensor is absent or did not start, and callers read the kept pointer that way.
// One handler serves the four kinds; heading and pressure use only `x`.
std::unique_ptr<SensorStream> CompassProvider::startSensor(SensorKind kind) {
  if (!_sources.sensor) return nullptr;
  std::unique_ptr<SensorStream> sensor = _sources.sensor(kind);
  if (!sensor) return nullptr;
  connect(sensor.get(), &SensorStream::reading, this, [this, kind](double x, double y, double z) {
    switch (kind) {
      case SensorKind::heading:
        _heading = x;
        break;
      case SensorKind::accelerometer:
        // The sensor reads the push that holds the device up (upright: y near +1); the level
        // works with the pull of gravity (upright and level: tiltY near −1, tiltX 0).
        _tiltX = -x;
        _tiltY = -y;
        _tiltZ = -z;
        _hasTilt = true;
        break;
      case SensorKind::magnetometer:
        // The length of the field vector does not depend on how the device is held: readings of
        // 30, 40 and 0 give 50.
        _fieldStrength = std::sqrt(x * x + y * y + z * z);
        break;
      case SensorKind::pressure:
        _pressure = x;
        break;
    }
    _dirty = true;
  });
  // Readings are connected before the start, so an early one is not lost. On failure the local
  // pointer destroys the sensor, and its connection goes with it.
  if (!sensor->start()) return nullptr;
  return sensor;
}

void CompassProvider::releaseSensors() {
  for (auto* sensor : {&_headingSensor, &_magnetometer, &_accelerometer, &_barometer}) {
    if (*sensor) (*sensor)->stop();
    sensor->reset();
  }
}

// Every wait is followed by a check that this run is still the current one; otherwise a permission
// answer arriving after a stop would open a stream nobody wants.
QCoro::Task<void> CompassProvider::startGps(quint64 run) {
  QPointer<CompassProvider> self(this);
  // A source replays the log it was made for: another log named since is a new source.
  if (_positionSource && _positionSourceLog != _nmeaLogPath) {
    _positionSource->stopStream();
    // After the events under way: an earlier run may still be inside one of its calls.
    _positionSource.release()->deleteLater();
  }
  // The source is kept across stop and start, so its two handlers are connected once and a fix is
  // not handled twice after a restart.
  if (!_positionSource && _sources.position) {
    _positionSource = _sources.position(_nmeaLogPath);
    _positionSourceLog = _nmeaLogPath;
    if (_positionSource) {
      connect(_positionSource.get(), &PositionSource::fix, this, [this](const PositionFix& fix) {
        ++_fixesThisStream;
        if (_fixesThisStream <= 2) {
          log(QStringLiteral("[Compass] GPS event #%1: %2,%3 alt=%4m acc=±%5m")
                  .arg(_fixesThisStream)
                  .arg(fix.latitude, 0, 'f', 5)
                  .arg(fix.longitude, 0, 'f', 5)
                  .arg(std::lround(fix.altitude))
                  .arg(std::lround(fix.accuracy)));
        }
        _position = fix;
        _dirty = true;
      });
      connect(_positionSource.get(), &PositionSource::error, this, [this](const QString& error) {
        log(QStringLiteral("[Compass] GPS error: %1").arg(error));
      });
    }
  }
  PositionSource* source = _positionSource.get();
  if (!source) co_return;
  // Checks `self` first, because the other two fields belong to an object that may be gone.
  // Capturing it by reference is fine as both live in this coroutine's frame.
  const auto current = [&self, run] { return self && self->_running && self->_run == run; };

  log(QStringLiteral("[Compass] GPS checkPermission..."));
  // Starting from denied decides what a time-out means: an unanswered check goes on to the request
  // below, and an unanswered request ends as a refusal. An error, in contrast, gives up at once.
  LocationPermission permission = LocationPermission::denied;
  try {
    QCoro::Task<LocationPermission> asked = source->checkPermission();
    const std::optional<LocationPermission> checked =
        co_await compassWithin(std::move(asked), 5s, _sources.wait);
    if (!current()) co_return;
    if (checked) {
      permission = *checked;
    } else {
      log(QStringLiteral("[Compass] GPS checkPermission TIMEOUT"));
    }
  } catch (const std::exception& error) {
    if (!current()) co_return;
    log(QStringLiteral("[Compass] GPS checkPermission error: %1").arg(compassErrorText(error)));
    co_return;
  }
  log(QStringLiteral("[Compass] GPS permission=%1").arg(locationPermissionText(permission)));

  if (permission == LocationPermission::denied) {
    log(QStringLiteral("[Compass] GPS requestPermission..."));
    try {
      QCoro::Task<LocationPermission> asked = source->requestPermission();
      // The limit is longer than the check's 5 seconds, as a person may have to answer a prompt.
      const std::optional<LocationPermission> answered =
          co_await compassWithin(std::move(asked), 30s, _sources.wait);
      if (!current()) co_return;
      if (answered) {
        permission = *answered;
      } else {
        log(QStringLiteral("[Compass] GPS requestPermission TIMEOUT"));
      }
    } catch (const std::exception& error) {
      if (!current()) co_return;
      log(QStringLiteral("[Compass] GPS requestPermission error: %1").arg(compassErrorText(error)));
      co_return;
    }
    log(QStringLiteral("[Compass] GPS after request: permission=%1")
            .arg(locationPermissionText(permission)));
  }
  if (permission == LocationPermission::denied || permission == LocationPermission::deniedForever) {
    log(QStringLiteral("[Compass] GPS permission denied — no position stream"));
    co_return;
  }
  log(QStringLiteral("[Compass] starting GPS stream"));
  // Reset before the stream starts, so that a fix delivered during the start is counted; the first
  // two fixes of each stream are logged.
  _fixesThisStream = 0;
  if (!source->startStream(kDistanceFilterMetres)) {
    log(QStringLiteral("[Compass] GPS error: no position source"));
    co_return;
  }
  log(QStringLiteral("[Compass] GPS stream subscribed"));
}

// Clears the dirty mark without notifying. The last heading, tilt, pressure and position stay
// readable after a stop.
void CompassProvider::stop() {
  log(QStringLiteral("[Compass] stop()"));
  _running = false;
  ++_run;
  releaseSensors();
  if (_positionSource) _positionSource->stopStream();
  _dirty = false;
  _tickCount = 0;
  _startedAt.reset();
  _needsCalibration = false;
}

// Comparing the run as well as `_running` matters when a stop and a new start both fall within one
// wait: `_running` is true again, but the old loop must end or two would tick side by side.
QCoro::Task<void> CompassProvider::runTicks(quint64 run) {
  QPointer<CompassProvider> self(this);
  const TimedWait wait = _sources.wait;
  while (true) {
    co_await wait(kTick);
    if (!self || !_running || _run != run) co_return;
    tick();
  }
}

// However many readings arrive between two ticks, listeners hear of them once. The calibration
// check comes before the dirty test, so a hint it raises is shown in the same tick.
void CompassProvider::tick() {
  ++_tickCount;
  if (_tickCount % kTicksPerCheck == 0) {
    log(QStringLiteral("[Compass] timer alive — heading=%1 tiltX=%2 gps=%3")
            .arg(_heading ? QString::number(*_heading) : QStringLiteral("null"))
            .arg(_tiltX, 0, 'f', 2)
            .arg(_position ? QStringLiteral("true") : QStringLiteral("false")));
    checkCalibration();
  }
  if (_dirty) {
    _dirty = false;
    notifyListeners();
  }
}

void CompassProvider::checkCalibration() {
  if (_calibrationDismissed) return;
  // Whole seconds, rounded down: 4999 ms counts as 4 and is still too early, 5000 ms passes. This
  // gives the heading sensor time for its first reading.
  const qint64 seconds = _startedAt ? _startedAt->msecsTo(Clock::instance().now()) / 1000 : 0;
  if (seconds < 5) return;
  // Counts checks in a row with a field outside 15 to 100; both limits themselves are in range and
  // reset the count. Zero strength also resets it rather than counting as a weak field.
  if (_fieldStrength > 0 && (_fieldStrength < 15 || _fieldStrength > 100))
    ++_badFieldChecks;
  else
    _badFieldChecks = 0;
  // Only a heading sensor that runs and has sent nothing needs turning; without one there is
  // nothing to calibrate.
  if (_headingSensor && !_heading && !_needsCalibration) {
    _needsCalibration = true;
    _dirty = true;
  }
}

// An unknown name yields the caller's `none`, so the write lands in a throwaway variable instead
// of a real switch.
bool& CompassProvider::switchOf(const QString& name, bool& none) {
  if (name == QLatin1String("level")) return _showLevel;
  if (name == QLatin1String("gps")) return _showGps;
  if (name == QLatin1String("satellites")) return _showSatellites;
  if (name == QLatin1String("explorer")) return _showExplorer;
  return none;
}

// Values are collected locally and applied together after the last wait, so no listener sees
// half-loaded switches. A missing key keeps true: with only `gps` stored as false, the other three
// stay on. Without a store all four are on and the log path is left as it was.
QCoro::Task<void> CompassProvider::loadSettings() {
  QPointer<CompassProvider> self(this);
  std::shared_ptr<PreferenceStore> store = _sources.preferences ? _sources.preferences() : nullptr;
  bool values[4] = {true, true, true, true};
  const QString names[4] = {QStringLiteral("level"), QStringLiteral("gps"),
                            QStringLiteral("satellites"), QStringLiteral("explorer")};
  if (store) {
    for (int i = 0; i < 4; ++i) {
      try {
        const std::optional<bool> stored =
            co_await store->getBool(QStringLiteral("compass_") + names[i]);
        if (stored) values[i] = *stored;
      } catch (const PreferenceTypeError&) {
        // A value of another type reads as the default.
      }
      if (!self) co_return;
    }
    try {
      const std::optional<QString> log = co_await store->getString(kNmeaLogKey);
      if (!self) co_return;
      _nmeaLogPath = log.value_or(QString());
    } catch (const PreferenceTypeError&) {
      // A value of another type names no log.
      if (!self) co_return;
      _nmeaLogPath.clear();
    }
  }
  bool none = false;
  for (int i = 0; i < 4; ++i) switchOf(names[i], none) = values[i];
  notifyListeners();
}

// The switch follows the store: it changes only once the write succeeded, and the result tells the
// caller which happened. Listeners are notified either way, so a view can return to the kept value
// after a failure.
QCoro::Task<bool> CompassProvider::setSetting(QString name, bool value) {
  QPointer<CompassProvider> self(this);
  std::shared_ptr<PreferenceStore> store = _sources.preferences ? _sources.preferences() : nullptr;
  bool stored = false;
  if (store) {
    try {
      co_await store->setBool(QStringLiteral("compass_") + name, value);
      stored = true;
    } catch (const PreferenceWriteError& error) {
      if (self) log(QStringLiteral("[Compass] setting %1 not stored: %2").arg(name, error.what()));
    }
  }
  if (!self) co_return false;
  bool none = false;
  if (stored) switchOf(name, none) = value;
  notifyListeners();
  co_return stored;
}

// Holds until the next start, which clears the dismissal; until then the periodic check returns
// early. It notifies directly rather than waiting for a tick, so it also works while stopped.
void CompassProvider::dismissCalibration() {
  _calibrationDismissed = true;
  _needsCalibration = false;
  notifyListeners();
}
