/*
 * Paints a jigsaw: the faint picture with grid lines, the placed pieces, the loose ones and, on
 * top, the piece being dragged. paintJigsawPiece() cuts a piece by clipping the picture to its
 * outline. JigsawPieceImages keeps such cuts as images, and also one image of the whole board
 * without the dragged piece, so a drag mostly repaints two kept images. They are used only under a
 * painter that moves and scales evenly; other painters, and calls without a JigsawPieceImages, get
 * everything drawn directly. Throughout, a piece's box is its cell plus a tab of a quarter cell on
 * each side, 1.5 cells in all.
 */
#include "screens/games/pictures/jigsaw_board_painter.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <cmath>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"

// The origin is the top-left corner of the piece's cell, not of its box, so knobs on the left or
// top have negative coordinates.
QPainterPath jigsawPiecePainterPath(const GameJigsawLogic& game, int column, int row, double tab,
                                    double cell) {
  const JigsawPiecePath outline = game.buildPiecePath(column, row, tab, cell);
  QPainterPath path(outline.start);
  for (const JigsawSegment& segment : outline.segments) {
    if (segment.cubic)
      path.cubicTo(segment.control1, segment.control2, segment.end);
    else
      path.lineTo(segment.end);
  }
  path.closeSubpath();
  return path;
}

