#pragma once
// The slingshot's own views: the chooser of the three levels, and the game view (the painted
// scene taking the pull gestures, the balls display, the first-shot and waiting chips and the shot
// result overlay). They show what the plug-in hands them and report the player's gestures and
// picks; the rules stay in GamePrakLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/games/action/action_level_chooser.h"

class GamePrakLogic;
class QLabel;
class QPushButton;

// A variant row of the chooser: the numbers on its card are the table's own, not the level's.
struct PrakVariant {
  const char* id;
  const char* label;
  int levelIndex;
};
// "easy", "normal", "hard" in that order.
const QList<PrakVariant>& prakVariants();
const PrakVariant* findPrakVariant(const QString& id);

// "Vyber obtížnost", a card per variant ("<blocks> bloků  •  <balls> střel"), "Spustit!"; "normal"
// is picked until the player picks another.
class PrakChooser : public ActionLevelChooser {
  Q_OBJECT
 public:
  explicit PrakChooser(QWidget* parent = nullptr);
  // Object names "prakVariant_<id>", "prakStart".
  QPushButton* variantButton(const QString& id) const { return levelButton(id); }
  static QString cardLine(const PrakVariant& variant);
};

// A dot per ball: used ones grey, the rest white.
class PrakBallsHud : public QWidget {
  Q_OBJECT
 public:
  explicit PrakBallsHud(QWidget* parent = nullptr);
  void setBalls(int total, int used);
  int total() const { return _total; }
  int used() const { return _used; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _total = 0;
  int _used = 0;
};

// The game dimmed, and in a box coloured by the shot a headline, what is left, "Další střela".
class PrakShotResultOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit PrakShotResultOverlay(std::function<void()> onNext, QWidget* parent = nullptr);
  void showShot(int knocked, int standing, int ballsLeft);
  QLabel* headline() const { return _headline; }
  QLabel* detail() const { return _detail; }
  QPushButton* nextButton() const { return _next; }
  QWidget* box() const { return _box; }
  QColor boxColor() const { return _color; }

  static QString headlineFor(int knocked);
  static QColor colorFor(int knocked);
  static QString detailFor(int standing, int ballsLeft);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _box = nullptr;
  QLabel* _headline = nullptr;
  QLabel* _detail = nullptr;
  QPushButton* _next = nullptr;
  QColor _color;
};

class PrakGameView : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    // Scene pixels (y down); each returns nothing.
    std::function<void(QPointF)> panStart;
    std::function<void(QPointF)> panUpdate;
    std::function<void()> panEnd;
    std::function<void()> panCancel;
    std::function<void()> next;
    // The scene's size at every layout.
    std::function<void(QSizeF)> layout;
  };
  PrakGameView(std::function<const GamePrakLogic*()> logic, std::function<double()> cameraX,
               Input input, QWidget* parent = nullptr);
  // Reads the game again: the dots, the chips, the overlay, the scene.
  void refresh();

  PrakBallsHud* ballsHud() const { return _balls; }
  QLabel* hintChip() const { return _hint; }
  PrakShotResultOverlay* resultOverlay() const { return _overlay; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _place();
  std::function<const GamePrakLogic*()> _logic;
  std::function<double()> _cameraX;
  Input _input;
  bool _pressed = false;
  PrakBallsHud* _balls = nullptr;
  QLabel* _hint = nullptr;
  PrakShotResultOverlay* _overlay = nullptr;
};
