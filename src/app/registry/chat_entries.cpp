// The chat.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/chat_provider.h"
#include "registry/app_provider_registry.h"
#include "services/storage/database_service.h"

void registerChat(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  // Registers the provider the context supplies rather than a factory. Its account data falls
  // under two names: the chat and the box of pending messages.
  registry.addValue(
      "ChatProvider", Kind::observableValue, c.chatProvider(),
      AccountData::heldBy(
          {QStringLiteral("chat"), QString::fromLatin1(DatabaseService::kPendingChatMessagesBox)}));
}
