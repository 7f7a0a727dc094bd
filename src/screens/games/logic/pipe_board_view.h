#pragma once
// The pipe-connect board: a square of n × n cells, grey grid lines, each pipe a thick rounded line
// through its cells' centres at 70 % of its colour, the dots opaque with a white ring over them.
// A press on a dot begins its pipe, a drag extends it cell by cell (a pointer off the board is held
// at the edge cells), the release ends the drag.

#include <QWidget>
#include <functional>

#include "game_logic/arcade/pipe_connect/pipe_connect_logic.h"

class PipeBoardView : public QWidget {
  Q_OBJECT
 public:
  struct Handlers {
    std::function<void(int row, int col)> press;
    std::function<void(int row, int col)> drag;
    std::function<void()> release;
  };
  explicit PipeBoardView(Handlers handlers, QWidget* parent = nullptr);

  static QColor colorOf(int color);
  void setGame(const PipeConnectGame* game);
  // The board's square and one cell's size.
  QRectF boardRect() const;
  double cellSize() const;
  QPointF cellCentre(int row, int col) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::pair<int, int> _cellAt(QPointF position) const;
  Handlers _handlers;
  PipeConnectGame _game;
  bool _hasGame = false;
  bool _dragging = false;
};
