#pragma once
// The tone of each Simon colour: 0.3 s of a sine at the colour's pitch as a complete WAV file in
// memory (22,050 Hz, mono, 16 bits, 13,274 bytes), faded in over 10 ms and out over the last 15 %.
// The six are made once per page and handed to the colours' voices as they are.

#include <QByteArray>
#include <QList>

QByteArray simonSaysToneWav(int frequencyHz);
// One per colour index, in the colours' order.
QList<QByteArray> simonSaysTones();
