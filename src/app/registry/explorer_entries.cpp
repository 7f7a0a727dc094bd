// The world explorer, its trails and its competition.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/explorer/explorer_competition_provider.h"
#include "providers/explorer/explorer_trail_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "services/explorer/explorer_sync.h"
#include "services/explorer/explorer_trail_service.h"
#include "services/storage/database_service.h"
#include "services/storage/settings_service.h"

void registerExplorer(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  // Joined at start, so that a sign-out counts and clears the unsent trails, cells, revisits and
  // waypoints even when no explorer screen made a holder yet; the explorer's memory follows.
  ExplorerTrailService::registerQueue();
  declareStore(StorePlace::cache, QStringLiteral("explorerMapTilesCache"),
               AccountData::none(QStringLiteral("map tiles, the same for every account")));
  explorer_sync::registerQueues();
  registry.addCreated<ExplorerTrailService>(
      "ExplorerTrailService", Kind::lazyService,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kExplorerTrailsBox)), [](R& r) {
        auto trails = std::make_unique<ExplorerTrailService>();
        // Trails are stamped with the signed-in owner and only theirs are listed.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        trails->setOwners([auth] { return auth ? auth->dataOwners() : DataOwners{}; });
        return trails;
      });
  registry.addCreated<WorldExplorerProvider>(
      "WorldExplorerProvider", Kind::lazyObservable,
      AccountData::heldBy({QStringLiteral("explorer_tracking"), QStringLiteral("explorer_data")}),
      [](R& r) {
        ApiService* api = r.read<ApiService>();
        AuthProvider* auth = r.read<AuthProvider>();
        ExplorerTrailService* trails = r.read<ExplorerTrailService>();
        auto explorer = std::make_unique<WorldExplorerProvider>(
            api, auth, trails, std::make_unique<SettingsService>());
        // Cells, revisits and waypoints are stamped with the signed-in owner.
        QPointer<AuthProvider> owner(auth);
        explorer->setOwners([owner] { return owner ? owner->dataOwners() : DataOwners{}; });
        // The previous user's records may wait for the answer to a user switch.
        explorer->setHold([owner] { return owner && owner->userSwitched(); });
        return explorer;
      });
  // Tracking ends with the account (the open trail finished, before anything is counted or
  // cleared), and the holder follows the signed-in owner.
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("explorer_tracking"),
      .stop = []() -> QCoro::Task<void> {
        if (QPointer<WorldExplorerProvider> explorer = createdHolder<WorldExplorerProvider>())
          co_await explorer->stopTracking();
      },
      .running =
          [] {
            const WorldExplorerProvider* explorer = createdHolder<WorldExplorerProvider>();
            return explorer && explorer->isTracking();
          },
      .ownerChanged =
          [] {
            if (WorldExplorerProvider* explorer = createdHolder<WorldExplorerProvider>())
              explorer->followOwner();
          },
      // While the question before an exit is open; a declined exit goes on with the same trail.
      .pause =
          [] {
            if (WorldExplorerProvider* explorer = createdHolder<WorldExplorerProvider>())
              explorer->pauseTracking();
          },
      .resume =
          [] {
            if (WorldExplorerProvider* explorer = createdHolder<WorldExplorerProvider>())
              explorer->resumeTracking();
          },
  });
  registry.addCreated<ExplorerTrailProvider>(
      "ExplorerTrailProvider", Kind::lazyObservable,
      AccountData::heldBy(QString::fromLatin1(DatabaseService::kExplorerTrailsBox)), [](R& r) {
        auto trails = std::make_unique<ExplorerTrailProvider>(r.read<ExplorerTrailService>());
        // The map's recent trails drop a trail deleted in the list at once. The registry owns
        // both holders and outlives them.
        R* registry = &r;
        trails->setOnDeleted([registry] {
          if (auto* explorer = registry->readIfCreated<WorldExplorerProvider>())
            explorer->loadRecentTrails();
        });
        return trails;
      });
  registry.addCreated<ExplorerCompetitionProvider>(
      "ExplorerCompetitionProvider", Kind::lazyObservable,
      AccountData::heldBy(QStringLiteral("explorer_competition")), [](R& r) {
        auto competition = std::make_unique<ExplorerCompetitionProvider>(r.read<ApiService>());
        // The cached levels are the signed-in account's.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        competition->setOwner(
            [auth] { return auth ? auth->dataOwners().signedIn : std::optional<DataOwner>(); });
        return competition;
      });
  // The ranking it keeps is the signed-in account's view.
  joinHolderMemory<ExplorerCompetitionProvider>(QStringLiteral("explorer_competition"));
}
