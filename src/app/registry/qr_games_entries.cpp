// QR orienteering games and the players' QR login codes.

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/qr_games_provider.h"

void registerQrGames(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<QrGamesProvider>("QrGamesProvider", Kind::lazyObservable, [](R& r) {
    ApiService* api = r.read<ApiService>();
    DatabaseService* database = r.read<DatabaseService>();
    return std::make_unique<QrGamesProvider>(api, database);
  });
  registry.addCreated<QrLoginCodesProvider>("QrLoginCodesProvider", Kind::lazyObservable, [](R& r) {
    return std::make_unique<QrLoginCodesProvider>(r.read<ApiService>());
  });
}
