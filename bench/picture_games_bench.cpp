// The jigsaw's board: one frame at 1000 px of a 5 × 5 puzzle with 24 pieces placed and the last one
// dragged over it, in ms per frame and as a ratio to a yardstick measured in the same run (drawing
// the whole picture once into the same frame), so runs on other machines compare. The pieces come
// from images kept across frames, as the play view keeps them (cut in the first frame), and so
// does the board lying still under the dragged piece (painted in the first frame, again only when
// a piece is dropped or picked up); the aim is at most 3.
// Pixel reveal's blur: the eight phases of one hard round (σ 40 down to sharp) worked out on a
// 512 px picture, in ms and as a ratio to painting that picture unblurred eight times; this work
// runs on a worker ahead of the phases (PictureBlurCache). What the window feels of it: a frame
// painted during a blur phase (the phase asked of the cache and drawn as the view draws it) as a
// ratio to painting the unblurred picture (aim at most 2), and the time from the decoded picture
// to the first blurred image the view can paint, in frames of 60 Hz (aim at most one), and to
// the whole round's phases.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cstdio>

#include "game_logic/arcade/jigsaw/jigsaw_logic.h"
#include "game_logic/arcade/pixel_reveal/pixel_reveal_logic.h"
#include "screens/games/pictures/jigsaw_board_painter.h"
#include "screens/games/pictures/picture_blur.h"
#include "screens/games/pictures/picture_blur_cache.h"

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
double g_jigsawFrameMs = 0;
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
  JigsawPieceImages pieces;
  const auto paint = [&] {
    frame.fill(Qt::white);
    QPainter painter(&frame);
    paintJigsawBoard(painter, QRectF(0, 0, kBoard, kBoard), picture, game, Qt::gray, dragged,
                     &pieces);
  };
  paint();
  for (auto _ : state) paint();
  const double ms = milliseconds(paint, 10);
  state.counters["ms_per_frame"] = ms;
  state.counters["x_yardstick"] = ms / g_pictureYardstickMs;
  g_jigsawFrameMs = ms;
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

QList<double> hardRoundSigmas() {
  QList<double> sigmas;
  for (int phase = 0; phase < kPhases; ++phase)
    sigmas << GamePixelRevealLogic::blurOf(PixelRevealVariant::hard, phase);
  return sigmas;
}

void BM_PixelRevealPhaseFrames(benchmark::State& state) {
  const QImage picture = revealPicture();
  const QSize pixels(kRevealPicture, kRevealPicture);
  double firstMs = 0, allMs = 0;
  for (auto _ : state) {
    // A cache per round: the picture has just decoded.
    PictureBlurCache cache;
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&cache, &PictureBlurCache::ready, &loop, [&] {
      if (firstMs == 0) firstMs = double(timer.nsecsElapsed()) / 1e6;
      if (!cache.isWorking()) loop.quit();
    });
    QObject::connect(&cache, &PictureBlurCache::ready, &loop, [&] {
      bool all = true;
      for (double sigma : hardRoundSigmas())
        all = all && cache.isReady(QStringLiteral("a"), pixels, sigma);
      if (all) loop.quit();
    });
    firstMs = 0;
    timer.start();
    cache.prepare(QStringLiteral("a"), picture, pixels, hardRoundSigmas());
    loop.exec();
    allMs = double(timer.nsecsElapsed()) / 1e6;
    QImage frame(kRevealPicture, kRevealPicture, QImage::Format_ARGB32_Premultiplied);
    // One phase's frame as the view paints it: rounded, from what the cache holds.
    const auto paint = [&](int phase) {
      frame.fill(Qt::white);
      QPainter p(&frame);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(frame.rect()), 12, 12);
      p.setClipPath(clip);
      p.drawImage(QRectF(frame.rect()),
                  cache.phase(QStringLiteral("a"), pixels, hardRoundSigmas()[phase]));
    };
    const double frameMs = milliseconds(
                               [&] {
                                 for (int phase = 0; phase < kPhases - 1; ++phase) paint(phase);
                               },
                               20) /
                           (kPhases - 1);
    // The yardstick: the same view painting the picture unblurred (the last phase, sharp).
    const double sharpMs = milliseconds([&] { paint(kPhases - 1); }, 20 * (kPhases - 1));
    state.counters["frame_ms"] = frameMs;
    state.counters["x_unblurred"] = frameMs / sharpMs;
  }
  state.counters["first_ms"] = firstMs;
  state.counters["first_frames"] = firstMs / (1000.0 / 60);
  state.counters["round_ms"] = allMs;
  std::printf(
      "pixel reveal: a frame during a blur phase x%.2f of the view painting it unblurred (aim 2); "
      "first blurred image %.2f ms after the decode, %.2f frames of 60 Hz (aim 1); the round's "
      "phases all ready after %.1f ms\n",
      state.counters["x_unblurred"].value, firstMs, firstMs / (1000.0 / 60), allMs);
}

BENCHMARK(BM_PixelRevealPhaseFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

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
  if (g_jigsawFrameMs > 0)
    std::printf(
        "jigsaw: a frame with 24 pieces placed and one dragged %.3f ms, x%.2f of drawing the "
        "picture (aim at most 3)\n",
        g_jigsawFrameMs, g_jigsawFrameMs / g_pictureYardstickMs);
  return 0;
}
