// The chat.

#include <QPointer>

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/chat_provider.h"
#include "services/auth/account_lifecycle.h"

void registerChat(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  AppContext& c = registry.context();
  registry.addValue("ChatProvider", Kind::observableValue, c.chatProvider());
  QPointer<ChatProvider> chat(c.chatProvider());
  account_lifecycle::join(AccountMember{
                              .name = QStringLiteral("chat"),
                              .stop = [chat]() -> QCoro::Task<void> {
                                if (chat) chat->disconnect();
                                co_return;
                              },
                              .running = [chat] { return chat && chat->isConnected(); },
                          },
                          chat);
}
