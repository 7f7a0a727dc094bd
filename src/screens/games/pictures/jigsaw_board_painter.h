#pragma once
// Painting the jigsaw: a piece cut from the picture along its outline, and one frame of the board
// (the faint guide picture, the grid, the placed and loose pieces, the one being dragged). Colours
// come in from the caller, read from the theme when it paints.
//
// A piece is painted in a box of 1.5 cells whose cell starts a quarter cell (the tab) in from its
// top and left, so knobs have room on every side.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

class GameJigsawLogic;

// The outline of the piece at (column, row) in its cell's coordinates.
QPainterPath jigsawPiecePainterPath(const GameJigsawLogic& game, int column, int row, double tab,
                                    double cell);

// Piece `piece` in its box, whose top-left corner is the painter's origin: the picture clipped to
// the outline, then the outline in black at 35 %.
void paintJigsawPiece(QPainter& painter, const QImage& picture, const GameJigsawLogic& game,
                      int piece, double cell, double tab);

// The pieces of one picture cut at one cell size, each painted once (picture and outline) into an
// image of its own, so that a frame draws a piece with one blit: clipping the whole scaled
// picture to an outline and stroking that outline costs many times more. An image is made when
// its piece is first painted; all are dropped when the picture, the cut (grid and edges), the cell
// or the device's pixel scale changes. A piece lands on whole device pixels (within half a pixel
// of where paintJigsawPiece would put it); a painter that rotates, shears or scales otherwise
// than by its device's pixel ratio gets the piece cut anew, as paintJigsawPiece paints it.
//
// They also keep the board as it lies still under a dragged piece (the guide, the grid, the placed
// and the loose pieces) as one image, so that a frame of a drag draws two images: the still board
// and the piece. It is painted anew when anything on it changes (a piece placed or dropped, the
// piece picked up, the colours, the board's size or pixel scale).
class JigsawPieceImages {
 public:
  // Piece `piece` with its box's top-left corner at `topLeft`, as paintJigsawPiece paints it.
  void paint(QPainter& painter, QPointF topLeft, const QImage& picture, const GameJigsawLogic& game,
             int piece, double cell, double tab);

  // The board without the dragged piece (`lifted`, shown faint where it lay when it was loose),
  // its top-left corner at the painter's origin, as paintJigsawBoard paints it; false when the
  // painter's transform is one that images cannot follow (nothing is painted then).
  bool paintStill(QPainter& painter, QSizeF board, const QImage& picture,
                  const GameJigsawLogic& game, const QColor& gridColor, int lifted);

 private:
  struct Made {
    QImage image;
    QPointF origin;  // the image's top-left corner in the box's coordinates
  };
  bool _fits(const QImage& picture, const GameJigsawLogic& game, double cell, double tab,
             qreal scale) const;
  const Made& _made(const QImage& picture, const GameJigsawLogic& game, int piece, double cell,
                    double tab, qreal scale, QPainter::RenderHints hints);

  qint64 _pictureKey = 0;
  QList<QList<int>> _horizontal, _vertical;
  double _cell = 0, _tab = 0;
  qreal _scale = 0;
  std::vector<Made> _pieces;

  // What the still board was painted of.
  struct Still {
    Made made;
    QSizeF board;
    QColor gridColor;
    QList<bool> placed;
    QMap<int, QPointF> loose;
    int lifted = -1;
    QPainter::RenderHints hints;
  };
  Still _still;
};

struct JigsawDraggedPiece {
  int piece = -1;
  QPointF centre;  // in board coordinates
};

// One frame of the board in `board` (a square): the whole picture when the puzzle is complete,
// otherwise the guide at 15 %, the grid, the placed pieces, the loose ones and the dragged one.
// With `pieces` the pieces are drawn from (and kept in) those images of the board's cell size.
void paintJigsawBoard(QPainter& painter, const QRectF& board, const QImage& picture,
                      const GameJigsawLogic& game, const QColor& gridColor,
                      const std::optional<JigsawDraggedPiece>& dragged = std::nullopt,
                      JigsawPieceImages* pieces = nullptr);
