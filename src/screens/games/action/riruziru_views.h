#pragma once
// The hill climber's own views: the chooser of vehicle and variant shown before a game, and the
// game view (the painted scene with the distance chip, the fuel bar, the flip warning, the start
// box and the two hold buttons). They show what the plug-in hands them and report the player's
// picks and presses; the rules stay in GameRiruziruLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/games/action/action_level_chooser.h"

class GameRiruziruLogic;
class QLabel;
class QPushButton;

// One vehicle of the chooser's strip: its emoji large, its name, and while it is locked the
// distance that unlocks it ("🔒 300 m"), the whole tile faded and not to be pressed.
class RiruziruVehicleTile : public QAbstractButton {
  Q_OBJECT
 public:
  RiruziruVehicleTile(QString emoji, QString name, QWidget* parent = nullptr);
  void setLockLine(const QString& line);  // empty: unlocked
  QString lockLine() const { return _lock; }
  QString name() const { return _name; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _emoji;
  QString _name;
  QString _lock;
};

// The vehicles in their strip (a locked one faded, with its "🔒 <m> m" line, and not to be
// chosen), the three variants and "Jet!". Locks follow the best distance of the variant shown.
class RiruziruChooser : public ActionLevelChooser {
  Q_OBJECT
 public:
  explicit RiruziruChooser(QWidget* parent = nullptr);
  void setBestDistance(int metres);
  void setSelection(const QString& variantId, const QString& vehicleId);
  int bestDistance() const { return _best; }

  // Object names "riruziruVehicle_<id>", "riruziruVariant_<id>", "riruziruStart".
  RiruziruVehicleTile* vehicleButton(const QString& id) const;
  QPushButton* variantButton(const QString& id) const { return levelButton(id); }

  // "Gravitace 20  •  Palivo ×1.0".
  static QString variantDescription(double gravity, double fuelMultiplier);

 signals:
  void vehicleChosen(const QString& id);

 private:
  void _refreshVehicles();
  QList<RiruziruVehicleTile*> _vehicles;
  int _best = 0;
  QString _vehicleId;
};

// The fuel share as a bar under "⛽ <percent> %": green above a half, orange above a quarter,
// else red.
class RiruziruFuelBar : public QWidget {
  Q_OBJECT
 public:
  explicit RiruziruFuelBar(QWidget* parent = nullptr);
  void setFuel(double fuel);
  QString text() const;
  QColor barColor() const;
  static QColor colorFor(double fuel);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _fuel = 1;
};

// A button that acts while held: it reports true when pressed and false when released (also
// when the press leaves it or is cancelled), and looks stronger while held.
class RiruziruHoldButton : public QWidget {
  Q_OBJECT
 public:
  RiruziruHoldButton(QString icon, QString label, QColor color, std::function<void(bool)> onHold,
                     QWidget* parent = nullptr);
  bool isHeld() const { return _held; }
  QString label() const { return _label; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void _setHeld(bool held);
  QString _icon;
  QString _label;
  QColor _color;
  std::function<void(bool)> _onHold;
  bool _held = false;
};

class RiruziruGameView : public QWidget {
  Q_OBJECT
 public:
  struct Controls {
    std::function<void(bool)> gas;
    std::function<void(bool)> brake;
    std::function<void()> start;
  };
  RiruziruGameView(std::function<const GameRiruziruLogic*()> logic, Controls controls,
                   QWidget* parent = nullptr);
  // Reads the game again: the chip, the bar, the warning, the box or the buttons, the scene.
  void refresh();

  QLabel* distanceChip() const { return _distance; }
  RiruziruFuelBar* fuelBar() const { return _fuel; }
  QLabel* flipWarning() const { return _flip; }
  QPushButton* startBox() const { return _startBox; }
  RiruziruHoldButton* gasButton() const { return _gas; }
  RiruziruHoldButton* brakeButton() const { return _brake; }

  // "Pozor! 1.2 s": the seconds left before a vehicle on its back ends the game.
  static QString flipText(double flipProgress);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();
  std::function<const GameRiruziruLogic*()> _logic;
  QLabel* _distance = nullptr;
  RiruziruFuelBar* _fuel = nullptr;
  QLabel* _flip = nullptr;
  QPushButton* _startBox = nullptr;
  RiruziruHoldButton* _gas = nullptr;
  RiruziruHoldButton* _brake = nullptr;
};
