#include "screens/field_tools/field_tools_routes.h"

#include <QTabBar>
#include <functional>

#include "app/app_provider_registry.h"
#include "providers/compass/compass_provider.h"
#include "providers/flashlight/flashlight_provider.h"
#include "providers/world_explorer_provider.h"
#include "screens/field_tools/compass_screen.h"
#include "screens/field_tools/flashlight_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"

namespace {

FlashlightScreen* flashlightOf(QWidget* page) {
  if (auto* screen = qobject_cast<FlashlightScreen*>(page)) return screen;
  return page ? page->findChild<FlashlightScreen*>() : nullptr;
}

// An entry of the light screen in a state of the holder set from scratch: the holder outlives the
// screen, so each entry names every part of the state it shows.
RenderEntry lightEntry(QString name, std::function<void(FlashlightProvider&)> state, int tab = 0) {
  RenderEntry entry{std::move(name), QStringLiteral("/home/flashlight")};
  entry.open = [state, tab](QWidget* page) {
    FlashlightScreen* screen = flashlightOf(page);
    auto* light = AppProviderRegistry::instance()
                      ? AppProviderRegistry::instance()->read<FlashlightProvider>()
                      : nullptr;
    if (!screen || !light) return false;
    light->cancelSend();
    light->clearDecoded();
    light->setMorseMode(MorseMode::send);
    light->setMorseInput(QString());
    light->setSpeed(1.0);
    light->setScreenBrightness(1.0);
    screen->tabBar()->setCurrentIndex(tab);
    state(*light);
    return true;
  };
  return entry;
}

}  // namespace

QList<AppRoute> fieldToolsRoutes() {
  return {
      AppRoute{QStringLiteral("flashlight"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("FlashlightScreen"));
                 return new FlashlightScreen(registry->read<FlashlightProvider>());
               },
               {}},
      AppRoute{QStringLiteral("compass"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("CompassScreen"));
                 return new CompassScreen(registry->read<CompassProvider>(),
                                          registry->read<WorldExplorerProvider>());
               },
               {AppRoute{QStringLiteral("settings"),
                         [](const RouteState&) -> QWidget* {
                           AppProviderRegistry* registry = AppProviderRegistry::instance();
                           if (!registry)
                             return new PlaceholderScreen(QStringLiteral("CompassSettingsScreen"));
                           return new CompassSettingsScreen(registry->read<CompassProvider>());
                         },
                         {}}}},
  };
}

QList<RenderEntry> fieldToolsRenderEntries() {
  QList<RenderEntry> entries{
      lightEntry(QStringLiteral("flashlight"), [](FlashlightProvider&) {}),
      lightEntry(QStringLiteral("flashlight-light"),
                 [](FlashlightProvider& light) { light.toggle(); }),
      lightEntry(QStringLiteral("flashlight-light-dim"),
                 [](FlashlightProvider& light) {
                   light.setScreenBrightness(0.3);
                   light.toggle();
                 }),
      lightEntry(
          QStringLiteral("flashlight-morse"),
          [](FlashlightProvider& light) { light.setMorseInput(QStringLiteral("SOS")); }, 1),
      lightEntry(
          QStringLiteral("flashlight-sending"),
          [](FlashlightProvider& light) {
            light.setMorseInput(QStringLiteral("SOS"));
            spawn(light.sendMorse(), QStringLiteral("render send"), ErrorKind::caught);
          },
          1),
      lightEntry(
          QStringLiteral("flashlight-receive"),
          [](FlashlightProvider& light) {
            light.setMorseMode(MorseMode::receive);
            for (const char symbol : std::string("... --- ... ")) {
              if (symbol == '.') light.addDot();
              if (symbol == '-') light.addDash();
              if (symbol == ' ') light.addWordSpace();
            }
            light.addDot();
            light.addDash();
          },
          1),
  };
  for (int i = 1; i < entries.size(); ++i) entries[i].coverage = RenderCoverage::sheet;
  return entries;
}
