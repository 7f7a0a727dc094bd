#pragma once
// The ball maze's own views: the level chooser shown before a game, the on-screen stick for a
// device without a motion sensor, and the game view (the painted maze with the start box, the
// stick or the tilt hint over it). They show what the plug-in hands them and report the player's
// picks, taps and pushes; the rules stay in GameBludisteLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "screens/games/action/action_level_chooser.h"

class GameBludisteLogic;
class QLabel;
class QPushButton;

// The variant ids of the levels, in the levels' order: "easy", "normal", "hard".
const QStringList& bludisteVariantIds();

// "Vyber obtížnost", a tile per level (its name and "Cíl: <par> s", the current one highlighted)
// and "Spustit!". Object names "bludisteLevel_<id>" and "bludisteStart".
class BludisteChooser : public ActionLevelChooser {
  Q_OBJECT
 public:
  explicit BludisteChooser(QWidget* parent = nullptr);
};

// A 160 × 160 pad: dragging moves the knob (at most 56 from the centre) and reports the push, each
// part in −1 … 1 (56 points is a full push); letting go, or losing the drag, centres the knob and
// reports (0, 0).
class BludisteJoystick : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 160;
  static constexpr double kReach = 56;

  explicit BludisteJoystick(std::function<void(double x, double y)> onPush,
                            QWidget* parent = nullptr);
  QPointF knobOffset() const { return _offset; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _moveTo(QPointF offset);
  std::function<void(double, double)> _onPush;
  QPointF _offset;
};

class BludisteGameView : public QWidget {
  Q_OBJECT
 public:
  BludisteGameView(std::function<const GameBludisteLogic*()> logic, std::function<void()> onStart,
                   std::function<void(double, double)> onPush, QWidget* parent = nullptr);
  // Reads the game again: the box, the stick or the hint, the maze. `tilts`: the device has a
  // motion sensor, so the hint stands where the stick would.
  void refresh(bool tilts);

  QPushButton* startBox() const { return _startBox; }
  BludisteJoystick* joystick() const { return _joystick; }
  QLabel* tiltHint() const { return _hint; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();
  std::function<const GameBludisteLogic*()> _logic;
  QPushButton* _startBox = nullptr;
  BludisteJoystick* _joystick = nullptr;
  QLabel* _hint = nullptr;
};
