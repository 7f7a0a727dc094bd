/*
 * Works out which pages are to be rendered and under what name, location and account. Each route
 * path becomes one entry, either a plain one derived from the path or the entry a feature supplies
 * under the same name. Feature entries that matched no route by name are appended afterwards, so
 * variants of a page are kept too. A separate check matches a finished list against the routes and
 * returns those that no entry covers.
 */
#include "app/app_render_entries.h"

#include <QRegularExpression>
#include <QSet>

#include "app/router_routes.h"
#include "screens/attachments/attachments_render_entries.h"
#include "screens/auth/auth_render_entries.h"
#include "screens/campers/campers_render_entries.h"
#include "screens/chat/chat_render_entries.h"
#include "screens/dashboard/dashboard_render_entries.h"
#include "screens/diary/diary_render_entries.h"
#include "screens/drawing/drawing_render_entries.h"
#include "screens/equipment/equipment_render_entries.h"
#include "screens/explorer/explorer_extra_render_entries.h"
#include "screens/explorer/explorer_map_render_entries.h"
#include "screens/explorer/explorer_render_entries.h"
#include "screens/explorer/explorer_settings_render_entries.h"
#include "screens/explorer/explorer_sharing_render_entries.h"
#include "screens/explorer/map_tools/poi_render_entries.h"
#include "screens/explorer/map_tools/sheets_render_entries.h"
#include "screens/explorer/world_explorer_measure_render_entries.h"
#include "screens/feed/feed_render_entries.h"
#include "screens/field_tools/field_tools_render_entries.h"
#include "screens/games/arcade_games.h"
#include "screens/games/games_render_entries.h"
#include "screens/multiplayer/multiplayer_render_entries.h"
#include "screens/polls/polls_render_entries.h"
#include "screens/qr/qr_render_entries.h"
#include "screens/quiz/quiz_render_entries.h"
#include "screens/reports/reports_render_entries.h"
#include "screens/settings/settings_render_entries.h"
#include "screens/sound_library/sound_library_render_entries.h"
#include "screens/stopwatch/stopwatch_render_entries.h"
#include "screens/wish_box/wish_box_render_entries.h"

namespace {

// "/home/games/2048" → "games-2048", "/home" → "dashboard", "/login" → "login".
QString renderNameOf(const QString& location) {
  // Skipping empty parts drops the piece before the leading slash, so "home" is the first part and
  // not the second.
  QStringList parts = location.split(u'/', Qt::SkipEmptyParts);
  // value(0) gives an empty string on an empty list, so "/" passes through here without an
  // out-of-range access.
  if (parts.value(0) == QLatin1String("home")) parts.removeFirst();
  if (parts.isEmpty()) return QStringLiteral("dashboard");
  return parts.join(u'-');
}

RenderAccount accountOf(const QString& location) {
  if (location == QLatin1String("/server-selection")) return RenderAccount::firstStart;
  if (location == QLatin1String("/mfa-verify")) return RenderAccount::secondStep;
  // A prefix test, so "/home" itself and everything below it gets the leader account; what is
  // left, such as "/login", is shown signed out.
  if (location.startsWith(QLatin1String("/home"))) return RenderAccount::leader;
  return RenderAccount::signedOut;
}

}  // namespace

QList<RenderEntry> appRenderEntries() {
  QList<RenderEntry> featured;
  // The order matters when two features use the same name: both the search and the final loop
  // below take the first one.
  featured << authRenderEntries() << diaryRenderEntries() << campersRenderEntries()
           << chatRenderEntries() << equipmentRenderEntries() << pollsRenderEntries()
           << attachmentsRenderEntries() << settingsRenderEntries() << dashboardRenderEntries()
           << soundLibraryRenderEntries() << feedRenderEntries() << gamesRenderEntries()
           << wishBoxRenderEntries() << reportsRenderEntries() << qrRenderEntries()
           << multiplayerRenderEntries();
  featured << stopwatchRenderEntries() << fieldToolsRenderEntries() << quizRenderEntries();
  featured << explorerRenderEntries();
  featured << drawingRenderEntries();
  featured << explorerCompetitionRenderEntries();
  featured << explorerMapRenderEntries();
  featured << explorerSharingRenderEntries();
  featured << explorerSheetRenderEntries();
  featured << explorerSettingsRenderEntries();
  featured << explorerPoiRenderEntries();
  featured << explorerMeasureRenderEntries();
  const QStringList paths = appRoutePaths();
  QList<RenderEntry> entries;
  QSet<QString> names;
  for (const QString& path : paths) {
    // "/" is the start's busy page.
    if (path == u'/') continue;
    QString location = path;
    if (path.contains(u':')) {
      // A feature that lists the route shows it with what its openers pass; the stand-ins are
      // shown for the first of whatever they name.
      const bool listed =
          std::any_of(featured.cbegin(), featured.cend(),
                      [&](const RenderEntry& e) { return routeMatchesLocation(path, e.location); });
      // The second loop picks up the feature's entry, provided its name is not taken by then.
      if (listed) continue;
      static const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
      // "/home/x/:id" becomes "/home/x/1" and is named "x-1". The pattern takes letters only, so a
      // parameter name with a digit would be replaced just in part.
      location.replace(parameter, QStringLiteral("1"));
    }
    RenderEntry entry{renderNameOf(location), location, accountOf(location)};
    // The games not in this version yet share one stand-in page: the first is rendered in full,
    // the others only where their own title could make a difference.
    const QString segment = location.section(u'/', 3);
    // For "/home/games/2048" the segment is "2048". indexOf gives -1 for a segment outside the
    // list and 0 for the first game, so the test for more than 0 rules out both.
    const qsizetype arcade = arcadeGameSegments().indexOf(segment);
    if (location.startsWith(QLatin1String("/home/games/")) && arcade > 0 &&
        !hasArcadeGame(segment)) {
      entry.coverage = RenderCoverage::narrow;
    }
    // A feature's own entry of the same name (with the extra its openers pass) stands instead.
    const auto own = std::find_if(featured.cbegin(), featured.cend(),
                                  [&](const RenderEntry& e) { return e.name == entry.name; });
    // The feature's entry replaces the derived one whole, so a narrow coverage set above does not
    // carry over to it.
    entries << (own != featured.cend() ? *own : entry);
    names.insert(entry.name);
  }
  for (const RenderEntry& entry : featured) {
    // Skips entries already used in place of a route's own, and later duplicates among the
    // features.
    if (names.contains(entry.name)) continue;
    names.insert(entry.name);
    entries << entry;
  }
  return entries;
}

// Compares by location and not by name, so an entry at "/home/x/1" covers the route "/home/x/:id".
// The result keeps the order of the routes and is empty when each one but "/" is covered.
QStringList routesWithoutRenderEntry(const QList<RenderEntry>& entries) {
  const QStringList paths = appRoutePaths();
  QStringList missing;
  for (const QString& path : paths) {
    if (path == u'/') continue;
    const bool shown = std::any_of(entries.cbegin(), entries.cend(), [&](const RenderEntry& e) {
      return routeMatchesLocation(path, e.location);
    });
    if (!shown) missing << path;
  }
  return missing;
}
