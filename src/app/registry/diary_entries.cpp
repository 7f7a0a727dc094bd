// The diary: the local copy of the camp's data and the sync runs that fill it.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"

void registerDiary(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<DataProvider>("DataProvider", Kind::lazyObservable, [&context](R& r) {
    auto data = std::make_unique<DataProvider>(context.database());
    // The queues' lists are the signed-in owner's: read again whenever that owner changes (a
    // sign-in, a sign-out, an answered user switch), not at every change of the sign-in state.
    QPointer<AuthProvider> auth(r.read<AuthProvider>());
    if (auth) {
      const auto owners = [auth] { return auth ? auth->dataOwners() : DataOwners(); };
      data->setOwners(owners);
      auto last = std::make_shared<DataOwners>(owners());
      DataProvider* holder = data.get();
      QObject::connect(auth, &ChangeNotifier::changed, holder, [holder, owners, last] {
        const DataOwners now = owners();
        if (now.signedIn == last->signedIn && now.stored == last->stored) return;
        *last = now;
        holder->reloadPending();
      });
    }
    return data;
  });
  registry.addCreated<SyncProvider>("SyncProvider", Kind::lazyObservable, [&context](R& r) {
    DataProvider* data = r.read<DataProvider>();
    auto sync = std::make_unique<SyncProvider>(context.sync(), data);
    // A user switch not yet answered holds every run back (the dashboard asks).
    QPointer<AuthProvider> auth(r.read<AuthProvider>());
    sync->setHold([auth] { return auth && auth->userSwitched(); });
    return sync;
  });
}
