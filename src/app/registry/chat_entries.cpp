// The chat.

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/chat_provider.h"

void registerChat(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  AppContext& c = registry.context();
  registry.addValue("ChatProvider", Kind::observableValue, c.chatProvider());
}
