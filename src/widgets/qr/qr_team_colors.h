#pragma once
// The colours of QR game teams, shared by every view that draws a team: the ten offered when a
// team is made, and how a team's colour text is read.

#include <QColor>
#include <QString>
#include <QStringList>

// "#E53935" first, the one chosen when a team is made.
const QStringList& qrTeamPalette();

// How every view reads a team's colour text: one leading "#" dropped, then hexadecimal digits:
// six are an opaque colour, eight are alpha, red, green and blue (the alpha kept, so a view draws
// what the organiser chose), three the short form of six, each doubled ("E53" is "EE5533").
// Anything else (another length, a digit that is no hexadecimal one) is `fallback`: the standard
// grey #9E9E9E unless the view names its own; never a colour no one can see by accident.
QColor qrTeamColor(const QString& text, const QColor& fallback = QColor(0x9E, 0x9E, 0x9E));
