// The image editor's costly steps: exporting an edited 6000 × 4000 photo, each filter and one tune
// step on a 3000 × 3000 picture, and the memory of 1000 stroke steps. Times are printed in ms and
// as a ratio to a yardstick measured in the same run (filling a 3000 × 3000 picture once); the
// history's memory in MB and as a ratio to one 3000 × 3000 picture.
// What a user feels of a tune slider: each step while it is dragged previews the edited picture at
// the size of a screen (1000 px on its longer side), as the editor's canvas does, which must fit in
// one frame of 60 Hz; the full picture follows once the slider is released, off the UI thread
// (the full step above).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "widgets/image_editor/image_document.h"

namespace {

using namespace image_editor;

double g_fillYardstickMs = 1.0;
constexpr int kSide = 3000;
constexpr int kScreenSide = 1000;
constexpr double kFrameMs = 1000.0 / 60;
double g_previewStepMs = 0;
double g_fullStepMs = 0;

QImage photo(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(30, 120, 200));
  gradient.setColorAt(1, QColor(220, 180, 40));
  painter.fillRect(image.rect(), gradient);
  return image;
}

double elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void reportMs(benchmark::State& state, double totalMs) {
  const double ms = totalMs / static_cast<double>(state.iterations());
  state.counters["ms"] = ms;
  state.counters["x_yardstick"] = ms / g_fillYardstickMs;
}

void BM_ExportEditedPhoto(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.png"));
  photo({6000, 4000}).save(path);
  QString error;
  ImageDocument doc = *ImageDocument::open(path, &error);
  Stroke stroke;
  stroke.points = {{0.1, 0.1}, {0.5, 0.6}, {0.9, 0.2}};
  doc.apply(AddStroke{stroke});
  doc.apply(SetFilter{5});
  Layer text;
  text.text = QStringLiteral("Tábor 2026");
  doc.apply(AddLayer{text});
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(doc.exportJpeg());
    total += elapsedMs(start);
  }
  reportMs(state, total);
}
BENCHMARK(BM_ExportEditedPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Filter(benchmark::State& state) {
  const QImage source = photo({kSide, kSide});
  const int index = static_cast<int>(state.range(0));
  state.SetLabel(filterNames().value(index - 1).toStdString());
  double total = 0;
  for (auto _ : state) {
    QImage image = source.copy();
    const auto start = std::chrono::steady_clock::now();
    applyFilter(image, index);
    total += elapsedMs(start);
  }
  reportMs(state, total);
}
BENCHMARK(BM_Filter)->DenseRange(1, 42)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TuneStep(benchmark::State& state) {
  const QImage source = photo({kSide, kSide});
  TuneValues values{};
  values[static_cast<int>(TuneSlider::brightness)] = 0.2;
  values[static_cast<int>(TuneSlider::sharpness)] = 0.3;
  double total = 0;
  for (auto _ : state) {
    QImage image = source.copy();
    const auto start = std::chrono::steady_clock::now();
    applyTune(image, values);
    total += elapsedMs(start);
  }
  reportMs(state, total);
  g_fullStepMs = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TuneStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// One step of a dragged slider as the canvas takes it: the document with the slider's value as
// its pending tune, rendered at the screen's size. The document has a stroke and a text layer, so
// that what lies above the tuned picture is drawn too.
void BM_TunePreviewStep(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.png"));
  photo({kSide, kSide}).save(path);
  QString error;
  ImageDocument doc = *ImageDocument::open(path, &error);
  Stroke stroke;
  stroke.points = {{0.1, 0.1}, {0.5, 0.6}, {0.9, 0.2}};
  doc.apply(AddStroke{stroke});
  Layer text;
  text.text = QStringLiteral("Tábor 2026");
  doc.apply(AddLayer{text});
  const double scale = double(kScreenSide) / kSide;
  // The canvas has shown the picture before the tool opened.
  benchmark::DoNotOptimize(doc.render(scale));
  TuneValues values{};
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    values[static_cast<int>(TuneSlider::brightness)] = 0.2 + 0.01 * (step % 50);
    values[static_cast<int>(TuneSlider::sharpness)] = 0.3;
    ++step;
    const auto start = std::chrono::steady_clock::now();
    ImageDocument preview = doc;
    preview.apply(SetTune{values});
    benchmark::DoNotOptimize(preview.render(scale));
    total += elapsedMs(start);
  }
  reportMs(state, total);
  g_previewStepMs = total / static_cast<double>(state.iterations());
  state.counters["frames_60hz"] = g_previewStepMs / kFrameMs;
}
BENCHMARK(BM_TunePreviewStep)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ThousandStrokeSteps(benchmark::State& state) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    ImageDocument doc = ImageDocument::blank({kSide, kSide});
    for (int i = 0; i < kHistoryLimit; ++i) {
      Stroke stroke;
      for (int p = 0; p < 50; ++p) stroke.points << QPointF(p / 50.0, i / 1000.0);
      doc.apply(AddStroke{stroke});
    }
    bytes = doc.historyBytes();
  }
  const double picture = double(kSide) * kSide * 4;
  state.counters["MB"] = bytes / 1e6;
  state.counters["x_one_picture"] = bytes / picture;
}
BENCHMARK(BM_ThousandStrokeSteps)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  {
    // The median of five fills of a new picture each: one alone is at the mercy of a
    // neighbour's burst.
    std::vector<double> fills;
    for (int i = 0; i < 5; ++i) {
      QImage canvas(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
      const auto start = std::chrono::steady_clock::now();
      canvas.fill(Qt::white);
      fills.push_back(elapsedMs(start));
    }
    std::sort(fills.begin(), fills.end());
    g_fillYardstickMs = std::max(1e-3, fills[2]);
  }
  std::printf("yardstick: fill of a %dx%d picture %.2f ms\n", kSide, kSide, g_fillYardstickMs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_previewStepMs > 0)
    std::printf(
        "tune slider: a step while dragging %.2f ms at %d px, %.2f frames of 60 Hz (aim at most "
        "1); the full step at %dx%d %.1f ms (x%.2f of the yardstick), off the UI thread\n",
        g_previewStepMs, kScreenSide, g_previewStepMs / kFrameMs, kSide, kSide, g_fullStepMs,
        g_fullStepMs / g_fillYardstickMs);
  return 0;
}
