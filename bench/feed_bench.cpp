// The noticeboard under load: 50-entry pages appended to the feed up to 10,000 entries, one
// viewport painted after each append. Printed: µs per append and ms per frame with 100 and with
// 10,000 entries loaded, each also as a ratio to a yardstick of the same run (filling the
// viewport's image once), and the append and the frame at 10,000 as ratios to those at 100 (aims:
// at most 1.5 and 1.2).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <chrono>
#include <cstdio>

#include "screens/feed/social_feed_screen.h"
#include "utils/clock.h"
#include "utils/spawn.h"

namespace {

constexpr int kFeedBenchPage = 50;
const QSize kFeedBenchViewport(480, 800);

std::shared_ptr<Event> feedBenchEvent(qint64 id) {
  auto event = std::make_shared<Event>();
  event->nId = id;
  event->nOriginatorId = 3;
  event->sOriginatorName = QStringLiteral("Vedoucí Tábora");
  event->sPersonName = QStringLiteral("Jan Novák");
  event->sNote =
      QStringLiteral("Pomohl s úklidem po táboráku a odnesl všechno dřevo zpět do kůlny.");
  event->points = QStringLiteral("2.5");
  event->dtTimeStamp = EventTimestamp::fromText(QStringLiteral("2026-07-10 09:00:00"));
  return event;
}

QCoro::Task<PaginatedEvents> feedBenchPage(qint64 first) {
  PaginatedEvents page;
  for (qint64 i = 0; i < kFeedBenchPage; ++i) {
    auto event = feedBenchEvent(first + i);
    page.events << event;
    page.feedItems << EventFeedItem{event};
  }
  page.pagination.hasNext = true;
  co_return page;
}

SocialFeedScreen::Services feedBenchServices(qint64* next) {
  SocialFeedScreen::Services s;
  s.model.fetchPage = [next](int, std::optional<int>) {
    const qint64 first = *next;
    *next += kFeedBenchPage;
    return feedBenchPage(first);
  };
  s.model.selectedYear = [] { return std::optional<int>(); };
  s.cards.makeReactions = [](qint64) {
    return new EventReactionsController(
        [](bool, QString) -> QCoro::Task<std::optional<ReactionData>> { co_return std::nullopt; });
  };
  return s;
}

template <class F>
double feedBenchMicros(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count();
}

struct FeedBenchFigures {
  double appendUs = 0;
  double frameMs = 0;
};

struct FeedBenchRun {
  FeedBenchFigures at100;    // the appends from 100 to 300 entries
  FeedBenchFigures at10000;  // the last four appends before 10,000
};

// Grows one feed to 10,000 entries, an append and a painted viewport at a time.
FeedBenchRun feedBenchGrow() {
  qint64 next = 1;
  SocialFeedScreen screen(feedBenchServices(&next));
  screen.resize(kFeedBenchViewport);
  screen.show();
  QApplication::processEvents();
  QImage frame(kFeedBenchViewport, QImage::Format_ARGB32_Premultiplied);
  FeedModel* model = screen.model();
  FeedBenchRun run;
  int small = 0;
  int large = 0;
  while (model->entries().size() < 10000) {
    const qsizetype before = model->entries().size();
    const double append = feedBenchMicros([&] {
      QCoro::Task<void> loading = model->loadPage(true);
      (void)loading;
      QApplication::processEvents();
    });
    const double paint = feedBenchMicros([&] { screen.render(&frame); });
    FeedBenchFigures* into = nullptr;
    if (before >= 100 && before < 300) {
      into = &run.at100;
      ++small;
    } else if (before >= 10000 - 4 * kFeedBenchPage) {
      into = &run.at10000;
      ++large;
    }
    if (into) {
      into->appendUs += append;
      into->frameMs += paint / 1000.0;
    }
  }
  for (auto [figures, count] : {std::pair{&run.at100, small}, std::pair{&run.at10000, large}}) {
    if (count == 0) continue;
    figures->appendUs /= count;
    figures->frameMs /= count;
  }
  return run;
}

double g_feedFillUs = 0;

void BM_FeedGrowTo10000(benchmark::State& state) {
  FeedBenchRun run;
  for (auto _ : state) run = feedBenchGrow();
  state.counters["us_per_append_at_100"] = run.at100.appendUs;
  state.counters["us_per_append_at_10000"] = run.at10000.appendUs;
  state.counters["ms_per_frame_at_100"] = run.at100.frameMs;
  state.counters["ms_per_frame_at_10000"] = run.at10000.frameMs;
  std::printf(
      "append: %.0f us at 100 (x%.1f yardstick), %.0f us at 10000 (x%.1f yardstick): "
      "x%.2f (aim at most x1.5)\n",
      run.at100.appendUs, run.at100.appendUs / g_feedFillUs, run.at10000.appendUs,
      run.at10000.appendUs / g_feedFillUs, run.at10000.appendUs / run.at100.appendUs);
  std::printf(
      "frame: %.2f ms at 100 (x%.1f yardstick), %.2f ms at 10000 (x%.1f yardstick): x%.2f (aim at "
      "most x1.2)\n",
      run.at100.frameMs, run.at100.frameMs * 1000.0 / g_feedFillUs, run.at10000.frameMs,
      run.at10000.frameMs * 1000.0 / g_feedFillUs, run.at10000.frameMs / run.at100.frameMs);
}

BENCHMARK(BM_FeedGrowTo10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pinLocalTimeZone();  // as the application does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QImage image(kFeedBenchViewport, QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (int i = 0; i < 200; ++i) total += feedBenchMicros([&] { image.fill(Qt::white); });
  g_feedFillUs = total / 200;
  std::printf("yardstick: fill of a %dx%d image %.1f us\n", kFeedBenchViewport.width(),
              kFeedBenchViewport.height(), g_feedFillUs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
