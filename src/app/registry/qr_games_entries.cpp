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
#include "utils/spawn.h"

void registerQrGames(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<QrGamesProvider>(
      "QrGamesProvider", Kind::lazyObservable,
      AccountData::heldBy(
          {QStringLiteral("qr_games"), QString::fromLatin1(DatabaseService::kPendingQrScansBox)}),
      [](R& r) {
        ApiService* api = r.read<ApiService>();
        DatabaseService* database = r.read<DatabaseService>();
        auto games = std::make_unique<QrGamesProvider>(api, database);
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
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<QrGamesProvider>(QStringLiteral("qr_games"));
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
