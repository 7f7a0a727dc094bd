#include "platform/location/position_source.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <stdexcept>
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

namespace {

// An answer that never comes while the source lives; it ends when the source goes.
struct Unanswered {
  std::vector<std::coroutine_handle<>>* waiting;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { waiting->push_back(handle); }
  void await_resume() const noexcept {}
};

}  // namespace

FakePositionSource::~FakePositionSource() { answerHeld(); }

void FakePositionSource::answerHeld() {
  const std::vector<std::coroutine_handle<>> waiting = std::move(_unanswered);
  _unanswered.clear();
  for (const std::coroutine_handle<> handle : waiting) handle.resume();
}

QCoro::Task<LocationPermission> FakePositionSource::checkPermission() {
  return answer(permission, checkFailure);
}

QCoro::Task<LocationPermission> FakePositionSource::requestPermission() {
  ++requests;
  return answer(afterRequest, requestFailure);
}

QCoro::Task<std::optional<PositionFix>> FakePositionSource::lastKnownPosition() {
  co_return lastKnown;
}

QCoro::Task<LocationPermission> FakePositionSource::answer(std::optional<LocationPermission> value,
                                                           QString failure) {
  if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
  if (value) co_return *value;
  Unanswered never{&_unanswered};
  co_await never;
  co_return LocationPermission::denied;
}

namespace {

// The devices module's source (Qt Positioning), made at the first question so that making the
// source loads nothing. A desktop asks the user nothing: with a source the position may be read,
// also in the background; without one the answer cannot be known.
class SystemPositionSource : public PositionSource {
 public:
  SystemPositionSource(QString nmeaLogPath, std::function<DeviceModule&()> module)
      : _nmeaLogPath(std::move(nmeaLogPath)), _module(std::move(module)) {}
  ~SystemPositionSource() override {
    if (_reader) _reader->stop();
  }

  QCoro::Task<LocationPermission> checkPermission() override {
    co_return reader() ? LocationPermission::always : LocationPermission::unableToDetermine;
  }
  QCoro::Task<LocationPermission> requestPermission() override { return checkPermission(); }
  QString unavailableReason() const override { return _reason; }

 protected:
  bool startUpdates() override {
    PositionReader* source = reader();
    _previous.reset();
    return source && source->start();
  }
  void stopUpdates() override {
    if (_reader) _reader->stop();
  }

 private:
  // The reader, or none with the reason; a failed try is made again at the next call.
  PositionReader* reader() {
    if (_reader) return _reader.get();
    QPointer<SystemPositionSource> self(this);
    PositionReader::Events events;
    events.position = [self](const PositionReader::Fix& at) {
      if (self) self->received(at);
    };
    events.error = [self](const QString& text) {
      if (self) emit self->error(text);
    };
    try {
      _reader = _module().createPositionReader(_nmeaLogPath, std::move(events));
      _reason = _reader ? QString()
                : _nmeaLogPath.isEmpty()
                    ? QStringLiteral("no position back-end")
                    : QStringLiteral("the NMEA log %1 cannot be opened").arg(_nmeaLogPath);
    } catch (const DeviceModuleUnavailable& error) {
      // Without the module there is no position to read; the loader says why.
      _reader.reset();
      _reason = QString::fromUtf8(error.what());
    }
    return _reader.get();
  }

  void received(const PositionReader::Fix& at) {
    PositionFix fix;
    fix.time = at.time;
    fix.latitude = at.latitude;
    fix.longitude = at.longitude;
    fix.altitude = at.altitude;
    fix.accuracy = at.accuracy;
    fix.heading = at.heading;
    fix.speed = at.speed;
    if (!std::isfinite(fix.speed) && _previous && _previous->time.isValid() && fix.time.isValid()) {
      const qint64 ms = _previous->time.msecsTo(fix.time);
      if (ms > 0) {
        constexpr double kEarthRadius = 6371000.0;
        fix.speed = geo::sphereDistanceMetres(_previous->latitude, _previous->longitude,
                                              fix.latitude, fix.longitude, kEarthRadius) /
                    (ms / 1000.0);
      }
    }
    _previous = fix;
    deliver(fix);
  }

  QString _nmeaLogPath;
  std::function<DeviceModule&()> _module;
  std::unique_ptr<PositionReader> _reader;
  QString _reason;
  // The last raw fix, before the filter: the distance a fix without speed is measured from.
  std::optional<PositionFix> _previous;
};

}  // namespace

std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath) {
  return std::make_unique<SystemPositionSource>(nmeaLogPath,
                                                []() -> DeviceModule& { return deviceModule(); });
}

std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath,
                                                           DeviceModule& module) {
  return std::make_unique<SystemPositionSource>(nmeaLogPath,
                                                [&module]() -> DeviceModule& { return module; });
}
