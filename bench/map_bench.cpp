// The explorer map at 1280 × 800 offscreen over tiles the view already holds, with explored cells
// filled under the fog (one polygon with a hole per cell):
// - a pan frame (a 40-px drag, then the paint) as a ratio to a yardstick measured in the same run
//   that paints the same tiles and one window-sized translucent picture, the least a fogged frame
//   costs (aim: at most 2);
// - a frame right after a wheel notch, with 5,000 and with 50,000 cells, as a ratio to a pan frame
//   of an empty map measured in the same run (aim: at most 2);
// - a tile stored into the full tile cache (5,000 entries, the oldest evicted) as a ratio to a bare
//   QSaveFile write of the same bytes into the same folder (aim: at most 2).
// After the table, one line per figure says whether its aim is met.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/image_cache/image_cache.h"
#include "widgets/map/map_view.h"

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kCells = 5000;  // the pan's scene
constexpr geo::LatLng kCenter{50.08, 14.42};

// The ratios of the last run of each benchmark, for the aim lines after the table.
struct Aim {
  QString what;
  double ratio = 0;
  double most = 0;
};
QList<Aim>& aims() {
  static QList<Aim> all;
  return all;
}
void record(const QString& what, double ratio, double most) {
  for (Aim& aim : aims()) {
    if (aim.what != what) continue;
    aim.ratio = ratio;
    return;
  }
  aims() << Aim{what, ratio, most};
}

template <class F>
double milliseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / repeats;
}

// Tiles the view holds after their first load: answered at once from memory, each tile its own
// picture (as on a real map, where a frame reads as many tiles as it shows, not two over again).
class MemoryTiles : public TileProvider {
 public:
  QCoro::Task<QImage> image(QUrl url, QString) override {
    const QString path = url.path();
    auto found = tiles.find(path);
    if (found == tiles.end()) found = tiles.insert(path, paintedTile(qHash(path)));
    // A copy: a co_return of the held image itself would move it out (the task's promise takes
    // any lvalue it is given by moving), and the next frame would find the tile gone.
    const QImage tile = *found;
    co_return tile;
  }
  static QImage paintedTile(size_t seed) {
    QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
    tile.fill(seed % 2 ? QColor(0xF2, 0xEF, 0xE9) : QColor(0xE8, 0xE4, 0xD8));
    QPainter p(&tile);
    p.setPen(QPen(QColor(0xAA, 0xAA, 0xAA), 3));
    p.drawLine(0, int(seed % 200), 256, int(seed / 7 % 200));
    p.drawLine(int(seed / 13 % 200), 0, int(seed / 17 % 200), 256);
    return tile;
  }
  QHash<QString, QImage> tiles;
};

QList<geo::LatLng> hexagon(geo::LatLng c) {
  QList<geo::LatLng> ring;
  for (int k = 0; k < 6; ++k) {
    const double a = M_PI / 3 * k;
    ring.append({c.lat + 0.00033 * std::sin(a), c.lng + 0.00052 * std::cos(a)});
  }
  return ring;
}

struct Scene {
  QList<MapPolygon> cells;
  MapPolygon fog;
};

Scene exploredScene(int cells) {
  Scene scene;
  scene.fog.points = {{85, -180}, {85, 180}, {-85, 180}, {-85, -180}};
  scene.fog.fill = QColor(0, 0, 0, 178);
  const int side = int(std::ceil(std::sqrt(double(cells))));
  for (int i = 0; i < cells; ++i) {
    const int row = i / side, column = i % side;
    const geo::LatLng c{kCenter.lat + (row - side / 2) * 0.0006,
                        kCenter.lng + (column - side / 2) * 0.00095 + (row % 2) * 0.000475};
    MapPolygon cell;
    cell.points = hexagon(c);
    cell.fill = QColor(0x4C, 0xAF, 0x50, 140);
    scene.cells << cell;
    scene.fog.holes << cell.points;
  }
  return scene;
}

