// The compass holder with fake sensors, a fake position source and virtual time: one notification
// per tick, the calibration banner, the field-strength checks, the permission steps and their
// time-outs, the display switches kept across a restart, and what stays after a stop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <map>
#include <set>

#include "platform/location/fake_position_source.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/preferences/qsettings_preference_store.h"
#include "platform/sensors/fake_sensor_stream.h"
#include "providers/compass/compass_provider.h"
#include "support/manual_waits.h"
#include "support/test_home.h"
#include "support/wait_until.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ManualWaits;
using testing_support::waitUntil;

// Altitude and accuracy are fixed so that log lines can be compared whole: 312.4 is logged as
// alt=312m and the default accuracy of 4 as acc=±4m.
PositionFix fixAt(double lat, double lng, double accuracy = 4) {
  PositionFix fix;
  fix.latitude = lat;
  fix.longitude = lng;
  fix.altitude = 312.4;
  fix.accuracy = accuracy;
  return fix;
}

// Builds a provider whose sensors, positions, preferences, waits and log all come from the
// fixture. Time stands still unless a test calls run(), so a test can stop one step short of a
// time-out and then cross it.
class CompassTest : public ::testing::Test {
 protected:
  ManualWaits waits;
  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(10, 0))};
  std::shared_ptr<PreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  // Looked up when a sensor is created, not when the provider is built, so a test can fill it
  // after SetUp() as long as it does so before start().
  std::set<SensorKind> available;
  // Non-owning pointers to the sensors given to the provider, for feeding readings in. Look one up
  // after start(): creating a sensor of the same kind again overwrites its entry.
  std::map<SensorKind, FakeSensorStream*> sensors;
  // Taken before ownership moves to the provider, so the test can still steer the source
  // afterwards. It is valid only as long as the provider keeps that source.
  FakePositionSource* gps = nullptr;
  // Holds one source for one request: the position factory moves it out and leaves null behind. A
  // test that expects a second request has to refill it first, and point gps at the new source if
  // it wants to use that one.
  std::unique_ptr<FakePositionSource> gpsToHand = std::make_unique<FakePositionSource>();
  QStringList lines;
  QStringList askedLogs;  // the NMEA log each position source was made for
  std::unique_ptr<CompassProvider> compass;

  // The clock is installed before the provider exists, so nothing in the provider can read the
  // real time.
  void SetUp() override {
    Clock::install(&clock);
    gps = gpsToHand.get();
    compass = make();
  }
  // The provider goes first, while the clock and the waits it uses are still there. Uninstalling
  // the clock afterwards leaves no global pointer to a member of a destroyed fixture.
  void TearDown() override {
    compass.reset();
    Clock::install(nullptr);
  }
  // Can be called again within a test, after prefs has been replaced, to stand for a new run of
  // the application. The factories capture the fixture and read its members when they are called.
  std::unique_ptr<CompassProvider> make() {
    CompassProvider::Sources s;
    s.sensor = [this](SensorKind kind) {
      auto sensor = std::make_unique<FakeSensorStream>(available.count(kind) > 0);
      sensors[kind] = sensor.get();
      return sensor;
    };
    s.position = [this](const QString& nmeaLogPath) -> std::unique_ptr<PositionSource> {
      askedLogs << nmeaLogPath;
      return std::move(gpsToHand);
    };
    s.preferences = [this] { return prefs; };
    s.wait = waits.waiter();
    s.log = [this](const QString& line) { lines << line; };
    return std::make_unique<CompassProvider>(s);
  }
  // Does not wait for the end of the start. With fakes that answer at once the start is complete
  // on return; when the permission gets no answer it stays suspended until run() reaches the
  // time-out.
  void start() { spawn(compass->start(), QStringLiteral("test start")); }
  // Moves the clock and the ticks on together.
  void run(std::chrono::milliseconds total) {
    // Goes in steps of 50 ms, the length of one tick, so no tick or check is jumped over. A total
    // that is no multiple of 50 is rounded up: 70 ms would take two steps, 100 ms.
    for (auto t = 0ms; t < total; t += 50ms) {
      // The clock moves before the waits, so that whatever a wait wakes already reads the new
      // time.
      clock.advanceMs(50);
      waits.advance(50ms);
      // A time-out ends the permission's wait through a queued signal.
      QCoreApplication::processEvents();
    }
  }
};

