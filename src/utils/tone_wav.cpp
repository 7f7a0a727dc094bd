/*
 * Synthesises sine notes straight into a byte array laid out as a WAV file. The header is written
 * first, so the data size is worked out before a single sample exists; the three named sounds are
 * presets of buildToneWav.
 */
#include "utils/tone_wav.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tone_wav {

namespace {

void appendLe32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

}  // namespace

QByteArray buildToneWav(const QList<double>& frequencies, double noteDurationSeconds,
                        double amplitude, double releaseFraction) {
  // A note of 0.12 s has 2646 samples; four of them make 10584 samples and 21168 data bytes.
  const qint64 n = std::llround(noteDurationSeconds * kSampleRate);  // halves away from zero
  const qint64 samples = n * frequencies.size();
  const quint32 dataBytes = static_cast<quint32>(samples * 2);
  QByteArray wav;
  wav.reserve(44 + static_cast<qsizetype>(dataBytes));
  wav.append("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 on top of the data.
  appendLe32(wav, dataBytes + 36);
  wav.append("WAVE", 4);
  wav.append("fmt ", 4);
  appendLe32(wav, 16);
  appendLe16(wav, 1);
  appendLe16(wav, 1);
  appendLe32(wav, kSampleRate);
  appendLe32(wav, kSampleRate * 2);
  appendLe16(wav, 2);
  appendLe16(wav, 16);
  wav.append("data", 4);
  appendLe32(wav, dataBytes);
  for (const double f : frequencies) {
    for (qint64 j = 0; j < n; ++j) {
      const double jd = static_cast<double>(j);
      const double attack = jd < 220.5 ? jd / 220.5 : 1.0;
      // With 2646 samples and a fraction of 0.3 the fade starts after sample 1852. A fraction of 0
      // never enters the division, since j stays below n.
      const double release =
          jd > (1 - releaseFraction) * n ? (n - jd) / (releaseFraction * n) : 1.0;
      const double value =
          std::sin(2 * std::numbers::pi * f * jd / kSampleRate) * attack * release * amplitude;
      // Clamped while still wide; narrowing first would wrap a loud peak round to the opposite
      // sign.
      const auto sample =
          static_cast<qint16>(std::clamp<long long>(std::llround(value), -32768, 32767));
      appendLe16(wav, static_cast<quint16>(sample));
    }
  }
  return wav;
}

QByteArray buildWinFanfareWav() { return buildToneWav({523.25, 659.25, 783.99, 1046.5}); }

QByteArray buildLoseToneWav() { return buildToneWav({415.3, 349.23}, 0.22, 18000); }

QByteArray buildNeutralChimeWav() { return buildToneWav({659.25}, 0.15, 22000); }

}  // namespace tone_wav
