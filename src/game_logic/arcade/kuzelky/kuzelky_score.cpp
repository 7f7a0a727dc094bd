/*
 * Reads a flat list of pins per roll as ten-pin frames. The frames are not stored: total,
 * firstRollOf and runningTotals each find them by stepping one roll past a strike and two past
 * anything else, so the three must keep the same step. Bonus rolls are looked up ahead without
 * being consumed. The rolls are taken as given, with no check of their values.
 */
#include "game_logic/arcade/kuzelky/kuzelky_score.h"

#include <algorithm>

namespace kuzelky_score {

namespace {

constexpr int kFrames = 10;
constexpr int kPins = 10;

// The roll at `i`, or none past the end.
std::optional<int> at(const QList<int>& rolls, qsizetype i) {
  if (i < 0 || i >= rolls.size()) return std::nullopt;
  return rolls[i];
}

QString symbol(int pins) { return pins == kPins ? QStringLiteral("X") : QString::number(pins); }

}  // namespace

// The tenth frame needs no case of its own: its extra rolls count as bonus, and the loop ends
// after ten frames. Rolls 10, 3, 4 give 17 for the strike and 7 for the next frame, 24 in all.
int total(const QList<int>& rolls) {
  int score = 0;
  qsizetype i = 0;
  for (int frame = 1; frame <= kFrames && i < rolls.size(); ++frame) {
    const int first = rolls[i];
    if (first == kPins) {
      score += kPins + at(rolls, i + 1).value_or(0) + at(rolls, i + 2).value_or(0);
      i += 1;
      continue;
    }
    const std::optional<int> second = at(rolls, i + 1);
    if (second && first + *second == kPins)
      score += kPins + at(rolls, i + 2).value_or(0);
    else
      score += first + second.value_or(0);
    i += 2;
  }
  return std::min(score, 300);
}

std::optional<qsizetype> firstRollOf(const QList<int>& rolls, int frame) {
  qsizetype i = 0;
  for (int f = 1; f < frame; ++f) {
    if (i >= rolls.size()) return std::nullopt;
    // A frame with its second roll still to come pushes the index past the end, so it is tested
    // again before each use: the single roll 7 gives index 2 for frame 2, hence none.
    i += rolls[i] == kPins ? 1 : 2;
  }
  if (i >= rolls.size()) return std::nullopt;
  return i;
}

QString frameText(const QList<int>& rolls, int frame) {
  const std::optional<qsizetype> start = firstRollOf(rolls, frame);
  if (!start) return {};
  const int first = rolls[*start];
  const std::optional<int> second = at(rolls, *start + 1);
  if (frame < kFrames) {
    if (first == kPins) return symbol(first);
    if (!second) return symbol(first);
    return symbol(first) + u' ' +
           (first + *second == kPins ? QStringLiteral("/") : QString::number(*second));
  }
  QString text = symbol(first);
  if (second) {
    // After a strike the second roll meets a full rack, so 10 then 0 reads "X0" and not "X/".
    if (first == kPins)
      text += symbol(*second);
    else
      text += first + *second == kPins ? QStringLiteral("/") : QString::number(*second);
  }
  if (const std::optional<int> third = at(rolls, *start + 2)) text += symbol(*third);
  return text;
}

QList<std::optional<int>> runningTotals(const QList<int>& rolls) {
  QList<std::optional<int>> totals(kFrames);
  int sum = 0;
  qsizetype i = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::optional<int> first = at(rolls, i);
    if (!first) break;
    // The rolls a frame needs to be complete: a strike or spare its bonus rolls too.
    int value = 0;
    // A strike needs its one roll and two bonus rolls, a spare its two and one bonus roll: three
    // either way.
    qsizetype needed = 0;
    if (*first == kPins) {
      needed = 3;
      value = kPins + at(rolls, i + 1).value_or(0) + at(rolls, i + 2).value_or(0);
    } else {
      const std::optional<int> second = at(rolls, i + 1);
      const bool spare = second && *first + *second == kPins;
      needed = spare ? 3 : 2;
      value = spare ? kPins + at(rolls, i + 2).value_or(0) : *first + second.value_or(0);
    }
    // Later totals build on this frame, so none can be known either. Rolls 3, 4, 10, 5 give 7 for
    // the first frame and stop at the strike, which has one bonus roll of two.
    if (i + needed > rolls.size()) break;
    sum += value;
    totals[frame] = sum;
    i += *first == kPins ? 1 : 2;
  }
  return totals;
}

}  // namespace kuzelky_score
