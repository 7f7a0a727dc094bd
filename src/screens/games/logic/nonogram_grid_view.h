#pragma once
// The Picross board: the column clues stacked above their columns, the row clues to the left of
// their rows, bold and green while their line is satisfied; 32 px cells with a 1 px margin, white
// when empty, brown when filled, grey with a bold "×" when crossed. A tap on a cell reports it.

#include <QWidget>
#include <functional>

#include "game_logic/arcade/nonogram/nonogram_logic.h"

class NonogramGridView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCell = 32;
  static constexpr int kSlot = kCell + 2;  // a cell with its margin
  static constexpr int kClue = 20;
  static constexpr int kGap = 4;

  explicit NonogramGridView(std::function<void(int, int)> onTap, QWidget* parent = nullptr);

  void setGame(const NonogramGame* game);
  // The cell's tile and the box of a column's or a row's clue, in the view's coordinates.
  QRect cellRect(int row, int col) const;
  QRect colClueRect(int col) const;
  QRect rowClueRect(int row) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int _rowClueEntries() const;
  int _colClueEntries() const;
  std::function<void(int, int)> _onTap;
  NonogramGame _game;
  bool _hasGame = false;
};
