#pragma once
// The ten-pin sheet of a roll list: the score, each frame's pins text and the running totals of
// the frames that are complete.

#include <QList>
#include <QString>
#include <optional>

namespace kuzelky_score {

// Frame by frame, at most ten frames: a strike is 10 plus the next two rolls, a spare 10 plus the
// next roll, as far as they exist; an open or unfinished frame its pins. At most 300.
int total(const QList<int>& rolls);

// The index in `rolls` of frame `frame`'s first roll (1 … 10), or none when the rolls stop before.
std::optional<qsizetype> firstRollOf(const QList<int>& rolls, int frame);

// "X", "7 /", "3 4", "7", "" in frames 1 … 9; frame 10 unspaced: "XXX", "X73", "9/X", "45".
QString frameText(const QList<int>& rolls, int frame);

// Ten entries: the total up to each frame while every frame up to it is complete (a strike with
// its two next rolls, a spare with its next, an open frame with both), none from the first one
// that is not.
QList<std::optional<int>> runningTotals(const QList<int>& rolls);

}  // namespace kuzelky_score
