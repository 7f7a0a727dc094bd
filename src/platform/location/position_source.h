#pragma once
// Where the device is: the location permission and a stream of position fixes that passes a fix on
// only once it lies a set distance from the last one passed on (the distance filter).

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class DeviceModule;

struct PositionFix {
  QDateTime time;
  double latitude = 0;
  double longitude = 0;
  double altitude = std::numeric_limits<double>::quiet_NaN();  // metres
  double accuracy = std::numeric_limits<double>::quiet_NaN();  // horizontal, metres
  double heading = std::numeric_limits<double>::quiet_NaN();
  double speed = std::numeric_limits<double>::quiet_NaN();
};

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

// "LocationPermission.whileInUse" and so on.
QString locationPermissionText(LocationPermission permission);

class PositionSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Both fail (throw) when the platform cannot answer.
  virtual QCoro::Task<LocationPermission> checkPermission() = 0;
  virtual QCoro::Task<LocationPermission> requestPermission() = 0;
  // The position the platform knew last, or none (this source knows none of its own).
  virtual QCoro::Task<std::optional<PositionFix>> lastKnownPosition();
  // Starts the fixes with the distance filter in metres; false when there is no source, and then
  // unavailableReason says why.
  bool startStream(double distanceFilterMetres);
  virtual QString unavailableReason() const { return {}; }
  void stopStream();
  bool streaming() const { return _streaming; }
  // One fix: the stream unfiltered until its first fix, then stopped; none when no fix came
  // within `limit` or there is no source (a stream already running is restarted unfiltered and
  // then stopped as well). The source must outlive the wait.
  QCoro::Task<std::optional<PositionFix>> currentPosition(std::chrono::milliseconds limit);
  double distanceFilter() const { return _filter; }

 signals:
  void fix(const PositionFix& fix);
  void error(const QString& message);

 protected:
  virtual bool startUpdates() = 0;
  virtual void stopUpdates() = 0;
  // A fix of the platform: passed on unless it lies within the filter of the last one passed on.
  void deliver(const PositionFix& fix);

 private:
  bool _streaming = false;
  double _filter = 0;
  std::optional<PositionFix> _last;
};

// The system's source: the NMEA log `nmeaLogPath` when one is named (replayed in real time), else
// the platform's default source. The sources of one log (or of the platform) share one reader in
// the process, each with its own filter: a log is replayed once, and all see the same fixes. A
// desktop reads positions also while the window is hidden, so a present source answers "always".
// A source that found nothing looks again at the next question or start. A fix without a speed (a
// log of GGA lines alone) gets the distance from the previous fix over the time between them; the
// first has none. The last known position is the platform's, else the reader's last fix.
// With no log named, the log in the environment's ORVIK_DEMO_NMEA_LOG (set by scripts/run) is
// replayed when there is one (systemNmeaLog).
std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath = {});
// The log a system source replays: `named`, else the development run's demo walk, else none.
QString systemNmeaLog(const QString& named);
// The same over `module` instead of the process's devices module (tests hand its implementation
// in); `module` outlives the source.
std::unique_ptr<PositionSource> createSystemPositionSource(const QString& nmeaLogPath,
                                                           DeviceModule& module);
