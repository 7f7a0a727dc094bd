#pragma once
// The ludo board: a centred status row (the rolled value, "roll" and "pass"), then the cross of
// the track on the 368-unit surface kept square in the space left. A tap on a movable piece of
// the player's colour sends "move:<n>". While "roll" is on its way a big die rolls over the
// board and, with the answer's value, glides onto the status row.

#include <QWidget>
#include <functional>

#include "game_logic/arcade/frame_ticker.h"
#include "game_logic/multiplayer/clovece_board_state.h"
#include "utils/timed_wait.h"
#include "widgets/multiplayer/game_type_registry.h"

class DiceFace;
class LudoDie;
class QLabel;
class QPushButton;
class ScaledSurface;

// Tests hand in a manual ticker and virtual waits; the page's are a precise ticker and a wait
// ended early when the board goes (empty members), and a random seed (0).
struct LudoBoardClock {
  std::function<std::unique_ptr<FrameTicker>()> ticker;
  TimedWait wait;
  quint32 seed = 0;
};

class ClovecNezlobSeBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  using Clock = LudoBoardClock;
  explicit ClovecNezlobSeBoard(const GameBoardParams& params, QWidget* parent = nullptr)
      : ClovecNezlobSeBoard(params, Clock(), parent) {}
  ClovecNezlobSeBoard(const GameBoardParams& params, Clock clock, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  const clovece::LudoState& state() const { return _state; }
  // The player's pieces that may move with the pending roll (none without a colour or roll).
  QList<int> movable() const;
  const LudoDie& die() const { return *_die; }
  QString statusText() const;
  QPushButton* rollButton() const { return _roll; }
  QPushButton* passButton() const { return _pass; }
  DiceFace* smallDie() const { return _smallDie; }
  QWidget* dieOverlay() const { return _overlay; }
  void tapSurface(QPointF surface);
  QPoint viewPoint(QPointF surface) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _paint(QPainter& painter) const;
  void _refresh();
  void _placeOverlay();
  void _send(const QString& move);

  GameBoardParams _params;
  clovece::LudoState _state;
  LudoDie* _die = nullptr;
  QLabel* _status = nullptr;
  QWidget* _progress = nullptr;
  DiceFace* _smallDie = nullptr;
  QPushButton* _roll = nullptr;
  QPushButton* _pass = nullptr;
  ScaledSurface* _surface = nullptr;
  QWidget* _overlay = nullptr;
};
