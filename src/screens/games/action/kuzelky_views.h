#pragma once
// Bowling's own views: the chooser of the three difficulties, the score sheet of ten frames, and
// the game view (the painted lane with the controls of the roll's phase over it: the aim slider
// and "Hodit!", the timing bar and "Teď!", the waiting chip, the result box with "Další hod").
// They show what the plug-in hands them and report the player's presses; the rules stay in
// GameKuzelkyLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/games/action/action_level_chooser.h"

class GameKuzelkyLogic;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QPainter;

// "Vyber obtížnost", a tile per difficulty with its ball's size, and "Spustit!".
class KuzelkyChooser : public ActionLevelChooser {
  Q_OBJECT
 public:
  explicit KuzelkyChooser(QWidget* parent = nullptr);

  // Object names "kuzelkyVariant_<id>", "kuzelkyStart".
  QPushButton* variantButton(const QString& id) const { return levelButton(id); }

  // "Koule ⌀ 50 cm": the ball's diameter.
  static QString ballText(double ballRadius);
};

// Ten equal cells, "F<n>" over the frame's pins and its running total (or "—"); the frame being
// played is highlighted.
class KuzelkyScoreBoard : public QWidget {
  Q_OBJECT
 public:
  struct Cell {
    QString title;
    QString pins;
    QString total;
    bool current = false;
  };
  explicit KuzelkyScoreBoard(std::function<const GameKuzelkyLogic*()> logic,
                             QWidget* parent = nullptr);
  static QList<Cell> cells(const QList<int>& rolls, int frame, bool gameOver);
  QList<Cell> cells() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<const GameKuzelkyLogic*()> _logic;
};

// The accuracy bar: red at the ends, green at the centre, a white line at the centre and the white
// marker where the sweep stands.
class KuzelkyTimingBar : public QWidget {
  Q_OBJECT
 public:
  explicit KuzelkyTimingBar(QWidget* parent = nullptr);
  void setValue(double timingValue);
  double value() const { return _value; }
  // The marker's left edge for a bar `width` wide.
  static double markerLeft(double timingValue, double width);
  QSize sizeHint() const override { return QSize(160, 22); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _value = 0;
};

class KuzelkyGameView : public QWidget {
  Q_OBJECT
 public:
  struct Controls {
    std::function<void(double)> aim;
    std::function<void()> startTiming;
    std::function<void()> launch;
    std::function<void()> next;
  };
  struct Headline {
    QString text;
    QColor color;
  };
  KuzelkyGameView(std::function<const GameKuzelkyLogic*()> logic, Controls controls,
                  QWidget* parent = nullptr);
  // Reads the game again: the controls of its phase, the result box, the lane.
  void refresh();

  // The shown roll's box: a strike, a spare, the pins, or a gutter ball.
  static Headline headline(const GameKuzelkyLogic& logic);

  QWidget* aimControls() const { return _aimPanel; }
  QSlider* aimSlider() const { return _aim; }
  QPushButton* throwButton() const { return _throw; }
  QWidget* timingControls() const { return _timingPanel; }
  KuzelkyTimingBar* timingBar() const { return _bar; }
  QPushButton* nowButton() const { return _now; }
  QLabel* settlingChip() const { return _settling; }
  QWidget* resultOverlay() const { return _overlay; }
  QLabel* resultHeadline() const { return _headline; }
  QPushButton* nextButton() const { return _next; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();
  std::function<const GameKuzelkyLogic*()> _logic;
  QWidget* _aimPanel = nullptr;
  QSlider* _aim = nullptr;
  QPushButton* _throw = nullptr;
  QWidget* _timingPanel = nullptr;
  KuzelkyTimingBar* _bar = nullptr;
  QPushButton* _now = nullptr;
  QLabel* _settling = nullptr;
  QWidget* _overlay = nullptr;
  QFrame* _box = nullptr;
  QLabel* _headline = nullptr;
  QPushButton* _next = nullptr;
};

// One frame of the lane seen from above, pins at the top: the gutters, the wooden surface with its
// arrows and foul line, the aim guide while aiming or timing, the standing pins and the ball. The
// lane keeps its own colours in either theme.
void paintKuzelky(QPainter& painter, const GameKuzelkyLogic& logic, QSizeF view);

// Scale and corner of the 2.4 × 6.5 lane centred in `view`; a lane point on the screen.
struct KuzelkyLaneFrame {
  double scale = 1;
  double left = 0;
  double top = 0;
  static KuzelkyLaneFrame fitting(QSizeF view);
  QPointF toScreen(QPointF lane) const;
};
