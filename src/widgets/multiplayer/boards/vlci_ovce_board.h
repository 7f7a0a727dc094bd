#pragma once
// The wolves and sheep board: a header row (with "Ukončit tah" while a jump chain may end early),
// then the 33 points on the 420-unit surface kept square in the space left. Moves are built by
// game_logic/multiplayer/vlci_ovce_board_state.h; the server answers each with a new state.

#include <QWidget>

#include "game_logic/multiplayer/vlci_ovce_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;
class QPushButton;
class ScaledSurface;

class VlciOvceBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  explicit VlciOvceBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  QString headerText() const;
  QPushButton* endChainButton() const { return _endChain; }
  const vlci_ovce::MoveBuilder& move() const { return _move; }
  void tapSurface(QPointF surface);
  QPoint viewPoint(QPointF surface) const;

 private:
  void _paint(QPainter& painter) const;
  void _refresh();
  void _send(const std::optional<QString>& text);

  GameBoardParams _params;
  vlci_ovce::MoveBuilder _move;
  QLabel* _header = nullptr;
  QPushButton* _endChain = nullptr;
  ScaledSurface* _surface = nullptr;
};
