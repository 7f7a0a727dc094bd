#pragma once
// Short synthesised sounds as complete WAV files in memory (RIFF, PCM, 22050 Hz, mono, 16 bits),
// so no sound file ships with the application.
//
// Each note starts at phase 0, fades in over its first 10 ms and out over its last 30 % (or the
// fraction given); samples are rounded half away from zero and clamped to the 16-bit range,
// whatever the amplitude.

#include <QByteArray>
#include <QList>

namespace tone_wav {

constexpr int kSampleRate = 22050;

QByteArray buildToneWav(const QList<double>& frequencies, double noteDurationSeconds = 0.12,
                        double amplitude = 28000, double releaseFraction = 0.3);
// 523.25, 659.25, 783.99 and 1046.5 Hz, 0.12 s each, amplitude 28000.
QByteArray buildWinFanfareWav();
// 415.3 and 349.23 Hz, 0.22 s each, amplitude 18000.
QByteArray buildLoseToneWav();
// 659.25 Hz for 0.15 s, amplitude 22000.
QByteArray buildNeutralChimeWav();

}  // namespace tone_wav
