#pragma once
// The colours of QR game teams, shared by every view that draws a team: the ten offered when a
// team is made, and how a team's colour text is read.

#include <QColor>
#include <QString>
#include <QStringList>

// "#E53935" first, the one chosen when a team is made.
const QStringList& qrTeamPalette();

// Every "#" dropped, the rest read as hexadecimal: fully opaque red, green and blue from bits 16
// to 23, 8 to 15 and 0 to 7 (higher bits, such as alpha digits, are ignored); three digits are
// the short form, each doubled ("E53" is "EE5533"). Anything else is `fallback`: the standard
// grey #9E9E9E unless the view names its own.
QColor qrTeamColor(const QString& text, const QColor& fallback = QColor(0x9E, 0x9E, 0x9E));
