/*
 * Lists pages of the campers area under a name and a route, some with the Czech label of a control
 * that leads on from there to a form or a menu.
 */
#include "screens/campers/campers_render_entries.h"

#include "registry/app_provider_registry.h"
#include "screens/campers/campers_routes.h"
#include "screens/campers/karma_leaderboard_screen.h"
#include "screens/campers/person_detail_screen.h"
#include "screens/campers/persons_list_screen.h"
#include "screens/placeholder_screen.h"

QList<RenderEntry> campersRenderEntries() {
  using namespace render_steps;
  // The Czech labels repeat texts the screens set themselves: "Upravit táborníka" and "Přidat
  // událost" are tooltips in PersonDetailScreen, "Filtr roku" is the tooltip of the leaderboard's
  // year button. Change both sides together.
  return {
      RenderEntry{QStringLiteral("persons-10"), QStringLiteral("/home/persons/10")},
      clickingEntry(QStringLiteral("persons-add"), QStringLiteral("/home/persons"),
                    QStringLiteral("Přidat táborníka")),
      // The camper's form and the event form, filled from the camper.
      clickingEntry(QStringLiteral("persons-10-edit"), QStringLiteral("/home/persons/10"),
                    QStringLiteral("Upravit táborníka")),
      clickingEntry(QStringLiteral("persons-10-add-event"), QStringLiteral("/home/persons/10"),
                    QStringLiteral("Přidat událost")),
      RenderEntry{QStringLiteral("karma-camper"), QStringLiteral("/home/karma"),
                  RenderAccount::camper},
      menuEntry(QStringLiteral("karma-year-filter"), QStringLiteral("/home/karma"),
                QStringLiteral("Filtr roku")),
  };
}
