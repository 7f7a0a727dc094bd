// The system's sensors and positions over the devices module's own implementation: Qt's stand-in
// sensor back-ends count as no sensor (a plain PC has only those), and an NMEA log replayed
// through the position layer delivers its fixes through the distance filter.

#include <gtest/gtest.h>

#include <QAccelerometer>
#include <QCompass>
#include <QFile>
#include <QMagnetometer>
#include <QPressureSensor>
#include <QSensor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

#include "game_logic/geo/web_mercator.h"
#include "game_logic/world_explorer_logic.h"
#include "platform/devices/module/qt_device_module.h"
#include "platform/devices/module/qt_sensor_reader.h"
#include "platform/location/position_source.h"
#include "platform/sensors/sensor_stream.h"
#include "support/nmea_log.h"
#include "support/run_task.h"
#include "support/wait_until.h"

namespace {

using testing_support::nmeaAngle;
using testing_support::nmeaSentence;
using testing_support::runTask;
using testing_support::waitUntil;

TEST(QtSensors, StandInBackEndsAreNoSensor) {
  struct Case {
    QList<QByteArray> identifiers;
    std::optional<QByteArray> chosen;
  };
  const QList<Case> cases = {
      {{}, std::nullopt},
      {{"dummy.accelerometer"}, std::nullopt},
      {{"dummy.compass", "generic.compass"}, std::nullopt},
      {{"generic.compass", "iio-sensor-proxy.compass"}, QByteArray("iio-sensor-proxy.compass")},
      // Only the prefix marks a stand-in.
      {{"mydummy.accelerometer", "dummy.accelerometer"}, QByteArray("mydummy.accelerometer")},
  };
  for (const Case& c : cases) EXPECT_EQ(realSensorBackend(c.identifiers), c.chosen);
}

TEST(QtSensors, APlainPcWithOnlyStandInsHasNoSensorOfAnyKind) {
  // The fault this guards against: Qt's dummy accelerometer reads a constant (0, 9.8, 0), which
  // the level would show as a device standing upright.
  ASSERT_TRUE(QSensor::sensorsForType(QAccelerometer::sensorType).contains("dummy.accelerometer"))
      << "this machine has no Qt stand-in accelerometer to show the skip with";
  const QList<std::pair<SensorKind, QByteArray>> kinds = {
      {SensorKind::heading, QCompass::sensorType},
      {SensorKind::accelerometer, QAccelerometer::sensorType},
      {SensorKind::magnetometer, QMagnetometer::sensorType},
      {SensorKind::pressure, QPressureSensor::sensorType}};
  for (const auto& [kind, type] : kinds) {
    if (realSensorBackend(QSensor::sensorsForType(type))) continue;  // a machine with hardware
    std::unique_ptr<SensorStream> stream = createSystemSensor(kind, qtDeviceModule());
    QSignalSpy readings(stream.get(), &SensorStream::reading);
    EXPECT_FALSE(stream->start()) << type.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(readings.count(), 0) << type.toStdString();
  }
}

// One fix as GGA and RMC, `tenths` tenths of a second after 10:00:00 UTC on 1 July 2026.
QByteArray nmeaFix(int tenths, double lat, double lon) {
  const QByteArray time =
      QStringLiteral("1000%1.%2").arg(tenths / 10, 2, 10, QChar(u'0')).arg(tenths % 10).toLatin1() +
      '0';
  const QByteArray la = nmeaAngle(lat, 2);
  const QByteArray lo = nmeaAngle(lon, 3);
  return nmeaSentence("GPGGA," + time + ',' + la + ",N," + lo + ",E,1,08,0.9,312.4,M,46.9,M,,") +
         nmeaSentence("GPRMC," + time + ",A," + la + ",N," + lo + ",E,0.5,54.7,010726,,,A");
}

TEST(QtPosition, AnNmeaLogIsReplayedThroughTheFiveMetreFilter) {
  const double lat = 49.3394, lon = 17.9967;
  const double metre = 1 / 111195.0;  // degrees of latitude per metre on the filter's sphere
  // 0 m, then 2 m on (dropped), 10 m (passed), 13 m (dropped: 3 m from the last passed), 30 m.
  // Qt's replay takes the log's first fix for its clock and passes it on only at times, so the
  // walk starts with a fix at the start point as a lead-in: passed or not, the same three pass.
  const QList<double> north = {0, 0, 2, 10, 13, 30};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("walk.nmea"));
  QFile log(path);
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  for (int i = 0; i < north.size(); ++i) log.write(nmeaFix(i * 3, lat + north[i] * metre, lon));
  log.close();

