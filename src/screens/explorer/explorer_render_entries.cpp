/*
 * Builds the scenes for the list of finished trails and for the detail of one trail. The list
 * scenes write generated walks through the registered trail service after the page has opened,
 * replacing the finished trails found there, and then have the list provider read them again. The
 * detail scenes store nothing: their walk is generated by the extra hook and reaches the page as
 * the route's extra value. Start times derive from the app's clock, so the same clock reading
 * yields the same walks.
 */
#include "screens/explorer/explorer_render_entries.h"

#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <memory>

#include "models/explorer/explorer_trail.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_extra_routes.h"
#include "screens/explorer/explorer_map_routes.h"
#include "screens/explorer/explorer_routes.h"
#include "screens/explorer/explorer_settings_screen.h"
#include "screens/explorer/explorer_trail_detail_screen.h"
#include "screens/explorer/explorer_trails_screen.h"
#include "screens/placeholder_screen.h"
#include "services/explorer/explorer_trail_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"
#include "widgets/explorer/trail_charts.h"
#include "widgets/explorer/trail_list.h"

namespace explorer_routes_detail {

// A walk around the camp: a loop of `points` points ten seconds apart, rising over a hill and
// back; without times or altitudes when asked.
ExplorerTrail demoWalk(const QDateTime& start, int points, bool withTimes, double scale = 1) {
  // The start in milliseconds serves as the id, and the end falls on the last point: 60 points ten
  // seconds apart span 590 seconds.
  ExplorerTrail trail(QString::number(start.toMSecsSinceEpoch()), start, {}, {},
                      start.addSecs(qint64(points - 1) * 10));
  QList<qint64> times;
  QList<double> altitudes, accuracies;
  for (int i = 0; i < points; ++i) {
    // Dividing by the number of points, not by one less, stops the loop a step short of its start:
    // with 12 points the last angle is 330 degrees.
    const double a = 2 * M_PI * i / points;
    // A lopsided loop, so that the outline is no circle, with a brisker stretch in the middle.
    trail.lats << 49.6012 + scale * (0.006 * std::sin(a) + 0.0015 * std::sin(3 * a));
    trail.lngs << 15.5805 + scale * (0.009 * (1 - std::cos(a)) + 0.002 * std::sin(2 * a));
    times << start.toMSecsSinceEpoch() + qint64(i) * 10'000;
    // Half the angle runs from 0 to just under pi, so the first sine rises once and falls back:
    // 452 m at the start, 490 m halfway round. The second adds a ripple of at most 3 m.
    altitudes << 452 + 38 * std::sin(a / 2) + 3 * std::sin(7 * a);
    // The first point and each ninth after it get -1 in place of an accuracy, the others 4 to 8;
    // point 7, for example, gets 4 + 2 = 6.
    accuracies << (i % 9 == 0 ? -1 : 4 + (i % 5));
  }
  // The three series are optional. Left unset, they make a trail without such data, and
  // storeDemoTrails() then leaves the matching extras of its points unset too.
  if (withTimes) {
    trail.timestamps = times;
    trail.altitudes = altitudes;
    trail.accuracies = accuracies;
  }
  return trail;
}

// Stores the demo trails (or, with none, forgets every finished one) and lets the list read them.
bool storeDemoTrails(QList<ExplorerTrail> trails) {
  auto* service = AppProviderRegistry::lookup<ExplorerTrailService>();
  auto* provider = AppProviderRegistry::lookup<ExplorerTrailProvider>();
  if (!service || !provider) return false;
  // Shared between this function and the task, because the wait below may give up first and the
  // task must still have a flag to write to.
  auto done = std::make_shared<bool>(false);
  // The lambda captures nothing and takes what it needs as parameters. A coroutine keeps its
  // parameters in its own frame, while captures would vanish with the temporary closure at the
  // first suspension.
  spawn(
      [](ExplorerTrailService* service, QList<ExplorerTrail> trails,
         std::shared_ptr<bool> done) -> QCoro::Task<void> {
        // Deleting first keeps the walks of an earlier scene from piling up, and with no new
        // trails it leaves the list empty.
        for (const ExplorerTrailService::Trail& old : service->getCompleted())
          co_await service->deleteTrail(old);
        for (const ExplorerTrail& demo : trails) {
          ExplorerTrailService::Trail trail = co_await service->createTrail(demo.startedAt);
          for (qsizetype i = 0; i < demo.lats.size(); ++i) {
            TrailPointExtras extras;
            // value() returns a default when a series is shorter than the coordinates, so only the
            // coordinates decide how many points are stored.
            if (demo.timestamps) extras.timestamp = demo.timestamps->value(i);
            if (demo.altitudes) extras.altitude = demo.altitudes->value(i);
            if (demo.accuracies) extras.accuracy = demo.accuracies->value(i);
            co_await service->appendPoint(trail, demo.lats[i], demo.lngs[i], extras);
          }
          // The end is read without a check, so a trail passed in here must have one; demoWalk()
          // sets it.
          const QDateTime end = *demo.endedAt;
          co_await service->finalizeTrail(trail, end);
        }
        *done = true;
      }(service, std::move(trails), done),
      QStringLiteral("explorerRenderEntries.store"), ErrorKind::caught);
  QDeadlineTimer deadline(20000);
  while (!*done && !deadline.hasExpired()) render_steps::wait(20);
  // The list is read again even after a timeout, but the result then still reports failure.
  provider->loadTrails();
  render_steps::wait(100);
  return *done;
}

QList<ExplorerTrail> demoTrails() {
  // The walks start at 9:15 today, at 10:45 yesterday (9:15 plus 5400 seconds) and at 9:15 three
  // days ago. The last has neither times nor altitudes, so the list also shows a trail without
  // them.
  const QDateTime today(Clock::instance().now().date(), QTime(9, 15));
  return {demoWalk(today, 60, true), demoWalk(today.addDays(-1).addSecs(5400), 40, true, 0.6),
          demoWalk(today.addDays(-3), 12, false, 0.3)};
}

}  // namespace explorer_routes_detail

