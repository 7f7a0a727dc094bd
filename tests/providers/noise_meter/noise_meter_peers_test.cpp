// The noise meter against independent peers on the same sound: WAV files made by sox (a
// full-scale 1 kHz sine, white noise peaking at −60 dBFS so that no band is clamped, silence)
// played through the fake microphone in 1024-sample chunks. Each chunk's level must be what sox's
// `stats` calls its RMS level, and its 32 bands what numpy computes from the same samples.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "platform/audio/fake_pcm_source.h"
#include "platform/audio/pcm_source.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "support/run_task.h"

namespace {

constexpr int kPeerChunks = 8;
constexpr int kPeerChunk = NoiseMeterProvider::kTransformSize;

// Runs `program` and gives what it wrote on its standard output and error; fails the test when it
// cannot be run or fails.
QString runNoisePeer(const QString& program, const QStringList& arguments,
                     const QByteArray& input = {}) {
  QProcess process;
  process.start(program, arguments);
  if (!input.isEmpty()) process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The python that has numpy: Debian's, where scripts/install-deps puts python3-numpy, before any
// other on the path.
QString numpyPython() {
  for (const QString& candidate : {QStringLiteral("/usr/bin/python3"),
                                   QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
    if (candidate.isEmpty() || !QFile::exists(candidate)) continue;
    QProcess probe;
    probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import numpy")});
    if (probe.waitForFinished(30000) && probe.exitCode() == 0) return candidate;
  }
  return {};
}

// numpy's bands of each 1024-sample chunk of the WAV file, the bins following from the band edges
// as the meter's description gives them: the mean of |rfft(x · hanning(1024))| over the band's
// bins, limited to 0 to 1; each chunk's row starts with its largest bin.
const char* kNumpyBands = R"(
import json, math, sys, wave
import numpy as np
with wave.open(sys.argv[1]) as f:
    x = np.frombuffer(f.readframes(f.getnframes()), dtype='<i2').astype(np.float64) / 32768
n = 1024
def nearest(v):
    return int(math.floor(v + 0.5))
edges = [20 * 1102.5 ** (b / 32) for b in range(33)]
bins = [(min(max(nearest(edges[b] * n / 44100), 0), n - 1),
         min(max(nearest(edges[b + 1] * n / 44100), 0), n)) for b in range(32)]
out = []
for c in range(len(x) // n):
    spectrum = np.abs(np.fft.rfft(x[c * n:(c + 1) * n] * np.hanning(n)))
    out.append([float(spectrum[:n // 2].max())] +
               [float(min(max(spectrum[lo:hi].mean(), 0), 1)) if lo < hi else 0.0
                for lo, hi in bins])
print(json.dumps(out))
)";

struct Measured {
  QList<double> dbfs;
  QList<QList<double>> bands;
};

Measured measure(const QString& wav) {
  auto owned = std::make_unique<FakePcmSource>();
  FakePcmSource* mic = owned.get();
  NoiseMeterProvider meter(std::move(owned));
  testing_support::runTask(meter.start());
  meter.setDisplayMode(DisplayMode::spectrum);
  Measured measured;
  QObject::connect(&meter, &ChangeNotifier::changed, [&] {
    measured.dbfs << meter.dbfs();
    measured.bands << meter.bands();
  });
  mic->playWavFile(wav, kPeerChunk * 2);
  return measured;
}

class NoiseMeterPeersTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  QString python = numpyPython();

  void SetUp() override {
    if (sox.isEmpty()) FAIL() << "sox is missing (scripts/install-deps installs it)";
    if (python.isEmpty())
      FAIL() << "python3 with numpy is missing (scripts/install-deps installs it)";
  }

  // A 16-bit mono file of kPeerChunks chunks made by sox from `synth`, written without dither so
  // the samples are the synthesised ones.
  QString make(const QString& name, const QStringList& effects) {
    const QString path = dir.filePath(name + QStringLiteral(".wav"));
    // The rate and channels are the synthesiser's input options (after them, sox would resample
    // from its default rate).
    QStringList arguments{QStringLiteral("-D"), QStringLiteral("-r"), QStringLiteral("44100"),
                          QStringLiteral("-c"), QStringLiteral("1"),  QStringLiteral("-n"),
                          QStringLiteral("-b"), QStringLiteral("16"), path};
    runNoisePeer(sox, arguments + effects);
    return path;
  }

  // sox's RMS level in dB of chunk `index`; none for silence ("-inf").
  std::optional<double> soxRmsLevel(const QString& wav, int index) {
    const QString out =
        runNoisePeer(sox, {wav, QStringLiteral("-n"), QStringLiteral("trim"),
                           QStringLiteral("%1s").arg(index * kPeerChunk),
                           QStringLiteral("%1s").arg(kPeerChunk), QStringLiteral("stats")});
    static const QRegularExpression line(QStringLiteral("RMS lev dB\\s+(\\S+)"));
    const QRegularExpressionMatch match = line.match(out);
    if (!match.hasMatch()) {
      ADD_FAILURE() << "no RMS level in: " << out.toStdString();
      return std::nullopt;
    }
    bool number = false;
    const double value = match.captured(1).toDouble(&number);
    if (!number) return std::nullopt;
    return value;
  }

  QList<QList<double>> numpyBands(const QString& wav) {
    const QString out =
        runNoisePeer(python, {QStringLiteral("-c"), QString::fromUtf8(kNumpyBands), wav});
    QList<QList<double>> bands;
    for (const QJsonValue& row : QJsonDocument::fromJson(out.toUtf8()).array()) {
      QList<double> values;
      for (const QJsonValue& v : row.toArray()) values << v.toDouble();
      bands << values;
    }
    return bands;
  }
};

TEST_F(NoiseMeterPeersTest, LevelsAndBandsMatchSoxAndNumpy) {
  const struct {
    const char* name;
    QStringList effects;
  } sounds[] = {
      {"sine",
       {QStringLiteral("synth"), QStringLiteral("%1s").arg(kPeerChunks * kPeerChunk),
        QStringLiteral("sine"), QStringLiteral("1000")}},
      {"noise",
       {QStringLiteral("synth"), QStringLiteral("%1s").arg(kPeerChunks * kPeerChunk),
        QStringLiteral("whitenoise"), QStringLiteral("gain"), QStringLiteral("-60")}},
      {"silence",
       {QStringLiteral("trim"), QStringLiteral("0s"),
        QStringLiteral("%1s").arg(kPeerChunks * kPeerChunk)}},
  };
  for (const auto& sound : sounds) {
    SCOPED_TRACE(sound.name);
    const QString wav = make(QString::fromLatin1(sound.name), sound.effects);
    const Measured measured = measure(wav);
    ASSERT_EQ(measured.dbfs.size(), kPeerChunks);
    const QList<QList<double>> expected = numpyBands(wav);
    ASSERT_EQ(expected.size(), kPeerChunks);
    for (int c = 0; c < kPeerChunks; ++c) {
      SCOPED_TRACE(c);
      const std::optional<double> sox = soxRmsLevel(wav, c);
      EXPECT_NEAR(measured.dbfs[c], sox ? std::max(*sox, -80.0) : -80.0, 0.01);
      // The meter transforms in single precision, whose rounding on a full-scale tone (its peak
      // bin near 256) comes to a few 1e-7 in every bin: bands far below the peak, such as the
      // window's leakage near 1e-4, are held to 1e-8 of the peak instead.
      const double peak = expected[c][0];
      for (int b = 0; b < 32; ++b) {
        const double want = expected[c][b + 1];
        EXPECT_NEAR(measured.bands[c][b], want, std::max(1e-4 * std::abs(want), 1e-8 * peak))
            << "band " << b;
      }
    }
    if (QLatin1String(sound.name) == QLatin1String("sine")) {
      for (const QList<double>& bands : measured.bands) EXPECT_EQ(bands[17], 1);
    }
    if (QLatin1String(sound.name) == QLatin1String("noise")) {
      for (const QList<double>& bands : measured.bands) {
        for (double value : bands) EXPECT_LT(value, 1);
      }
    }
  }
}

}  // namespace
