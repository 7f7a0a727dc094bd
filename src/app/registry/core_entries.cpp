// The services and state holders of the service graph that every feature uses: the store, the
// tokens, the server client, push messages, the sign-in state, the settings, the notifications and
// the update check.

#include "app/app_context.h"
#include "app/app_provider_registry.h"
#include "app/registry/registry_entries.h"
#include "providers/auth/auth_provider.h"
#include "providers/notification_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "services/api/api_service.h"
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
}
