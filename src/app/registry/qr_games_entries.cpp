// QR orienteering games and the players' QR login codes.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "services/diagnostics/file_log.h"
#include "services/storage/database_service.h"
#include "services/sync/sync_service.h"
#include "utils/spawn.h"

void registerQrGames(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<QrGamesProvider>(
      "QrGamesProvider", Kind::lazyObservable,
      AccountData::heldBy(
          {QStringLiteral("qr_games"), QString::fromLatin1(DatabaseService::kPendingQrScansBox)}),
      [&context](R& r) {
        ApiService* api = r.read<ApiService>();
        DatabaseService* database = r.read<DatabaseService>();
        auto games = std::make_unique<QrGamesProvider>(api, database);
        // The sync run's sender: one service and one flight for the page's sends and the run's.
        if (SyncService* sync = context.sync()) games->useScanSyncService(sync->sharedQrScanSync());
        // The queue may hold the previous user's scans until the dashboard's question is answered;
        // the page shows and sends only the signed-in owner's.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        games->setHold([auth] { return auth && auth->userSwitched(); });
        games->setOwners([auth] { return auth ? auth->dataOwners() : DataOwners{}; });
        return games;
      });
  registry.addCreated<QrLoginCodesProvider>(
      "QrLoginCodesProvider", Kind::lazyObservable,
      AccountData::heldBy(QStringLiteral("qr_login_codes")),
      [](R& r) { return std::make_unique<QrLoginCodesProvider>(r.read<ApiService>()); });
  // What it holds in memory is the signed-in account's; a scan still on its way at an exit goes
  // into the offline queue first, so that the question counts it and it is sent later.
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("qr_games"),
      .stop = []() -> QCoro::Task<void> {
        if (QrGamesProvider* games = createdHolder<QrGamesProvider>()) {
          games->queueScansOnTheirWay();
        }
        co_return;
      },
      .ownerChanged =
          [] {
            if (QrGamesProvider* games = createdHolder<QrGamesProvider>()) games->clear();
          },
  });
  joinHolderMemory<QrLoginCodesProvider>(QStringLiteral("qr_login_codes"));
  // The QR log's lines name the codes an account scanned: they go with that account's items. The
  // log is one file for every account and a debug aid only, so any clear empties it whole.
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("qr_log"),
      .clear =
          [](const std::optional<DataOwner>&) {
            spawn(QrLog::clear(), QStringLiteral("QrLog.clear"), ErrorKind::caught);
          },
  });
  declareStore(StorePlace::data, QStringLiteral("qr_debug.log*"),
               AccountData::heldBy(QStringLiteral("qr_log")));
}
