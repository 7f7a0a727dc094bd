// The system's position source over the devices module's seam, with a module whose reader the
// test drives: one reader per log shared by every source (each with its own filter), the last
// known position, the permission a desktop answers, why there is no source, and the speed of a fix
// that has none.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "game_logic/world_explorer_logic.h"
#include "platform/devices/device_module.h"
#include "platform/location/position_source.h"
#include "support/run_task.h"

namespace {

using testing_support::runTask;

// Places fixes in send() and turns latitudes back into metres in northOf(), so a distance a test
// writes is the distance the source's filter measures: 20 m north is 20 / 111195 of a degree.
constexpr double kMetre = 1 / 111195.0;  // degrees of latitude per metre on the filter's sphere

// A reader the test drives by hand. It keeps the events it was given, and send() calls the
// position handler directly, so a source's reaction can be checked as soon as send() returns. The
// counts of starts and stops let a test tell one shared run from several.
class DrivenReader : public PositionReader {
 public:
  explicit DrivenReader(Events events, int* alive) : events(std::move(events)), _alive(alive) {
    ++*_alive;
  }
  ~DrivenReader() override { --*_alive; }
  // A refused start is counted too, and running then stays false, because it takes the same value
  // as the answer.
  bool start() override {
    ++starts;
    running = startsOk;
    return startsOk;
  }
  void stop() override {
    ++stops;
    running = false;
  }
  std::optional<Fix> lastKnownPosition() override { return lastKnown; }

  // Builds a fix the given metres north of 49.3394 and the given seconds after 10:00 UTC, so
  // send(6, 2) is 6 m north at 10:00:02. Distance and time are absolute, not steps from the fix
  // before. Leaving out the speed passes NaN, which stands for a fix that has none.
  void send(double metresNorth, int second,
            double speed = std::numeric_limits<double>::quiet_NaN()) {
    Fix fix;
    fix.time = QDateTime(QDate(2026, 7, 1), QTime(10, 0).addSecs(second), Qt::UTC);
    fix.latitude = 49.3394 + metresNorth * kMetre;
    fix.longitude = 17.9967;
    fix.altitude = fix.accuracy = fix.heading = std::numeric_limits<double>::quiet_NaN();
    fix.speed = speed;
    events.position(fix);
  }

  // Public so that a test can also raise an error as the platform would, through events.error.
  Events events;
  bool startsOk = true;
  bool running = false;
  int starts = 0;
  int stops = 0;
  std::optional<Fix> lastKnown;

 private:
  // Points at the module's alive counter, which the destructor still writes to. The module must
  // therefore outlive its readers; the tests ensure it by declaring the module before the sources.
  int* _alive;
};

// The devices module with nothing but positions.
class PositionsOnlyModule : public DeviceModule {
 public:
  bool canDecodeMedia() override { return false; }
  std::unique_ptr<MediaPlayback> createPlayback(MediaPlayback::Events,
                                                MediaPlayback::Options) override {
    throw std::runtime_error("no media");
  }
  bool hasAudioInput() override { return false; }
  std::unique_ptr<AudioCapture> openAudioInput(int, int) override {
    throw std::runtime_error("no microphone");
  }
  // Returns a reference, so there is no null to answer with as the printer channel and the sensor
  // do; a call can only throw.
  WavPlayer& wavPlayer() override { throw std::runtime_error("no sound"); }
  std::shared_ptr<BluetoothPrinterChannel> createBluetoothChannel() override { return nullptr; }
  std::unique_ptr<SensorReader> createSensor(SensorReader::Kind, SensorReader::Reading) override {
    return nullptr;
  }
  std::unique_ptr<PositionReader> createPositionReader(const QString& nmeaLogPath,
                                                       PositionReader::Events events) override {
    // Counted before the check below, so a request that finds no back-end counts as well.
    ++made;
    if (!present) return nullptr;
    auto reader = std::make_unique<DrivenReader>(std::move(events), &alive);
    // A plain pointer beside the owner's unique_ptr: it is valid only while the sources keep the
    // reader, and it is not cleared when the reader goes. A second reader for the same log
    // replaces the entry.
    readers[nmeaLogPath] = reader.get();
    // Copied once, when the reader is made. A test must set the module's lastKnown before a source
    // asks for its reader.
    reader->lastKnown = lastKnown;
    return reader;
  }
  std::optional<QString> decodeQrCode(const QImage&) override { return std::nullopt; }
  bool hasVideoInput() override { return false; }
  std::unique_ptr<CameraCapture> openCamera(std::function<void(const QImage&)>) override {
    return nullptr;
  }