MapTileLayer memoryLayer() {
  MapTileLayer layer;
  layer.key = QStringLiteral("osm");
  layer.source.base = QStringLiteral("http://tiles.bench");
  layer.source.path = QStringLiteral("/{z}/{x}/{y}.png");
  layer.provider = std::make_shared<MemoryTiles>();
  return layer;
}

void settle(MapView& map, QImage& frame) {
  map.render(&frame);
  while (map.pendingTiles() > 0) QCoreApplication::processEvents();
  map.render(&frame);
}

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held, quint64 ms) {
  QMouseEvent event(type, at, w->mapToGlobal(at),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                    Qt::NoModifier);
  event.setTimestamp(ms);
  QApplication::sendEvent(w, &event);
}

// The window at zoom 15 over the cells, every tile in view held.
void showExploredArea(MapView& map, QImage& frame, int cells = kCells) {
  const Scene scene = exploredScene(cells);
  map.resize(kWindow);
  map.moveTo(kCenter, 15);
  map.setTileLayers({memoryLayer()});
  QList<MapPolygon> polygons = scene.cells;
  polygons << scene.fog;
  map.setPolygons(polygons);
  settle(map, frame);
}

// The median of a few rounds: the machine is shared, so each figure and its yardstick are taken in
// alternating rounds and compared by their medians.
double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The yardstick: the same tiles and one window-sized translucent picture.
struct Yardstick {
  MapView map;
  QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
  QImage translucent{kWindow, QImage::Format_ARGB32_Premultiplied};
  Yardstick() {
    map.resize(kWindow);
    map.moveTo(kCenter, 15);
    map.setTileLayers({memoryLayer()});
    settle(map, frame);
    translucent.fill(QColor(0, 0, 0, 178));
  }
  void paint() {
    map.render(&frame);
    QPainter p(&frame);
    p.drawImage(0, 0, translucent);
  }
};

constexpr int kRounds = 9;
constexpr int kFramesPerRound = 30;
// A notch is timed over its two frames only (in and back out), well under a millisecond: one
// interruption of so short a sample moves a median of nine by a tenth of its value, so the notch
// takes more rounds. Each still follows thirty pans of another map, as a notch follows a pan.
constexpr int kNotchRounds = 31;

void BM_MapPanFrame(benchmark::State& state) {
  Yardstick yardstick;
  MapView map;
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  showExploredArea(map, frame);
  quint64 ms = 1000;
  QPointF at(200, 400);
  mouse(&map, QEvent::MouseButtonPress, at, Qt::LeftButton, ms);
  int step = 0;
  // Back and forth over 30 drags, so the pan stays over the cells; each frame 40 px on.
  const auto frameOfPan = [&] {
    const double dx = (step++ / 30) % 2 == 0 ? 40 : -40;
    at += QPointF(dx, 0);
    ms += 16;
    mouse(&map, QEvent::MouseMove, at, Qt::LeftButton, ms);
    map.render(&frame);
  };
  for (auto _ : state) frameOfPan();
  QList<double> pans, sticks;
  for (int round = 0; round < kRounds; ++round) {
    sticks << milliseconds([&] { yardstick.paint(); }, kFramesPerRound);
    pans << milliseconds(frameOfPan, kFramesPerRound);
  }
  mouse(&map, QEvent::MouseButtonRelease, at, Qt::NoButton, ms + 500);
  state.counters["ms_per_frame"] = median(pans);
  state.counters["yardstick_ms"] = median(sticks);
  state.counters["x_yardstick"] = median(pans) / median(sticks);
  record(QStringLiteral("pan frame over 5,000 cells, x yardstick"), median(pans) / median(sticks),
         2);
}
BENCHMARK(BM_MapPanFrame)->Unit(benchmark::kMillisecond);

