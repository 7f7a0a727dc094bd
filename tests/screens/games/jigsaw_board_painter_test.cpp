// The jigsaw's painting: each piece shows its own part of the picture inside its outline and
// nothing outside it, and the board shows the faint guide while unfinished and the whole picture
// when done.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "screens/games/pictures/jigsaw_board_painter.h"

namespace {

QRgb patch(int cell) { return QColor::fromHsv(cell * 40, 255, 255).rgba(); }

// A 3 × 3 picture of nine plain colours, one per cell.
QImage ninePatches() {
  QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  for (int i = 0; i < 9; ++i)
    painter.fillRect(QRect((i % 3) * 100, (i / 3) * 100, 100, 100), QColor::fromRgba(patch(i)));
  return picture;
}

GameJigsawLogic easyGame(const char* placed) {
  return GameJigsawLogic::fromJson(
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":777,"placed":[%1],"trayOrder":[],"wrongDrops":0})")
          .arg(QString::fromLatin1(placed)));
}

TEST(JigsawBoardPainter, APieceShowsItsOwnPartInsideItsOutlineOnly) {
  const QImage picture = ninePatches();
  const GameJigsawLogic game = easyGame("false,false,false,false,false,false,false,false,false");
  const double cell = 80, tab = 20;
  for (int piece = 0; piece < 9; ++piece) {
    QImage box(120, 120, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    {
      QPainter painter(&box);
      paintJigsawPiece(painter, picture, game, piece, cell, tab);
    }
    // The cell's centre shows the piece's own patch; the box's corners lie outside every outline.
    EXPECT_EQ(box.pixel(60, 60), patch(piece)) << piece;
    for (QPoint corner : {QPoint(2, 2), QPoint(117, 2), QPoint(2, 117), QPoint(117, 117)})
      EXPECT_EQ(box.pixelColor(corner).alpha(), 0) << piece;
    // A knob reaches out of the cell, a socket leaves it uncovered.
    const int r = piece / 3, c = piece % 3;
    const struct {
      int edge;
      QPoint out, in;
    } sides[] = {{game.topEdge(r, c), {60, 12}, {60, 28}},
                 {game.rightEdge(r, c), {108, 60}, {92, 60}},
                 {game.bottomEdge(r, c), {60, 108}, {60, 92}},
                 {game.leftEdge(r, c), {12, 60}, {28, 60}}};
    for (const auto& side : sides) {
      if (side.edge == 1) EXPECT_GT(box.pixelColor(side.out).alpha(), 0) << piece;
      if (side.edge == -1) EXPECT_EQ(box.pixelColor(side.in).alpha(), 0) << piece;
      if (side.edge == 0) EXPECT_EQ(box.pixelColor(side.out).alpha(), 0) << piece;
    }
  }
}

TEST(JigsawBoardPainter, TheBoardShowsAFaintGuideUntilEveryPieceIsPlaced) {
  const QImage picture = ninePatches();
  const auto frame = [&](const GameJigsawLogic& game) {
    QImage board(300, 300, QImage::Format_ARGB32_Premultiplied);
    board.fill(Qt::white);
    QPainter painter(&board);
    paintJigsawBoard(painter, QRectF(0, 0, 300, 300), picture, game, Qt::black);
    return board;
  };
  const QImage unfinished = frame(easyGame("true,false,false,false,false,false,false,false,false"));
  // Placed piece 0 at full strength, the empty cell 8 only faintly.
  EXPECT_EQ(unfinished.pixel(50, 50), patch(0));
  const QColor faint = unfinished.pixelColor(250, 250);
  EXPECT_NE(faint.rgba(), patch(8));
  EXPECT_GT(faint.red() + faint.green() + faint.blue(), 3 * 200);
  const QImage done = frame(easyGame("true,true,true,true,true,true,true,true,true"));
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(done.pixel((i % 3) * 100 + 50, (i / 3) * 100 + 50), patch(i));
}

}  // namespace
