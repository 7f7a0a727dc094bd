// Multiplayer games.

#include <QPointer>

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "services/auth/account_lifecycle.h"
#include "utils/spawn.h"

// Enters the context's existing game provider in the registry and joins a member to the account
// lifecycle under "multiplayer", one of the two names the entry's data is held by. The member's
// callbacks stop the polling, tell whether it still runs and clear the provider for a new owner.
// They share one guarded pointer to it.
void registerGames(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  registry.addValue(
      "GameProvider", Kind::observableValue, c.gameProvider(),
      AccountData::heldBy({QStringLiteral("multiplayer"), QStringLiteral("multiplayer_polling")}));
  // The sessions, invitations and counts are the signed-in user's, and so are their boxes.
  QPointer<GameProvider> games(c.gameProvider());
  account_lifecycle::join(AccountMember{
                              .name = QStringLiteral("multiplayer"),
                              .stop = [games]() -> QCoro::Task<void> {
                                // The QPointer turns null once the provider is destroyed, so a
                                // late call does nothing.
                                if (games) games->stopPolling();
                                co_return;
                              },
                              .running = [games] { return games && games->isPolling(); },
                              .ownerChanged =
                                  [games] {
                                    // The clearing is spawned, not awaited: this callback may
                                    // return before it ends.
                                    if (games)
                                      spawn(games->clear(), QStringLiteral("GameProvider.clear"),
                                            ErrorKind::caught);
                                  },
                          },
                          games);
}
