// The image editor's costly steps: exporting an edited 6000 × 4000 photo, each filter and one tune
// step on a 3000 × 3000 picture, and the memory of 1000 stroke steps. Times are printed in ms and
// as a ratio to a yardstick measured in the same run (filling a 3000 × 3000 picture once); the
// history's memory in MB and as a ratio to one 3000 × 3000 picture.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "widgets/image_editor/image_document.h"

namespace {

using namespace image_editor;

double g_fillYardstickMs = 1.0;
constexpr int kSide = 3000;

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
}
BENCHMARK(BM_TuneStep)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    QImage canvas(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    canvas.fill(Qt::white);
    g_fillYardstickMs = std::max(1e-3, elapsedMs(start));
  }
  std::printf("yardstick: fill of a %dx%d picture %.2f ms\n", kSide, kSide, g_fillYardstickMs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
