#pragma once
// The celebration of a finished game: a burst of confetti and a short synthesised sound, both
// chosen by the outcome.
//
// Confetti (GameResultCelebration) ignores the pointer. It bursts once when first shown, and for
// a win twice more, 200 ms and 450 ms later; the replays are cancelled when it goes away. Its
// random source can be seeded and its animation stepped by hand, so tests see the same particles.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "models/arcade/arcade_records.h"

// Plays the outcome's sound through the audio layer and returns once it has started; nothing
// plays (and nothing is reported) without an output device.
void playCelebrationSound(GameOutcome outcome);

class GameResultCelebration : public QWidget {
  Q_OBJECT
 public:
  struct Burst {
    int particles;
    double minForce;
    double maxForce;
    double gravity;
    QList<QColor> colors;
  };
  static Burst burstOf(GameOutcome outcome);

  explicit GameResultCelebration(GameOutcome outcome, QWidget* parent = nullptr,
                                 std::optional<quint32> seed = std::nullopt);

  GameOutcome outcome() const { return _outcome; }
  // Bursts so far, and replays still waiting.
  int emissions() const { return _emissions; }
  int pendingReplays() const;
  int liveParticles() const { return static_cast<int>(_particles.size()); }
  // Advances the animation by `ms`.
  void step(double ms);
  // Runs the animation from a frame timer (on by default).
  void setAnimated(bool animated);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Particle {
    QPointF position;
    QPointF velocity;
    QSizeF size;
    QColor color;
    double angle = 0;
    double spin = 0;
    double ageMs = 0;
  };
  void _burst();

  GameOutcome _outcome;
  QRandomGenerator _random;
  QList<Particle> _particles;
  QList<QTimer*> _replays;
  QTimer _frames;
  int _emissions = 0;
  bool _started = false;
  bool _animated = true;
};

// `child` with the confetti of `outcome` over its top centre; plays the sound once when first
// shown (without waiting for it).
class GameResultCelebrationOverlay : public QWidget {
  Q_OBJECT
 public:
  GameResultCelebrationOverlay(GameOutcome outcome, QWidget* child, QWidget* parent = nullptr,
                               std::optional<quint32> seed = std::nullopt);
  GameResultCelebration* confetti() const { return _confetti; }
  QWidget* child() const { return _child; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  GameOutcome _outcome;
  QWidget* _child;
  GameResultCelebration* _confetti;
  bool _soundPlayed = false;
};
