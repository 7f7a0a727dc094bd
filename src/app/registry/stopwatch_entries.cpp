// The race stopwatch: its one state holder over the stopwatch service.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/user_person_id.h"

void registerStopwatch(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<StopwatchProvider>(
      "StopwatchProvider", Kind::lazyObservable, [&context](R& r) {
        auto stopwatch = std::make_unique<StopwatchProvider>(context.stopwatch());
        // Times are the signed-in account's: stamped with it, and only its own are counted.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        stopwatch->setSignedInPerson([auth]() -> std::optional<qint64> {
          return auth ? parseUserPersonId(auth->userId()) : std::nullopt;
        });
        // The queue may hold the previous user's results until the dashboard's question is
        // answered.
        stopwatch->setHold([auth] { return auth && auth->userSwitched(); });
        // Another account's count once the user changes.
        if (auth) {
          QPointer<StopwatchProvider> holder(stopwatch.get());
          QObject::connect(auth.data(), &ChangeNotifier::changed, stopwatch.get(), [holder] {
            if (holder) holder->ownerChanged();
          });
        }
        return stopwatch;
      });
}
