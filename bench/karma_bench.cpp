// The campers area under load: reading a 5,000-entry karma leaderboard from its JSON reply, and
// laying out and painting 2,000 campers in the persons grid offscreen. Figures are printed as
// entries per second and ms per frame, each also as a ratio to a yardstick measured in the same
// run (parsing the same reply's JSON without reading records, and filling the frame's image), so
// runs on other machines compare.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <chrono>
#include <cstdio>

#include "models/karma_models.h"
#include "utils/json.h"
#include "widgets/campers/persons_list_content.h"

namespace {

// Times two pieces of work and relates each to a simpler one done in the same process. main first
// measures both yardsticks and leaves them in two globals; only then does it run the registered
// benchmarks, which divide by them. Each benchmark runs its work in the library's own loop, then
// times five more runs itself, and its counters come from those five.
constexpr int kEntries = 5000;
constexpr int kCampers = 2000;
const QSize kWindow(1280, 800);

// Karma falls by 0.01 a row, from 80.0 in the first to 30.01 in the last (i = 4999), so the rows
// come already in descending order.
QByteArray leaderboardReply() {
  Json rows = Json::array();
  for (int i = 0; i < kEntries; ++i) {
    rows.push_back(
        {{"nId", i + 1},
         {"sName", "Jan"},
         {"sSurname", "Novák"},
         {"sNickname", "Veverka"},
         {"sGroupName", "Vlci"},
         {"fReceived", 12.5},
         {"fGiven", 3.0},
         {"fSelfKarma", 1.5},
         {"fKarma", 80.0 - i * 0.01},
         {"status", {{"label", "Slušňák"}, {"class", "good"}, {"icon", "x"}, {"gold", false}}}});
  }
  return json::dump(Json{{"data", rows}});
}

// The mean time of one call, not the best or the median. The repeats are the divisor, so they must
// be above zero.
template <class F>
double milliseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / repeats;
}

// Both stay zero until main has measured them, and the ratios divide by them.
double g_parseYardstickMs = 0;
double g_fillYardstickMs = 0;

void BM_ReadLeaderboard(benchmark::State& state) {
  const QByteArray reply = leaderboardReply();
  // Parsing is part of the timed work, so the ratio counts the parse plus the records built from
  // it.
  const auto read = [&] {
    const std::optional<Json> parsed = json::parse(reply);
    QList<KarmaLeaderboardEntry> entries;
    entries.reserve(kEntries);
    for (const Json& row : parsed->at("data")) entries << KarmaLeaderboardEntry::fromJson(row);
    benchmark::DoNotOptimize(entries);
  };
  for (auto _ : state) read();
  const double ms = milliseconds(read, 5);
  // At 10 ms a run this gives 5000 / 0.01 = 500,000 entries per second.
  state.counters["entries_per_s"] = kEntries / (ms / 1000.0);
  state.counters["x_yardstick"] = ms / g_parseYardstickMs;
}

void BM_LayOutCampers(benchmark::State& state) {
  RecordList<Camper> campers;
  for (int i = 0; i < kCampers; ++i) {
    auto camper = std::make_shared<Camper>();
    camper->nId = i + 1;
    camper->nGroupId = i % 6;
    camper->sName = QStringLiteral("Jan");
    camper->sSurname = QStringLiteral("Novák %1").arg(i);
    camper->sGroupName = QStringLiteral("Skupina %1").arg(i % 6);
    campers << camper;
  }
  QWidget window;
  window.resize(kWindow);
  // The window owns the content as its child and deletes it on leaving the function.
  auto* content = new PersonsListContent(nullptr, {}, &window);
  content->resize(kWindow);
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  const auto layOut = [&] {
    content->setData(campers, {}, nullptr);
    window.render(&frame);
  };
  // One pass ahead of the loop keeps first-time costs out of the figures.
  layOut();
  for (auto _ : state) layOut();
  const double ms = milliseconds(layOut, 5);
  state.counters["ms_per_frame"] = ms;
  state.counters["x_yardstick"] = ms / g_fillYardstickMs;
}

BENCHMARK(BM_ReadLeaderboard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutCampers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QByteArray reply = leaderboardReply();
  g_parseYardstickMs = milliseconds([&] { benchmark::DoNotOptimize(json::parse(reply)); }, 5);
  QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  g_fillYardstickMs = milliseconds([&] { image.fill(Qt::white); }, 100);
  std::printf("yardsticks: parsing the %d-entry reply %.2f ms, filling a %dx%d image %.3f ms\n",
              kEntries, g_parseYardstickMs, kWindow.width(), kWindow.height(), g_fillYardstickMs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
