// The race stopwatch (so far a stand-in holder).

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/stopwatch_provider.h"

void registerStopwatch(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<StopwatchProvider>("StopwatchProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<StopwatchProvider>(r.context().stopwatch());
  });
}
