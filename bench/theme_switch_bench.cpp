// A live switch of the colour scheme under an open window: the whole application in this process
// against the stand-in server with its demo data, signed in, 1300 × 900, showing the home and a
// game's page in turn. One switch is what the user waits for: the scheme set (palette, style sheet,
// every handler of the theme's change), the work it posted delivered, and the window painted into
// an image. The yardstick is the same window painted into an image with nothing changed, measured
// between the switches of the same run, so a neighbour's load falls on both alike. Both are given
// in wall time and in the thread's processor time (medians).
//
// scripts/bench theme_switch_bench [entry name or location ...]: only those pages.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "tools/screens/render_groups.h"
#include "tools/screens/render_session.h"
#include "widgets/common/theme.h"

namespace theme_switch_bench {

constexpr QSize kWindow(1300, 900);
constexpr int kWarmRounds = 2;
constexpr int kRounds = 12;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Timing {
  double wallMs = 0;
  double cpuMs = 0;
};

template <class F>
Timing timed(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = threadCpuMs();
  work();
  Timing t;
  t.cpuMs = threadCpuMs() - cpu;
  t.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return t;
}

struct Result {
  QString name;
  double switchWall = 0, switchCpu = 0, paintWall = 0, paintCpu = 0;
  QString why;
};

}  // namespace theme_switch_bench

int main(int argc, char** argv) {
  using namespace theme_switch_bench;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList wanted;
  for (int i = 1; i < argc; ++i) wanted << QString::fromLocal8Bit(argv[i]);
  // The signed-in home and a game's page as it opens, unless named.
  if (wanted.isEmpty()) wanted = {QStringLiteral("dashboard"), QStringLiteral("games-riruziru")};

  RenderSession session;
  QString error;
  if (!session.ready(&error)) {
    std::fprintf(stderr, "theme_switch_bench: %s\n", qPrintable(error));
    return 1;
  }
  QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
  QList<Result> results;
  for (const QString& name : wanted) {
    Result r;
    r.name = name;
    const QList<RenderEntry> entries = selectRenderEntries({name});
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const RenderEntry& e) { return e.name == name; });
    const RenderEntry* chosen =
        entry != entries.end() ? &*entry : (entries.isEmpty() ? nullptr : &entries.first());
    QWidget* window = chosen ? session.showAt(*chosen, kWindow, &r.why) : nullptr;
    if (!chosen) r.why = QStringLiteral("no render entry");
    if (!window) {
      results << r;
      continue;
    }
    r.name = chosen->name;
    bool dark = Theme::instance().isDark();
    const auto paint = [&] {
      image.fill(Qt::transparent);
      window->render(&image);
    };
    const auto switchOnce = [&] {
      dark = !dark;
      Theme::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
      QCoreApplication::sendPostedEvents();
      paint();
    };
    for (int i = 0; i < kWarmRounds; ++i) {
      switchOnce();
      paint();
    }
    std::vector<double> sw, sc, pw, pc;
    for (int i = 0; i < kRounds; ++i) {
      const Timing s = timed(switchOnce);
      const Timing p = timed(paint);
      sw.push_back(s.wallMs);
      sc.push_back(s.cpuMs);
      pw.push_back(p.wallMs);
      pc.push_back(p.cpuMs);
    }
    r.switchWall = median(sw);
    r.switchCpu = median(sc);
    r.paintWall = median(pw);
    r.paintCpu = median(pc);
    results << r;
  }
  Theme::instance().setMode(ThemeMode::light);

  std::printf("yardstick: the same window painted into a 1300x900 image, nothing changed\n");
  for (const Result& r : results) {
    if (r.paintWall <= 0) {
      std::printf("%-24s not measured: %s\n", qPrintable(r.name), qPrintable(r.why));
      continue;
    }
    std::printf(
        "%-24s switch %8.2f ms (cpu %8.2f)  paint %7.2f ms (cpu %7.2f)  x%.2f of the paint (cpu "
        "x%.2f)\n",
        qPrintable(r.name), r.switchWall, r.switchCpu, r.paintWall, r.paintCpu,
        r.switchWall / r.paintWall, r.switchCpu / r.paintCpu);
  }
  return 0;
}