  std::unique_ptr<PositionSource> source = createSystemPositionSource(path, qtDeviceModule());
  QList<PositionFix> fixes;
  QList<QDateTime> deliveredAt;
  QObject::connect(source.get(), &PositionSource::fix,
                   [&fixes, &deliveredAt](const PositionFix& fix) {
                     fixes << fix;
                     deliveredAt << QDateTime::currentDateTimeUtc();
                   });
  // A desktop reads positions while its window is hidden too.
  EXPECT_EQ(runTask(source->checkPermission()), LocationPermission::always);
  ASSERT_TRUE(source->startStream(5));
  ASSERT_TRUE(waitUntil([&fixes] { return fixes.size() >= 3; }, 10000));
  QCoreApplication::processEvents();
  ASSERT_EQ(fixes.size(), 3);
  const QList<double> passed = {0, 10, 30};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(fixes[i].latitude, lat + passed[i] * metre, 1e-6) << i;
    EXPECT_NEAR(fixes[i].longitude, lon, 1e-6) << i;
  }
  EXPECT_NEAR(fixes[0].altitude, 312.4, 1e-6);
  EXPECT_NEAR(fixes[0].heading, 54.7, 1e-6);
  // The log is dated 1 July 2026; its fixes happen as they are replayed, spaced as logged (10 m
  // at 0.9 s, 30 m at 1.5 s).
  EXPECT_LT(std::abs(fixes[0].time.msecsTo(deliveredAt[0])), 2000);
  EXPECT_EQ(fixes[1].time.msecsTo(fixes[2].time), 600);
  source->stopStream();
}

TEST(QtPosition, ALogThatCannotBeOpenedIsNoSourceUntilItCanBe) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("later.nmea"));
  std::unique_ptr<PositionSource> source = createSystemPositionSource(path, qtDeviceModule());
  EXPECT_EQ(runTask(source->checkPermission()), LocationPermission::unableToDetermine);
  EXPECT_FALSE(source->startStream(5));
  EXPECT_TRUE(source->unavailableReason().contains(path))
      << source->unavailableReason().toStdString();
  // The log appears: the next start looks again and finds it.
  QFile log(path);
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write(nmeaFix(0, 49.3394, 17.9967));
  log.close();
  EXPECT_TRUE(source->startStream(5));
  EXPECT_TRUE(source->unavailableReason().isEmpty());
  source->stopStream();
}

// A fix without a speed: GGA, and RMC with its speed and course left empty, `tenths` tenths of a
// second after 10:00:00 UTC on 1 July 2026.
QByteArray nmeaFixWithoutSpeed(int tenths, double lat, double lon) {
  const QByteArray time =
      QStringLiteral("1000%1.%2").arg(tenths / 10, 2, 10, QChar(u'0')).arg(tenths % 10).toLatin1() +
      '0';
  const QByteArray la = nmeaAngle(lat, 2);
  const QByteArray lo = nmeaAngle(lon, 3);
  return nmeaSentence("GPGGA," + time + ',' + la + ",N," + lo + ",E,1,08,0.9,312.4,M,46.9,M,,") +
         nmeaSentence("GPRMC," + time + ",A," + la + ",N," + lo + ",E,,,010726,,,A");
}

// Replays `lines` as a log from its start and returns the fixes until the one 10 m north of the
// start, where each of these walks ends.
QList<PositionFix> replayUntilTenMetresNorth(const QList<QByteArray>& lines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("walk.nmea"));
  QFile log(path);
  if (!log.open(QIODevice::WriteOnly)) return {};
  for (const QByteArray& line : lines) log.write(line);
  log.close();
  std::unique_ptr<PositionSource> source = createSystemPositionSource(path, qtDeviceModule());
  QList<PositionFix> fixes;
  QObject::connect(source.get(), &PositionSource::fix,
                   [&fixes](const PositionFix& fix) { fixes << fix; });
  if (!source->startStream(0)) return {};
  waitUntil([&fixes] { return !fixes.isEmpty() && fixes.last().latitude > 49.33945; }, 10000);
  source->stopStream();
  return fixes;
}

