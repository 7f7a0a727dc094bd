#pragma once
// The balance ride's game view: the painted scene, the checkpoint and time chips, the medal hint,
// the fall warning with its bar, the start overlay and the four hold buttons along the bottom
// ("Dozadu", "Dopředu", then "Brzda", "Plyn" on the right). It shows what the plug-in hands it and
// reports the presses; the rules stay in GameRovnovahaLogic.
//
// The game's texts are Czech in both languages, as the game has always said them.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class GameRovnovahaLogic;
class QLabel;
class QPushButton;
class RiruziruHoldButton;

// Minutes, ":", seconds of two digits, ".", tenths, each truncated: 65.37 gives "1:05.3".
QString rovnovahaFormatTime(double seconds);

// The medal still to be had at `seconds` on `level` ("🥇 zlato <50s" in amber, then silver in
// light grey, bronze in light brown); after the bronze time an empty text.
struct RovnovahaMedalHint {
  QString text;
  QColor color;
};
RovnovahaMedalHint rovnovahaMedalHint(const QString& level, double seconds);

// "⚠ Pád!" on red over a bar of how far the fall has come.
class RovnovahaFlipWarning : public QWidget {
  Q_OBJECT
 public:
  explicit RovnovahaFlipWarning(QWidget* parent = nullptr);
  void setProgress(double progress);
  double progress() const { return _progress; }
  static QString text() { return QStringLiteral("⚠ Pád!"); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _progress = 0;
};

class RovnovahaGameView : public QWidget {
  Q_OBJECT
 public:
  struct Controls {
    std::function<void(bool)> gas;
    std::function<void(bool)> brake;
    std::function<void(bool)> leanBack;
    std::function<void(bool)> leanForward;
    std::function<void()> start;
  };
  RovnovahaGameView(std::function<const GameRovnovahaLogic*()> logic, Controls controls,
                    QWidget* parent = nullptr);
  // Reads the ride again: the chips, the hint, the warning, the overlay, the scene.
  void refresh();

  QLabel* checkpointChip() const { return _checkpoints; }
  QLabel* timeChip() const { return _time; }
  QLabel* medalHint() const { return _medal; }
  RovnovahaFlipWarning* flipWarning() const { return _flip; }
  QWidget* startOverlay() const { return _overlay; }
  QPushButton* startButton() const { return _start; }
  RiruziruHoldButton* leanBackButton() const { return _leanBack; }
  RiruziruHoldButton* leanForwardButton() const { return _leanForward; }
  RiruziruHoldButton* brakeButton() const { return _brake; }
  RiruziruHoldButton* gasButton() const { return _gas; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();
  std::function<const GameRovnovahaLogic*()> _logic;
  QLabel* _checkpoints = nullptr;
  QLabel* _time = nullptr;
  QLabel* _medal = nullptr;
  RovnovahaFlipWarning* _flip = nullptr;
  QWidget* _overlay = nullptr;
  QWidget* _card = nullptr;
  QPushButton* _start = nullptr;
  RiruziruHoldButton* _leanBack = nullptr;
  RiruziruHoldButton* _leanForward = nullptr;
  RiruziruHoldButton* _brake = nullptr;
  RiruziruHoldButton* _gas = nullptr;
};
