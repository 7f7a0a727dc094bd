// The race stopwatch: its one state holder over the stopwatch service.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/account_members.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "services/storage/database_service.h"
#include "utils/user_person_id.h"

void registerStopwatch(AppProviderRegistry& registry, AppContext& context) {
  using Kind = RegistryEntryKind;
  using R = AppProviderRegistry;
  registry.addCreated<StopwatchProvider>(
      "StopwatchProvider", Kind::lazyObservable,
      AccountData::heldBy({QStringLiteral("stopwatch"),
                           QString::fromLatin1(DatabaseService::kStopwatchResultsBox)}),
      [&context](R& r) {
        auto stopwatch = std::make_unique<StopwatchProvider>(context.stopwatch());
        // Times are the signed-in account's: stamped with it, and only its own are counted.
        QPointer<AuthProvider> auth(r.read<AuthProvider>());
        stopwatch->setSignedInPerson([auth]() -> std::optional<qint64> {
          return auth ? parseUserPersonId(auth->userId()) : std::nullopt;
        });
        // The queue may hold the previous user's results until the dashboard's question is
        // answered.
        stopwatch->setHold([auth] { return auth && auth->userSwitched(); });
        stopwatch->setSignedInOwner(
            [auth] { return auth ? auth->dataOwners().signedIn : std::optional<DataOwner>(); });
        // Another account's count once the user changes.
        if (auth) {
          QPointer<StopwatchProvider> holder(stopwatch.get());
          QObject::connect(auth.data(), &ChangeNotifier::changed, stopwatch.get(), [holder] {
            if (holder) holder->ownerChanged();
          });
        }
        return stopwatch;
      });
  // A time measured and not saved is its measurer's unsent item: counted and asked about at every
  // exit, deleted with the owner's items, and never saved under the next account.
  account_lifecycle::join(AccountMember{
      .name = QStringLiteral("stopwatch"),
      .count =
          [](const std::optional<DataOwner>& owner) {
            const StopwatchProvider* stopwatch = createdHolder<StopwatchProvider>();
            return stopwatch ? stopwatch->unsavedCount(owner) : 0;
          },
      .clear =
          [](const std::optional<DataOwner>& owner) {
            if (StopwatchProvider* stopwatch = createdHolder<StopwatchProvider>())
              stopwatch->discardUnsaved(owner);
          },
  });
}
