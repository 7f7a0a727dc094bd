#pragma once
// Number rush: the numbers 1 to 50 tapped in order on a 5×5 grid dealt with 1 to 25. A tile tapped
// at its due number takes the number 25 higher (1 becomes 26, 25 becomes 50); from 26 on a tapped
// tile is left empty (0). A tap on any other tile changes nothing. The score is five minutes less
// the time taken, in milliseconds, never below 0.

#include <QList>
#include <QString>

struct NumberRushGame {
  static constexpr int kCells = 25;
  static constexpr int kLast = 50;
  static constexpr qint64 kScoreMs = 300'000;

  QList<int> cells;  // row by row from the top left; 0 is an empty tile
  int nextTarget = 1;

  // 1 to 25 shuffled by the class's generator.
  static NumberRushGame create();
  bool isFinished() const { return nextTarget > kLast; }
  int remaining() const { return kLast + 1 - nextTarget; }
  // True when the tile held the due number.
  bool tap(int index);
  static qint64 scoreFor(qint64 timeMs);
  // "<mm>:<ss>.<tenths>", the minutes not capped: 83,400 ms is "01:23.4".
  static QString formatMs(qint64 ms);

  // {"cells": [25 integers], "nextTarget": n}.
  QString toJson() const;
  static NumberRushGame fromJson(const QString& text);

  bool operator==(const NumberRushGame&) const = default;
};
