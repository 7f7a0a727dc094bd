// The services and state holders of the service graph that every feature uses: the store, the
// tokens, the server client, push messages, the sign-in state, the settings, the notifications and
// the update check.

#include <QPointer>

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/notification_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "services/api/api_service.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/notifications/push_notification_service.h"
#include "services/storage/database_service.h"

void registerCore(AppProviderRegistry& registry) {
  using Kind = RegistryEntryKind;
  AppContext& c = registry.context();
  registry.addValue("DatabaseService", Kind::value, c.database());
  registry.addValue("AuthService", Kind::value, c.authService());
  registry.addValue("ApiService", Kind::value, c.api());
  registry.addValue("PushNotificationService", Kind::value, c.pushNotifications());
  registry.addValue("AuthProvider", Kind::observableValue, c.authProvider());
  registry.addValue("SettingsProvider", Kind::observableValue, c.settingsProvider());
  registry.addValue("NotificationProvider", Kind::observableValue, c.notificationProvider());
  registry.addValue("UpdateProvider", Kind::observableValue, c.updateProvider());

  // The signed-in work of the core holders ends with the account.
  QPointer<NotificationProvider> notifications(c.notificationProvider());
  account_lifecycle::join(
      AccountMember{
          .name = QStringLiteral("notifications"),
          .stop = [notifications]() -> QCoro::Task<void> {
            if (notifications) notifications->stopPolling();
            co_return;
          },
          .running = [notifications] { return notifications && notifications->isPolling(); },
      },
      notifications);
  QPointer<PushNotificationService> push(c.pushNotifications());
  account_lifecycle::join(AccountMember{.name = QStringLiteral("push"),
                                        .stop = [push]() -> QCoro::Task<void> {
                                          if (push) co_await push->stop();
                                        }},
                          push);
  QPointer<UpdateProvider> updates(c.updateProvider());
  account_lifecycle::join(AccountMember{.name = QStringLiteral("updates"),
                                        .stop = [updates]() -> QCoro::Task<void> {
                                          if (updates) updates->stopObserving();
                                          co_return;
                                        }},
                          updates);
}
