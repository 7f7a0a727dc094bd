// The six Simon tones as WAV files: the header byte for byte, Python's wave module reading them,
// every sample against the tone's formula worked out in Python, and sox finding each pitch in the
// file's spectrum.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "screens/games/reaction/simon_says_tones.h"

namespace {

// Checks the generated tones from three independent sides: a header built here by hand, a Python
// script that recomputes the samples, and sox measuring the pitch. The fixture writes the tones to
// temporary files, whose paths go to the outside tools through runTool. Everything is matched by
// position: entry i of this list is the pitch expected of tone i and of path i, so its order must
// follow simonSaysTones().
const QList<int> kSimonTonesHz = {262, 330, 392, 523, 440, 349};

// Little-endian on any host, as WAV needs: 13,266 (0x33D2) becomes D2 33 00 00.
QByteArray simonLe32(quint32 value) {
  QByteArray bytes(4, 0);
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray simonLe16(quint16 value) {
  QByteArray bytes(2, 0);
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// Runs a tool to its end and returns its output, or records a test failure and returns nothing. A
// missing tool thus fails the test instead of skipping it. ADD_FAILURE does not stop the test, so
// callers must check the result before using it.
std::optional<QString> runTool(const QString& tool, const QStringList& arguments,
                               bool stderrToo = false) {
  const QString path = QStandardPaths::findExecutable(tool);
  if (path.isEmpty()) {
    ADD_FAILURE() << tool.toStdString() << " is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  QProcess process;
  // Needed for sox, whose stat effect prints its figures to standard error.
  if (stderrToo) process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(path, arguments);
  // Also false when the process could not start, or is still running after 60 s.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the tones anew for each test. A fatal failure in SetUp keeps the test body from running,
// so the tests can rely on six paths in tone order. The directory goes with the fixture.
class SimonSaysTones : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    const QList<QByteArray> tones = simonSaysTones();
    ASSERT_EQ(tones.size(), 6);
    for (int i = 0; i < tones.size(); ++i) {
      // Declared inside the loop so that its destructor flushes and closes each file before a tool
      // reads it.
      QFile file(_dir.filePath(QStringLiteral("tone%1.wav").arg(i)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(tones[i]);
      _paths << file.fileName();
    }
  }
  QTemporaryDir _dir;
  QStringList _paths;
};

TEST_F(SimonSaysTones, TheHeaderIsByteForByteTheCanonicalOne) {
  // The sizes follow from 6,615 samples of 2 bytes: 13,230 bytes of data, 13,266 with the 36
  // header bytes that follow the RIFF size field, 13,274 for the whole file. The byte rate is
  // 22,050 × 2 = 44,100. Starting from a QByteArray makes every + a byte append.
  const QByteArray header = QByteArray("RIFF") + simonLe32(13'266) + "WAVE" + "fmt " +
                            simonLe32(16) + simonLe16(1) + simonLe16(1) + simonLe32(22'050) +
                            simonLe32(44'100) + simonLe16(2) + simonLe16(16) + "data" +
                            simonLe32(13'230);
  ASSERT_EQ(header.size(), 44);
  for (const QByteArray& tone : simonSaysTones()) {
    EXPECT_EQ(tone.size(), 13'274);
    EXPECT_EQ(tone.left(44).toHex(' '), header.toHex(' '));
  }
}

TEST_F(SimonSaysTones, PythonReadsEachFileAndFindsTheFormulasSamples) {
  // The formula on its own: attack over 220.5 samples, release over the last 15 %, rounded half
  // away from zero on the exact value.
  const QString script = QStringLiteral(
      "import sys, wave, math, struct, decimal\n"
      "hz = [int(f) for f in sys.argv[1].split(',')]\n"
      "for path, f in zip(sys.argv[2:], hz):\n"
      "  w = wave.open(path)\n"
      "  frames = w.readframes(w.getnframes())\n"
      "  n = w.getnframes()\n"
      "  expected = []\n"
      "  for i in range(n):\n"
      "    a = i / 220.5 if i < 220.5 else 1.0\n"
      "    r = (n - i) / (0.15 * n) if i > 0.85 * n else 1.0\n"
      "    x = math.sin(2 * math.pi * f * i / 22050) * a * r * 28000\n"
      "    s = int(decimal.Decimal(x).quantize(1, rounding=decimal.ROUND_HALF_UP))\n"
      "    expected.append(max(-32768, min(32767, s)))\n"
      "  got = list(struct.unpack('<%dh' % n, frames))\n"
      "  wrong = [i for i in range(n) if got[i] != expected[i]]\n"
      "  print(w.getnchannels(), w.getframerate(), 8 * w.getsampwidth(), n, len(wrong), "
      "max(got))\n");
  QStringList hz;
  for (int f : kSimonTonesHz) hz << QString::number(f);
  const std::optional<QString> out = runTool(
      QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, hz.join(u',')} + _paths);
  ASSERT_TRUE(out);
  // The output ends in a newline, which would otherwise count as a seventh, empty line.
  const QStringList lines = out->split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 6) << out->toStdString();
  for (const QString& line : lines) {
    const QStringList fields = line.split(u' ');
    // 1 channel, 22,050 Hz, 16 bits, 6,615 frames, no sample off the formula, a loud tone.
    EXPECT_EQ(fields.mid(0, 5), (QStringList{"1", "22050", "16", "6615", "0"}))
        << line.toStdString();
    // A missing sixth field reads as 0 and fails here too.
    EXPECT_GT(fields.value(5).toInt(), 27'000) << line.toStdString();
  }
}

// Takes the strongest frequency as the pitch. The closest two tones, 330 and 349 Hz, lie 19 Hz
// apart, so a tolerance of 5.4 Hz cannot take one for the other.
TEST_F(SimonSaysTones, SoxFindsEachColoursPitch) {
  for (int i = 0; i < _paths.size(); ++i) {
    SCOPED_TRACE(kSimonTonesHz[i]);
    // "stat -freq" prints the spectrum as "<Hz>  <magnitude>" lines, one block per window.
    const std::optional<QString> out = runTool(
        QStringLiteral("sox"),
        {_paths[i], QStringLiteral("-n"), QStringLiteral("stat"), QStringLiteral("-freq")}, true);
    ASSERT_TRUE(out);
    QMap<double, double> spectrum;
    for (const QString& line : out->split(u'\n')) {
      const QStringList fields = line.simplified().split(u' ');
      bool hzOk = false, magnitudeOk = false;
      // Drops the labelled statistics and blank lines printed among the spectrum.
      if (fields.size() != 2) continue;
      const double at = fields[0].toDouble(&hzOk);
      const double magnitude = fields[1].toDouble(&magnitudeOk);
      // The same frequency comes back in every window, so its magnitudes add up over the whole
      // tone.
      if (hzOk && magnitudeOk) spectrum[at] += magnitude;
    }
    // Fails clearly if the output could not be parsed, before a peak is sought in it.
    ASSERT_GT(spectrum.size(), 100);
    double peak = 0;
    double peakMagnitude = -1;
    for (auto it = spectrum.cbegin(); it != spectrum.cend(); ++it) {
      if (it.value() > peakMagnitude) {
        peak = it.key();
        peakMagnitude = it.value();
      }
    }
    // Within one bin of the spectrum (22,050 / 4,096 Hz).
    EXPECT_NEAR(peak, kSimonTonesHz[i], 5.4);
  }
}

}  // namespace
