#pragma once
// The board of the sliding puzzle: a square panel as wide as the view allows (12 of margin), the
// tiles cut from the picture, each outlined while the puzzle is unsolved. A tile that changes place
// glides there in 150 ms; once solved, the gap's tile shows too and the picture is whole. A tap on
// a tile reports its board position.

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

#include "game_logic/arcade/slide_puzzle/slide_puzzle_logic.h"

class QVariantAnimation;

class SlidePuzzleBoardView : public QWidget {
  Q_OBJECT
 public:
  explicit SlidePuzzleBoardView(std::function<void(int)> onTap, QWidget* parent = nullptr);

  void setGame(const GameSlidePuzzleLogic* game);
  void setPicture(const QImage& picture);
  // The board's square in the view and the rectangle of board position p (where its tile ends).
  QRectF boardRect() const;
  QRectF cellRect(int position) const;
  // The position a tile with number `tile` is drawn at now, in cells (gliding between two).
  QPointF drawnCellOf(int tile) const { return _drawnAt.value(tile); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void(int)> _onTap;
  std::optional<GameSlidePuzzleLogic> _game;
  QImage _picture;
  QHash<int, QPointF> _drawnAt;  // tile number → top-left cell (column, row)
  QHash<int, QVariantAnimation*> _glides;
};
