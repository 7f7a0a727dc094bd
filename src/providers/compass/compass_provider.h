#pragma once
// The compass: the device's heading, its tilt for the spirit level, the position and its accuracy,
// the four display switches of the compass settings, and when to ask for a calibration. Idle until
// the compass screen starts it; while running, a 50 ms tick announces what the sources delivered
// since the last tick, once.
//
// A desktop has no heading or motion sensors as a rule: each missing one is logged at the start and
// never read, and the dial stays north up. The calibration banner is raised only while a heading
// sensor runs and has sent nothing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/location/position_source.h"
#include "platform/sensors/sensor_stream.h"
#include "utils/change_notifier.h"
#include "utils/timed_wait.h"

class PreferenceStore;

class CompassProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kTick{50};
  static constexpr int kTicksPerCheck = 40;
  static constexpr double kDistanceFilterMetres = 5;

  struct Sources {
    std::function<std::unique_ptr<SensorStream>(SensorKind)> sensor;
    // Made at the first start and kept while the settings name the same NMEA log (empty: none);
    // a start after the log changed makes a new one.
    std::function<std::unique_ptr<PositionSource>(const QString& nmeaLogPath)> position;
    std::function<std::shared_ptr<PreferenceStore>()> preferences;
    TimedWait wait;
    std::function<void(const QString&)> log;
    static Sources system();
  };

  explicit CompassProvider(Sources sources = Sources::system(), QObject* parent = nullptr);
  ~CompassProvider() override;

  std::optional<double> heading() const { return _heading; }
  double tiltX() const { return _tiltX; }
  double tiltY() const { return _tiltY; }
  double tiltZ() const { return _tiltZ; }
  // True once a tilt reading has arrived (the level has something to show).
  bool hasTilt() const { return _hasTilt; }
  bool isFlat() const { return std::abs(_tiltZ) > 0.6; }
  std::optional<PositionFix> position() const { return _position; }
  bool showLevel() const { return _showLevel; }
  bool showGps() const { return _showGps; }
  bool showSatellites() const { return _showSatellites; }
  bool showExplorer() const { return _showExplorer; }
  bool needsCalibration() const { return _needsCalibration; }
  bool calibrationDismissed() const { return _calibrationDismissed; }
  // True while a heading sensor runs.
  bool hasHeadingSource() const { return _headingSensor != nullptr; }
  double fieldStrength() const { return _fieldStrength; }
  int badFieldChecks() const { return _badFieldChecks; }
  bool running() const { return _running; }
  int tickCount() const { return _tickCount; }

  // Completes when every source has been started (the position after its permission step).
  QCoro::Task<void> start();
  void stop();
  QCoro::Task<void> loadSettings();
  // Stores the switch "compass_<name>"; false (and the switch unchanged) when the store failed.
  QCoro::Task<bool> setSetting(QString name, bool value);
  void dismissCalibration();

 private:
  void log(const QString& line) const;
  void tick();
  void checkCalibration();
  QCoro::Task<void> runTicks(quint64 run);
  QCoro::Task<void> startGps(quint64 run);
  std::unique_ptr<SensorStream> startSensor(SensorKind kind);
  void releaseSensors();
  bool& switchOf(const QString& name, bool& none);

  Sources _sources;
  std::unique_ptr<PositionSource> _positionSource;
  QString _positionSourceLog;  // the NMEA log `_positionSource` was made for
  std::unique_ptr<SensorStream> _headingSensor;
  std::unique_ptr<SensorStream> _magnetometer;
  std::unique_ptr<SensorStream> _accelerometer;
  std::unique_ptr<SensorStream> _barometer;

  std::optional<double> _heading;
  double _tiltX = 0;
  double _tiltY = 0;
  double _tiltZ = 0;
  bool _hasTilt = false;
  double _pressure = 0;
  std::optional<PositionFix> _position;
  bool _showLevel = true;
  bool _showGps = true;
  bool _showSatellites = true;
  bool _showExplorer = true;
  bool _needsCalibration = false;
  bool _calibrationDismissed = false;
  std::optional<QDateTime> _startedAt;
  double _fieldStrength = 0;
  int _badFieldChecks = 0;
  bool _running = false;
  // The NMEA log to replay instead of the system's positions ("location_nmea_log"), read with
  // the switches at each start.
  QString _nmeaLogPath;
  // Each run's number: a tick loop or a start of an earlier run ends when it sees another.
  quint64 _run = 0;
  bool _dirty = false;
  int _tickCount = 0;
  int _fixesThisStream = 0;
};