TEST_F(CompassTest, AStartWithoutSensorsLogsEachStepAndStreamsPositions) {
  start();
  // The whole list is compared, so the order of the steps counts too: the timer runs before any
  // sensor is tried, and the positions come last. A missing sensor is logged and its step still
  // ends with OK.
  EXPECT_EQ(lines, (QStringList{
                       "[Compass] start() BEGIN",
                       "[Compass] loadSettings...",
                       "[Compass] loadSettings OK",
                       "[Compass] timer started",
                       "[Compass] _startCompass...",
                       "[Compass] compass unsupported on this platform",
                       "[Compass] _startCompass OK",
                       "[Compass] _startAccelerometer...",
                       "[Compass] accelerometer unsupported on this platform",
                       "[Compass] _startAccelerometer OK",
                       "[Compass] _startBarometer...",
                       "[Compass] barometer unsupported on this platform",
                       "[Compass] _startBarometer OK",
                       "[Compass] _startGps...",
                       "[Compass] GPS checkPermission...",
                       "[Compass] GPS permission=LocationPermission.whileInUse",
                       "[Compass] starting GPS stream",
                       "[Compass] GPS stream subscribed",
                       "[Compass] _startGps OK",
                       "[Compass] start() DONE",
                   }));
  EXPECT_TRUE(gps->streaming());
  EXPECT_DOUBLE_EQ(gps->distanceFilter(), 5);
  EXPECT_FALSE(compass->hasHeadingSource());

  // With the log emptied, the single line below shows that a second start repeats none of the
  // steps.
  lines.clear();
  start();
  EXPECT_EQ(lines, QStringList{"[Compass] start() called but already running"});
}

TEST_F(CompassTest, ManyFixesBetweenTwoTicksNotifyOnce) {
  start();
  QSignalSpy changes(compass.get(), &CompassProvider::changed);
  lines.clear();
  // The fixes lie 0.001 degrees of latitude apart, about 111 m, so the 5 m filter passes them all.
  // The last one is 50.0 + 9 × 0.001 = 50.009.
  for (int i = 0; i < 10; ++i) gps->send(fixAt(50.0 + i * 0.001, 14.5));
  EXPECT_EQ(changes.count(), 0);
  run(50ms);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_DOUBLE_EQ(compass->position()->latitude, 50.009);
  // Ten fixes arrived but only the first two are logged, which keeps a long stream from flooding
  // the log.
  EXPECT_EQ(lines, (QStringList{"[Compass] GPS event #1: 50.00000,14.50000 alt=312m acc=±4m",
                                "[Compass] GPS event #2: 50.00100,14.50000 alt=312m acc=±4m"}));
  run(200ms);
  EXPECT_EQ(changes.count(), 1);  // nothing new, no notification

  // Within 5 m of the last fix passed on: dropped by the stream.
  gps->send(fixAt(50.00902, 14.5));
  // 0.00002 degrees of latitude is about 2 m, under the 5 m filter, so the position has to stay
  // the same even after a tick.
  run(50ms);
  EXPECT_DOUBLE_EQ(compass->position()->latitude, 50.009);
  // An error is logged at once, without waiting for a tick, and does not end the stream.
  gps->fail(QStringLiteral("no signal"));
  EXPECT_TRUE(lines.contains("[Compass] GPS error: no signal"));
  EXPECT_TRUE(gps->streaming());

  // A stop keeps the fix for the next visit.
  compass->stop();
  EXPECT_FALSE(gps->streaming());
  EXPECT_FALSE(compass->running());
  ASSERT_TRUE(compass->position().has_value());
  EXPECT_DOUBLE_EQ(compass->position()->latitude, 50.009);
}

