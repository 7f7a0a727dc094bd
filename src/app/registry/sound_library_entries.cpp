// The sound library: the catalogue service and the library screen's state holder.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/sound_library_provider.h"
#include "registry/app_provider_registry.h"
#include "services/sound_library_service.h"

// Sets the shared lookup of the sound catalogue, then enters the catalogue service and the
// screen's holder that works on it. The lookup keeps no pointer: each call asks the registry anew,
// so it can be set before the entry is added. Neither entry holds account data.
void registerSoundLibrary(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  // The comment inputs' sound button finds the catalogue through this.
  SoundLibraryService::setSharedLookup(
      [] { return AppProviderRegistry::lookup<SoundLibraryService>(); });
  registry.addCreated<SoundLibraryService>(
      "SoundLibraryService", Kind::lazyService,
      AccountData::none(QStringLiteral("the camp's shared sounds, the same for every account")),
      [](R& r) { return std::make_unique<SoundLibraryService>(r.read<ApiService>()); });
  registry.addCreated<SoundLibraryProvider>(
      "SoundLibraryProvider", Kind::lazyObservable,
      AccountData::none(QStringLiteral("the camp's shared sounds, the same for every account")),
      [](R& r) {
        ApiService* api = r.read<ApiService>();
        // Reading the service through the registry makes the holder use the entry above instead of
        // a catalogue of its own.
        SoundLibraryService* service = r.read<SoundLibraryService>();
        return std::make_unique<SoundLibraryProvider>(api, service);
      });
}
