// The synthesised sounds: sizes and header fields, the phase of every note, the rounding of
// samples, clamping of a loud tone, and a real WAV reader (Python's wave module) reading them.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "utils/tone_wav.h"

namespace {

// Samples are 16-bit little-endian and follow a 44-byte header, so sample 100 starts at byte 44 +
// 200 = 244. The index is not checked against the size.
qint16 sampleAt(const QByteArray& wav, int index) {
  return qFromLittleEndian<qint16>(wav.constData() + 44 + index * 2);
}

// Here the position is a byte offset from the start of the file, not a sample index.
quint32 le32(const QByteArray& wav, int at) {
  return qFromLittleEndian<quint32>(wav.constData() + at);
}

TEST(ToneWav, SizesHeadersAndSamples) {
  struct Case {
    const char* name;
    QByteArray wav;
    int size;
  };
  const Case cases[] = {{"fanfare", tone_wav::buildWinFanfareWav(), 21212},
                        {"lose", tone_wav::buildLoseToneWav(), 19448},
                        {"chime", tone_wav::buildNeutralChimeWav(), 6660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.wav.size(), c.size);
    EXPECT_EQ(c.wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together: the fanfare of
    // 21212 bytes stores 21204.
    EXPECT_EQ(le32(c.wav, 4), quint32(c.size - 8));
    EXPECT_EQ(c.wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(le32(c.wav, 24), 22050u);
    // Bytes per second: 22050 samples of two bytes on one channel make 44100.
    EXPECT_EQ(le32(c.wav, 28), 44100u);
    EXPECT_EQ(c.wav.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(le32(c.wav, 40), quint32(c.size - 44));
    EXPECT_EQ(sampleAt(c.wav, 0), 0);
  }
  // The fanfare has (21212 - 44) / 2 = 10584 samples, four notes of 2646 each, so the later notes
  // start at 2646, 5292 and 7938.
  const QByteArray fanfare = tone_wav::buildWinFanfareWav();
  // Every note starts at phase 0.
  for (int start : {2646, 5292, 7938}) EXPECT_EQ(sampleAt(fanfare, start), 0) << start;
  // Exact values rather than a tolerance, so that a sample rounded the other way fails here.
  EXPECT_EQ(sampleAt(fanfare, 1), 19);
  EXPECT_EQ(sampleAt(fanfare, 100), 9090);
  EXPECT_EQ(sampleAt(fanfare, 221), 27982);
}

TEST(ToneWav, ALoudToneIsClampedAndPythonReadsTheFiles) {
  // 40000 lies beyond what a 16-bit sample can hold. Clamped peaks stop at 32767 and -32768; a
  // value that wrapped round would change sign instead.
  const QByteArray loud = tone_wav::buildToneWav({440}, 0.05, 40000);
  qint16 lowest = 0;
  qint16 highest = 0;
  for (int i = 0; i < (loud.size() - 44) / 2; ++i) {
    lowest = std::min(lowest, sampleAt(loud, i));
    highest = std::max(highest, sampleAt(loud, i));
  }
  EXPECT_EQ(highest, 32767);
  EXPECT_EQ(lowest, -32768);

  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // The skip comes after the clamping checks, so those run on a machine without Python too.
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QList<std::pair<QString, QByteArray>> files = {
      {QStringLiteral("fanfare.wav"), tone_wav::buildWinFanfareWav()},
      {QStringLiteral("lose.wav"), tone_wav::buildLoseToneWav()},
      {QStringLiteral("chime.wav"), tone_wav::buildNeutralChimeWav()}};
  QStringList paths;
  // Each QFile closes at the end of its turn, which puts the bytes on disk before Python opens
  // them.
  for (const auto& [name, bytes] : files) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    paths << file.fileName();
  }
  QProcess process;
  // With -c, sys.argv[0] is "-c" itself, so the paths start at index 1.
  process.start(python, QStringList{QStringLiteral("-c"),
                                    QStringLiteral("import sys, wave\n"
                                                   "for p in sys.argv[1:]:\n"
                                                   "  w = wave.open(p)\n"
                                                   "  print(w.getnchannels(), w.getsampwidth(), "
                                                   "w.getframerate(), w.getnframes())\n")} +
                            paths);
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // One line for each file in the order written: channels, bytes per sample, rate and frames. The
  // frames follow from the sizes above, for the chime (6660 - 44) / 2 = 3308.
  EXPECT_EQ(QString::fromLatin1(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("1 2 22050 10584"), QStringLiteral("1 2 22050 9702"),
                         QStringLiteral("1 2 22050 3308")}));
}

}  // namespace
