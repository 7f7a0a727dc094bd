#include "screens/games/pictures/jigsaw_board_painter.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"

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

void paintJigsawPiece(QPainter& painter, const QImage& picture, const GameJigsawLogic& game,
                      int piece, double cell, double tab) {
  const int n = game.gridSize();
  const int row = piece / n, column = piece % n;
  painter.save();
  painter.translate(tab, tab);
  const QPainterPath path = jigsawPiecePainterPath(game, column, row, tab, cell);
  painter.setRenderHint(QPainter::Antialiasing);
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

void paintJigsawBoard(QPainter& painter, const QRectF& board, const QImage& picture,
                      const GameJigsawLogic& game, const QColor& gridColor,
                      const std::optional<JigsawDraggedPiece>& dragged) {
  const int n = game.gridSize();
  const double cell = board.width() / n, tab = 0.25 * cell;
  painter.save();
  painter.translate(board.topLeft());
  const bool complete = game.isGameOver();
  painter.setOpacity(complete ? 1.0 : 0.15);
  painter.drawImage(QRectF(0, 0, board.width(), board.height()), picture);
  painter.setOpacity(1.0);
  if (!complete) {
    painter.setPen(QPen(gridColor, 0.5));
    for (int i = 1; i < n; ++i) {
      painter.drawLine(QPointF(i * board.width() / n, 0),
                       QPointF(i * board.width() / n, board.height()));
      painter.drawLine(QPointF(0, i * board.height() / n),
                       QPointF(board.width(), i * board.height() / n));
    }
    const auto pieceAt = [&](int piece, QPointF topLeft) {
      painter.save();
      painter.translate(topLeft);
      paintJigsawPiece(painter, picture, game, piece, cell, tab);
      painter.restore();
    };
    for (int piece = 0; piece < game.totalPieces(); ++piece)
      if (game.placed()[piece])
        pieceAt(piece, QPointF((piece % n) * cell - tab, (piece / n) * cell - tab));
    // A loose piece being dragged stays faint where it lay.
    for (auto it = game.loosePieces().constBegin(); it != game.loosePieces().constEnd(); ++it) {
      painter.setOpacity(dragged && dragged->piece == it.key() ? 0.3 : 1.0);
      pieceAt(it.key(), it.value() * cell);
    }
    painter.setOpacity(1.0);
    if (dragged && dragged->piece >= 0 && dragged->piece < game.totalPieces())
      pieceAt(dragged->piece, dragged->centre - QPointF(0.75 * cell, 0.75 * cell));
  }
  painter.restore();
}
