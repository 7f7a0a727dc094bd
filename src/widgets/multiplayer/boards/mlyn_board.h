#pragma once
// The mill board: a header line, then the 24 points on the 420-unit surface kept square in the
// space left. The moves the player builds (game_logic/multiplayer/mlyn_board_state.h) go out as
// one text each; the server answers with a new state.

#include <QWidget>

#include "game_logic/multiplayer/mlyn_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class ScaledSurface;

class MlynBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  explicit MlynBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  QString headerText() const;
  const mlyn::MoveBuilder& move() const { return _move; }
  // A tap at a position of the 420-unit surface, as a click there gives it.
  void tapSurface(QPointF surface);
  // Where a surface position lies in this view (a click there taps it).
  QPoint viewPoint(QPointF surface) const;

 private:
  void _paint(QPainter& painter) const;
  void _refresh();

  GameBoardParams _params;
  mlyn::MoveBuilder _move;
  QLabel* _header = nullptr;
  ScaledSurface* _surface = nullptr;
};