  bool present = true;
  int made = 0;
  // Readers that exist now, as opposed to made, which never goes down. Zero after the sources are
  // gone shows that nothing still holds a reader.
  int alive = 0;
  std::optional<PositionReader::Fix> lastKnown;
  QHash<QString, DrivenReader*> readers;
};

// The inverse of send(). Rounding to whole metres removes the floating-point error of the trip
// through degrees, so the lists can be compared exactly.
QList<double> northOf(const QList<PositionFix>& fixes) {
  QList<double> metres;
  for (const PositionFix& fix : fixes) metres << std::round((fix.latitude - 49.3394) / kMetre);
  return metres;
}

// Both sources name the same log and the same module, which is what lets them share a reader.
// Their filters of 15 m and 5 m must stay separate although the fixes come from one place.
TEST(SystemPositionSource, TheCompassAndTheExplorerShareOneReaderEachWithItsFilter) {
  PositionsOnlyModule module;
  const QString log = QStringLiteral("/logs/walk.nmea");
  std::unique_ptr<PositionSource> explorer = createSystemPositionSource(log, module);
  std::unique_ptr<PositionSource> compass = createSystemPositionSource(log, module);
  QList<PositionFix> explorerFixes, compassFixes;
  QObject::connect(explorer.get(), &PositionSource::fix,
                   [&](const PositionFix& fix) { explorerFixes << fix; });
  QObject::connect(compass.get(), &PositionSource::fix,
                   [&](const PositionFix& fix) { compassFixes << fix; });

  ASSERT_TRUE(explorer->startStream(15));
  ASSERT_TRUE(compass->startStream(5));
  EXPECT_EQ(module.made, 1) << "one reader for both";
  DrivenReader* reader = module.readers.value(log);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->starts, 1) << "the log is replayed once";
  for (const auto& [north, second] :
       QList<std::pair<double, int>>{{0, 0}, {6, 2}, {12, 4}, {20, 6}})
    reader->send(north, second);
  // The steps are 6, 6 and 8 m, each above the compass's 5 m, so nothing is held back.
  EXPECT_EQ(northOf(compassFixes), (QList<double>{0, 6, 12, 20}));
  // Distance counts from the last fix this source let through: 6 and 12 are within 15 m of 0,
  // while 20 is beyond it.
  EXPECT_EQ(northOf(explorerFixes), (QList<double>{0, 20}));
  EXPECT_EQ(explorerFixes.last().time, compassFixes.last().time);

  // The compass closes: the explorer goes on over the same reader.
  compass->stopStream();
  EXPECT_TRUE(reader->running);
  reader->send(40, 8);
  EXPECT_EQ(northOf(explorerFixes), (QList<double>{0, 20, 40}));
  EXPECT_EQ(compassFixes.size(), 4);
  explorer->stopStream();
  // The reader stops with the last stream, not with the first source that closes.
  EXPECT_FALSE(reader->running) << "no source streams";

  // Another log is another reader; the last source gone, its reader goes.
  std::unique_ptr<PositionSource> other =
      createSystemPositionSource(QStringLiteral("/logs/other.nmea"), module);
  ASSERT_TRUE(other->startStream(5));
  EXPECT_EQ(module.made, 2);
  explorer.reset();
  compass.reset();
  other.reset();
  EXPECT_EQ(module.alive, 0);
  // A source made afterwards makes a fresh reader.
  std::unique_ptr<PositionSource> again = createSystemPositionSource(log, module);
  ASSERT_TRUE(again->startStream(5));
  EXPECT_EQ(module.made, 3);
}

// The first source is created and started before the second, so its handler runs while the same
// fix is still on its way to the second. Delivery must notice that the second has been destroyed;
// walking on over a list taken beforehand would touch a dead object.
TEST(SystemPositionSource, ASourceStoppedByAnEarlierOnesHandlerGetsNoMoreOfThatFix) {
  PositionsOnlyModule module;
  std::unique_ptr<PositionSource> first = createSystemPositionSource({}, module);
  std::unique_ptr<PositionSource> second = createSystemPositionSource({}, module);
  int secondFixes = 0;
  QObject::connect(first.get(), &PositionSource::fix, [&](const PositionFix&) { second.reset(); });
  ASSERT_TRUE(first->startStream(0));
  ASSERT_TRUE(second->startStream(0));
  QObject::connect(second.get(), &PositionSource::fix, [&](const PositionFix&) { ++secondFixes; });
  // A source made without a log asks for its reader with an empty path, so the reader is found
  // under QString().
  module.readers.value(QString())->send(0, 0);
  EXPECT_EQ(secondFixes, 0);
  EXPECT_EQ(second, nullptr);
  // A stream error reaches every source that streams.
  QSignalSpy errors(first.get(), &PositionSource::error);
  module.readers.value(QString())->events.error(QStringLiteral("the position source closed"));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.first().first().toString(), QStringLiteral("the position source closed"));
}

