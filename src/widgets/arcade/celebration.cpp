/*
 * Celebrates a finished game with a sound and painted confetti, both picked by the same outcome.
 * The confetti view adds particles in bursts; a 16 ms timer then moves them, drops the spent ones
 * and asks for a repaint, and it stops when none are left until another burst starts it again. The
 * overlay lays out the child, keeps the confetti stretched over it and plays the sound.
 */
#include "widgets/arcade/celebration.h"

#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "platform/audio/wav_player.h"
#include "utils/tone_wav.h"

void playCelebrationSound(GameOutcome outcome) {
  WavPlayer& player = WavPlayer::instance();
  // Asked first, so no WAV is built when there is nothing to play it on.
  if (!player.hasOutputDevice()) return;
  switch (outcome) {
    case GameOutcome::win:
      player.playWav(tone_wav::buildWinFanfareWav());
      return;
    case GameOutcome::lose:
      player.playWav(tone_wav::buildLoseToneWav());
      return;
    case GameOutcome::neutral:
      player.playWav(tone_wav::buildNeutralChimeWav());
      return;
  }
}

// Neutral breaks out of the switch to the return at the end, so its burst is also the fallback.
GameResultCelebration::Burst GameResultCelebration::burstOf(GameOutcome outcome) {
  switch (outcome) {
    case GameOutcome::win:
      return {30,
              10,
              30,
              0.3,
              {QColor(0xFF, 0xC1, 0x07), QColor(0xF4, 0x43, 0x36), QColor(0x4C, 0xAF, 0x50),
               QColor(0x21, 0x96, 0xF3), QColor(0x9C, 0x27, 0xB0)}};
    case GameOutcome::lose:
      return {8, 4, 10, 0.5, {QColor(0x9E, 0x9E, 0x9E), QColor(0x60, 0x7D, 0x8B)}};
    case GameOutcome::neutral:
      break;
  }
  return {15, 6, 18, 0.35, {QColor(0x21, 0x96, 0xF3), QColor(0x00, 0x96, 0x88), Qt::white}};
}

GameResultCelebration::GameResultCelebration(GameOutcome outcome, QWidget* parent,
                                             std::optional<quint32> seed)
    : QWidget(parent),
      _outcome(outcome),
      _random(seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded()) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("gameResultCelebration"));
  // The confetti falls over what it celebrates.
  setProperty("overlay", true);
  _frames.setInterval(16);
  connect(&_frames, &QTimer::timeout, this, [this] { step(16); });
}

int GameResultCelebration::pendingReplays() const {
  int pending = 0;
  // A single-shot timer goes inactive once it has fired: a win counts 2 after the first show, then
  // 1, then 0.
  for (const QTimer* timer : _replays) pending += timer->isActive() ? 1 : 0;
  return pending;
}

// Switching off freezes the particles where they are; replays still add theirs, and step() can
// move them by hand.
void GameResultCelebration::setAnimated(bool animated) {
  _animated = animated;
  if (animated && !_particles.isEmpty()) {
    _frames.start();
  } else if (!animated) {
    _frames.stop();
  }
}

void GameResultCelebration::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  _burst();
  if (_outcome != GameOutcome::win) return;
  for (const int delay : {200, 450}) {
    // Children of this view: they die with it, so no replay reaches a view that is gone.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] { _burst(); });
    timer->start(delay);
    _replays << timer;
  }
}

void GameResultCelebration::_burst() {
  ++_emissions;
  const Burst burst = burstOf(_outcome);
  // Taken from the present width, so a replay after a resize starts from the new middle.
  const QPointF origin(width() / 2.0, 0);
  for (int i = 0; i < burst.particles; ++i) {
    Particle p;
    // The direction covers the full circle, so some pieces first fly out over the top edge and
    // fall back in. The order of the draws is part of what a seed means: adding or moving one
    // changes the particles it gives.
    const double direction = _random.generateDouble() * 2 * std::numbers::pi;
    const double force =
        burst.minForce + _random.generateDouble() * (burst.maxForce - burst.minForce);
    p.position = origin;
    p.velocity = QPointF(std::cos(direction) * force, std::sin(direction) * force);
    p.size = QSizeF(20 + _random.generateDouble() * 10, 10 + _random.generateDouble() * 5);
    p.color = burst.colors[static_cast<int>(_random.bounded(burst.colors.size()))];
    p.angle = _random.generateDouble() * 360;
    p.spin = (_random.generateDouble() - 0.5) * 20;
    _particles << p;
  }
  if (_animated) _frames.start();
}

void GameResultCelebration::step(double ms) {
  const Burst burst = burstOf(_outcome);
  // Velocity and spin are per 16 ms frame, so a step of 32 ms counts as two and drag leaves 0.95²
  // = 0.9025 of the velocity. In one frame a win piece rising at -20 goes to -20 × 0.95 + 0.3 =
  // -18.7.
  const double frames = ms / 16.0;
  constexpr double kDrag = 0.05;
  for (Particle& p : _particles) {
    p.velocity *= std::pow(1 - kDrag, frames);
    p.velocity.ry() += burst.gravity * frames;
    p.position += p.velocity * frames;
    p.angle += p.spin * frames;
    p.ageMs += ms;
  }
  // A particle lives three seconds or until it leaves the view at the bottom.
  _particles.removeIf(
      [this](const Particle& p) { return p.ageMs > 3000 || p.position.y() > height() + 40; });
  // The update below still runs after the last piece is gone, to wipe it from the view.
  if (_particles.isEmpty()) _frames.stop();
  update();
}

void GameResultCelebration::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Particle& p : _particles) {
    // Save and restore keep one piece's shift and turn from adding to the next. The rectangle is
    // centred on the shifted origin, so it turns about its own middle.
    painter.save();
    painter.translate(p.position);
    painter.rotate(p.angle);
    painter.setBrush(p.color);
    painter.drawRect(
        QRectF(-p.size.width() / 2, -p.size.height() / 2, p.size.width(), p.size.height()));
    painter.restore();
  }
}

GameResultCelebrationOverlay::GameResultCelebrationOverlay(GameOutcome outcome, QWidget* child,
                                                           QWidget* parent,
                                                           std::optional<quint32> seed)
    : QWidget(parent), _outcome(outcome), _child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  // Kept out of the layout, which would give it a place of its own beside the child; show and
  // resize set its geometry by hand.
  _confetti = new GameResultCelebration(outcome, this, seed);
  _confetti->raise();
}

void GameResultCelebrationOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_soundPlayed) {
    _soundPlayed = true;
    playCelebrationSound(_outcome);
  }
  _confetti->setGeometry(rect());
  _confetti->raise();
}

void GameResultCelebrationOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _confetti->setGeometry(rect());
}
