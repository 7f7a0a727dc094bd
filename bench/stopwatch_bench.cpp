// The race stopwatch's display tick in a running race of 80 participants: reading the clock, the
// holder's notification and the screen's answer to it, and repainting the time, as a ratio to
// repainting the time display alone in the same run. A tick that rebuilt the participant list (or
// anything else) would show as a ratio far above 1; the aim is at most 2.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "providers/stopwatch/stopwatch_provider.h"
#include "screens/stopwatch/stopwatch_timing_screen.h"
#include "utils/fake_monotonic_clock.h"
#include "utils/monotonic_clock.h"
#include "widgets/stopwatch/stopwatch_views.h"

namespace {

constexpr int kParticipants = 80;

template <class F>
double microseconds(F&& work, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / repeats;
}

struct RaceOnScreen {
  RaceOnScreen() : holder(nullptr, &clock) {
    QList<qint64> ids;
    for (int i = 0; i < kParticipants; ++i) {
      Camper camper;
      camper.nId = 100 + i;
      camper.sName = QStringLiteral("Jan");
      camper.sSurname = QStringLiteral("Novák %1").arg(i);
      camper.sGroupName = QStringLiteral("Skupina %1").arg(i % 6);
      campers << camper;
      ids << camper.nId;
    }
    holder.selectEvent(
        std::make_shared<StopwatchEvent>(QStringLiteral("1"), QStringLiteral("Štafeta"),
                                         QDateTime::currentDateTime(), true, false, ids));
    StopwatchTimingScreen::Services services;
    services.stopwatch = &holder;
    services.campers = [this] { return campers; };
    services.open = [](const QString&) {};
    screen = new StopwatchTimingScreen(QStringLiteral("1"), services, &window);
    window.resize(480, 820);
    screen->resize(window.size());
    holder.startRace();
    for (int i = 0; i < kParticipants / 2; ++i) {
      clock.advanceMs(250);
      holder.finishParticipant(campers.at(i));
    }
    QImage whole(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&whole);  // laid out and painted once
    display = screen->display();
    frame = QImage(display->size(), QImage::Format_ARGB32_Premultiplied);
  }

  void repaintDisplay() {
    frame.fill(Qt::transparent);
    display->render(&frame);
  }

  FakeMonotonicClock clock;
  StopwatchProvider holder;
  QList<Camper> campers;
  QWidget window;
  StopwatchTimingScreen* screen = nullptr;
  StopwatchTimerDisplay* display = nullptr;
  QImage frame;
};

RaceOnScreen* g_race = nullptr;
double g_yardstickUs = 0;

void BM_RaceTick(benchmark::State& state) {
  RaceOnScreen& race = *g_race;
  const int rebuildsBefore = race.screen->rebuilds();
  const auto tick = [&race] {
    race.clock.advanceMicroseconds(16'667);
    race.holder.tick();
    race.repaintDisplay();
  };
  for (auto _ : state) tick();
  const double us = microseconds(tick, 2000);
  state.counters["us_per_tick"] = us;
  state.counters["x_yardstick"] = us / g_yardstickUs;
  state.counters["rebuilds"] = race.screen->rebuilds() - rebuildsBefore;
}

BENCHMARK(BM_RaceTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RaceOnScreen race;
  g_race = &race;
  for (int i = 0; i < 200; ++i) race.repaintDisplay();  // warm
  g_yardstickUs = microseconds([&race] { race.repaintDisplay(); }, 2000);
  std::printf("yardstick: repainting the %dx%d time display alone %.1f us\n", race.display->width(),
              race.display->height(), g_yardstickUs);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
