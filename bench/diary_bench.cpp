// The events list under load: one 50-event page appended to a model that holds 10,000 events, and
// one viewport of rows painted offscreen by the row delegate. Each figure is printed in µs and as
// a ratio to a yardstick measured in the same run (copying the 10,000 event pointers once, and
// filling the viewport's image once), so runs on other machines compare.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/diary/event_row_delegate.h"
#include "widgets/diary/events_list_model.h"

namespace {

constexpr int kLoaded = 10000;
constexpr int kPageSize = 50;
const QSize kViewport(480, 800);

std::shared_ptr<Event> benchEvent(qint64 id) {
  auto event = std::make_shared<Event>();
  event->nId = id;
  event->nOriginatorId = 3;
  event->sOriginatorName = QStringLiteral("Vedoucí Tábora");
  event->sPersonName = QStringLiteral("Jan Novák");
  event->sNote =
      QStringLiteral("Pomohl s úklidem po táboráku a odnesl všechno dřevo zpět do kůlny.");
  event->points = QStringLiteral("2.5");
  event->dtTimeStamp = EventTimestamp::fromText(QStringLiteral("2026-07-10 09:00:00"));
  event->aComments = QList<EventComment>(2);
  return event;
}

QList<std::shared_ptr<Event>> benchPage(qint64 first) {
  QList<std::shared_ptr<Event>> events;
  for (qint64 i = 0; i < kPageSize; ++i) events << benchEvent(first + i);
  return events;
}

QCoro::Task<PaginatedEvents> readyPage(qint64 first) {
  PaginatedEvents page;
  page.events = benchPage(first);
  page.pagination.hasNext = true;
  co_return page;
}

QCoro::Task<std::optional<ReactionCounts>> noReactions(qint64) { co_return std::nullopt; }

// A model already holding kLoaded events; every fetch answers at once with the next page.
std::unique_ptr<EventsListModel> loadedModel(qint64* next) {
  EventsListModel::Sources sources;
  sources.fetchPage = [next](int, std::optional<int>) {
    const qint64 first = *next;
    *next += kPageSize;
    return readyPage(first);
  };
  sources.fetchReactions = noReactions;
  auto model = std::make_unique<EventsListModel>(sources);
  while (model->events().size() < kLoaded) {
    QCoro::Task<void> loading = model->loadPage();
    (void)loading;
  }
  return model;
}

double g_copyYardstickUs = 0;
double g_fillYardstickUs = 0;

template <class F>
double microseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / repeats;
}

void BM_AppendPage(benchmark::State& state) {
  qint64 next = 1;
  std::unique_ptr<EventsListModel> model = loadedModel(&next);
  for (auto _ : state) {
    QCoro::Task<void> loading = model->loadPage();
    (void)loading;
  }
  const double us = microseconds(
      [&] {
        QCoro::Task<void> loading = model->loadPage();
        (void)loading;
      },
      20);
  state.counters["us_per_append"] = us;
  state.counters["x_yardstick"] = us / g_copyYardstickUs;
}

void BM_PaintViewport(benchmark::State& state) {
  qint64 next = 1;
  std::unique_ptr<EventsListModel> model = loadedModel(&next);
  QListView view;
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  EventRowDelegate delegate(EventAvatarSources{}, false);
  view.setItemDelegate(&delegate);
  view.setModel(model.get());
  view.resize(kViewport);
  view.scrollTo(model->index(kLoaded / 2));
  QImage frame(kViewport, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { view.viewport()->render(&frame); };
  paint();
  for (auto _ : state) paint();
  const double us = microseconds(paint, 20);
  state.counters["us_per_frame"] = us;
  state.counters["x_yardstick"] = us / g_fillYardstickUs;
}

BENCHMARK(BM_AppendPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  pinLocalTimeZone();  // as the application does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The yardsticks: plain work of the same size on this machine, in this run.
  QList<std::shared_ptr<Event>> events = benchPage(1);
  while (events.size() < kLoaded) events += benchPage(events.size() + 1);
  g_copyYardstickUs = microseconds(
      [&] {
        QList<std::shared_ptr<Event>> copy;
        copy.reserve(events.size());
        for (const auto& event : events) copy.append(event);
        benchmark::DoNotOptimize(copy);
      },
      50);
  QImage image(kViewport, QImage::Format_ARGB32_Premultiplied);
  g_fillYardstickUs = microseconds([&] { image.fill(Qt::white); }, 200);
  std::printf("yardsticks: copy of %d event pointers %.1f us, fill of a %dx%d image %.1f us\n",
              kLoaded, g_copyYardstickUs, kViewport.width(), kViewport.height(), g_fillYardstickUs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