TEST_F(CompassTest, TheBannerComesAtTheSixSecondCheckOnlyWhileAHeadingSensorSendsNothing) {
  available = {SensorKind::heading};
  start();
  ASSERT_TRUE(compass->hasHeadingSource());
  // The runs add up from the start: 0.1 s + 3.9 s = 4 s, then 1.95 s more is 5.95 s, and the last
  // 50 ms reach the check at 6 s exactly.
  run(100ms);  // the first tick announces the sensors that run
  QSignalSpy changes(compass.get(), &CompassProvider::changed);
  run(3900ms);  // the checks at 2 s and 4 s
  EXPECT_FALSE(compass->needsCalibration());
  EXPECT_EQ(changes.count(), 0);
  run(1950ms);
  EXPECT_FALSE(compass->needsCalibration());
  run(50ms);  // the check at 6 s
  EXPECT_TRUE(compass->needsCalibration());
  EXPECT_EQ(changes.count(), 1);

  compass->dismissCalibration();
  EXPECT_FALSE(compass->needsCalibration());
  // Goes on from 6 s to 16 s, over several more checks with the sensor still silent, so the
  // dismissal has to last for the rest of the run.
  run(10s);
  EXPECT_FALSE(compass->needsCalibration());

  // The next run may ask again.
  compass->stop();
  start();
  // The start clears the dismissal, and the six seconds are counted afresh from it.
  EXPECT_FALSE(compass->calibrationDismissed());
  run(6s);
  EXPECT_TRUE(compass->needsCalibration());

  // A heading that arrives keeps the banner away in a run.
  compass->stop();
  start();
  // A single reading is enough, although the sensor is silent again for the ten seconds that
  // follow.
  sensors[SensorKind::heading]->read(90);
  run(10s);
  EXPECT_FALSE(compass->needsCalibration());
  EXPECT_EQ(compass->heading(), 90.0);
}

TEST_F(CompassTest, WithoutAHeadingSensorNoBannerEverComes) {
  start();
  run(20s);
  EXPECT_FALSE(compass->needsCalibration());
  // 20 s in steps of 50 ms are 400 ticks; one tick of slack is allowed. This shows that the checks
  // had time to run and simply raised no banner.
  EXPECT_GE(compass->tickCount(), 399);
}

TEST_F(CompassTest, OnlyAFieldOutside15To100CountsAsImplausible) {
  available = {SensorKind::heading, SensorKind::magnetometer};
  const struct {
    double strength;
    int counted;
  } cases[] = {{0, 0}, {14.9, 1}, {15, 0}, {100, 0}, {100.1, 1}};
  for (const auto& c : cases) {
    start();
    // With x and z at 0 the field's strength equals y, so the case's value is measured exactly.
    sensors[SensorKind::magnetometer]->read(0, c.strength, 0);
    run(6s);
    EXPECT_DOUBLE_EQ(compass->fieldStrength(), c.strength);
    // The case of 15 expects 0 right after 14.9 gave 1, so a count must not carry over into the
    // next run.
    EXPECT_EQ(compass->badFieldChecks(), c.counted) << c.strength;
    compass->stop();
  }
}

TEST_F(CompassTest, TiltReadingsAndTheFlatDevice) {
  available = {SensorKind::accelerometer};
  EXPECT_FALSE(compass->hasTilt());
  start();
  const struct {
    double z;
    bool flat;
  } cases[] = {{0.6, false}, {-0.6, false}, {0.61, true}, {-0.61, true}, {std::nan(""), false}};
  for (const auto& c : cases) {
    sensors[SensorKind::accelerometer]->read(0.1, -0.2, c.z);
    // No tick is run in between: a reading changes the tilt at once, and only the notification
    // waits for the tick.
    EXPECT_EQ(compass->isFlat(), c.flat) << c.z;
  }
  EXPECT_TRUE(compass->hasTilt());
  // The sensor reads upright as y near +1; the level takes gravity's pull, near −1.
  sensors[SensorKind::accelerometer]->read(0.05, 0.98, 0.1);
  EXPECT_DOUBLE_EQ(compass->tiltX(), -0.05);
  EXPECT_DOUBLE_EQ(compass->tiltY(), -0.98);
  EXPECT_DOUBLE_EQ(compass->tiltZ(), -0.1);
}

