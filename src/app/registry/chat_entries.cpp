// The chat.

#include "app/app_context.h"
#include "app/registry/registry_entries.h"
#include "providers/chat_provider.h"
#include "registry/app_provider_registry.h"

void registerChat(AppProviderRegistry& registry, AppContext& c) {
  using Kind = RegistryEntryKind;
  registry.addValue("ChatProvider", Kind::observableValue, c.chatProvider());
}
