#pragma once
// The tick box list rows paint for a checkable row, in the scheme's colours: the platform style's
// box takes its outline from the window colour, which all but vanishes on a dark surface.

#include <QRect>

class QPainter;
struct ColorScheme;

// A box of 18 px centred in `rect`: an outline in onSurfaceVariant when unchecked, filled with
// primary and a tick in onPrimary when checked.
void paintCheckIndicator(QPainter* painter, const QRect& rect, bool checked,
                         const ColorScheme& colors);