TEST_F(CompassTest, PermissionStepsAndTheirTimeOuts) {
  // No answer to the check in 5 s counts as denied; no answer to the request in 30 s too.
  gps->permission.reset();
  // An empty optional makes the fake leave the question open, so only the time-outs can move the
  // start on.
  gps->afterRequest.reset();
  start();
  run(4950ms);
  EXPECT_FALSE(lines.contains("[Compass] GPS checkPermission TIMEOUT"));
  run(50ms);
  EXPECT_TRUE(lines.contains("[Compass] GPS checkPermission TIMEOUT"));
  EXPECT_TRUE(lines.contains("[Compass] GPS permission=LocationPermission.denied"));
  // The unanswered check counts as a plain denial, not a permanent one, so the user is still
  // asked, once.
  EXPECT_EQ(gps->requests, 1);
  // The 30 s count from the request, which went out when the check timed out at 5 s.
  run(30s);
  EXPECT_TRUE(lines.contains("[Compass] GPS requestPermission TIMEOUT"));
  EXPECT_TRUE(lines.contains("[Compass] GPS after request: permission=LocationPermission.denied"));
  // The start has to run to its end without a position stream; a wait that never finished would
  // leave out these last lines.
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{"[Compass] GPS permission denied — no position stream",
                         "[Compass] _startGps OK", "[Compass] start() DONE"}));
  EXPECT_FALSE(gps->streaming());
  EXPECT_TRUE(compass->running());  // the compass itself runs on
}

TEST_F(CompassTest, DeniedForEverAsksNothingAndAFailedCheckStartsNoStream) {
  gps->permission = LocationPermission::deniedForever;
  start();
  EXPECT_EQ(gps->requests, 0);
  EXPECT_TRUE(lines.contains("[Compass] GPS permission denied — no position stream"));
  EXPECT_FALSE(gps->streaming());
  compass->stop();

  lines.clear();
  // The provider keeps its position source over a stop, so gps still steers the same one at the
  // later starts. The permission is good here, which leaves the failed check as the only reason
  // for no stream.
  gps->permission = LocationPermission::whileInUse;
  gps->checkFailure = QStringLiteral("no service");
  start();
  EXPECT_TRUE(lines.contains("[Compass] GPS checkPermission error: no service"));
  EXPECT_FALSE(gps->streaming());
  compass->stop();

  // Denied once: asked, and granted.
  lines.clear();
  gps->checkFailure.clear();
  gps->permission = LocationPermission::denied;
  gps->afterRequest = LocationPermission::always;
  start();
  EXPECT_EQ(gps->requests, 1);
  EXPECT_TRUE(lines.contains("[Compass] GPS after request: permission=LocationPermission.always"));
  EXPECT_TRUE(gps->streaming());
}

TEST_F(CompassTest, ASwitchTurnedOffStaysOffOverARestart) {
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("compass.ini"));
  prefs = std::make_shared<QSettingsPreferenceStore>(file);
  // SetUp() built its provider on the fake store, so a new one is needed to use the file. The
  // position source is still there to hand out, because the first provider was never started.
  compass = make();
  QSignalSpy changes(compass.get(), &CompassProvider::changed);
  bool stored = false;
  // The provider and the result go in as parameters, which the coroutine copies into its own
  // frame. Captures would live in the temporary lambda, which is gone after this statement, and
  // dangle if the coroutine were still suspended.
  spawn(
      [](CompassProvider* c, bool* out) -> QCoro::Task<void> {
        *out = co_await c->setSetting(QStringLiteral("gps"), false);
      }(compass.get(), &stored),
      QStringLiteral("test setting"));
  EXPECT_TRUE(stored);
  EXPECT_FALSE(compass->showGps());
  EXPECT_EQ(changes.count(), 1);
  spawn(compass->setSetting(QStringLiteral("sound"), false), QStringLiteral("test setting"));
  EXPECT_EQ(changes.count(), 2);
  EXPECT_TRUE(compass->showLevel() && compass->showSatellites() && compass->showExplorer());

  // A new run of the application reads the file again.
  compass.reset();
  prefs = std::make_shared<QSettingsPreferenceStore>(file);
  compass = make();
  // A new provider shows its default, on, until start() has loaded the settings.
  EXPECT_TRUE(compass->showGps());
  start();
  EXPECT_FALSE(compass->showGps());
  EXPECT_TRUE(compass->showLevel());
  // Reads the file past the provider to fix the stored form: the switch's name after "compass_",
  // with the value as the text false.
  QSettings raw(file, QSettings::IniFormat);
  EXPECT_EQ(raw.value(QStringLiteral("compass_sound")).toString(), QStringLiteral("false"));
}

