/*
 * Turns each Simon colour's pitch into a WAV held in memory: 0.3 s gives 6,615 two-byte samples
 * plus a 44-byte header.
 */
#include "screens/games/reaction/simon_says_tones.h"

#include "game_logic/arcade/simon_says/simon_says_logic.h"
#include "utils/tone_wav.h"

QByteArray simonSaysToneWav(int frequencyHz) {
  return tone_wav::buildToneWav({double(frequencyHz)}, 0.3, 28000, 0.15);
}

QList<QByteArray> simonSaysTones() {
  QList<QByteArray> tones;
  for (const SimonSaysColor& color : simonSaysColors()) tones << simonSaysToneWav(color.toneHz);
  return tones;
}
