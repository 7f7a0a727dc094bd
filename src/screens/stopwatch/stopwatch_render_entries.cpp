/*
 * Supplies prepared stopwatch screens for rendering: each entry joins a route to an extra callback
 * that seeds sample data and selects a discipline, and some add a step that drives the page into a
 * later state. The extra callbacks here go through selectForRender, which works on the
 * StopwatchProvider shared through the app registry. The steps rely on that selection: the race
 * step, for instance, reads the active event's participants and gives up without one. A step
 * reports false when it could not reach its state.
 */
#include "screens/stopwatch/stopwatch_render_entries.h"

#include <QPushButton>

#include "providers/diary/data_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/stopwatch/stopwatch_list_screen.h"
#include "screens/stopwatch/stopwatch_results_screen.h"
#include "screens/stopwatch/stopwatch_routes.h"
#include "screens/stopwatch/stopwatch_timing_screen.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/database_service.h"
#include "utils/spawn.h"

namespace {

// Fixed ids, because the seeding looks for its own event by id and the routes below are put
// together from the same strings.
const QString kRenderSprint = QStringLiteral("1782900000000");
const QString kRenderRace = QStringLiteral("1782900600000");

// Two disciplines with six campers' times in the first, and five participants in the second, as a
// camp's first morning leaves them; stored once.
StopwatchProvider* seedStopwatchForRender() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // A null provider is passed on: renderEvent then finds nothing and selectForRender leaves things
  // as they are.
  if (!registry) return nullptr;
  StopwatchProvider* stopwatch = registry->read<StopwatchProvider>();
  DataProvider* data = registry->read<DataProvider>();
  StopwatchService* service = stopwatch ? stopwatch->service() : nullptr;
  if (!service || !data) return stopwatch;
  bool seeded = false;
  // The sprint's id stands for the whole seed, so a second call stores neither the disciplines nor
  // the times again.
  for (const auto& event : stopwatch->events()) seeded = seeded || event->id == kRenderSprint;
  if (seeded) return stopwatch;
  QList<Camper> campers;
  for (const auto& camper : data->campers()) {
    // Null and disabled campers are left out before anything is indexed, so the positions used
    // below count usable campers only.
    if (camper && camper->bDisabled != 1) campers << *camper;
  }
  // A fixed start keeps the stored moments the same on each run. The others are offsets from it:
  // the race at 600 s falls on 9:40, the second attempt at 900 s on 9:45.
  const QDateTime morning(QDate(2026, 7, 6), QTime(9, 30));
  spawn(service->createEvent(std::make_shared<StopwatchEvent>(
            kRenderSprint, QStringLiteral("Sprint 60 m"), morning, false)),
        QStringLiteral("render.seed"));
  QList<qint64> participants;
  // The cap keeps at(i) in range on a small camp: with three campers the race gets three
  // participants, with none it stays empty.
  for (int i = 0; i < std::min<qsizetype>(5, campers.size()); ++i)
    participants << campers.at(i).nId;
  spawn(service->createEvent(
            std::make_shared<StopwatchEvent>(kRenderRace, QStringLiteral("Štafeta kolem tábora"),
                                             morning.addSecs(600), true, false, participants)),
        QStringLiteral("render.seed"));
  // Milliseconds, one per camper by position; the seventh is kept for the second attempt below, as
  // the loop stops at index 5. It repeats the third value, 9655, so the first and third campers
  // tie for best.
  const qint64 times[] = {9870, 10420, 9655, 11230, 12010, 10980, 9655};
  for (int i = 0; i < std::min<qsizetype>(6, campers.size()); ++i) {
    const Camper& camper = campers.at(i);
    // Each result carries two marks, at half the time and at its end: 9870 gives 4935 and 9870.
    // The attempts are a minute apart, so the sixth is at 9:35.
    spawn(service->database()->saveStopwatchResult(std::make_shared<StopwatchResult>(
              kRenderSprint, camper.nId, camper.fullName(), times[i], morning.addSecs(60 * i), true,
              QList<qint64>{times[i] / 2, times[i]})),
          QStringLiteral("render.seed"));
  }
  if (!campers.isEmpty()) {
    // A second attempt of the first camper, as fast as the fastest.
    spawn(service->database()->saveStopwatchResult(std::make_shared<StopwatchResult>(
              kRenderSprint, campers.first().nId, campers.first().fullName(), times[6],
              morning.addSecs(900), true)),
          QStringLiteral("render.seed"));
  }
  // The data went in through the service and the database, not through the provider, so the
  // provider is told to load its events.
  stopwatch->loadEvents();
  return stopwatch;
}

// Returns the provider's own shared event, or null when the id is unknown or there is no provider.
std::shared_ptr<StopwatchEvent> renderEvent(StopwatchProvider* stopwatch, const QString& id) {
  if (!stopwatch) return nullptr;
  for (const auto& event : stopwatch->events()) {
    if (event->id == id) return event;
  }
  return nullptr;
}

// The discipline active and at rest, as on opening it from the list.
std::any selectForRender(const QString& id) {
  // Seeding goes first because the lookup searches the events the provider holds. The work is the
  // side effect; the returned value is empty.
  StopwatchProvider* stopwatch = seedStopwatchForRender();
  if (auto event = renderEvent(stopwatch, id)) stopwatch->selectEvent(event);
  return {};
}

}  // namespace

