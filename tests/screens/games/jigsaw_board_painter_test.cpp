// The jigsaw's painting: each piece shows its own part of the picture inside its outline and
// nothing outside it, and the board shows the faint guide while unfinished and the whole picture
// when done. Pieces and the still board drawn from their kept images look as the pieces cut anew,
// also after a piece was dropped, placed or let go, and after the board was resized or the
// picture, the colours or the cut changed.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "screens/games/pictures/jigsaw_board_painter.h"

namespace {

QRgb patch(int cell, int hueStart = 0) {
  return QColor::fromHsv((hueStart + cell * 40) % 360, 255, 255).rgba();
}

// A 3 × 3 picture of nine plain colours, one per cell.
QImage ninePatches(int hueStart = 0) {
  QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  for (int i = 0; i < 9; ++i)
    painter.fillRect(QRect((i % 3) * 100, (i / 3) * 100, 100, 100),
                     QColor::fromRgba(patch(i, hueStart)));
  return picture;
}

GameJigsawLogic easyGame(const char* placed, int seed = 777) {
  return GameJigsawLogic::fromJson(
      QStringLiteral(
          R"({"variant":"easy","imageFile":"a.png","seed":%2,"placed":[%1],"trayOrder":[],"wrongDrops":0})")
          .arg(QString::fromLatin1(placed))
          .arg(seed));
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
      if (side.edge == 1) {
        EXPECT_GT(box.pixelColor(side.out).alpha(), 0) << piece;
      }
      if (side.edge == -1) {
        EXPECT_EQ(box.pixelColor(side.in).alpha(), 0) << piece;
      }
      if (side.edge == 0) {
        EXPECT_EQ(box.pixelColor(side.out).alpha(), 0) << piece;
      }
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

// The largest difference of one colour channel between two frames of one size.
int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

TEST(JigsawBoardPainter, KeptPieceImagesShowWhatCuttingAnewShowsAfterEveryChange) {
  // Pieces 0 and 4 placed, 2 loose below the board's middle and 8 loose and dragged.
  GameJigsawLogic first = easyGame("true,false,false,false,true,false,false,false,false");
  first.drop(2, QPointF(1.5, 2.5));
  first.drop(8, QPointF(0.5, 1.5));
  GameJigsawLogic dropped = first;
  dropped.drop(2, QPointF(0.2, 0.3));
  GameJigsawLogic placed = easyGame("true,false,false,false,true,false,false,true,false");
  placed.drop(2, QPointF(1.5, 2.5));
  placed.drop(8, QPointF(0.5, 1.5));
  GameJigsawLogic recut = easyGame("true,false,false,false,true,false,false,false,false", 4321);
  recut.drop(2, QPointF(1.5, 2.5));
  ASSERT_NE(recut.horizontalEdges(), first.horizontalEdges());
  const QImage oneColours = ninePatches(), otherColours = ninePatches(200);
  // One set of images through all the frames, as the play view keeps it.
  const struct {
    const char* change;
    const QImage& picture;
    const GameJigsawLogic& game;
    int side;
    qreal pixelRatio;
    bool dragging = true;
    QColor grid = Qt::black;
  } frames[] = {
      {"first frame", oneColours, first, 300, 1},
      {"the same frame again", oneColours, first, 300, 1},
      {"the dragged piece let go", oneColours, first, 300, 1, false},
      {"a loose piece dropped elsewhere", oneColours, dropped, 300, 1},
      {"a piece placed", oneColours, placed, 300, 1},
      {"another grid colour", oneColours, placed, 300, 1, true, Qt::red},
      {"the board resized", oneColours, first, 240, 1},
      {"another picture", otherColours, first, 240, 1},
      {"another cut", otherColours, recut, 240, 1},
      {"a screen of twice the pixels", otherColours, recut, 240, 2},
  };
  JigsawPieceImages kept;
  for (const auto& frame : frames) {
    const std::optional<JigsawDraggedPiece> dragged =
        frame.dragging && frame.game.loosePieces().contains(8)
            ? std::optional(JigsawDraggedPiece{8, QPointF(0.3, 0.7) * frame.side})
            : std::nullopt;
    const auto paint = [&](JigsawPieceImages* pieces) {
      QImage board(QSize(frame.side, frame.side) * frame.pixelRatio,
                   QImage::Format_ARGB32_Premultiplied);
      board.setDevicePixelRatio(frame.pixelRatio);
      board.fill(Qt::white);
      QPainter painter(&board);
      painter.setRenderHint(QPainter::Antialiasing);
      paintJigsawBoard(painter, QRectF(0, 0, frame.side, frame.side), frame.picture, frame.game,
                       frame.grid, dragged, pieces);
      return board;
    };
    // A faint piece fades as one image rather than layer by layer, and compositing rounds
    // otherwise: some levels along the outlines. A piece of another picture, size or cut is off by
    // far more.
    EXPECT_LE(largestDifference(paint(nullptr), paint(&kept)), 24) << frame.change;
  }
}

}  // namespace
