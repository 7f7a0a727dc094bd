/*
 * Lists the scenes in which the territory competition and the statistics pages are rendered, each
 * with a route, an account and a step that brings the page into the wanted state. A step finds its
 * screen inside the widget the route made, polls it between short waits, and reports whether the
 * state was reached. The steps build on one another: changing the level or tapping a unit first
 * waits for the drawn map, and choosing a tab first waits for loaded statistics.
 */
#include "screens/explorer/explorer_extra_render_entries.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <functional>

#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_competition_screen.h"
#include "screens/explorer/explorer_extra_routes.h"
#include "screens/explorer/world_explorer_stats_screen.h"
#include "screens/placeholder_screen.h"
#include "widgets/map/map_view.h"

namespace explorer_extra_routes_detail {

constexpr int kRenderDeadlineMs = 20000;

template <class Screen>
Screen* screenIn(QWidget* page) {
  // The route may hand over the screen itself or a wrapper around it, so the page is tried first
  // and its descendants after. A null page gives null.
  if (auto* screen = qobject_cast<Screen*>(page)) return screen;
  return page ? page->findChild<Screen*>() : nullptr;
}

bool waitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(kRenderDeadlineMs);
  while (!done() && !deadline.hasExpired()) render_steps::wait(50);
  // Asked once more after the loop, so a condition that came true during the last wait still
  // counts.
  return done();
}

// The map with its units drawn and fitted, and the tiles under them in.
bool competitionShown(QWidget* page) {
  auto* screen = screenIn<ExplorerCompetitionScreen>(page);
  if (!screen) return false;
  const bool drawn =
      waitFor([screen] { return !screen->shapes().targets.isEmpty() && screen->fitCount() > 0; });
  // The result is dropped on purpose of the return value below: tiles still pending at the
  // deadline do not fail the scene, a missing unit or fit does.
  waitFor([screen] { return screen->map()->pendingTiles() == 0; });
  return drawn;
}

bool competitionLevel(QWidget* page, int level) {
  auto* screen = screenIn<ExplorerCompetitionScreen>(page);
  if (!screen || !competitionShown(page)) return false;
  // Taken before the switch, because the old level's shapes and fit would satisfy
  // competitionShown() at once; only a higher count shows that the camera was fitted anew.
  const int fits = screen->fitCount();
  screen->levelPicker()->setCurrentIndex(level);
  // QComboBox emits activated only for a choice by the user, not for setCurrentIndex(), so the
  // signal is sent by hand.
  emit screen->levelPicker()->activated(level);
  if (!waitFor([screen, fits] { return screen->fitCount() > fits; })) return false;
  return competitionShown(page);
}

bool competitionUnit(QWidget* page) {
  auto* screen = screenIn<ExplorerCompetitionScreen>(page);
  if (!screen || !competitionShown(page)) return false;
  screen->tapAt(screen->shapes().targets.first().centre);
  render_steps::wait(400);
  return screen->unitSheet() != nullptr;
}

bool statsShown(QWidget* page) {
  auto* screen = screenIn<WorldExplorerStatsScreen>(page);
  if (!screen) return false;
  // The score must have arrived, while the other two parts need only have left "loading", whatever
  // state they ended in.
  return waitFor([screen] {
    return screen->scoreState() == QStringLiteral("score") &&
           screen->leaderboardState() != QStringLiteral("loading") &&
           screen->regionsState() != QStringLiteral("loading");
  });
}

bool statsTab(QWidget* page, const QString& tab) {
  if (!statsShown(page)) return false;
  const bool chosen = render_steps::chooseTab(page, tab);
  render_steps::wait(200);
  return chosen;
}

}  // namespace explorer_extra_routes_detail

QList<RenderEntry> explorerCompetitionRenderEntries() {
  namespace d = explorer_extra_routes_detail;
  const QString competition = QStringLiteral("/home/games/explorer/competition");
  const QString stats = QStringLiteral("/home/games/explorer/stats");
  return {
      {QStringLiteral("explorer-competition"),
       competition,
       RenderAccount::leader,
       {},
       d::competitionShown,
       RenderCoverage::full},
      {QStringLiteral("explorer-competition-hex"),
       competition,
       RenderAccount::leader,
       {},
       [](QWidget* page) { return d::competitionLevel(page, 4); },
       RenderCoverage::narrow},
      {QStringLiteral("explorer-competition-unit"),
       competition,
       RenderAccount::leader,
       {},
       d::competitionUnit,
       RenderCoverage::sheet},
      {QStringLiteral("explorer-stats"),
       stats,
       RenderAccount::leader,
       {},
       d::statsShown,
       RenderCoverage::full},
      {QStringLiteral("explorer-stats-leaderboard"),
       stats,
       RenderAccount::leader,
       {},
       [](QWidget* page) { return d::statsTab(page, QStringLiteral("Žebříček")); },
       RenderCoverage::sheet},
      {QStringLiteral("explorer-stats-regions"),
       stats,
       RenderAccount::leader,
       {},
       [](QWidget* page) { return d::statsTab(page, QStringLiteral("Regiony")); },
       RenderCoverage::sheet},
  };
}
