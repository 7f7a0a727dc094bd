#include "platform/devices/module/qt_position_reader.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <cmath>
#include <limits>

namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

double attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute which) {
  return info.hasAttribute(which) ? info.attribute(which) : kUnknown;
}

QString positionErrorText(QGeoPositionInfoSource::Error error) {
  switch (error) {
    case QGeoPositionInfoSource::AccessError:
      return QStringLiteral("access to the position was refused");
    case QGeoPositionInfoSource::ClosedError:
      return QStringLiteral("the position source closed");
    case QGeoPositionInfoSource::UpdateTimeoutError:
      return QStringLiteral("no position arrived in time");
    case QGeoPositionInfoSource::UnknownSourceError:
      return QStringLiteral("the position source failed");
    case QGeoPositionInfoSource::NoError:
      break;
  }
  return QString();
}

class QtPositionReader : public PositionReader {
 public:
  QtPositionReader(std::unique_ptr<QFile> log, std::unique_ptr<QGeoPositionInfoSource> source,
                   Events events)
      : _log(std::move(log)), _source(std::move(source)), _events(std::move(events)) {
    QGeoPositionInfoSource* s = _source.get();
    QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, s,
                     [this](const QGeoPositionInfo& info) { deliver(info); });
    QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, s,
                     [this](QGeoPositionInfoSource::Error error) {
                       const QString text = positionErrorText(error);
                       if (!text.isEmpty() && _events.error) _events.error(text);
                     });
  }
  ~QtPositionReader() override {
    _source->stopUpdates();
    // The source reads the log: it goes first.
    _source.reset();
  }

  bool start() override {
    _source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    _source->startUpdates();
    return _source->error() == QGeoPositionInfoSource::NoError;
  }
  void stop() override { _source->stopUpdates(); }

 private:
  void deliver(const QGeoPositionInfo& info) {
    if (!info.isValid() || !_events.position) return;
    const QGeoCoordinate at = info.coordinate();
    Fix fix;
    fix.time = info.timestamp();
    fix.latitude = at.latitude();
    fix.longitude = at.longitude();
    fix.altitude = at.type() == QGeoCoordinate::Coordinate3D ? at.altitude() : kUnknown;
    fix.accuracy = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
    fix.heading = attribute(info, QGeoPositionInfo::Direction);
    fix.speed = attribute(info, QGeoPositionInfo::GroundSpeed);
    _events.position(fix);
  }

  std::unique_ptr<QFile> _log;
  std::unique_ptr<QGeoPositionInfoSource> _source;
  Events _events;
};

}  // namespace

std::unique_ptr<PositionReader> createQtPositionReader(const QString& nmeaLogPath,
                                                       PositionReader::Events events) {
  if (!nmeaLogPath.isEmpty()) {
    auto log = std::make_unique<QFile>(nmeaLogPath);
    if (!log->open(QIODevice::ReadOnly)) return nullptr;
    auto source =
        std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
    source->setDevice(log.get());
    return std::make_unique<QtPositionReader>(std::move(log), std::move(source), std::move(events));
  }
  std::unique_ptr<QGeoPositionInfoSource> source(
      QGeoPositionInfoSource::createDefaultSource(nullptr));
  if (!source) return nullptr;
  return std::make_unique<QtPositionReader>(nullptr, std::move(source), std::move(events));
}
