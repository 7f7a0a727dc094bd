#pragma once
// The wolves and sheep board: a header row (with "Ukončit tah" while a jump chain may end early),
// then the 33 points on the 420-unit surface kept square in the space left. Moves are built by
// game_logic/multiplayer/vlci_ovce_board_state.h; the server answers each with a new state.

#include "game_logic/multiplayer/vlci_ovce_board_state.h"
#include "widgets/multiplayer/boards/point_board.h"

class QPushButton;

class VlciOvceBoard : public PointBoard {
  Q_OBJECT
 public:
  explicit VlciOvceBoard(const GameBoardParams& params, QWidget* parent = nullptr);

  QPushButton* endChainButton() const { return _endChain; }
  const vlci_ovce::MoveBuilder& move() const { return _move; }

 private:
  std::optional<int> _hitPoint(QPointF surface) const override {
    return vlci_ovce::hitPoint(surface);
  }
  void _takeState(const std::optional<QString>& state) override { _move.takeState(state); }
  std::optional<QString> _tap(int point) override {
    return _move.tap(point, _params.canAct, _params.role);
  }
  QString _header() const override { return _move.header(_params.role, _params.canAct); }
  void _paint(QPainter& painter) const override;
  void _refreshRow() override;

  vlci_ovce::MoveBuilder _move;
  QPushButton* _endChain = nullptr;
};
