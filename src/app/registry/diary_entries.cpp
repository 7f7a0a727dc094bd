// The diary: the local copy of the camp's data and the sync runs that fill it.

#include <QPointer>

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"

void registerDiary(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<DataProvider>("DataProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<DataProvider>(r.context().database());
  });
  registry.addCreated<SyncProvider>("SyncProvider", Kind::lazyObservable, [](R& r) {
    DataProvider* data = r.read<DataProvider>();
    auto sync = std::make_unique<SyncProvider>(r.context().sync(), data);
    // A user switch not yet answered holds every run back (the dashboard asks).
    QPointer<AuthProvider> auth(r.read<AuthProvider>());
    sync->setHold([auth] { return auth && auth->userSwitched(); });
    return sync;
  });
}