TEST(SystemPositionSource, TheLastKnownPosition) {
  PositionReader::Fix platform;
  // Earlier than the fix send() makes on 1 July, so the third case shows that the platform's
  // answer wins even when the reader's own fix is newer.
  platform.time = QDateTime(QDate(2026, 6, 30), QTime(18, 0), Qt::UTC);
  platform.latitude = 50.08;
  platform.longitude = 14.42;
  platform.accuracy = 30;
  struct Case {
    const char* name;
    std::optional<PositionReader::Fix> platform;
    bool streamedBefore;
    std::optional<double> latitude;
  };
  const QList<Case> cases = {
      {"none known", std::nullopt, false, std::nullopt},
      {"the platform's", platform, false, 50.08},
      {"the platform's before the reader's own", platform, true, 50.08},
      {"the reader's last fix when the platform knows none", std::nullopt, true, 49.3394},
  };
  for (const Case& c : cases) {
    PositionsOnlyModule module;
    // Must come before the source is used, since the reader copies the value when it is made.
    module.lastKnown = c.platform;
    std::unique_ptr<PositionSource> source = createSystemPositionSource({}, module);
    if (c.streamedBefore) {
      ASSERT_TRUE(source->startStream(5));
      module.readers.value(QString())->send(0, 0);
      // Stopped before the question is asked: the last fix has to survive the end of its stream.
      source->stopStream();
    }
    const std::optional<PositionFix> last = runTask(source->lastKnownPosition());
    // An assertion rather than an expectation, so the expected latitude below is read only when
    // there is one.
    ASSERT_EQ(last.has_value(), c.latitude.has_value()) << c.name;
    if (last) {
      EXPECT_NEAR(last->latitude, *c.latitude, 1e-6) << c.name;
    }
  }
}

// An empty reason marks the case that has a source; permission, start and reason are all judged by
// it. The permission is asked before any stream has started, so the source must find out by itself
// whether a reader can be had.
TEST(SystemPositionSource, ADesktopAnswersAlwaysOrSaysWhyThereIsNoSource) {
  struct Case {
    const char* name;
    bool present;
    QString log;
    QString reason;
  };
  const QList<Case> cases = {
      {"a source", true, {}, {}},
      {"no back-end", false, {}, QStringLiteral("no position back-end")},
      {"a log that cannot be opened", false, QStringLiteral("/logs/missing.nmea"),
       QStringLiteral("the NMEA log /logs/missing.nmea cannot be opened")},
  };
  for (const Case& c : cases) {
    PositionsOnlyModule module;
    module.present = c.present;
    std::unique_ptr<PositionSource> source = createSystemPositionSource(c.log, module);
    // A desktop reads positions while its window is hidden too: no background banner.
    EXPECT_EQ(runTask(source->checkPermission()), c.reason.isEmpty()
                                                      ? LocationPermission::always
                                                      : LocationPermission::unableToDetermine)
        << c.name;
    EXPECT_EQ(source->startStream(5), c.reason.isEmpty()) << c.name;
    EXPECT_EQ(source->unavailableReason(), c.reason) << c.name;
    // A source that found none looks again: one that appears is found at the next start.
    if (!c.reason.isEmpty()) {
      module.present = true;
      EXPECT_TRUE(source->startStream(5)) << c.name;
      // The successful start must also clear the earlier reason, or a working source would go on
      // reporting a failure.
      EXPECT_TRUE(source->unavailableReason().isEmpty()) << c.name;
    }
  }
}

TEST(SystemPositionSource, AFixWithoutSpeedGetsTheDistanceOverTheTime) {
  PositionsOnlyModule module;
  std::unique_ptr<PositionSource> source = createSystemPositionSource({}, module);
  QList<PositionFix> fixes;
  QObject::connect(source.get(), &PositionSource::fix,
                   [&fixes](const PositionFix& fix) { fixes << fix; });
  ASSERT_TRUE(source->startStream(15));
  DrivenReader* reader = module.readers.value(QString());
  reader->send(0, 0);
  // 5 m on: held back by the filter, yet the next speed is measured from it.
  reader->send(5, 2);
  // 100 m in 20 s since the held-back fix gives 5 m/s. Measured from the last fix let through it
  // would be 105 m in 22 s, about 4.77, which the tolerance of 0.01 rejects.
  reader->send(105, 22);
  // The distance alone would give 20 m in 2 s, 10 m/s, so keeping 1.2 shows that a reported speed
  // is not overwritten.
  reader->send(125, 24, 1.2);  // a speed of its own is kept
  ASSERT_EQ(fixes.size(), 3);
  EXPECT_TRUE(std::isnan(fixes[0].speed)) << "the first fix has none";
  EXPECT_NEAR(fixes[1].speed, 5.0, 0.01);
  EXPECT_EQ(WorldExplorerLogic::speedToTravelMode(fixes[1].speed), QStringLiteral("run"));
  EXPECT_DOUBLE_EQ(fixes[2].speed, 1.2);
  // A new start measures from its own first fix.
  source->stopStream();
  ASSERT_TRUE(source->startStream(15));
  // Measured from the fix before the stop this would be 375 m in 576 s, about 0.65 m/s. NaN shows
  // that the earlier run is forgotten.
  reader->send(500, 600);
  EXPECT_TRUE(std::isnan(fixes.last().speed));
}

}  // namespace