TEST(QtPosition, AFixWithoutSpeedGetsTheDistanceOverTheTime) {
  const double lat = 49.3394, lon = 17.9967;
  const double metre = 1 / 111195.0;
  // A lead-in, then 10 m in 2 s: 5 m/s, a run.
  const QList<PositionFix> fixes =
      replayUntilTenMetresNorth({nmeaFixWithoutSpeed(0, lat, lon), nmeaFixWithoutSpeed(5, lat, lon),
                                 nmeaFixWithoutSpeed(25, lat + 10 * metre, lon)});
  ASSERT_FALSE(fixes.isEmpty());
  const PositionFix& last = fixes.last();
  ASSERT_GT(last.latitude, 49.33945);
  EXPECT_NEAR(last.speed, 5.0, 0.05);
  EXPECT_EQ(WorldExplorerLogic::speedToTravelMode(last.speed), QStringLiteral("run"));
}

// One fix as a GGA sentence alone (time of day, no date), with `hdop`.
QByteArray nmeaGgaOnly(const QByteArray& time, double lat, double lon, const QByteArray& hdop) {
  return nmeaSentence("GPGGA," + time + ',' + nmeaAngle(lat, 2) + ",N," + nmeaAngle(lon, 3) +
                      ",E,1,08," + hdop + ",312.4,M,46.9,M,,");
}

TEST(QtPosition, ALogOfGgaLinesAloneGivesFixesWithTheirAccuracy) {
  // Qt's replay takes only fixes with a date; GGA has the time of day alone.
  const double lat = 49.3394, lon = 17.9967;
  const double metre = 1 / 111195.0;
  const QList<PositionFix> fixes =
      replayUntilTenMetresNorth({nmeaGgaOnly("100000.00", lat, lon, "0.9"),  // the lead-in
                                 nmeaGgaOnly("100000.50", lat, lon, "0.9"),
                                 nmeaGgaOnly("100002.50", lat + 10 * metre, lon, "2.0")});
  ASSERT_FALSE(fixes.isEmpty());
  const PositionFix& first = fixes.first();
  const PositionFix& last = fixes.last();
  ASSERT_GT(last.latitude, 49.33945);
  EXPECT_NEAR(first.latitude, lat, 1e-6);
  EXPECT_NEAR(first.altitude, 312.4, 1e-6);
  // The accuracy grows with the HDOP.
  ASSERT_TRUE(std::isfinite(first.accuracy));
  EXPECT_GT(first.accuracy, 0);
  EXPECT_NEAR(last.accuracy / first.accuracy, 2.0 / 0.9, 1e-6);
  EXPECT_EQ(first.time.msecsTo(last.time), 2000) << "the log's spacing";
  EXPECT_NEAR(last.speed, 5.0, 0.05) << "10 m in 2 s";
}

TEST(QtPosition, ALogOfGgaLinesAloneGoesOnIntoTheNextDayPastMidnight) {
  const double lat = 49.3394, lon = 17.9967;
  const double metre = 1 / 111195.0;
  const QList<PositionFix> fixes =
      replayUntilTenMetresNorth({nmeaGgaOnly("235959.00", lat, lon, "0.9"),  // the lead-in
                                 nmeaGgaOnly("235959.50", lat, lon, "0.9"),
                                 nmeaGgaOnly("000001.50", lat + 10 * metre, lon, "0.9")});
  ASSERT_FALSE(fixes.isEmpty());
  ASSERT_GT(fixes.last().latitude, 49.33945);
  // The replay keeps the log's spacing over midnight: two seconds, not a day back.
  EXPECT_EQ(fixes.first().time.msecsTo(fixes.last().time), 2000);
}

