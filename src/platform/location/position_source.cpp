#include "platform/location/position_source.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game_logic/geo/web_mercator.h"
#include "platform/devices/device_module.h"
#include "platform/devices/device_module_loader.h"

QString locationPermissionText(LocationPermission permission) {
  switch (permission) {
    case LocationPermission::denied:
      return QStringLiteral("LocationPermission.denied");
    case LocationPermission::deniedForever:
      return QStringLiteral("LocationPermission.deniedForever");
    case LocationPermission::whileInUse:
      return QStringLiteral("LocationPermission.whileInUse");
    case LocationPermission::always:
      return QStringLiteral("LocationPermission.always");
    case LocationPermission::unableToDetermine:
      return QStringLiteral("LocationPermission.unableToDetermine");
  }
  return QString();
}

bool PositionSource::startStream(double distanceFilterMetres) {
  _filter = distanceFilterMetres;
  _last.reset();
  _streaming = startUpdates();
  return _streaming;
}

QCoro::Task<std::optional<PositionFix>> PositionSource::lastKnownPosition() {
  co_return std::nullopt;
}

QCoro::Task<std::optional<PositionFix>> PositionSource::currentPosition(
    std::chrono::milliseconds limit) {
  if (!startStream(0)) co_return std::nullopt;
  QPointer<PositionSource> self(this);
  std::optional<PositionFix> first;
  // One wake-up for the fix, the limit and the source's end alike: a source that goes while it is
  // waited for ends the wait instead of leaving it suspended for good.
  QTimer wake;
  wake.setSingleShot(true);
  QObject::connect(this, &PositionSource::fix, &wake, [&first, &wake](const PositionFix& got) {
    if (!first) first = got;
    wake.start(0);
  });
  QObject::connect(this, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
  wake.start(limit);
  co_await qCoro(&wake, &QTimer::timeout);
  if (self) stopStream();
  co_return first;
}

void PositionSource::stopStream() {
  if (!_streaming) return;
  _streaming = false;
  stopUpdates();
}

void PositionSource::deliver(const PositionFix& position) {
  if (!_streaming) return;
  constexpr double kEarthRadius = 6371000.0;
  if (_last && geo::sphereDistanceMetres(_last->latitude, _last->longitude, position.latitude,
                                         position.longitude, kEarthRadius) < _filter) {
    return;
  }
  _last = position;
  emit fix(position);
}

namespace position_source_detail {

constexpr double kEarthRadius = 6371000.0;

PositionFix toPositionFix(const PositionReader::Fix& at) {
  PositionFix fix;
  fix.time = at.time;
  fix.latitude = at.latitude;
  fix.longitude = at.longitude;
  fix.altitude = at.altitude;
  fix.accuracy = at.accuracy;
  fix.heading = at.heading;
  fix.speed = at.speed;
  return fix;
}

class SystemPositionSource;

// The one reader of the system's positions for a log (or the platform's source) in the process:
// the compass and the explorer each keep their own source and distance filter over it, so a log is
// replayed once and both see the same fixes. It runs while one of its sources streams and goes
// with the last source that holds it.
class SharedPositionReader {
 public:
  // The reader of `nmeaLogPath` over `module`, made at the first call; null when there is none,
  // and then `reason` says why.
  static std::shared_ptr<SharedPositionReader> open(DeviceModule& module,
                                                    const QString& nmeaLogPath, QString& reason);
  SharedPositionReader(DeviceModule* module, QString nmeaLogPath)
      : _key(module, std::move(nmeaLogPath)) {}
  ~SharedPositionReader();

  // `source` receives the fixes from now on; false when the reader does not run.
  bool start(SystemPositionSource* source);
  void stop(SystemPositionSource* source);
  std::optional<PositionFix> lastKnownPosition();

 private:
  using Key = std::pair<DeviceModule*, QString>;
  static std::map<Key, std::weak_ptr<SharedPositionReader>>& readers();
  void received(const PositionReader::Fix& at);
  void failed(const QString& text);
  bool streams(SystemPositionSource* source) const;

  Key _key;
  std::unique_ptr<PositionReader> _reader;
  std::vector<QPointer<SystemPositionSource>> _streaming;
  bool _running = false;
  // The last raw fix of this run: the distance a fix without speed is measured from.
  std::optional<PositionFix> _previous;
};

// The devices module's source (Qt Positioning), made at the first question so that making the
// source loads nothing. A desktop asks the user nothing: with a source the position may be read,
// also in the background; without one the answer cannot be known.
class SystemPositionSource : public PositionSource {
 public:
  SystemPositionSource(QString nmeaLogPath, std::function<DeviceModule&()> module)
      : _nmeaLogPath(std::move(nmeaLogPath)), _module(std::move(module)) {}
  ~SystemPositionSource() override {
    if (_reader) _reader->stop(this);
  }

  QCoro::Task<LocationPermission> checkPermission() override {
    co_return reader() ? LocationPermission::always : LocationPermission::unableToDetermine;
  }
  QCoro::Task<LocationPermission> requestPermission() override { return checkPermission(); }
  QCoro::Task<std::optional<PositionFix>> lastKnownPosition() override {
    SharedPositionReader* shared = reader();
    co_return shared ? shared->lastKnownPosition() : std::nullopt;
  }
  QString unavailableReason() const override { return _reason; }

  void receive(const PositionFix& fix) { deliver(fix); }
  void fail(const QString& text) { emit error(text); }

 protected:
  bool startUpdates() override {
    SharedPositionReader* shared = reader();
    return shared && shared->start(this);
  }
  void stopUpdates() override {
    if (_reader) _reader->stop(this);
  }

 private:
  // The reader, or none with the reason; a failed try is made again at the next call.
  SharedPositionReader* reader() {
    if (_reader) return _reader.get();
    try {
      _reader = SharedPositionReader::open(_module(), _nmeaLogPath, _reason);
    } catch (const DeviceModuleUnavailable& error) {
      // Without the module there is no position to read; the loader says why.
      _reason = QString::fromUtf8(error.what());
    }
    return _reader.get();
  }

  QString _nmeaLogPath;
  std::function<DeviceModule&()> _module;
  std::shared_ptr<SharedPositionReader> _reader;
  QString _reason;
};

std::map<SharedPositionReader::Key, std::weak_ptr<SharedPositionReader>>&
SharedPositionReader::readers() {
  // Never destroyed: a reader held by an object that outlives the statics still finds it.
  static auto* open = new std::map<Key, std::weak_ptr<SharedPositionReader>>();
  return *open;
}

std::shared_ptr<SharedPositionReader> SharedPositionReader::open(DeviceModule& module,
                                                                 const QString& nmeaLogPath,
                                                                 QString& reason) {
  const Key key(&module, nmeaLogPath);
  if (std::shared_ptr<SharedPositionReader> held = readers()[key].lock()) {
    reason.clear();
    return held;
  }
  auto shared = std::make_shared<SharedPositionReader>(&module, nmeaLogPath);
  SharedPositionReader* self = shared.get();
  PositionReader::Events events;
  // The reader is the shared one's own and goes before it: its calls never outlive it.
  events.position = [self](const PositionReader::Fix& at) { self->received(at); };
  events.error = [self](const QString& text) { self->failed(text); };
  shared->_reader = module.createPositionReader(nmeaLogPath, std::move(events));
  if (!shared->_reader) {
    readers().erase(key);
    reason = nmeaLogPath.isEmpty()
                 ? QStringLiteral("no position back-end")
                 : QStringLiteral("the NMEA log %1 cannot be opened").arg(nmeaLogPath);
    return nullptr;
  }
  readers()[key] = shared;
  reason.clear();
  return shared;
}

SharedPositionReader::~SharedPositionReader() {
  if (_reader && _running) _reader->stop();
  _reader.reset();
  auto found = readers().find(_key);
  if (found != readers().end() && found->second.expired()) readers().erase(found);
}

bool SharedPositionReader::streams(SystemPositionSource* source) const {
  return std::any_of(_streaming.begin(), _streaming.end(),
                     [source](const QPointer<SystemPositionSource>& s) { return s == source; });
}

bool SharedPositionReader::start(SystemPositionSource* source) {
  if (!streams(source)) _streaming.emplace_back(source);
  if (!_running) {
    _previous.reset();
    _running = _reader->start();
  }
  if (!_running) stop(source);
  return _running;
}

void SharedPositionReader::stop(SystemPositionSource* source) {
  std::erase_if(_streaming, [source](const QPointer<SystemPositionSource>& s) {
    return s.isNull() || s == source;
  });
  if (_streaming.empty() && _running) {
    _running = false;
    _reader->stop();
  }
}

std::optional<PositionFix> SharedPositionReader::lastKnownPosition() {
  const std::optional<PositionReader::Fix> last = _reader->lastKnownPosition();
  if (!last) return _previous;
  return toPositionFix(*last);
}

void SharedPositionReader::received(const PositionReader::Fix& at) {
  PositionFix fix = toPositionFix(at);
  if (!std::isfinite(fix.speed) && _previous && _previous->time.isValid() && fix.time.isValid()) {
    const qint64 ms = _previous->time.msecsTo(fix.time);
    if (ms > 0) {
      fix.speed = geo::sphereDistanceMetres(_previous->latitude, _previous->longitude, fix.latitude,
                                            fix.longitude, kEarthRadius) /
                  (ms / 1000.0);
    }
  }
  _previous = fix;
  // A source may stop (or go) while an earlier one handles the fix.
  const std::vector<QPointer<SystemPositionSource>> streaming = _streaming;
  for (const QPointer<SystemPositionSource>& source : streaming) {
    if (source && streams(source)) source->receive(fix);
  }
}

void SharedPositionReader::failed(const QString& text) {
  const std::vector<QPointer<SystemPositionSource>> streaming = _streaming;
  for (const QPointer<SystemPositionSource>& source : streaming) {
    if (source && streams(source)) source->fail(text);
  }
}

}  // namespace position_source_detail

QString systemNmeaLog(const QString& named) {
  // A development run is handed a demo walk to replay while the settings name no log; the
  // installed client is never started with it.
  return named.isEmpty() ? qEnvironmentVariable("ORVIK_DEMO_NMEA_LOG") : named;
}

std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath) {
  return std::make_unique<position_source_detail::SystemPositionSource>(
      systemNmeaLog(nmeaLogPath), []() -> DeviceModule& { return deviceModule(); });
}

std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath,
                                                           DeviceModule& module) {
  return std::make_unique<position_source_detail::SystemPositionSource>(
      nmeaLogPath, [&module]() -> DeviceModule& { return module; });
}
