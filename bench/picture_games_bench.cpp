// The jigsaw's board: one frame at 1000 px of a 5 × 5 puzzle with 24 pieces placed and the last one
// dragged over it, in ms per frame and as a ratio to a yardstick measured in the same run (drawing
// the whole picture once into the same frame), so runs on other machines compare.
// Pixel reveal's blur: the eight phases of one hard round (σ 40 down to sharp) worked out on a
// 512 px picture, in ms and as a ratio to painting that picture unblurred eight times.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"
#include "screens/games/pictures/jigsaw_board_painter.h"
#include "screens/games/pictures/picture_blur.h"

namespace {

constexpr int kBoard = 1000;
constexpr int kRevealPicture = 512;
constexpr int kPhases = 8;

template <class F>
double milliseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / repeats;
}

QImage photoLikePicture() {
  QImage picture(800, 800, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixelColor(x, y, QColor((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
  return picture;
}

double g_pictureYardstickMs = 0;
double g_revealYardstickMs = 0;

void BM_JigsawBoardFrame(benchmark::State& state) {
  const QImage picture = photoLikePicture();
  QString placed;
  for (int i = 0; i < 25; ++i) placed += i < 24 ? QStringLiteral("true,") : QStringLiteral("false");
  const GameJigsawLogic game = GameJigsawLogic::fromJson(
      QStringLiteral(
          R"({"variant":"hard","imageFile":"a.png","seed":4242,"placed":[%1],"trayOrder":[24],"wrongDrops":0})")
          .arg(placed));
  QImage frame(kBoard, kBoard, QImage::Format_ARGB32_Premultiplied);
  const JigsawDraggedPiece dragged{24, QPointF(kBoard * 0.6, kBoard * 0.55)};
  const auto paint = [&] {
    frame.fill(Qt::white);
    QPainter painter(&frame);
    paintJigsawBoard(painter, QRectF(0, 0, kBoard, kBoard), picture, game, Qt::gray, dragged);
  };
  paint();
  for (auto _ : state) paint();
  const double ms = milliseconds(paint, 10);
  state.counters["ms_per_frame"] = ms;
  state.counters["x_yardstick"] = ms / g_pictureYardstickMs;
}

BENCHMARK(BM_JigsawBoardFrame)->Unit(benchmark::kMillisecond);

QImage revealPicture() {
  return photoLikePicture().scaled(kRevealPicture, kRevealPicture, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
}

void paintRevealPictureEightTimes(const QImage& picture, QImage& frame) {
  for (int phase = 0; phase < kPhases; ++phase) {
    frame.fill(Qt::white);
    QPainter painter(&frame);
    painter.drawImage(QRectF(0, 0, kRevealPicture, kRevealPicture), picture);
  }
}

void BM_PixelRevealRoundBlur(benchmark::State& state) {
  const QImage picture = revealPicture();
  const auto round = [&] {
    for (int phase = 0; phase < kPhases; ++phase)
      benchmark::DoNotOptimize(
          gaussianBlurred(picture, GamePixelRevealLogic::blurOf(PixelRevealVariant::hard, phase)));
  };
  for (auto _ : state) round();
  const double ms = milliseconds(round, 2);
  state.counters["ms_per_round"] = ms;
  state.counters["x_yardstick"] = ms / g_revealYardstickMs;
}

BENCHMARK(BM_PixelRevealRoundBlur)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QImage picture = photoLikePicture();
  QImage frame(kBoard, kBoard, QImage::Format_ARGB32_Premultiplied);
  g_pictureYardstickMs = milliseconds(
      [&] {
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.drawImage(QRectF(0, 0, kBoard, kBoard), picture);
      },
      20);
  std::printf("yardstick: drawing the %dx%d picture into a %d px frame %.3f ms\n", picture.width(),
              picture.height(), kBoard, g_pictureYardstickMs);
  const QImage reveal = revealPicture();
  QImage revealFrame(kRevealPicture, kRevealPicture, QImage::Format_ARGB32_Premultiplied);
  g_revealYardstickMs =
      milliseconds([&] { paintRevealPictureEightTimes(reveal, revealFrame); }, 20);
  std::printf("yardstick: painting the %d px picture unblurred %d times %.3f ms\n", kRevealPicture,
              kPhases, g_revealYardstickMs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
