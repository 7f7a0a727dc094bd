#pragma once
// The wheel morph's game view: the painted scene with the distance chip, the speed-factor bar and
// the match badge along the top, the alert of a coming terrain, the "Kolo" button, the drawing pad
// over the dimmed scene while it is open, and the start box (which stays above the pad when the pad
// was opened before the start). It shows what the plug-in hands it and reports taps; the rules
// stay in GameVedaVozedaLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/veda_vozeda/terrain_segment.h"

class GameDrawingPad;
class GameVedaVozedaLogic;
class QFrame;
class QLabel;
class QPushButton;
class WheelMatchResult;

// The speed factor as a track filled to factor / 1.2: green from 1.0, orange from 0.7, else red.
class VedaVozedaSpeedBar : public QWidget {
  Q_OBJECT
 public:
  explicit VedaVozedaSpeedBar(QWidget* parent = nullptr);
  void setFactor(double factor);
  double share() const;
  QColor barColor() const { return colorFor(_factor); }
  static QColor colorFor(double factor);
  QSize sizeHint() const override { return QSize(132, 30); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _factor = 1;
};

class VedaVozedaGameView : public QWidget {
  Q_OBJECT
 public:
  struct Controls {
    std::function<void()> tap;      // anywhere on the scene
    std::function<void()> openPad;  // the alert and "Kolo"
    std::function<void()> start;    // the start box
  };
  VedaVozedaGameView(std::function<const GameVedaVozedaLogic*()> logic, Controls controls,
                     QWidget* parent = nullptr);
  // Reads the game again: the chip, the bar, the badge, the alert, the buttons, the scene.
  void refresh();
  // Shows the pad over the scene (the view owns it); none takes the shown one away.
  void setPad(GameDrawingPad* pad);
  GameDrawingPad* pad() const;

  QLabel* distanceChip() const { return _distance; }
  VedaVozedaSpeedBar* speedBar() const { return _speed; }
  QLabel* matchBadge() const { return _badge; }
  QPushButton* terrainAlert() const { return _alert; }
  QPushButton* wheelButton() const { return _wheel; }
  QPushButton* startBox() const { return _startBox; }
  QWidget* padOverlay() const { return _overlay; }

  // "Přijíždí: Bláto — nakresli kolo!".
  static QString alertText(TerrainKind kind);
  // "74% shoda".
  static QString badgeText(const WheelMatchResult& result);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void _place();
  std::function<const GameVedaVozedaLogic*()> _logic;
  Controls _controls;
  QLabel* _distance = nullptr;
  VedaVozedaSpeedBar* _speed = nullptr;
  QLabel* _badge = nullptr;
  QPushButton* _alert = nullptr;
  std::optional<TerrainKind> _alertKind;
  QPushButton* _wheel = nullptr;
  QPushButton* _startBox = nullptr;
  QWidget* _overlay = nullptr;
  QFrame* _card = nullptr;
  QPointer<GameDrawingPad> _pad;
};
