/*
 * Maps "sound-library" to a builder that reads the tab from the query and makes the screen from
 * the registry's services, or a placeholder when no registry exists.
 */
#include "screens/sound_library/sound_library_routes.h"

#include "registry/app_provider_registry.h"
#include "screens/placeholder_screen.h"
#include "screens/sound_library/sound_library_screen.h"

QList<AppRoute> soundLibraryRoutes() {
  return {
      AppRoute{QStringLiteral("sound-library"),
               [](const RouteState& state) -> QWidget* {
                 const bool moderation =
                     state.queryParam(QStringLiteral("tab")) == QStringLiteral("moderation");
                 // This test has to come before fromRegistry, which throws without a registry; the
                 // placeholder carries the parsed flag as text.
                 if (!AppProviderRegistry::instance()) {
                   return new PlaceholderScreen(
                       QStringLiteral("SoundLibraryScreen"),
                       {{QStringLiteral("moderationTab"),
                         moderation ? QStringLiteral("true") : QStringLiteral("false")}});
                 }
                 return new SoundLibraryScreen(SoundLibraryScreen::Services::fromRegistry(),
                                               moderation);
               }},
  };
}