// Expects the painter's origin at the top-left corner of the piece's box. In a grid of 4, piece 6
// is row 1, column 2; with a cell of 100 and a tab of 25 the picture is drawn 400 wide from (-200,
// -100), measured from the cell's corner at (25, 25).
void paintJigsawPiece(QPainter& painter, const QImage& picture, const GameJigsawLogic& game,
                      int piece, double cell, double tab) {
  const int n = game.gridSize();
  const int row = piece / n, column = piece % n;
  painter.save();
  painter.translate(tab, tab);
  const QPainterPath path = jigsawPiecePainterPath(game, column, row, tab, cell);
  painter.setRenderHint(QPainter::Antialiasing);
  // This inner save limits the clip to the picture. With the clip still on, the outline drawn
  // below would lose the outer half of its stroke.
  painter.save();
  painter.setClipPath(path);
  // The whole picture scaled to the board, shifted so this piece's part lies in its cell.
  painter.drawImage(QRectF(-column * cell, -row * cell, n * cell, n * cell), picture);
  painter.restore();
  painter.setPen(QPen(QColor(0, 0, 0, int(0.35 * 255)), 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

namespace {

// The device pixels per unit of a painter that only moves and scales by the same factor both
// ways (a device's pixel ratio); none for any other transform.
std::optional<qreal> pixelScaleOf(const QPainter& painter) {
  // Rotation, shear and perspective have a type above TxScale; a mirrored or unevenly scaled
  // painter fails the checks on m11 and m22.
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m11() != t.m22()) return std::nullopt;
  return t.m11();
}

// A piece from the kept images when there are any, otherwise cut anew.
void paintPieceAt(QPainter& painter, QPointF topLeft, const QImage& picture,
                  const GameJigsawLogic& game, int piece, double cell, double tab,
                  JigsawPieceImages* pieces) {
  if (pieces) {
    pieces->paint(painter, topLeft, picture, game, piece, cell, tab);
    return;
  }
  painter.save();
  painter.translate(topLeft);
  paintJigsawPiece(painter, picture, game, piece, cell, tab);
  painter.restore();
}

}  // namespace

// Tells whether the kept cuts still belong to this puzzle at this size. The edges are compared
// because another puzzle with the same picture and grid can have its knobs elsewhere.
bool JigsawPieceImages::_fits(const QImage& picture, const GameJigsawLogic& game, double cell,
                              double tab, qreal scale) const {
  return picture.cacheKey() == _pictureKey && cell == _cell && tab == _tab && scale == _scale &&
         int(_pieces.size()) == game.totalPieces() && game.horizontalEdges() == _horizontal &&
         game.verticalEdges() == _vertical;
}

// Returns the kept image of a piece, cutting it on first use. A change of any key empties all
// entries, and each piece is then cut again when it is next asked for. The reference points into
// _pieces, so it holds only until the next such change.
const JigsawPieceImages::Made& JigsawPieceImages::_made(const QImage& picture,
                                                        const GameJigsawLogic& game, int piece,
                                                        double cell, double tab, qreal scale,
                                                        QPainter::RenderHints hints) {
  if (!_fits(picture, game, cell, tab, scale)) {
    _pictureKey = picture.cacheKey();
    _horizontal = game.horizontalEdges();
    _vertical = game.verticalEdges();
    _cell = cell;
    _tab = tab;
    _scale = scale;
    // A null image marks a piece that has not been cut yet.
    _pieces.assign(std::size_t(game.totalPieces()), Made{});
  }
  Made& made = _pieces[std::size_t(piece)];
  if (!made.image.isNull()) return made;
  const int n = game.gridSize();
  // The outline in the box, with room for the stroke's half width and the antialiased edge; a knob
  // reaches past the box.
  const QRectF outline = jigsawPiecePainterPath(game, piece % n, piece / n, tab, cell)
                             .boundingRect()
                             .translated(tab, tab)
                             .adjusted(-2, -2, 2, 2);
  // Whole device pixels, so that the image is drawn pixel for pixel.
  const QPoint first(int(std::floor(outline.left() * scale)),
                     int(std::floor(outline.top() * scale)));
  const QPoint last(int(std::ceil(outline.right() * scale)),
                    int(std::ceil(outline.bottom() * scale)));
  // Where the image starts, measured from the box's corner. At scale 2 an outline that begins at
  // -3.3 floors from -6.6 to pixel -7, so the origin is -3.5.
  made.origin = QPointF(first) / scale;
  made.image = QImage(QSize(last.x() - first.x(), last.y() - first.y()),
                      QImage::Format_ARGB32_Premultiplied);
  // Set before painting, so that the cut is painted in the same units as the board while filling
  // all device pixels.
  made.image.setDevicePixelRatio(scale);
  made.image.fill(Qt::transparent);
  QPainter cut(&made.image);
  cut.setRenderHints(hints);
  // Moves the outline's leftmost and topmost pixels to the image's corner, so knobs beyond the box
  // are kept.
  cut.translate(-made.origin);
  paintJigsawPiece(cut, picture, game, piece, cell, tab);
  return made;
}

void JigsawPieceImages::paint(QPainter& painter, QPointF topLeft, const QImage& picture,
                              const GameJigsawLogic& game, int piece, double cell, double tab) {
  const std::optional<qreal> scale = pixelScaleOf(painter);
  // The check of the index keeps _made() from reaching outside _pieces.
  if (!scale || piece < 0 || piece >= game.totalPieces() || cell <= 0) {
    painter.save();
    painter.translate(topLeft);
    paintJigsawPiece(painter, picture, game, piece, cell, tab);
    painter.restore();
    return;
  }
  const Made& made = _made(picture, game, piece, cell, tab, *scale, painter.renderHints());
  // The image's corner moved onto the nearest device pixel.
  const QTransform toDevice = painter.deviceTransform();
  const QPointF device = toDevice.map(topLeft + made.origin);
  const QPointF snapped(std::round(device.x()), std::round(device.y()));
  // drawImage() takes the painter's own coordinates, so the rounded device point is mapped back.
  // At scale 2 without an offset, 50.2 becomes device 100.4, is rounded to 100 and is drawn at 50.
  painter.drawImage(toDevice.inverted().map(snapped), made.image);
}

namespace {

// Everything of the board but the dragged piece, its top-left corner at the painter's origin.
void paintStillBoard(QPainter& painter, QSizeF board, const QImage& picture,
                     const GameJigsawLogic& game, const QColor& gridColor, int lifted,
                     JigsawPieceImages* pieces) {
  const int n = game.gridSize();
  const double cell = board.width() / n, tab = 0.25 * cell;
  // A finished puzzle is just the picture at full strength: grid lines and pieces are left out.
  const bool complete = game.isGameOver();
  painter.save();
  painter.setOpacity(complete ? 1.0 : 0.15);
  painter.drawImage(QRectF(QPointF(0, 0), board), picture);
  painter.setOpacity(1.0);
  if (!complete) {
    painter.setPen(QPen(gridColor, 0.5));
    for (int i = 1; i < n; ++i) {
      painter.drawLine(QPointF(i * board.width() / n, 0),
                       QPointF(i * board.width() / n, board.height()));
      painter.drawLine(QPointF(0, i * board.height() / n),
                       QPointF(board.width(), i * board.height() / n));
    }
    // Placed pieces come before the loose ones, so a loose piece lies on top of them. The box
    // starts one tab before the cell: piece 6 of a grid of 4 with a cell of 100 goes to (175, 75).
    for (int piece = 0; piece < game.totalPieces(); ++piece)
      if (game.placed()[piece])
        paintPieceAt(painter, QPointF((piece % n) * cell - tab, (piece / n) * cell - tab), picture,
                     game, piece, cell, tab, pieces);
    // A loose piece being dragged stays faint where it lay.
    for (auto it = game.loosePieces().constBegin(); it != game.loosePieces().constEnd(); ++it) {
      // The opacity stays on the painter, so it is set for every piece. Loose positions are
      // counted in cells and grow with the board: (4.5, 1) at a cell of 80 is drawn at (360, 80).
      painter.setOpacity(lifted == it.key() ? 0.3 : 1.0);
      paintPieceAt(painter, it.value() * cell, picture, game, it.key(), cell, tab, pieces);
    }
  }
  painter.restore();
}

}  // namespace

// Returns false with nothing painted when the transform doesn't suit or the board is empty; the
// caller then has to draw the board itself.
bool JigsawPieceImages::paintStill(QPainter& painter, QSizeF board, const QImage& picture,
                                   const GameJigsawLogic& game, const QColor& gridColor,
                                   int lifted) {
  const std::optional<qreal> scale = pixelScaleOf(painter);
  if (!scale || board.isEmpty()) return false;
  const double cell = board.width() / game.gridSize();
  // The pointer's position is not among the keys, so the image lasts through a whole drag. Lifting
  // a piece, dropping it or placing one changes lifted, loose or placed and has the image painted
  // again.
  const bool fits = _fits(picture, game, cell, 0.25 * cell, *scale) && _still.board == board &&
                    _still.gridColor == gridColor && _still.placed == game.placed() &&
                    _still.loose == game.loosePieces() && _still.lifted == lifted &&
                    _still.hints == painter.renderHints() && !_still.made.image.isNull();
  if (!fits) {
    // The board and every loose piece's box, which may reach past the board.
    QRectF area(QPointF(0, 0), board);
    for (const QPointF& at : game.loosePieces())
      area |= QRectF(at * cell, QSizeF(1.5 * cell, 1.5 * cell));
    area.adjust(-2, -2, 2, 2);
    const QPoint first(int(std::floor(area.left() * *scale)), int(std::floor(area.top() * *scale)));
    const QPoint last(int(std::ceil(area.right() * *scale)),
                      int(std::ceil(area.bottom() * *scale)));
    // Built in a local first and stored in _still only when complete.
    Made made;
    made.origin = QPointF(first) / *scale;
    made.image = QImage(QSize(last.x() - first.x(), last.y() - first.y()),
                        QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(*scale);
    made.image.fill(Qt::transparent);
    {
      // The inner block ends this painter before the image is moved into _still; a painter must
      // not outlive its hold on the image.
      QPainter still(&made.image);
      still.setRenderHints(painter.renderHints());
      still.translate(-made.origin);
      paintStillBoard(still, board, picture, game, gridColor, lifted, this);
    }
    // The values kept beside the image are those the next call compares.
    _still = {std::move(made),      board, gridColor, game.placed(), game.loosePieces(), lifted,
              painter.renderHints()};
  }
  const QTransform toDevice = painter.deviceTransform();
  const QPointF device = toDevice.map(_still.made.origin);
  const QPointF snapped(std::round(device.x()), std::round(device.y()));
  painter.drawImage(toDevice.inverted().map(snapped), _still.made.image);
  return true;
}

// Takes a board anywhere on the painter; after the translation all positions, the dragged piece's
// centre included, count from the board's top-left corner.
void paintJigsawBoard(QPainter& painter, const QRectF& board, const QImage& picture,
                      const GameJigsawLogic& game, const QColor& gridColor,
                      const std::optional<JigsawDraggedPiece>& dragged, JigsawPieceImages* pieces) {
  const int n = game.gridSize();
  const double cell = board.width() / n, tab = 0.25 * cell;
  const bool lifting = dragged && dragged->piece >= 0 && dragged->piece < game.totalPieces();
  painter.save();
  painter.translate(board.topLeft());
  // -1 matches no piece, so without a valid drag none of the loose pieces is faint.
  const int lifted = lifting ? dragged->piece : -1;
  if (!pieces || !pieces->paintStill(painter, board.size(), picture, game, gridColor, lifted))
    paintStillBoard(painter, board.size(), picture, game, gridColor, lifted, pieces);
  // Drawn last, above everything else. Half the box is 0.75 of a cell: with a cell of 80 and the
  // centre at (200, 120), the box starts at (140, 60).
  if (lifting && !game.isGameOver())
    paintPieceAt(painter, dragged->centre - QPointF(0.75 * cell, 0.75 * cell), picture, game,
                 dragged->piece, cell, tab, pieces);
  painter.restore();
}
