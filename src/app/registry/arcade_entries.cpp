// Arcade results: the state holder over the score service.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "registry/app_provider_registry.h"
#include "services/arcade/label_image_service.h"
#include "services/storage/database_service.h"

void registerArcade(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  declareStore(StorePlace::cache, QString::fromLatin1(LabelImageCacheManager::kCacheKey),
               AccountData::none(QStringLiteral("the image games' pictures, had without a token")));
  using R = AppProviderRegistry;
  registry.addCreated<ArcadeScoreProvider>(
      "ArcadeScoreProvider", Kind::lazyObservable,
      AccountData::heldBy({QString::fromLatin1(DatabaseService::kArcadeResultsBox),
                           QStringLiteral("arcade_scores")}),
      [&context](R& r) {
        auto scores = std::make_unique<ArcadeScoreProvider>(context.arcadeScores());
        // The queue may hold the previous user's results until the dashboard's question is
        // answered.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        scores->setHold([auth] { return auth && auth->userSwitched(); });
        return scores;
      });
  // The leaderboards and histories it read are the signed-in account's, on its server.
  joinHolderMemory<ArcadeScoreProvider>(QStringLiteral("arcade_scores"));
}
