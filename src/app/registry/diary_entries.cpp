// The diary: the local copy of the camp's data and the sync runs that fill it.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/auth/account_lifecycle.h"

void registerDiary(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  // The diary's queues and cached camp data: counted and cleared first by every exit
  // (providers/server_change.h), as the step whose keyring part may refuse.
  registry.addCreated<DataProvider>(
      "DataProvider", Kind::lazyObservable, AccountData::heldBy(QStringLiteral("diary")),
      [&context](R& r) {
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
  registry.addCreated<SyncProvider>(
      "SyncProvider", Kind::lazyObservable, AccountData::heldBy(QStringLiteral("diary")),
      [&context](R& r) {
        DataProvider* data = r.read<DataProvider>();
        auto sync = std::make_unique<SyncProvider>(context.sync(), data);
        // A user switch not yet answered holds every run back (the dashboard asks).
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        sync->setHold([auth] { return auth && auth->userSwitched(); });
        return sync;
      });
  // The diary's four queues, its cached camp data and the private downloads are counted and
  // cleared by every exit itself, before the other members (leaveAccount: their keyring step is
  // the one that may refuse, and then nothing else has gone); its lists follow the owner above.
  account_lifecycle::join(AccountMember{.name = QStringLiteral("diary")});
}
