// The compass screen over the real holder with fake sources in virtual time: what a desk computer
// without sensors shows, the levels once a tilt sensor reads, the banner of a silent heading sensor
// and its dismissal, the settings switches, and the stop on closing.

#include "screens/field_tools/compass_screen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <set>

#include "l10n/app_localizations.h"
#include "platform/location/fake_position_source.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/sensors/fake_sensor_stream.h"
#include "providers/compass/compass_provider.h"
#include "support/manual_waits.h"
#include "utils/clock.h"
#include "widgets/field_tools/compass_views.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ManualWaits;

// Each test sets up its sources first, then calls open(), then moves time on with run(). Sensors
// and positions are driven through raw pointers to fakes whose ownership has gone to whoever
// called the factories.
class CompassScreenTest : public ::testing::Test {
 protected:
  ManualWaits waits;
  FixedClock clock{QDateTime(QDate(2026, 7, 1), QTime(9, 0))};
  std::shared_ptr<FakePreferenceStore> prefs = std::make_shared<FakePreferenceStore>();
  // Looked up when the sensor factory runs, not in SetUp(), so a test fills it before open(). A
  // kind left out still gets a stream, but one built with false.
  std::set<SensorKind> available;
  std::map<SensorKind, FakeSensorStream*> sensors;
  // The position factory moves this out, leaving it null. Set it up or copy its raw pointer before
  // open().
  std::unique_ptr<FakePositionSource> gps = std::make_unique<FakePositionSource>();
  std::unique_ptr<CompassProvider> compass;
  // Clears itself when the screen is deleted, so the delete in TearDown() does nothing after a
  // test that has already closed the screen.
  QPointer<CompassScreen> screen;

  void SetUp() override {
    Clock::install(&clock);
    // The expected texts are the English ones; TearDown() sets the locale to Czech again.
    AppLocalizations::setLocale(QStringLiteral("en"));
    CompassProvider::Sources s;
    s.sensor = [this](SensorKind kind) {
      auto sensor = std::make_unique<FakeSensorStream>(available.count(kind) > 0);
      sensors[kind] = sensor.get();
      return sensor;
    };
    s.position = [this](const QString&) -> std::unique_ptr<PositionSource> {
      return std::move(gps);
    };
    s.preferences = [this] { return prefs; };
    s.wait = waits.waiter();
    compass = std::make_unique<CompassProvider>(s);
  }
  void TearDown() override {
    // The screen holds a plain pointer to the provider, so it goes first.
    delete screen.data();
    compass.reset();
    AppLocalizations::setLocale(QStringLiteral("cs"));
    // The installed clock is a member of the fixture and must not stay installed after the fixture
    // is destroyed.
    Clock::install(nullptr);
  }
  void open() {
    screen = new CompassScreen(compass.get(), nullptr);
    screen->resize(480, 900);
    screen->show();
    QCoreApplication::processEvents();  // the first frame starts the compass
    ASSERT_TRUE(compass->running());
  }
  // Moves virtual time in 50 ms steps, so 10 s takes 200 steps and a total of 120 ms is rounded up
  // to 150 ms. The clock moves before the waits, so code woken by a wait already reads the new
  // time.
  void run(std::chrono::milliseconds total) {
    for (auto t = 0ms; t < total; t += 50ms) {
      clock.advanceMs(50);
      waits.advance(50ms);
      // A time-out ends the permission's wait through a queued signal.
      QCoreApplication::processEvents();
    }
  }
};

TEST_F(CompassScreenTest, WithoutSensorsOrPositionsTheDialStaysNorthUpWithNoLevel) {
  gps->permission = LocationPermission::deniedForever;
  open();
  run(10s);
  EXPECT_DOUBLE_EQ(screen->dial()->drawnHeading(), 0);
  EXPECT_TRUE(screen->dial()->markers().isEmpty());
  EXPECT_FALSE(screen->lineLevel()->isVisible());
  EXPECT_FALSE(screen->bubble()->isVisible());
  EXPECT_FALSE(screen->banner()->isVisible());
  ASSERT_TRUE(screen->noHeadingNote()->isVisible());
  EXPECT_EQ(screen->noHeadingNote()->text(), QStringLiteral("No heading sensor — north is up"));
  EXPECT_EQ(screen->gpsPanel()->texts(), QStringList{QStringLiteral("Waiting for GPS…")});
  EXPECT_EQ(screen->satellitePanel()->quality().text, QStringLiteral("GPS unavailable"));
  EXPECT_EQ(screen->satellitePanel()->quality().litBars, 0);
}

