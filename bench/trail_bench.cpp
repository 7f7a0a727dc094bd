// The trail list's first painted frame, 480 × 800, with 300 trails of 2,000 points as a ratio to
// the same list of 300 one-point trails in the same run: only the cards shown compute their texts
// and outlines (once per trail), so the long trails should cost at most about 3 times the short
// ones. The detail page's first frame for a trail of 3,600 points is measured against the same
// yardstick (aim: at most 3). Each line says whether its aim is met.

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "screens/explorer/explorer_trail_detail_screen.h"
#include "widgets/explorer/trail_list.h"

namespace {

class NoTiles : public TileProvider {
 public:
  QCoro::Task<QImage> image(QUrl, QString) override { co_return QImage(); }
};

TrailPtr benchTrail(int index, int points) {
  const QDateTime start = QDateTime(QDate(2026, 7, 1), QTime(8, 0)).addSecs(-index * 3600);
  auto trail =
      std::make_shared<ExplorerTrail>(QString::number(start.toMSecsSinceEpoch()), start,
                                      QList<double>{}, QList<double>{}, start.addSecs(points * 2));
  // One conversion of the local start: each is a look at the time-zone file, and 600,000 of them
  // would make the setting-up the larger part of the run and of its profile.
  const qint64 startMs = start.toMSecsSinceEpoch();
  QList<qint64> times;
  QList<double> altitudes;
  for (int i = 0; i < points; ++i) {
    const double a = 2 * M_PI * i / std::max(points, 1);
    trail->lats << 49.6 + 0.01 * std::sin(a) + index * 1e-5;
    trail->lngs << 15.58 + 0.015 * (1 - std::cos(a));
    times << startMs + qint64(i) * 2000;
    altitudes << 450 + 30 * std::sin(a / 2);
  }
  trail->timestamps = times;
  trail->altitudes = altitudes;
  return trail;
}

// The first frame of a freshly made list over `trails` (the trails made before the clock).
double firstListFrameMs(const QList<TrailPtr>& trails, int* computed) {
  QWidget window;
  window.resize(480, 800);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  const auto start = std::chrono::steady_clock::now();
  auto* list = new TrailsListView(&window);
  auto* model = new TrailListModel(list);
  model->setRows(trails);
  list->setModel(model);
  layout->addWidget(list);
  window.show();
  layout->activate();
  window.render(&frame);
  const auto end = std::chrono::steady_clock::now();
  *computed = list->cardDelegate()->cardsComputed();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QList<TrailPtr> shortTrails, longTrails;
  for (int i = 0; i < 300; ++i) {
    shortTrails << benchTrail(i, 1);
    longTrails << benchTrail(i, 2000);
  }
  int computed = 0;
  firstListFrameMs(shortTrails, &computed);  // warm the fonts and the style
  QList<double> shortMs, longMs;
  for (int round = 0; round < 7; ++round) {
    shortMs << firstListFrameMs(shortTrails, &computed);
    longMs << firstListFrameMs(longTrails, &computed);
  }
  const double yardstick = median(shortMs);
  const double measured = median(longMs);
  std::printf("yardstick: first list frame, 300 one-point trails %.2f ms\n", yardstick);
  std::printf(
      "first list frame, 300 trails of 2,000 points: %.2f ms = %.2f x yardstick "
      "(aim at most 3): %s; cards computed %d\n",
      measured, measured / yardstick, measured / yardstick <= 3 ? "met" : "NOT met", computed);

  // The page in rounds taken in turns with the yardstick's list, so both are measured at the same
  // moment of a shared machine and compared by their medians.
  const TrailPtr walk = benchTrail(0, 3600);
  QList<double> detailMs, pageSticks;
  const auto detailFrameMs = [&] {
    QWidget window;
    window.resize(480, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    ExplorerTrailDetailScreen::Services services;
    services.tiles = std::make_shared<NoTiles>();
    const auto start = std::chrono::steady_clock::now();
    layout->addWidget(new ExplorerTrailDetailScreen(*walk, services, &window));
    window.show();
    layout->activate();
    window.render(&frame);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  detailFrameMs();  // warm the page's own fonts and style
  for (int round = 0; round < 7; ++round) {
    pageSticks << firstListFrameMs(shortTrails, &computed);
    detailMs << detailFrameMs();
  }
  const double page = median(detailMs) / median(pageSticks);
  std::printf(
      "detail page first frame, 3,600 points: %.2f ms = %.2f x yardstick %.2f ms (aim at most 3): "
      "%s\n",
      median(detailMs), page, median(pageSticks), page <= 3 ? "met" : "NOT met");
  return 0;
}
