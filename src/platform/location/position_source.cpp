#include "platform/location/position_source.h"

#include <coroutine>
#include <stdexcept>
#include <vector>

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

double sphereDistanceMetres(double lat1, double lng1, double lat2, double lng2, double radius) {
  const double toRad = M_PI / 180.0;
  const double p1 = lat1 * toRad;
  const double p2 = lat2 * toRad;
  const double dp = (lat2 - lat1) * toRad;
  const double dl = (lng2 - lng1) * toRad;
  const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * radius * std::asin(std::sqrt(std::min(1.0, a)));
}

bool PositionSource::startStream(double distanceFilterMetres) {
  _filter = distanceFilterMetres;
  _last.reset();
  _streaming = startUpdates();
  return _streaming;
}

void PositionSource::stopStream() {
  if (!_streaming) return;
  _streaming = false;
  stopUpdates();
}

void PositionSource::deliver(const PositionFix& position) {
  if (!_streaming) return;
  constexpr double kEarthRadius = 6371000.0;
  if (_last && sphereDistanceMetres(_last->latitude, _last->longitude, position.latitude,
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

FakePositionSource::~FakePositionSource() {
  const std::vector<std::coroutine_handle<>> waiting = std::move(_unanswered);
  for (const std::coroutine_handle<> handle : waiting) handle.resume();
}

QCoro::Task<LocationPermission> FakePositionSource::checkPermission() {
  return answer(permission, checkFailure);
}

QCoro::Task<LocationPermission> FakePositionSource::requestPermission() {
  ++requests;
  return answer(afterRequest, requestFailure);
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

// So far only this: the platform's positions are not read yet; the permission reads as
// undetermined and the stream fails to start.
class AbsentPositionSource : public PositionSource {
 public:
  QCoro::Task<LocationPermission> checkPermission() override {
    co_return LocationPermission::unableToDetermine;
  }
  QCoro::Task<LocationPermission> requestPermission() override {
    co_return LocationPermission::unableToDetermine;
  }

 protected:
  bool startUpdates() override { return false; }
  void stopUpdates() override {}
};

}  // namespace

std::unique_ptr<PositionSource> createSystemPositionSource(const QString&) {
  return std::make_unique<AbsentPositionSource>();
}
