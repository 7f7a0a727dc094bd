/*
 * Fills the application's provider registry by calling one registration function per feature area,
 * each given the same registry and start-up context. The calls run top to bottom inside the
 * callback handed to the registry's builder.
 */
#include "app/app_registry.h"

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "registry/app_provider_registry.h"

std::unique_ptr<AppProviderRegistry> buildAppProviderRegistry(AppContext& context) {
  return AppProviderRegistry::build([&context](AppProviderRegistry& reg) {
    // The registry's fixed order: an entry may look up only the entries above it.
    registerCore(reg, context);
    // A new group goes below each group whose entries it looks up; moving a line up can break such
    // lookups.
    registerDiary(reg, context);
    registerUpdate(reg, context);
    registerKarma(reg, context);
    registerReports(reg, context);
    registerQrGames(reg, context);
    registerCreativeGames(reg, context);
    registerArcade(reg, context);
    registerStopwatch(reg, context);
    registerQuiz(reg, context);
    registerWordGames(reg, context);
    registerSoundLibrary(reg, context);
    registerConnectivity(reg, context);
    registerGames(reg, context);
    registerChat(reg, context);
    registerExplorer(reg, context);
    registerHealth(reg, context);
    registerTools(reg, context);
    registerWishBox(reg, context);
    registerPrinting(reg, context);
  });
}
