#pragma once
// The mill board: a header line, then the 24 points on the 420-unit surface kept square in the
// space left. The moves the player builds (game_logic/multiplayer/mlyn_board_state.h) go out as
// one text each; the server answers with a new state.

#include "game_logic/multiplayer/mlyn_board_state.h"
#include "widgets/multiplayer/boards/point_board.h"

class MlynBoard : public PointBoard {
  Q_OBJECT
 public:
  explicit MlynBoard(const GameBoardParams& params, QWidget* parent = nullptr);

  const mlyn::MoveBuilder& move() const { return _move; }

 private:
  std::optional<int> _hitPoint(QPointF surface) const override { return mlyn::hitPoint(surface); }
  void _takeState(const std::optional<QString>& state) override {
    _move.takeState(state, _params.isSubmitting);
  }
  std::optional<QString> _tap(int point) override {
    return _move.tap(point, _params.canAct, _params.role);
  }
  QString _header() const override { return _move.header(_params.role, _params.canAct); }
  void _paint(QPainter& painter) const override;

  mlyn::MoveBuilder _move;
};
