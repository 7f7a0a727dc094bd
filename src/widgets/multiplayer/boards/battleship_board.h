#pragma once
// The battleship board of an active or finished game: the player's own grid and the attack grid,
// one above the other in portrait and side by side in landscape (attack grid left). A shot takes
// two taps on one cell of the attack grid not yet shot at; the server decides what it hit.

#include <QWidget>
#include <functional>

#include "game_logic/multiplayer/battleship_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QBoxLayout;
class QLabel;

// One 10 × 10 grid, kept square.
class BattleshipGridView : public QWidget {
  Q_OBJECT
 public:
  BattleshipGridView(bool target, QWidget* parent = nullptr);
  // A new grid drops any pending pick.
  void setGrid(const BattleshipGrid& grid, bool interactive);
  void setOnShot(std::function<void(BattleshipCell)> onShot) { _onShot = std::move(onShot); }
  const BattleshipGrid& grid() const { return _grid; }
  const std::optional<BattleshipCell>& picked() const { return _pick.cell(); }
  // Where the cell lies in this view; a click there taps it.
  QRect cellRect(BattleshipCell cell) const;
  void tapCell(BattleshipCell cell);
  QSize sizeHint() const override { return {240, 240}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect _gridRect() const;

  bool _target;
  bool _interactive = false;
  BattleshipGrid _grid;
  TargetPick _pick;
  std::function<void(BattleshipCell)> _onShot;
};

class BattleshipBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  explicit BattleshipBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  void setParams(const GameBoardParams& params) override;

  BattleshipGridView* ownGrid() const { return _own; }
  BattleshipGridView* attackGrid() const { return _attack; }
  QLabel* hint() const { return _hint; }
  bool isLandscape() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _arrange();

  GameBoardParams _params;
  QBoxLayout* _panes = nullptr;
  QWidget* _ownPane = nullptr;
  QWidget* _attackPane = nullptr;
  BattleshipGridView* _own = nullptr;
  BattleshipGridView* _attack = nullptr;
  QLabel* _hint = nullptr;
};
