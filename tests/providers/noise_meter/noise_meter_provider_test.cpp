// The noise meter over a fake microphone: how chunks of any length become levels, the history,
// spectra and waterfall rows, what the mode switches keep, and how starts, stops, refusals,
// failures and late chunks meet.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <numbers>

#include "platform/audio/fake_pcm_source.h"
#include "platform/audio/pcm_source.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "support/run_task.h"
#include "utils/spawn.h"

namespace {

using testing_support::runTask;

QByteArray repeatedSamples(std::initializer_list<qint16> pattern, int samples) {
  QList<qint16> out;
  while (out.size() < samples) {
    for (qint16 s : pattern) out << s;
  }
  out.resize(samples);
  return pcmBytes(out);
}

// A sine of `hertz` at `amplitude` of full scale, `samples` long.
QList<qint16> sineSamples(double hertz, double amplitude, int samples) {
  QList<qint16> out;
  for (int i = 0; i < samples; ++i)
    out << qint16(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hertz * i / 44100)));
  return out;
}

class NoiseMeterTest : public ::testing::Test {
 protected:
  std::unique_ptr<FakePcmSource> owned = std::make_unique<FakePcmSource>();
  FakePcmSource* mic = owned.get();
  NoiseMeterProvider meter{std::move(owned)};
  QSignalSpy notifications{&meter, &ChangeNotifier::changed};

  void start() {
    runTask(meter.start());
    ASSERT_TRUE(meter.isRecording());
    notifications.clear();
  }
};

TEST_F(NoiseMeterTest, ChunksBecomeLevelsOfTheWholeChunk) {
  const struct {
    const char* name;
    QByteArray chunk;
    double dbfs;
    double spl;
  } cases[] = {
      {"silence", repeatedSamples({0}, 512), -80, 10},
      {"full swing", repeatedSamples({32767, -32768}, 512), 0, 90},
      // 00 80 is the lowest sample; a third byte is no sample and is dropped.
      {"three bytes", QByteArray::fromHex("008012"), 0, 90},
      {"quarter scale", repeatedSamples({8192, -8192}, 100), 20 * std::log10(0.25),
       90 + 20 * std::log10(0.25)},
  };
  start();
  int levels = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mic->send(c.chunk);
    ++levels;
    EXPECT_NEAR(meter.dbfs(), c.dbfs, 1e-3);
    EXPECT_NEAR(meter.currentDbSpl(), c.spl, 1e-3);
    ASSERT_EQ(meter.levelHistory().size(), levels);
    EXPECT_NEAR(meter.levelHistory().last(), c.spl, 1e-3);
  }
  EXPECT_EQ(notifications.size(), levels);
  // A lone byte is no sample: nothing changes and nobody is told.
  mic->send(QByteArray(1, '\x7f'));
  EXPECT_EQ(meter.levelHistory().size(), levels);
  EXPECT_EQ(notifications.size(), levels);
}

TEST_F(NoiseMeterTest, TheDbModeKeepsTheLast300LevelsAndComputesNoSpectrum) {
  start();
  for (int i = 0; i < 301; ++i) mic->send(repeatedSamples({qint16(i * 100)}, 1024));
  ASSERT_EQ(meter.levelHistory().size(), 300);
  // The first chunk's level (silence) fell off; the second is now the oldest.
  EXPECT_NEAR(meter.levelHistory().first(), 90 + 20 * std::log10(100 / 32768.0), 1e-9);
  EXPECT_NEAR(meter.levelHistory().last(), 90 + 20 * std::log10(30000 / 32768.0), 1e-9);
  EXPECT_EQ(meter.bands(), QList<double>(32, 0.0));
  EXPECT_TRUE(meter.waterfallRows().isEmpty());
}

TEST_F(NoiseMeterTest, ASpectrumWaitsFor1024SamplesAndDropsTheRest) {
  start();
  meter.setDisplayMode(DisplayMode::spectrum);
  const QList<qint16> tone = sineSamples(1000, 1, 600);
  const QByteArray silence = repeatedSamples({0}, 600);
  // 600 samples are too few; with the second chunk 1200 are buffered.
  mic->play(tone, 1200);
  EXPECT_EQ(meter.bands(), QList<double>(32, 0.0));
  mic->play(tone, 1200);
  EXPECT_EQ(meter.bands()[17], 1);
  // One more chunk makes no spectrum; the one after does, of silence alone: the tone's 176
  // samples beyond the first 1024 were dropped.
  mic->send(silence);
  EXPECT_EQ(meter.bands()[17], 1);
  mic->send(silence);
  EXPECT_EQ(meter.bands(), QList<double>(32, 0.0));
  EXPECT_TRUE(meter.waterfallRows().isEmpty());
}

TEST_F(NoiseMeterTest, TheWaterfallKeepsTheNewest200SpectraFirst) {
  start();
  meter.setDisplayMode(DisplayMode::waterfall);
  QList<QList<double>> spectra;
  for (int i = 1; i <= 250; ++i) {
    mic->play(sineSamples(1000, i / 250.0 * 0.004, 1024), 2048);
    spectra << meter.bands();
  }
  const QList<QList<double>>& rows = meter.waterfallRows();
  ASSERT_EQ(rows.size(), 200);
  for (int i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], spectra[249 - i]) << i;
  // The spectra differed, so the order above says something.
  EXPECT_GT(rows.first()[17], rows.last()[17] * 4);

  meter.setDisplayMode(DisplayMode::spectrum);
  EXPECT_EQ(meter.waterfallRows().size(), 200);
  EXPECT_GT(meter.bands()[17], 0);
  meter.setDisplayMode(DisplayMode::db);
  EXPECT_TRUE(meter.waterfallRows().isEmpty());
  EXPECT_EQ(meter.bands(), QList<double>(32, 0.0));
}