// A pan frame of the map without cells and fog: the zoom's yardstick.
struct EmptyPan {
  MapView map;
  QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
  QPointF at{200, 400};
  quint64 ms = 1000;
  int step = 0;
  EmptyPan() {
    map.resize(kWindow);
    map.moveTo(kCenter, 15);
    map.setTileLayers({memoryLayer()});
    settle(map, frame);
    mouse(&map, QEvent::MouseButtonPress, at, Qt::LeftButton, ms);
  }
  ~EmptyPan() { mouse(&map, QEvent::MouseButtonRelease, at, Qt::NoButton, ms + 500); }
  void paint() {
    at += QPointF((step++ / 30) % 2 == 0 ? 40 : -40, 0);
    ms += 16;
    mouse(&map, QEvent::MouseMove, at, Qt::LeftButton, ms);
    map.render(&frame);
  }
};

void BM_MapFrameAfterZoom(benchmark::State& state) {
  MapView map;
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  showExploredArea(map, frame, int(state.range(0)));
  int step = 0;
  const auto frameAfterZoom = [&] {
    // In and out by a wheel notch at the middle; the tiles of both zooms are held after the first.
    const int notch = step++ % 2 == 0 ? 120 : -120;
    const QPointF middle(640, 400);
    QWheelEvent wheel(middle, map.mapToGlobal(middle), {}, {0, notch}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    map.render(&frame);
    while (map.pendingTiles() > 0) QCoreApplication::processEvents();
  };
  frameAfterZoom();
  frameAfterZoom();
  for (auto _ : state) frameAfterZoom();
  EmptyPan empty;
  QList<double> zooms, pans;
  for (int round = 0; round < kNotchRounds; ++round) {
    pans << milliseconds([&] { empty.paint(); }, kFramesPerRound);
    zooms << milliseconds(frameAfterZoom, 2);
  }
  state.counters["ms_per_frame"] = median(zooms);
  state.counters["empty_pan_ms"] = median(pans);
  state.counters["x_empty_pan"] = median(zooms) / median(pans);
  record(QStringLiteral("frame after a wheel notch, %L1 cells, x empty pan").arg(state.range(0)),
         median(zooms) / median(pans), 2);
}
BENCHMARK(BM_MapFrameAfterZoom)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(50000);

QByteArray tileBytes() {
  QImage tile(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      tile.setPixelColor(x, y, QColor((x * 7 + y) % 256, (y * 3) % 256, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}

QUrl tileUrl(int i) {
  return QUrl(QStringLiteral("https://tiles.bench/15/%1/%2.png").arg(i / 200).arg(i % 200));
}

void BM_TileStoreIntoFullCache(benchmark::State& state) {
  QTemporaryDir dir;
  const QByteArray bytes = tileBytes();
  ImageCacheOptions options;
  options.directory = dir.path() + QStringLiteral("/explorerMapTilesCache");
  options.maxEntries = 5000;
  ImageCache cache(options);
  for (int i = 0; i < 5000; ++i) cache.store(tileUrl(i), bytes);
  int next = 5000;
  const auto store = [&] { benchmark::DoNotOptimize(cache.store(tileUrl(next++), bytes)); };
  for (auto _ : state) store();
  // The yardstick: the same bytes written with a bare QSaveFile into the same folder.
  int bare = 0;
  const auto write = [&] {
    QSaveFile file(options.directory + QStringLiteral("/bare-%1.img").arg(bare++));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    benchmark::DoNotOptimize(file.commit());
  };
  QList<double> stores, writes;
  for (int round = 0; round < kRounds; ++round) {
    writes << milliseconds(write, 40);
    stores << milliseconds(store, 40);
  }
  state.counters["ms_per_store"] = median(stores);
  state.counters["bare_write_ms"] = median(writes);
  state.counters["x_yardstick"] = median(stores) / median(writes);
  record(QStringLiteral("tile stored into the full cache, x bare write"),
         median(stores) / median(writes), 2);
  state.counters["entries"] =
      double(QDir(options.directory).entryList({"*.img"}, QDir::Files).size() - bare);
}
BENCHMARK(BM_TileStoreIntoFullCache)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Aim& aim : aims())
    std::printf("%s: %.2f (aim at most %.0f): %s\n", qPrintable(aim.what), aim.ratio, aim.most,
                aim.ratio <= aim.most ? "met" : "NOT met");
  return 0;
}
