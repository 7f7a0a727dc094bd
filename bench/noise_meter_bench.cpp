// The noise meter's work per microphone chunk and per frame. One 1024-sample chunk in waterfall
// mode (level, window, transform, bands and a new row) as a ratio to a bare 1024-point real
// transform of the same library; one waterfall frame (200 rows of 32 cells) and one spectrum
// frame at 800 × 480 as ratios to drawing one 32 × 200 image scaled to the same area. The aims:
// a chunk within 3× its transform, each frame within 3× the image.

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "game_logic/arcade/frame_ticker.h"
#include "platform/audio/fake_pcm_source.h"
#include "platform/audio/pcm_source.h"
#include "providers/noise_meter/noise_meter_provider.h"
#include "utils/spawn.h"
#include "widgets/field_tools/noise_meter_views.h"

namespace {

constexpr int kPoints = NoiseMeterProvider::kTransformSize;
const QSize kFrame(800, 480);

template <class F>
double microseconds(F&& work, int repeats) {
  for (int i = 0; i < repeats / 10 + 1; ++i) work();  // warm
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / repeats;
}

// Room sound: a few tones over noise, so that every band has a value of its own.
QList<qint16> roomSound(int samples) {
  QList<qint16> out;
  quint32 seed = 7;
  for (int i = 0; i < samples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = i / 44100.0;
    const double v = 0.3 * std::sin(2 * std::numbers::pi * 220 * t) +
                     0.1 * std::sin(2 * std::numbers::pi * 3100 * t) +
                     0.05 * (double(seed >> 8) / double(1 << 24) - 0.5);
    out << qint16(v * 32767);
  }
  return out;
}

struct Bench {
  Bench() {
    auto owned = std::make_unique<FakePcmSource>();
    microphone = owned.get();
    meter = std::make_unique<NoiseMeterProvider>(std::move(owned));
    spawn(meter->start(), QStringLiteral("bench start"));  // the fake answers at once
    meter->setDisplayMode(DisplayMode::waterfall);
    chunk = pcmBytes(roomSound(kPoints));
    for (int i = 0; i < NoiseMeterProvider::kWaterfallLength; ++i) microphone->send(chunk);

    config = kiss_fftr_alloc(kPoints, 0, nullptr, nullptr);
    samples.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) samples[i] = float(std::sin(i * 0.1));
    bins.resize(kPoints / 2 + 1);

    waterfall.resize(kFrame);
    waterfall.setRows(meter->waterfallRows());
    spectrum.resize(kFrame);
    spectrum.setBands(meter->bands());
    for (int i = 0; i < 3; ++i) ticker->advance(16'000);  // the peaks placed
    image = QImage(32, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 32; ++x)
        image.setPixelColor(x, y, heatColor(meter->waterfallRows()[y][x]));
    }
    frame = QImage(kFrame, QImage::Format_ARGB32_Premultiplied);
  }
  ~Bench() { std::free(config); }

  void transform() {
    kiss_fftr(config, samples.data(), bins.data());
    benchmark::DoNotOptimize(bins.data());
  }
  void processChunk() { microphone->send(chunk); }
  void drawImage() {
    QPainter painter(&frame);
    painter.drawImage(QRect(QPoint(0, 0), kFrame), image);
  }
  // A frame as it comes while listening: a spectrum more at the top, the oldest gone.
  void drawWaterfall() {
    QList<QList<double>> rows = waterfall.rows();
    rows.prepend(rows.takeLast());
    waterfall.setRows(rows);
    waterfall.render(&frame);
  }
  void drawSpectrum() { spectrum.render(&frame); }

  FakePcmSource* microphone = nullptr;
  std::unique_ptr<NoiseMeterProvider> meter;
  QByteArray chunk;
  kiss_fftr_cfg config = nullptr;
  std::vector<float> samples;
  std::vector<kiss_fft_cpx> bins;
  WaterfallPainter waterfall;
  ManualFrameTicker* ticker = new ManualFrameTicker;
  SpectrumBars spectrum{std::unique_ptr<FrameTicker>(ticker)};
  QImage image;
  QImage frame;
};

Bench* g_bench = nullptr;
double g_transformUs = 0;
double g_imageUs = 0;

void BM_ChunkInWaterfallMode(benchmark::State& state) {
  for (auto _ : state) g_bench->processChunk();
  const double us = microseconds([] { g_bench->processChunk(); }, 5000);
  state.counters["us_per_chunk"] = us;
  state.counters["x_transform"] = us / g_transformUs;
}

void BM_WaterfallFrame(benchmark::State& state) {
  for (auto _ : state) g_bench->drawWaterfall();
  const double us = microseconds([] { g_bench->drawWaterfall(); }, 200);
  state.counters["us_per_frame"] = us;
  state.counters["x_image"] = us / g_imageUs;
}

void BM_SpectrumFrame(benchmark::State& state) {
  for (auto _ : state) g_bench->drawSpectrum();
  const double us = microseconds([] { g_bench->drawSpectrum(); }, 500);
  state.counters["us_per_frame"] = us;
  state.counters["x_image"] = us / g_imageUs;
}

BENCHMARK(BM_ChunkInWaterfallMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterfallFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Bench bench;
  g_bench = &bench;
  g_transformUs = microseconds([&bench] { bench.transform(); }, 20000);
  g_imageUs = microseconds([&bench] { bench.drawImage(); }, 500);
  std::printf(
      "yardsticks: a bare %d-point kiss_fftr %.2f us; a 32x200 image drawn at %dx%d %.1f us\n",
      kPoints, g_transformUs, kFrame.width(), kFrame.height(), g_imageUs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
