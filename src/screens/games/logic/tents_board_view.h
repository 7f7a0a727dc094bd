#pragma once
// The tents-and-trees board: n + 1 columns of square cells 2 px apart, the column hints above the
// board and the row hints to its left (green when the count fits, red when it is exceeded), trees
// and tents as their emoji, grass as a green dot. Touching tents are red at once; once every hint
// fits, the tents and trees that cannot be paired are marked (red tents, orange-framed trees).

#include <QWidget>
#include <functional>

#include "game_logic/arcade/tents/tents_logic.h"

class TentsBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit TentsBoardView(std::function<void(int, int)> onTap, QWidget* parent = nullptr);

  void setGame(const TentsGame* game);
  // A board cell's square (row and column of the board, not of the grid).
  QRectF cellRect(int row, int col) const;
  // The conflict marks as drawn.
  bool isTentInConflict(int row, int col) const;
  bool isTreeUnpaired(int row, int col) const;
  // The colour of a row's or column's hint number.
  QColor rowHintColor(int row) const;
  QColor colHintColor(int col) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRectF _gridCell(int gridRow, int gridCol) const;
  QColor _hintColor(int count, int hint) const;
  std::function<void(int, int)> _onTap;
  TentsGame _game;
  TentsUnpaired _unpaired;
  bool _hasGame = false;
};