TEST_F(CompassTest, AFailedWriteKeepsTheSwitch) {
  // The cast is unchecked and holds only because this test leaves the store the fixture was
  // created with in place.
  auto fake = std::static_pointer_cast<FakePreferenceStore>(prefs);
  fake->setFailWrites(true);
  QSignalSpy changes(compass.get(), &CompassProvider::changed);
  spawn(compass->setSetting(QStringLiteral("level"), false), QStringLiteral("test setting"));
  EXPECT_TRUE(compass->showLevel());
  EXPECT_EQ(changes.count(), 1);  // the switch shows the held value again
}

TEST_F(CompassTest, TheNmeaLogOfTheSettingsReachesThePositionSource) {
  const QString file = QDir(testing_support::testHome()).filePath(QStringLiteral("nmea.ini"));
  {
    // The inner scope ends this object before the provider's store opens the file; its destructor
    // writes the pending value out.
    QSettings raw(file, QSettings::IniFormat);
    raw.setValue(QStringLiteral("location_nmea_log"), QStringLiteral("/trips/ridge walk.nmea"));
  }
  prefs = std::make_shared<QSettingsPreferenceStore>(file);
  compass = make();
  start();
  EXPECT_EQ(askedLogs, QStringList{QStringLiteral("/trips/ridge walk.nmea")});
  EXPECT_TRUE(gps->streaming());

  // Without the setting the system's own positions are asked for.
  compass.reset();
  askedLogs.clear();
  // The first source went to the provider that was just destroyed, so without a new one the
  // factory would return null.
  gpsToHand = std::make_unique<FakePositionSource>();
  prefs = std::make_shared<FakePreferenceStore>();
  compass = make();
  start();
  EXPECT_EQ(askedLogs, QStringList{QString()});
}

}  // namespace

// The log is named in the settings while the compass is away; the next start replays the new one.
TEST_F(CompassTest, ANewNmeaLogIsReplayedFromTheNextStart) {
  auto fake = std::static_pointer_cast<FakePreferenceStore>(prefs);
  // Written straight into the store with the provider already built; it takes effect because the
  // setting is read at the start.
  fake->values()[QStringLiteral("location_nmea_log")] = QStringLiteral("/trips/first.nmea");
  start();
  ASSERT_TRUE(waitUntil([&] { return askedLogs.size() == 1; }));
  compass->stop();
  fake->values()[QStringLiteral("location_nmea_log")] = QStringLiteral("/trips/second.nmea");
  // The second log needs a source of its own, and gps has to follow it, or the streaming check
  // below would look at the first one.
  gpsToHand = std::make_unique<FakePositionSource>();
  gps = gpsToHand.get();
  start();
  ASSERT_TRUE(waitUntil([&] { return askedLogs.size() == 2; }));
  EXPECT_EQ(askedLogs, (QStringList{QStringLiteral("/trips/first.nmea"),
                                    QStringLiteral("/trips/second.nmea")}));
  EXPECT_TRUE(waitUntil([&] { return gps->streaming(); }));
  // The same log again keeps the source.
  compass->stop();
  start();
  // Lets queued work run, so that a late request for another source would show up in the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(askedLogs.size(), 2);
}
