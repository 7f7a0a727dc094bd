/*
 * Draws one die face and plays the roll as a small state machine. Board snapshots come in through
 * update(), which starts the ticker and leaves idle for rolling, then hands the end of the roll to
 * a coroutine that goes either back to idle or on to flying. Ticker frames move the shared clock
 * _now, from which face changes, the shortest roll and the glide are all measured. The changed
 * signal tells whoever draws the die to read phase, face and progress again.
 */
#include "widgets/multiplayer/boards/ludo_die.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "utils/spawn.h"
#include "widgets/dashboard/dashboard_legible.h"

DiceFace::DiceFace(int value, int size, QColor colour, QWidget* parent)
    : QWidget(parent), _value(value), _colour(colour) {
  setFixedSize(size, size);
  // Clicks pass through to the widget underneath, so a face laid over a button doesn't block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A die is white in either scheme, as a real one: only its pips and edge take the theme.
  setProperty("showsPicture", true);
}

void DiceFace::setValue(int value) {
  if (value == _value) return;
  _value = value;
  update();
}

void DiceFace::setColour(QColor colour) {
  _colour = colour;
  update();
}

// Six fills the left and right columns (0, 3, 6 and 2, 5, 8). One shares the default with values
// out of range, so a bad value still draws a face.
QList<int> DiceFace::pipCells(int value) {
  switch (value) {
    case 2:
      return {0, 8};
    case 3:
      return {0, 4, 8};
    case 4:
      return {0, 2, 6, 8};
    case 5:
      return {0, 2, 4, 6, 8};
    case 6:
      return {0, 2, 3, 5, 6, 8};
    default:
      return {4};
  }
}

QColor DiceFace::pipColour(QColor colour) {
  // The face is white in both schemes: the dark scheme's light primary would hardly show on it,
  // so the pips and edge take the nearest darker tone of the same hue that does.
  return dashboard_legible::legible(colour, QColor(Qt::white), 3.0);
}

// Works in the painter's own units and restores its state, so it can be called in the middle of a
// larger drawing.
void DiceFace::paintFace(QPainter& painter, const QRectF& area, int value, QColor themeColour) {
  const QColor colour = pipColour(themeColour);
  const double size = std::min(area.width(), area.height());
  const QRectF face(area.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor shadow(Qt::black);
  shadow.setAlphaF(0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shadow);
  const double radius = size * 0.18;
  painter.drawRoundedRect(face.adjusted(1, 2, -1, 0), radius, radius);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(colour, 1.5));
  // The inset is half the 1.5 pen width, which keeps the whole outline within the face.
  painter.drawRoundedRect(face.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
  const double margin = size * 0.12;
  const QRectF grid = face.adjusted(margin, margin, -margin, -margin);
  const double cell = grid.width() / 3;
  const double pip = size / 5;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (const int c : pipCells(value)) {
    // Column is c % 3 and row is c / 3 in whole numbers. With size 60 the margin is 7.2 and a cell
    // 15.2, so cell 5 (column 2, row 1) is centred at 45.2, 30 from the face's corner.
    const QPointF centre(grid.left() + (c % 3 + 0.5) * cell, grid.top() + (c / 3 + 0.5) * cell);
    painter.drawEllipse(centre, pip / 2, pip / 2);
  }
  painter.restore();
}

void DiceFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFace(painter, QRectF(rect()), _value, _colour);
}

LudoDie::LudoDie(std::unique_ptr<FrameTicker> ticker, TimedWait wait, quint32 seed, QObject* parent)
    : QObject(parent), _ticker(std::move(ticker)), _wait(std::move(wait)), _random(seed) {
  connect(_ticker.get(), &FrameTicker::frame, this, &LudoDie::_frame);
}

// Half of kGlide (190 ms) gives 0.5, while a quarter (95 ms) gives only 0.125 because the curve
// starts slowly. Outside the flight it is 0.
double LudoDie::glide() const {
  if (_phase != Phase::flying) return 0;
  const double t = std::clamp(
      static_cast<double>(_now - _flightStart) / std::chrono::microseconds(kGlide).count(), 0.0,
      1.0);
  return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
}

double LudoDie::faceChange() const {
  if (!_previousFace) return 1;
  return std::clamp(
      static_cast<double>(_now - _faceChangedAt) / std::chrono::microseconds(kFaceChange).count(),
      0.0, 1.0);
}

void LudoDie::_showFace(int face) {
  // The same value drawn again is no new face: nothing to change.
  if (face == _face) return;
  // The old face must be saved before _face is overwritten, as both are drawn during the change.
  _previousFace = _face;
  _faceChangedAt = _now;
  _face = face;
}

bool LudoDie::_advanceFaceChange() {
  if (_previousFace && _now - _faceChangedAt >= std::chrono::microseconds(kFaceChange).count()) {
    _previousFace.reset();
    emit changed();
  }
  return _previousFace.has_value();
}

// A roll starts only from idle. Snapshots repeated during a roll change nothing, and _ending keeps
// a second _endRoll from starting while the first still waits.
void LudoDie::update(bool submitting, std::optional<int> pendingRoll) {
  const bool waiting = submitting && !pendingRoll;
  if (waiting && _phase == Phase::idle) {
    _now = 0;
    _lastFace = 0;
    // The ticker's times start again: a change left from the last roll is over.
    _previousFace.reset();
    _ticker->start();
    _phase = Phase::rolling;
    emit changed();
    return;
  }
  if (!waiting && _phase == Phase::rolling && !_ending)
    spawn(_endRoll(pendingRoll), QStringLiteral("ludo.die"));
}

// Takes the rolled value by copy, as it must outlive the caller's snapshot across the wait. No
// value means the roll ended without a result, so the die stops where it is instead of gliding.
QCoro::Task<void> LudoDie::_endRoll(std::optional<int> pendingRoll) {
  _ending = true;
  const QPointer<LudoDie> self(this);
  const qint64 shortest = std::chrono::microseconds(kShortestRoll).count();
  if (_now < shortest) {
    // Rounded up so the wait is never short: at _now = 250300 µs, 649700 µs are left and the wait
    // is 650 ms.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(shortest - _now));
    co_await _wait(remaining);
    // The board went while the roll waited: nothing of it is touched.
    if (!self) co_return;
  }
  _ending = false;
  if (!pendingRoll) {
    _phase = Phase::idle;
    _previousFace.reset();
    _ticker->stop();
  } else {
    _showFace(*pendingRoll);
    _phase = Phase::flying;
    _flightStart = _now;
  }
  emit changed();
}

void LudoDie::_frame(qint64 microseconds) {
  _now = microseconds;
  if (_phase == Phase::rolling) {
    if (_now - _lastFace >= std::chrono::microseconds(kFaceEvery).count()) {
      _lastFace = _now;
      // The upper bound is exclusive, so this gives 1 to 6.
      _showFace(static_cast<int>(_random.bounded(1, 7)));
      emit changed();
      return;
    }
    // The change's last frame is signalled inside _advanceFaceChange, so each frame here emits at
    // most once.
    if (_advanceFaceChange()) emit changed();
    return;
  }
  if (_phase == Phase::flying) {
    _advanceFaceChange();
    if (_now - _flightStart >= std::chrono::microseconds(kGlide).count()) {
      _phase = Phase::idle;
      // A late frame can land the die before the change was seen to end, so it is cleared here
      // too.
      _previousFace.reset();
      _ticker->stop();
    }
    emit changed();
  }
}