TEST(QtPosition, ASentenceWithoutAFixMakesNoFix) {
  // A GGA-only log, then one with RMC too: between fixes on the route the receiver lost its fix
  // and wrote a position 2.2 km off (GGA quality 0, RMC status V).
  const double lat = 49.3394, lon = 17.9967;
  const double metre = 1 / 111195.0;
  const QByteArray off = nmeaAngle(lat + 2200 * metre, 2) + ",N," + nmeaAngle(lon, 3) + ",E";
  struct Case {
    const char* name;
    QByteArray withoutFix;
  };
  const Case cases[] = {
      {"GGA with fix quality 0",
       nmeaSentence("GPGGA,100001.00," + off + ",0,00,99.9,312.4,M,46.9,M,,")},
      {"RMC with status V", nmeaSentence("GPRMC,100001.00,V," + off + ",0.5,54.7,010726,,,A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lost.nmea"));
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(nmeaFix(0, lat, lon));  // the lead-in
    log.write(nmeaFix(5, lat, lon));
    log.write(c.withoutFix);
    log.write(nmeaFix(15, lat + 10 * metre, lon));
    log.write(nmeaFix(20, lat + 20 * metre, lon));
    log.close();

    std::unique_ptr<PositionSource> source = createSystemPositionSource(path, qtDeviceModule());
    QList<PositionFix> fixes;
    QObject::connect(source.get(), &PositionSource::fix,
                     [&fixes](const PositionFix& fix) { fixes << fix; });
    ASSERT_TRUE(source->startStream(0));
    const double onTheLastStretch = lat + 15 * metre;
    ASSERT_TRUE(waitUntil(
        [&fixes, onTheLastStretch] {
          return !fixes.isEmpty() && fixes.last().latitude > onTheLastStretch;
        },
        10000));
    for (const PositionFix& fix : fixes) EXPECT_LT(fix.latitude, lat + 100 * metre);
    source->stopStream();
  }
}

TEST(QtPosition, TheDemoWalkIsAWalkAroundTheCamp) {
  struct Case {
    const char* name;
    QString named;
    QByteArray demo;
    QString replayed;
  };
  const QString demo = QStringLiteral(ORVIK_DEMO_WALK_LOG);
  const QList<Case> cases = {
      {"a development run", {}, demo.toLocal8Bit(), demo},
      {"a log named in the settings wins", QStringLiteral("/logs/trip.nmea"), demo.toLocal8Bit(),
       QStringLiteral("/logs/trip.nmea")},
      {"the installed client", {}, {}, {}},
  };
  const QByteArray saved = qgetenv("ORVIK_DEMO_NMEA_LOG");
  for (const Case& c : cases) {
    if (c.demo.isEmpty()) {
      qunsetenv("ORVIK_DEMO_NMEA_LOG");
    } else {
      qputenv("ORVIK_DEMO_NMEA_LOG", c.demo);
    }
    EXPECT_EQ(systemNmeaLog(c.named), c.replayed) << c.name;
  }
  if (saved.isEmpty()) {
    qunsetenv("ORVIK_DEMO_NMEA_LOG");
  } else {
    qputenv("ORVIK_DEMO_NMEA_LOG", saved);
  }

  // Its first fixes: on foot, a few hundred metres from the camp at most.
  std::unique_ptr<PositionSource> source = createSystemPositionSource(demo, qtDeviceModule());
  QList<PositionFix> fixes;
  QObject::connect(source.get(), &PositionSource::fix,
                   [&fixes](const PositionFix& fix) { fixes << fix; });
  ASSERT_TRUE(source->startStream(0));
  ASSERT_TRUE(waitUntil([&fixes] { return fixes.size() >= 3; }, 20000));
  for (const PositionFix& fix : fixes) {
    EXPECT_LT(geo::sphereDistanceMetres(fix.latitude, fix.longitude, 49.3394, 17.9967, 6371000.0),
              600);
    if (std::isfinite(fix.speed)) {
      EXPECT_EQ(WorldExplorerLogic::speedToTravelMode(fix.speed), QStringLiteral("walk"));
    }
    EXPECT_LT(fix.accuracy, 60) << "scored";
  }
  source->stopStream();
}

}  // namespace
