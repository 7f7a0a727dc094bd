// QR orienteering games and the players' QR login codes.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"

void registerQrGames(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<QrGamesProvider>("QrGamesProvider", Kind::lazyObservable, [](R& r) {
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
  registry.addCreated<QrLoginCodesProvider>("QrLoginCodesProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<QrLoginCodesProvider>(r.read<ApiService>());
  });
  // What it holds in memory is the signed-in account's.
  joinHolderMemory<QrGamesProvider>(QStringLiteral("qr_games"));
}
