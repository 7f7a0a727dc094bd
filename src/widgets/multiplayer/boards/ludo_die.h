#pragma once
// The ludo die: one face drawn (DiceFace) and the roll played while the player's "roll" is on its
// way (LudoDie). The roll shows a new random face every 220 ms for at least 900 ms, however soon
// the server answers; an answer holding the rolled value then glides the big die onto the status
// row's small one in 380 ms. Each new face scales in over the last one, which scales out, in
// 150 ms. Faces, their change and the glide run on a frame ticker, the minimum on a timed wait, so
// tests drive them by hand.

#include <QObject>
#include <QRandomGenerator>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "game_logic/arcade/frame_ticker.h"
#include "utils/timed_wait.h"

// Pips on a 3 × 3 grid of cells numbered 0 to 8 row by row.
class DiceFace : public QWidget {
  Q_OBJECT
 public:
  DiceFace(int value, int size, QColor colour, QWidget* parent = nullptr);
  void setValue(int value);
  void setColour(QColor colour);
  int value() const { return _value; }
  // The cells holding a pip for a value; the middle one for any value outside 1 to 6.
  static QList<int> pipCells(int value);
  // Draws a face of `side` units at `area`'s centre, its pips and edge in `colour` made legible
  // on the white face.
  static void paintFace(QPainter& painter, const QRectF& area, int value, QColor colour);
  // The colour the pips are drawn in for a theme colour: itself when it reads on white.
  static QColor pipColour(QColor colour);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int _value;
  QColor _colour;
};

class LudoDie : public QObject {
  Q_OBJECT
 public:
  enum class Phase { idle, rolling, flying };
  static constexpr std::chrono::milliseconds kFaceEvery{220};
  static constexpr std::chrono::milliseconds kShortestRoll{900};
  static constexpr std::chrono::milliseconds kGlide{380};
  static constexpr std::chrono::milliseconds kFaceChange{150};

  LudoDie(std::unique_ptr<FrameTicker> ticker, TimedWait wait, quint32 seed, QObject* parent);

  // Each new snapshot of the board: a roll begins while "roll" is sent (submitting, no pending
  // roll) and ends, no sooner than its shortest time, once that no longer holds.
  void update(bool submitting, std::optional<int> pendingRoll);

  Phase phase() const { return _phase; }
  int face() const { return _face; }
  // How far the glide has gone, 0 to 1 along an ease-in-out curve.
  double glide() const;
  // The face the shown one replaces while the change is under way, and how far the change has
  // gone, 0 to 1 (1 once settled): the new face is drawn at that scale, the old one at the rest.
  std::optional<int> previousFace() const { return _previousFace; }
  double faceChange() const;

 signals:
  void changed();

 private:
  void _frame(qint64 microseconds);
  QCoro::Task<void> _endRoll(std::optional<int> pendingRoll);
  void _showFace(int face);
  // Ends a change whose time is up; true while one is still under way.
  bool _advanceFaceChange();

  std::unique_ptr<FrameTicker> _ticker;
  TimedWait _wait;
  QRandomGenerator _random;
  Phase _phase = Phase::idle;
  int _face = 1;
  bool _ending = false;
  qint64 _now = 0;  // µs since the roll began, by the ticker
  qint64 _lastFace = 0;
  qint64 _flightStart = 0;
  std::optional<int> _previousFace;
  qint64 _faceChangedAt = 0;
};