TEST_F(CompassScreenTest, TheLevelShowsOnceATiltSensorReads) {
  available = {SensorKind::accelerometer};
  open();
  run(100ms);
  EXPECT_FALSE(screen->lineLevel()->isVisible());
  // Readings with the sensor's signs: held upright y is near +1, the right edge lowered gives x
  // below 0, and lying on its back z is near +1.
  sensors[SensorKind::accelerometer]->read(0.0, 1.0, 0.0);  // upright and level
  run(50ms);
  ASSERT_TRUE(screen->lineLevel()->isVisible());
  EXPECT_FALSE(screen->bubble()->isVisible());
  EXPECT_EQ(screen->lineLevel()->valueText(), QStringLiteral("Leveled ✓"));
  const double five = 5 * M_PI / 180;
  // For five degrees x is about -0.087 and y about 0.996. The lowered right edge makes x negative,
  // yet the level shows a positive angle.
  sensors[SensorKind::accelerometer]->read(-std::sin(five), std::cos(five), 0.0);
  run(50ms);
  EXPECT_EQ(screen->lineLevel()->valueText(), QStringLiteral("+5.0°")) << "the right edge down";
  // Gravity is almost all on z, with a tilt of about 1.8°, so the bubble takes the place of the
  // line level.
  sensors[SensorKind::accelerometer]->read(0.03, 0.01, 0.99);  // lying flat
  run(50ms);
  EXPECT_FALSE(screen->lineLevel()->isVisible());
  EXPECT_TRUE(screen->bubble()->isVisible());
}

TEST_F(CompassScreenTest, ASilentHeadingSensorAsksForCalibrationUntilDismissed) {
  available = {SensorKind::heading};
  open();
  run(4s);
  EXPECT_FALSE(screen->noHeadingNote()->isVisible());
  EXPECT_FALSE(screen->banner()->isVisible());
  // Six seconds in total: the banner has to appear after the fourth second and by the sixth.
  run(2s);
  ASSERT_TRUE(screen->banner()->isVisible());
  auto* gotIt = screen->banner()->findChild<QPushButton*>(QStringLiteral("calibrationDismiss"));
  ASSERT_NE(gotIt, nullptr);
  EXPECT_EQ(gotIt->text(), QStringLiteral("Got it"));
  QTest::mouseClick(gotIt, Qt::LeftButton);
  EXPECT_FALSE(screen->banner()->isVisible());
  // Longer than the silence that first raised the banner, so a dismissal that only restarted the
  // wait would show here.
  run(10s);
  EXPECT_FALSE(screen->banner()->isVisible());
}

TEST_F(CompassScreenTest, FixesFillThePanelsAndSwitchesHideThem) {
  FakePositionSource* source = gps.get();
  open();
  PositionFix fix;
  fix.latitude = 50.08804;
  fix.longitude = -14.5;
  fix.altitude = 245.6;
  fix.accuracy = 4.9;
  source->send(fix);
  run(50ms);
  // The sign of the longitude becomes the letter W, 245.6 rounds to 246 and 4.9 to 5.
  EXPECT_EQ(screen->gpsPanel()->texts(),
            (QStringList{"50.08804° N", "14.50000° W", "246 m GPS", "±5 m"}));
  EXPECT_EQ(screen->satellitePanel()->quality().text, QStringLiteral("Excellent (±5 m)"));

  // A second screen on the same provider while the first stays open, so the switch has to reach
  // the GPS panel through the provider.
  CompassSettingsScreen settings(compass.get());
  settings.show();
  auto* gpsSwitch = settings.findChild<QCheckBox*>(QStringLiteral("compassSwitch_gps"));
  ASSERT_NE(gpsSwitch, nullptr);
  EXPECT_TRUE(gpsSwitch->isChecked());
  gpsSwitch->click();
  EXPECT_EQ(prefs->values().value(QStringLiteral("compass_gps")), QVariant(false));
  EXPECT_FALSE(compass->showGps());
  EXPECT_FALSE(gpsSwitch->isChecked());
  EXPECT_FALSE(screen->gpsPanel()->isVisible());
  EXPECT_TRUE(screen->satellitePanel()->isVisible());
}

TEST_F(CompassScreenTest, ClosingStopsTheCompassAndKeepsTheFix) {
  FakePositionSource* source = gps.get();
  open();
  PositionFix fix;
  fix.latitude = 49;
  // No run() follows, so the provider has to take the fix without any virtual time passing.
  source->send(fix);
  delete screen.data();
  EXPECT_FALSE(compass->running());
  // Reads the source after the screen is gone, which relies on the provider keeping the source
  // alive once stopped.
  EXPECT_FALSE(source->streaming());
  ASSERT_TRUE(compass->position().has_value());
}

}  // namespace