namespace explorer_routes_d = explorer_routes_detail;

QList<RenderEntry> explorerRenderEntries() {
  const QString trails = QStringLiteral("/home/games/explorer/trails");
  const QString detail = QStringLiteral("/home/games/explorer/trail-detail");
  return {
      RenderEntry{QStringLiteral("explorer-trails"),
                  trails,
                  RenderAccount::leader,
                  {},
                  [](QWidget*) {
                    return explorer_routes_d::storeDemoTrails(explorer_routes_d::demoTrails());
                  }},
      RenderEntry{QStringLiteral("explorer-trails-empty"),
                  trails,
                  RenderAccount::leader,
                  {},
                  [](QWidget*) { return explorer_routes_d::storeDemoTrails({}); },
                  RenderCoverage::narrow},
      // The question a swipe or the Delete key asks.
      RenderEntry{QStringLiteral("explorer-trail-delete"),
                  trails,
                  RenderAccount::leader,
                  {},
                  [](QWidget* page) {
                    if (!explorer_routes_d::storeDemoTrails(explorer_routes_d::demoTrails()))
                      return false;
                    auto* content = page->findChild<ExplorerTrailsContent*>();
                    // trailAt(0) below needs a row, so an empty model ends the step here.
                    if (!content || content->model()->rowCount() == 0) return false;
                    // Spawned rather than awaited: the task is still waiting for its answer while
                    // the picture is taken, and the open question is what the scene shows.
                    spawn(content->confirmDelete(content->model()->trailAt(0)),
                          QStringLiteral("explorerRenderEntries.delete"), ErrorKind::caught);
                    render_steps::wait(300);
                    return true;
                  },
                  RenderCoverage::sheet},
      RenderEntry{QStringLiteral("explorer-trail-detail"),
                  detail,
                  RenderAccount::leader,
                  [] {
                    const QDateTime start(Clock::instance().now().date(), QTime(9, 15));
                    // The detail route looks for an ExplorerTrail in this value; without one it
                    // would open the list of trails instead.
                    return std::any(explorer_routes_d::demoWalk(start, 360, true));
                  },
                  {}},
      RenderEntry{QStringLiteral("explorer-trail-detail-plain"),
                  detail,
                  RenderAccount::leader,
                  [] {
                    const QDateTime start(Clock::instance().now().date(), QTime(16, 40));
                    return std::any(explorer_routes_d::demoWalk(start, 30, false, 0.4));
                  },
                  {},
                  RenderCoverage::narrow},
      // The same walk scrolled down to its two charts.
      RenderEntry{QStringLiteral("explorer-trail-charts"), detail, RenderAccount::leader,
                  [] {
                    const QDateTime start(Clock::instance().now().date(), QTime(9, 15));
                    return std::any(explorer_routes_d::demoWalk(start, 360, true));
                  },
                  [](QWidget* page) {
                    auto* scroll =
                        page->findChild<QScrollArea*>(QStringLiteral("trailDetailScroll"));
                    // Without the speed chart there would be nothing to scroll to, so its absence
                    // fails the step.
                    if (!scroll || !page->findChild<TrailSpeedChart*>()) return false;
                    // Kept at the end while the page lays itself out at the width rendered.
                    QScrollBar* bar = scroll->verticalScrollBar();
                    // The bar is also the context object, so the connection lasts exactly as long
                    // as the bar does.
                    QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                                     [bar](int, int max) { bar->setValue(max); });
                    // The connection reacts only to later changes of the range; this covers the
                    // range already known.
                    bar->setValue(bar->maximum());
                    render_steps::wait(100);
                    return true;
                  },
                  RenderCoverage::sheet},
  };
}
