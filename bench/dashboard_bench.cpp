// The dashboard's content over a large local copy: 10,000 stored events and 500 campers. Two
// figures, in ms and as ratios to a yardstick measured in the same run (sorting 10,000 numbers):
// reading the stored data into the data holder, which the dashboard waits for after its first
// frame, and building what the cards show for the signed-in user and the year (their camper, their
// events, the recent events) and handing the recent events to their card.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "platform/secure_store/fake_secure_store.h"
#include "providers/diary/data_provider.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/storage/database_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/diary/dashboard_recent_events.h"
#include "widgets/diary/event_avatar.h"

namespace {

constexpr int kStoredEvents = 10000;
constexpr int kStoredCampers = 500;

double g_sortYardstickMs = 0;
// The last figure of each benchmark, printed together at the end.
double g_readMs = 0;
double g_buildMs = 0;

template <class F>
double milliseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / repeats;
}

// Waits for a task that completes without the event loop's help, or with it.
template <class T>
T wait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}
void wait(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

class StoredCamp {
 public:
  StoredCamp() {
    SecureStore::install(&_secure);
    wait(_database.init());
    RecordList<Camper> campers;
    for (qint64 id = 1; id <= kStoredCampers; ++id) {
      auto camper = std::make_shared<Camper>();
      camper->nId = id;
      camper->sName = QStringLiteral("Jan");
      camper->sSurname = QStringLiteral("Novák %1").arg(id);
      campers << camper;
    }
    wait(_database.saveCampers(campers));
    RecordList<Event> events;
    std::mt19937 random(7);
    for (qint64 id = 1; id <= kStoredEvents; ++id) {
      auto event = std::make_shared<Event>();
      event->nId = id;
      event->personId = qint64(random() % kStoredCampers) + 1;
      event->sPersonName = QStringLiteral("Jan Novák");
      event->sNote = QStringLiteral("Pomohl s úklidem po táboráku.");
      event->points = QStringLiteral("1.5");
      event->dtTimeStamp = EventTimestamp::fromText(QStringLiteral("%1-07-%2 09:00:00")
                                                        .arg(2024 + id % 3)
                                                        .arg(1 + id % 28, 2, 10, QChar(u'0')));
      events << event;
    }
    wait(_database.saveEvents(events));
    auto summary = std::make_shared<SummaryData>();
    summary->summary.nTotalEvents = kStoredEvents;
    summary->summary.nTotalPersons = kStoredCampers;
    wait(_database.saveSummary(summary));
  }
  ~StoredCamp() { SecureStore::install(nullptr); }
  DatabaseService* database() { return &_database; }

 private:
  FakeSecureStore _secure;
  DatabaseService _database;
};

StoredCamp* g_camp = nullptr;

void BM_ReadStoredData(benchmark::State& state) {
  const auto read = [] {
    DataProvider data(g_camp->database());
    wait(data.loadData());
    benchmark::DoNotOptimize(data.summary());
  };
  for (auto _ : state) read();
  const double ms = milliseconds(read, 3);
  g_readMs = ms;
  state.counters["ms"] = ms;
  state.counters["x_yardstick"] = ms / g_sortYardstickMs;
}

void BM_BuildContent(benchmark::State& state) {
  DataProvider data(g_camp->database());
  wait(data.loadData());
  DashboardRecentEvents card(EventAvatarSources{}, {}, {});
  card.resize(480, 800);
  const std::optional<QString> userId = QStringLiteral("42");
  const auto build = [&] {
    const DashboardContentData content = dashboardContentData(data, 2025, userId);
    card.setState(content.recentEvents, false, {});
    benchmark::DoNotOptimize(content.ownEvents);
  };
  for (auto _ : state) build();
  const double ms = milliseconds(build, 10);
  g_buildMs = ms;
  state.counters["ms"] = ms;
  state.counters["x_yardstick"] = ms / g_sortYardstickMs;
}

BENCHMARK(BM_ReadStoredData)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildContent)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pinLocalTimeZone();  // as the application does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvik-dashboard-bench"));
  QApplication::setOrganizationName(QStringLiteral("orvik"));
  // The boxes go to a throwaway data folder.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  StoredCamp camp;
  g_camp = &camp;
  // The yardstick: sorting as many numbers as there are events, on this machine, in this run.
  std::mt19937 random(3);
  std::vector<qint64> numbers(kStoredEvents);
  for (auto& n : numbers) n = qint64(random());
  g_sortYardstickMs = milliseconds(
      [&] {
        std::vector<qint64> copy = numbers;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
      },
      50);
  std::printf("yardstick: sorting %d numbers %.3f ms\n", kStoredEvents, g_sortYardstickMs);
  {
    // A box that cannot be read gives an empty list, which would make the figures meaningless.
    DataProvider data(camp.database());
    wait(data.loadData());
    if (data.events().size() != kStoredEvents || data.campers().size() != kStoredCampers ||
        !data.summary()) {
      std::fprintf(stderr, "stored data not read back: %lld events, %lld campers\n",
                   static_cast<long long>(data.events().size()),
                   static_cast<long long>(data.campers().size()));
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_readMs > 0 && g_buildMs > 0) {
    std::printf(
        "dashboard content from %d stored events and %d campers: reading %.1f ms (%.1f x "
        "yardstick), building the cards %.2f ms (%.2f x yardstick)\n",
        kStoredEvents, kStoredCampers, g_readMs, g_readMs / g_sortYardstickMs, g_buildMs,
        g_buildMs / g_sortYardstickMs);
  }
  g_camp = nullptr;
  return 0;
}
