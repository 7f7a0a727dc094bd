// Arcade results: the state holder over the score service.

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/arcade_score_provider.h"

void registerArcade(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<ArcadeScoreProvider>("ArcadeScoreProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<ArcadeScoreProvider>(r.context().arcadeScores());
  });
}
