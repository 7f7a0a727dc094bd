#pragma once
// The canvas of a draw turn: its size from the game's settings, and the strip mode's base picture
// (only the previous picture's bottom band, on white).

#include <QSize>
#include <QString>
#include <optional>

#include "models/creative_game_records.h"

// One canvas dimension: a number above 0 as it is, anything else read from its text form; none
// when that does not parse.
std::optional<double> _dimensionFrom(const Json* value);
// 2048 by 1536 without a "canvas" object or where a dimension gives none. The editor needs a
// positive size, so a dimension of 0 or below also takes the default.
QSize _canvasSizeFor(const CreativeGame& game);
// A new PNG file of the picture's size, white but for the picture's bottom band (80 rows, or 0.3 of
// a lower picture's height); none when the picture cannot be read or is too low for a band of 20.
std::optional<QString> _buildStripBaseImage(const QString& path);
