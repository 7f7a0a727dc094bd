// What the recorder makes of the PCM it reads, checked by outside tools: ffprobe reads the M4A
// file's stream, sox measures the peak of each 100 ms block.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>

#include "platform/audio/audio_recorder.h"
#include "support/test_home.h"
#include "utils/json.h"

namespace {

// Interleaved stereo 16-bit PCM at 44,100 Hz: a tone whose amplitude changes every 100 ms, the
// right channel at half the left's level.
QByteArray steppedTone(int blocks) {
  const int frames = blocks * PcmLevelMeter::kBlockFrames;
  // Four bytes a frame: a 16-bit sample for the left channel and one for the right.
  QByteArray pcm(frames * 4, '\0');
  auto* samples = reinterpret_cast<qint16*>(pcm.data());
  for (int i = 0; i < frames; ++i) {
    const int block = i / PcmLevelMeter::kBlockFrames;
    // Each block has half the amplitude of the one before, about 6 dB less: 32767, 16383.5,
    // 8191.75 and so on. After six blocks it starts again at full scale.
    const double amplitude = 32767.0 * std::pow(0.5, block % 6);
    // The phase runs on from the start of the whole signal and does not begin anew in each block.
    const double value = amplitude * std::sin(2 * M_PI * 440.0 * i / 44100.0);
    samples[2 * i] = qint16(std::lround(value));
    // The quieter right channel leaves the left one to set the peak of the block.
    samples[2 * i + 1] = qint16(std::lround(value / 2));
  }
  return pcm;
}

// Puts the plain 44-byte WAV header before the samples so that sox can read them.
QByteArray wavOf(const QByteArray& pcm) {
  QByteArray wav(44, '\0');
  auto put32 = [&wav](int at, quint32 v) { qToLittleEndian(v, wav.data() + at); };
  auto put16 = [&wav](int at, quint16 v) { qToLittleEndian(v, wav.data() + at); };
  memcpy(wav.data(), "RIFF", 4);
  // The RIFF size leaves out its own first eight bytes: 44 − 8 = 36, plus the samples.
  put32(4, quint32(36 + pcm.size()));
  memcpy(wav.data() + 8, "WAVEfmt ", 8);
  // The length of the format fields that follow, then format 1, which is uncompressed PCM, and two
  // channels.
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, 44100);
  // Bytes a second: 44,100 frames of 4 bytes, 176,400.
  put32(28, 44100 * 4);
  put16(32, 4);
  put16(34, 16);
  memcpy(wav.data() + 36, "data", 4);
  put32(40, quint32(pcm.size()));
  return wav + pcm;
}

QString run(const QString& tool, const QStringList& args, bool errorOutput = false) {
  const QString program = QStandardPaths::findExecutable(tool);
  // A missing tool fails the test and does not skip it. The empty result then fails the caller's
  // own check as well.
  if (program.isEmpty()) {
    ADD_FAILURE() << tool.toStdString() << " is not installed (scripts/install-deps installs it)";
    return {};
  }
  QProcess process;
  process.start(program, args);
  // False also when the program could not be started or runs longer than 30 seconds.
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(errorOutput ? process.readAllStandardError()
                                       : process.readAllStandardOutput());
}

}  // namespace

TEST(RecordingSink, WritesAacLcInM4aAt44100HzStereo64kbits) {
  const QString path = QDir(testing_support::testHome()).filePath(QStringLiteral("tone.m4a"));
  PcmRecordingSink sink;
  sink.open(path);
  // Thirty blocks are three seconds, or 529,200 bytes. The pieces of 3001 bytes are odd on purpose
  // of the count: they end in the middle of samples, which the sink has to join again.
  const QByteArray pcm = steppedTone(30);
  // Fed in uneven pieces, as a device hands them over.
  for (qsizetype at = 0; at < pcm.size(); at += 3001) sink.feed(pcm.mid(at, 3001));
  EXPECT_EQ(sink.finish(), path);

  const QString probe =
      run(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=codec_name,profile,sample_rate,channels,bit_rate:"
                          "format=format_name,duration"),
           QStringLiteral("-of"), QStringLiteral("json"), path});
  const std::optional<Json> info = json::parse(probe.toUtf8());
  ASSERT_TRUE(info) << probe.toStdString();
  const Json& stream = (*info)["streams"][0];
  EXPECT_EQ(stream["codec_name"], "aac");
  EXPECT_EQ(stream["profile"], "LC");
  // ffprobe writes the sample rate and the bit rate as strings, but the channels as a number.
  EXPECT_EQ(stream["sample_rate"], "44100");
  EXPECT_EQ(stream["channels"], 2);
  const double bitRate = std::stod(stream["bit_rate"].get<std::string>());
  // The encoder only aims at its rate, so 56,000 to 72,000 passes.
  EXPECT_NEAR(bitRate, 64000, 8000);
  // The format name is a list of related names, so "mp4" is searched for within it.
  EXPECT_NE((*info)["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);
  // AAC is coded in whole frames with some padding, so the length may differ a little from 3.0
  // seconds.
  EXPECT_NEAR(std::stod((*info)["format"]["duration"].get<std::string>()), 3.0, 0.1);
}

TEST(RecordingSink, EachBlocksPeakAgreesWithSox) {
  // Six blocks go once through all the amplitudes.
  const QByteArray pcm = steppedTone(6);
  PcmLevelMeter meter;
  // A partial block waits for the rest.
  EXPECT_TRUE(meter.feed(pcm.left(1000)).isEmpty());
  // The 1000 bytes kept from the first call complete the first block, so all six levels come out
  // here.
  const QList<double> levels = meter.feed(pcm.mid(1000));
  ASSERT_EQ(levels.size(), 6);
  const qsizetype blockBytes = PcmLevelMeter::kBlockFrames * 4;
  for (int block = 0; block < 6; ++block) {
    SCOPED_TRACE(block);
    const QString wav = QDir(testing_support::testHome()).filePath(QStringLiteral("block.wav"));
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavOf(pcm.mid(block * blockBytes, blockBytes)));
    // Closed before sox starts, so that everything written is in the file.
    file.close();
    const QString stats =
        run(QStringLiteral("sox"), {wav, QStringLiteral("-n"), QStringLiteral("stats")}, true);
    // The first number after the label is the overall value, which is the peak of the louder
    // channel.
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("Pk lev dB\\s+(-?[0-9.]+)")).match(stats);
    ASSERT_TRUE(peak.hasMatch()) << stats.toStdString();
    EXPECT_NEAR(levels[block], peak.captured(1).toDouble(), 0.01);
  }
  // Silence has no logarithm, so the meter gives its floor.
  EXPECT_EQ(PcmLevelMeter::peakDbfs(0), kLevelFloorDbfs);
}

TEST(RecordingSink, ADiscardedRecordingLeavesNoFile) {
  const QString path = QDir(testing_support::testHome()).filePath(QStringLiteral("gone.m4a"));
  PcmRecordingSink sink;
  sink.open(path);
  sink.feed(steppedTone(2));
  // The file is there while recording, so its absence below is the work of discard().
  ASSERT_TRUE(QFile::exists(path));
  sink.discard();
  EXPECT_FALSE(QFile::exists(path));
}
