/*
 * Gives two scripted page states for rendering: the sign-in form after a refused password, reached
 * by typing into it and clicking its button while signed out, and the login-codes page after a
 * click on "Přidat hráče".
 */
#include "screens/auth/auth_render_entries.h"

#include "providers/auth/auth_provider.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/auth/auth_routes.h"
#include "screens/auth/login_approve_scan_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/mfa_verify_screen.h"
#include "screens/auth/qr_login_codes_screen.h"
#include "screens/auth/server_selection_screen.h"
#include "screens/placeholder_screen.h"
#include "services/auth/auth_service.h"
#include "services/update/update_service.h"

QList<RenderEntry> authRenderEntries() {
  using namespace render_steps;
  return {
      RenderEntry{QStringLiteral("login-failed"),
                  QStringLiteral("/login"),
                  RenderAccount::signedOut,
                  {},
                  [](QWidget* page) {
                    // A wrong password: the form with its error line.
                    if (!typeInto(page, QStringLiteral("Uživatelské jméno"),
                                  QStringLiteral("vedouci")) ||
                        !typeInto(page, QStringLiteral("Heslo"), QStringLiteral("spatne-heslo")))
                      return false;
                    // LoginScreen sets this same text on its button, and the field texts above on
                    // its inputs, in Czech whatever the language; a label changed there has to be
                    // changed here too.
                    if (!clickButton(page, QStringLiteral("Přihlásit se"))) return false;
                    // The click only starts the sign-in coroutine, so the step pauses to let the
                    // refusal reach the error line.
                    wait(800);
                    return true;
                  }},
      clickingEntry(QStringLiteral("login-codes-add"),
                    QStringLiteral("/home/games/qr/manage/login-codes"),
                    QStringLiteral("Přidat hráče")),
  };
}