TEST_F(NoiseMeterTest, TheBandsAverageTheirBinsOnALogarithmicScale) {
  const struct {
    int band;
    int first;
    int end;
  } table[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 1},    {3, 1, 1},    {4, 1, 1},     {5, 1, 2},
               {6, 2, 2}, {8, 3, 3}, {16, 15, 19}, {17, 19, 24}, {24, 89, 111}, {31, 411, 512}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.band);
    const NoiseMeterProvider::BandBins bins = NoiseMeterProvider::bandBins(row.band);
    EXPECT_EQ(bins.first, row.first);
    EXPECT_EQ(bins.end, row.end);
  }
  // Every band starts where the one below ended: no bin is counted twice or skipped.
  for (int b = 1; b < 32; ++b)
    EXPECT_EQ(NoiseMeterProvider::bandBins(b).first, NoiseMeterProvider::bandBins(b - 1).end);
}

TEST_F(NoiseMeterTest, AFullScale1kHzSineLightsBand17Only) {
  start();
  meter.setDisplayMode(DisplayMode::spectrum);
  mic->play(sineSamples(1000, 1, 1024), 2048);
  const QList<double> bands = meter.bands();
  EXPECT_EQ(bands[17], 1);
  for (int b : {0, 5, 10, 24, 31}) EXPECT_LT(bands[b], 0.01) << b;
}

TEST_F(NoiseMeterTest, HistoryAndModeOutliveStopsAndStarts) {
  start();
  meter.setDisplayMode(DisplayMode::waterfall);
  mic->play(sineSamples(1000, 0.5, 2048), 2048);
  meter.stop();
  EXPECT_FALSE(meter.isRecording());
  EXPECT_FALSE(mic->running);
  runTask(meter.start());
  EXPECT_EQ(meter.displayMode(), DisplayMode::waterfall);
  EXPECT_EQ(meter.levelHistory().size(), 2);
  EXPECT_EQ(meter.waterfallRows().size(), 2);
  EXPECT_EQ(mic->sampleRate, 44100);
  EXPECT_EQ(mic->channels, 1);
}

TEST_F(NoiseMeterTest, StartingTwiceAsksOnce) {
  start();
  runTask(meter.start());
  EXPECT_EQ(mic->permissionRequests, 1);
  EXPECT_EQ(mic->starts, 1);
}

TEST_F(NoiseMeterTest, AChunkAfterTheStopIsNotProcessed) {
  start();
  meter.stop();
  notifications.clear();
  mic->send(repeatedSamples({1000}, 1024));
  EXPECT_TRUE(meter.levelHistory().isEmpty());
  EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(NoiseMeterTest, AStreamErrorStops) {
  start();
  mic->fail(QStringLiteral("unplugged"));
  EXPECT_FALSE(meter.isRecording());
  EXPECT_FALSE(mic->running);
  mic->send(repeatedSamples({1000}, 1024));
  EXPECT_TRUE(meter.levelHistory().isEmpty());
}

TEST_F(NoiseMeterTest, ARefusedPermissionRecordsNothingUntilGranted) {
  mic->permission = false;
  runTask(meter.start());
  EXPECT_TRUE(meter.permissionDenied());
  EXPECT_FALSE(meter.isRecording());
  EXPECT_EQ(mic->starts, 0);
  mic->permission = true;
  runTask(meter.start());
  EXPECT_FALSE(meter.permissionDenied());
  EXPECT_TRUE(meter.isRecording());
}

TEST_F(NoiseMeterTest, AFailedStartStaysStoppedAndSaysWhyOnce) {
  QSignalSpy failures(&meter, &NoiseMeterProvider::startFailed);
  mic->startFailure = QStringLiteral("no microphone");
  runTask(meter.start());
  EXPECT_FALSE(meter.isRecording());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures.first().first().toString(), QStringLiteral("no microphone"));
  EXPECT_EQ(meter.startFailure(), QStringLiteral("no microphone"));
  // No stream: a chunk of the failed device changes nothing.
  mic->send(repeatedSamples({1000}, 1024));
  EXPECT_TRUE(meter.levelHistory().isEmpty());
  // The next attempt says so again; a successful one forgets the failure.
  runTask(meter.start());
  EXPECT_EQ(failures.size(), 2);
  mic->startFailure.clear();
  runTask(meter.start());
  EXPECT_TRUE(meter.isRecording());
  EXPECT_TRUE(meter.startFailure().isEmpty());
  EXPECT_EQ(failures.size(), 2);
}

TEST_F(NoiseMeterTest, AStopWhileThePermissionIsAskedForStartsNothing) {
  mic->permission.reset();
  spawn(meter.start(), QStringLiteral("test start"));
  EXPECT_EQ(mic->permissionRequests, 1);
  // The screen closes while the question is open, and the answer comes after.
  meter.stop();
  mic->answerPermission(true);
  EXPECT_FALSE(meter.isRecording());
  EXPECT_FALSE(mic->running);
  EXPECT_EQ(mic->starts, 0);
  // A later start asks again and runs.
  mic->permission = true;
  runTask(meter.start());
  EXPECT_TRUE(meter.isRecording());
}

}  // namespace
