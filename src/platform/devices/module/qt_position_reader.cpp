#include "platform/devices/module/qt_position_reader.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <cmath>
#include <limits>
#include <optional>

namespace qt_position_reader_detail {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// The error of one satellite range, in metres, that Qt multiplies a sentence's HDOP with for the
// horizontal accuracy; a consumer receiver's usual figure. Without it a log's fixes have none.
constexpr double kUserEquivalentRangeError = 5.0;

double attribute(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute which) {
  return info.hasAttribute(which) ? info.attribute(which) : kUnknown;
}

PositionReader::Fix toFix(const QGeoPositionInfo& info) {
  const QGeoCoordinate at = info.coordinate();
  PositionReader::Fix fix;
  fix.time = info.timestamp();
  fix.latitude = at.latitude();
  fix.longitude = at.longitude();
  fix.altitude = at.type() == QGeoCoordinate::Coordinate3D ? at.altitude() : kUnknown;
  fix.accuracy = attribute(info, QGeoPositionInfo::HorizontalAccuracy);
  fix.heading = attribute(info, QGeoPositionInfo::Direction);
  fix.speed = attribute(info, QGeoPositionInfo::GroundSpeed);
  return fix;
}

// A log replayed in real time. Qt's replay takes only fixes with a date, and GGA sentences carry
// the time of day alone: a log of GGA lines without RMC would give no fix at all. Such a fix takes
// the date of the last sentence that had one, before the first the log's first date, and in a log
// without any today's (UTC); a time of day that goes back past midnight moves that date on a day.
class NmeaLogSource : public QNmeaPositionInfoSource {
 public:
  explicit NmeaLogSource(const QString& path) : QNmeaPositionInfoSource(SimulationMode) {
    setUserEquivalentRangeError(kUserEquivalentRangeError);
    _date = firstDateIn(path);
  }

 protected:
  bool parsePosInfoFromNmeaData(const char* data, int size, QGeoPositionInfo* info,
                                bool* hasFix) override {
    if (!QNmeaPositionInfoSource::parsePosInfoFromNmeaData(data, size, info, hasFix)) return false;
    // A receiver without a fix still writes its sentences, with the last or a guessed position:
    // such a position is no place the camper has been.
    if (withoutFix(QByteArray::fromRawData(data, size))) return false;
    const QDateTime stamp = info->timestamp();
    if (stamp.date().isValid()) {
      _date = stamp.date();
      _lastTime = stamp.time();
    } else if (stamp.time().isValid()) {
      // A time of day far before the last one is the next day's: the log went past midnight.
      constexpr int kHalfDaySeconds = 12 * 60 * 60;
      if (_lastTime.isValid() && stamp.time().secsTo(_lastTime) > kHalfDaySeconds)
        _date = _date.addDays(1);
      _lastTime = stamp.time();
      info->setTimestamp(QDateTime(_date, stamp.time(), Qt::UTC));
    }
    return true;
  }

 private:
  // A GGA sentence whose fix quality (its sixth field) is 0, or an RMC sentence whose status is V.
  static bool withoutFix(const QByteArray& sentence) {
    const QList<QByteArray> fields = sentence.trimmed().split(',');
    if (fields.isEmpty() || fields[0].size() < 6) return false;
    const QByteArray kind = fields[0].right(3);
    if (kind == "GGA") return fields.size() > 6 && fields[6] == "0";
    if (kind == "RMC") return fields.size() > 2 && fields[2] == "V";
    return false;
  }

  QDate firstDateIn(const QString& path) {
    QFile log(path);
    if (log.open(QIODevice::ReadOnly)) {
      // A log names its date near its start when it names one at all.
      constexpr int kLinesLookedAt = 1000;
      for (int line = 0; line < kLinesLookedAt && !log.atEnd(); ++line) {
        const QByteArray sentence = log.readLine(1024);
        QGeoPositionInfo info;
        bool fix = false;
        if (QNmeaPositionInfoSource::parsePosInfoFromNmeaData(
                sentence.constData(), static_cast<int>(sentence.size()), &info, &fix) &&
            info.timestamp().date().isValid()) {
          return info.timestamp().date();
        }
      }
    }
    return QDateTime::currentDateTimeUtc().date();
  }

  QDate _date;
  QTime _lastTime;
};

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
  std::optional<Fix> lastKnownPosition() override {
    const QGeoPositionInfo last = _source->lastKnownPosition();
    if (!last.isValid()) return std::nullopt;
    return shifted(toFix(last));
  }

 private:
  void deliver(const QGeoPositionInfo& info) {
    if (!info.isValid() || !_events.position) return;
    Fix fix = toFix(info);
    // A replayed log's fixes happen now: they take the time they are delivered, the log's own
    // times all shifted by the one offset of its first fix, so that their spacing stays the log's.
    if (_log && !_replayShiftMs) _replayShiftMs = fix.time.msecsTo(QDateTime::currentDateTimeUtc());
    _events.position(shifted(fix));
  }
  Fix shifted(Fix fix) const {
    if (_log && _replayShiftMs) fix.time = fix.time.addMSecs(*_replayShiftMs);
    return fix;
  }

  std::unique_ptr<QFile> _log;
  std::unique_ptr<QGeoPositionInfoSource> _source;
  Events _events;
  std::optional<qint64> _replayShiftMs;
};

}  // namespace qt_position_reader_detail

std::unique_ptr<PositionReader> createQtPositionReader(const QString& nmeaLogPath,
                                                       PositionReader::Events events) {
  if (!nmeaLogPath.isEmpty()) {
    auto log = std::make_unique<QFile>(nmeaLogPath);
    if (!log->open(QIODevice::ReadOnly)) return nullptr;
    auto source = std::make_unique<qt_position_reader_detail::NmeaLogSource>(nmeaLogPath);
    source->setDevice(log.get());
    return std::make_unique<qt_position_reader_detail::QtPositionReader>(
        std::move(log), std::move(source), std::move(events));
  }
  std::unique_ptr<QGeoPositionInfoSource> source(
      QGeoPositionInfoSource::createDefaultSource(nullptr));
  if (!source) return nullptr;
  return std::make_unique<qt_position_reader_detail::QtPositionReader>(nullptr, std::move(source),
                                                                       std::move(events));
}
