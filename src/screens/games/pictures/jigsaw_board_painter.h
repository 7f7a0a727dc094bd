#pragma once
// Painting the jigsaw: a piece cut from the picture along its outline, and one frame of the board
// (the faint guide picture, the grid, the placed and loose pieces, the one being dragged). Colours
// come in from the caller, read from the theme when it paints.
//
// A piece is painted in a box of 1.5 cells whose cell starts a quarter cell (the tab) in from its
// top and left, so knobs have room on every side.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <optional>

class GameJigsawLogic;
class QImage;
class QPainter;

// The outline of the piece at (column, row) in its cell's coordinates.
QPainterPath jigsawPiecePainterPath(const GameJigsawLogic& game, int column, int row, double tab,
                                    double cell);

// Piece `piece` in its box, whose top-left corner is the painter's origin: the picture clipped to
// the outline, then the outline in black at 35 %.
void paintJigsawPiece(QPainter& painter, const QImage& picture, const GameJigsawLogic& game,
                      int piece, double cell, double tab);

struct JigsawDraggedPiece {
  int piece = -1;
  QPointF centre;  // in board coordinates
};

// One frame of the board in `board` (a square): the whole picture when the puzzle is complete,
// otherwise the guide at 15 %, the grid, the placed pieces, the loose ones and the dragged one.
void paintJigsawBoard(QPainter& painter, const QRectF& board, const QImage& picture,
                      const GameJigsawLogic& game, const QColor& gridColor,
                      const std::optional<JigsawDraggedPiece>& dragged = std::nullopt);
