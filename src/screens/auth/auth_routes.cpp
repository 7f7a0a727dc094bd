/*
 * Connects the sign-in paths with factories that build their pages. A factory takes the providers
 * and services its page needs from the application's registry at the moment it runs, and hands
 * them to the page's constructor. Where there is no registry, a placeholder carrying the page's
 * name is built instead, so the path still opens. The approval page differs: it does not ask the
 * registry, but takes its services from the route's extra or falls back on its own defaults.
 */
#include "screens/auth/auth_routes.h"

#include "providers/auth/auth_provider.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/auth/login_approve_scan_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/mfa_verify_screen.h"
#include "screens/auth/qr_login_codes_screen.h"
#include "screens/auth/server_selection_screen.h"
#include "screens/placeholder_screen.h"
#include "services/auth/auth_service.h"
#include "services/update/update_service.h"

QList<AppRoute> authRoutes() {
  return {
      AppRoute{QStringLiteral("/server-selection"),
               [](const RouteState&) -> QWidget* {
                 // Looked up inside the factory, not when the list is made, so the route table can
                 // be created before a registry exists.
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry)
                   return new PlaceholderScreen(QStringLiteral("ServerSelectionScreen"));
                 return new ServerSelectionScreen(registry->read<SettingsProvider>());
               }},
      AppRoute{QStringLiteral("/login"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("LoginScreen"));
                 return new LoginScreen(
                     registry->read<AuthProvider>(), registry->read<AuthService>(),
                     registry->read<SettingsProvider>(), registry->read<UpdateProvider>(),
                     registry->read<UpdateService>());
               }},
      AppRoute{QStringLiteral("/mfa-verify"),
               [](const RouteState&) -> QWidget* {
                 AppProviderRegistry* registry = AppProviderRegistry::instance();
                 if (!registry) return new PlaceholderScreen(QStringLiteral("MfaVerifyScreen"));
                 // LoginScreen opens this path when a login leaves an MFA challenge in the
                 // AuthProvider, so the page is given the provider and no route argument.
                 return new MfaVerifyScreen(registry->read<AuthProvider>());
               }},
  };
}

QList<AppRoute> authHomeRoutes() {
  return {
      AppRoute{QStringLiteral("login-approve-scan"),
               [](const RouteState& state) -> QWidget* {
                 // The pictures hand in a reader with a camera of their own.
                 if (const auto* given = state.extraAs<LoginApproveScanScreen::Services>())
                   return new LoginApproveScanScreen(*given);
                 // Without an extra the page uses the system's reader sources and the real number
                 // dialog.
                 return new LoginApproveScanScreen();
               }},
  };
}

// The path has no leading slash: it is relative to the parent route it is placed under.
AppRoute qrLoginCodesRoute() {
  return AppRoute{QStringLiteral("login-codes"), [](const RouteState&) -> QWidget* {
                    AppProviderRegistry* registry = AppProviderRegistry::instance();
                    if (!registry)
                      return new PlaceholderScreen(QStringLiteral("QrLoginCodesScreen"));
                    return new QrLoginCodesScreen(registry->read<QrLoginCodesProvider>());
                  }};
}
