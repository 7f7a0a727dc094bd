#include "screens/campers/campers_routes.h"

#include "registry/app_provider_registry.h"
#include "screens/campers/karma_leaderboard_screen.h"
#include "screens/campers/person_detail_screen.h"
#include "screens/campers/persons_list_screen.h"
#include "screens/placeholder_screen.h"

namespace {

// Without a registry (route-table tests) a screen is named by a stand-in.
template <class Build>
AppRoute campersRoute(const QString& path, const QString& screen, Build build,
                      std::function<PlaceholderScreen::Arguments(const RouteState&)> args = {}) {
  return AppRoute{path,
                  [screen, build, args](const RouteState& state) -> QWidget* {
                    // Checked before build(state), because the fromRegistry functions of the
                    // detail and the leaderboard use the registry without a check of their own.
                    if (!AppProviderRegistry::instance()) {
                      // `args` is empty for routes without parameters, and calling an empty
                      // std::function throws, hence the test.
                      return new PlaceholderScreen(
                          screen, args ? args(state) : PlaceholderScreen::Arguments{});
                    }
                    return build(state);
                  },
                  {}};
}

}  // namespace

QList<AppRoute> campersRoutes() {
  return {
      campersRoute(QStringLiteral("persons"), QStringLiteral("PersonsListScreen"),
                   [](const RouteState&) {
                     return new PersonsListScreen(PersonsListScreen::Services::fromRegistry());
                   }),
      campersRoute(
          QStringLiteral("persons/:id"), QStringLiteral("PersonDetailScreen"),
          [](const RouteState& state) {
            return new PersonDetailScreen(PersonDetailScreen::Services::fromRegistry(),
                                          state.intParam(QStringLiteral("id")));
          },
          [](const RouteState& state) {
            // Shows the parsed id, so a test can see that "persons/10" arrives as camperId "10".
            return PlaceholderScreen::Arguments{
                {QStringLiteral("camperId"),
                 QString::number(state.intParam(QStringLiteral("id")))}};
          }),
      campersRoute(QStringLiteral("karma"), QStringLiteral("KarmaLeaderboardScreen"),
                   [](const RouteState&) {
                     return new KarmaLeaderboardScreen(
                         KarmaLeaderboardScreen::Services::fromRegistry());
                   }),
  };
}