QList<RenderEntry> stopwatchRenderEntries() {
  using namespace render_steps;
  // These paths must follow stopwatchRoutes: the list, then the event id as its child, then
  // "results" below that.
  const QString list = QStringLiteral("/home/stopwatch");
  const QString sprint = list + u'/' + kRenderSprint;
  const QString race = list + u'/' + kRenderRace;
  RenderEntry disciplines{QStringLiteral("stopwatch"), list, RenderAccount::leader,
                          [] { return selectForRender(kRenderSprint); }};
  RenderEntry timing{QStringLiteral("stopwatch-sprint"), sprint, RenderAccount::leader,
                     [] { return selectForRender(kRenderSprint); }};
  // A stopped timing with its laps, before "Save and next".
  RenderEntry stopped{QStringLiteral("stopwatch-sprint-stopped"),
                      sprint,
                      RenderAccount::leader,
                      [] { return selectForRender(kRenderSprint); },
                      [](QWidget*) {
                        AppProviderRegistry* registry = AppProviderRegistry::instance();
                        StopwatchProvider* stopwatch =
                            registry ? registry->read<StopwatchProvider>() : nullptr;
                        DataProvider* data = registry ? registry->read<DataProvider>() : nullptr;
                        if (!stopwatch || !data || data->campers().isEmpty()) return false;
                        // The same order as a user's taps: camper, start, laps, stop. It ends
                        // before saving, so the page with "Cancel" and "Save and next" is on show.
                        stopwatch->selectCamper(*data->campers().first());
                        stopwatch->startTimer();
                        for (int i = 0; i < 3; ++i) {
                          // Time has to pass before each lap, or the three marks would hardly
                          // differ.
                          wait(60);
                          stopwatch->recordLap();
                        }
                        stopwatch->stopTimer();
                        return true;
                      },
                      RenderCoverage::sheet};
  RenderEntry raceEntry{QStringLiteral("stopwatch-race"), race, RenderAccount::leader,
                        [] { return selectForRender(kRenderRace); }};
  // A race ended with two of five through: their times, the others without a button.
  RenderEntry raceStopped{
      QStringLiteral("stopwatch-race-stopped"),
      race,
      RenderAccount::leader,
      [] { return selectForRender(kRenderRace); },
      [](QWidget*) {
        AppProviderRegistry* registry = AppProviderRegistry::instance();
        StopwatchProvider* stopwatch = registry ? registry->read<StopwatchProvider>() : nullptr;
        DataProvider* data = registry ? registry->read<DataProvider>() : nullptr;
        if (!stopwatch || !data || !stopwatch->activeEvent()) return false;
        const QList<qint64> ids = stopwatch->activeEvent()->participantIds;
        stopwatch->startRace();
        int finished = 0;
        for (const auto& camper : data->campers()) {
          // Campers outside the race are passed over, and once two have finished the rest are
          // skipped too, which leaves them without a time.
          if (!camper || !ids.contains(camper->nId) || finished == 2) continue;
          wait(40);
          stopwatch->finishParticipant(*camper);
          ++finished;
        }
        stopwatch->stopRace();
        // False when fewer than two participants were found among the campers, though the race has
        // been stopped by then.
        return finished == 2;
      },
      RenderCoverage::sheet};
  RenderEntry resultsEntry{QStringLiteral("stopwatch-sprint-results"),
                           sprint + QStringLiteral("/results"), RenderAccount::leader,
                           [] { return selectForRender(kRenderSprint); },
                           [](QWidget* page) { return activateRow(page, 0); }};
  RenderEntry create =
      clickingEntry(QStringLiteral("stopwatch-new"), list, QStringLiteral("Nová disciplína"));
  create.extra = [] { return selectForRender(kRenderSprint); };
  RenderEntry remove{QStringLiteral("stopwatch-delete"),
                     list,
                     RenderAccount::leader,
                     [] { return selectForRender(kRenderSprint); },
                     [](QWidget* page) {
                       // The page may be the list screen itself or only contain it, and findChild
                       // searches descendants alone, so the cast is tried first.
                       auto* screen = qobject_cast<StopwatchListScreen*>(page);
                       if (!screen) screen = page->findChild<StopwatchListScreen*>();
                       if (!screen) return false;
                       spawn(screen->confirmDelete(kRenderSprint), QStringLiteral("render.delete"),
                             ErrorKind::caught);
                       return true;
                     },
                     RenderCoverage::sheet};
  // The caption is the Czech text that the timing screen sets on its "selectCamper" button; the
  // two must be changed together.
  RenderEntry person = clickingEntry(QStringLiteral("stopwatch-pick-camper"), sprint,
                                     QStringLiteral("Vybrat táborníka"));
  person.extra = [] { return selectForRender(kRenderSprint); };
  // The button's text carries the count, so it is found by its name.
  RenderEntry participants{QStringLiteral("stopwatch-pick-participants"),
                           race,
                           RenderAccount::leader,
                           [] { return selectForRender(kRenderRace); },
                           [](QWidget* page) {
                             // The object name comes from timingButton on the timing screen. The
                             // button sits on the race's idle page, so a hidden one means the
                             // wrong state and the step fails instead of clicking it.
                             auto* edit =
                                 page->findChild<QPushButton*>(QStringLiteral("participants"));
                             if (!edit || !edit->isVisible()) return false;
                             edit->click();
                             return true;
                           },
                           RenderCoverage::sheet};
  return {disciplines,  timing, stopped, raceEntry, raceStopped,
          resultsEntry, create, remove,  person,    participants};
}
