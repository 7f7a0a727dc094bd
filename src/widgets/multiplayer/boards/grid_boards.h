#pragma once
// The gomoku ("piskvorky", a square board of 5 to 30 cells a side) and reversi (8 × 8) boards: a
// header line, then the grid kept square in the space left. A move takes two taps on one empty
// cell (game_logic/multiplayer/grid_board_state.h); the board checks nothing else, the server
// answers every move with a new state.

#include <QWidget>
#include <optional>

#include "game_logic/multiplayer/grid_board_state.h"
#include "widgets/multiplayer/game_type_registry.h"

class QLabel;

class GridBoardView : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  void setParams(const GameBoardParams& params) override;

  QString headerText() const;
  bool canAct() const { return _canAct; }
  const std::optional<PendingCell::Cell>& pendingCell() const { return _pending.cell(); }
  virtual int side() const = 0;
  virtual bool isEmptyCell(int row, int col) const = 0;
  // Where the cell lies in this view; a click there taps it.
  QRect cellRect(int row, int col) const;
  // A tap as a click gives it: only empty cells while the player may act take it.
  void tapCell(int row, int col);

 protected:
  GridBoardView(const GameBoardParams& params, QWidget* parent);
  // Called once the subclass can read states: takes the first parameters.
  void start();
  virtual void readState(const std::optional<QString>& state) = 0;
  virtual QString roleText(const std::optional<QString>& role) const = 0;
  virtual void paintCell(QPainter& painter, const QRect& cell, int row, int col,
                         bool selected) const = 0;
  virtual int cellGap() const { return 0; }

 private:
  friend class GridBoardCanvas;
  void _paintGrid(QPainter& painter, const QRect& area) const;
  QRect _gridRect(const QRect& area) const;
  void _refreshHeader();

  GameBoardParams _params;
  bool _canAct = false;
  PendingCell _pending;
  QLabel* _header = nullptr;
  QWidget* _canvas = nullptr;
};

class PiskvorkyBoard : public GridBoardView {
  Q_OBJECT
 public:
  explicit PiskvorkyBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  int side() const override { return _grid.size; }
  bool isEmptyCell(int row, int col) const override { return _grid.at(row, col).isEmpty(); }
  const GomokuGrid& grid() const { return _grid; }

 protected:
  void readState(const std::optional<QString>& state) override { _grid = GomokuGrid::read(state); }
  QString roleText(const std::optional<QString>& role) const override;
  void paintCell(QPainter& painter, const QRect& cell, int row, int col,
                 bool selected) const override;

 private:
  GomokuGrid _grid;
};

class ReversiBoard : public GridBoardView {
  Q_OBJECT
 public:
  explicit ReversiBoard(const GameBoardParams& params, QWidget* parent = nullptr);
  int side() const override { return ReversiGrid::kSide; }
  bool isEmptyCell(int row, int col) const override {
    return _grid.at(row, col) == ReversiGrid::Disc::none;
  }
  const ReversiGrid& grid() const { return _grid; }

 protected:
  void readState(const std::optional<QString>& state) override { _grid = ReversiGrid::read(state); }
  QString roleText(const std::optional<QString>& role) const override;
  void paintCell(QPainter& painter, const QRect& cell, int row, int col,
                 bool selected) const override;
  int cellGap() const override { return 1; }

 private:
  ReversiGrid _grid;
};
