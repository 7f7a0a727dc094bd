#pragma once
// The sign-in screens against the in-process stand-in server: the signed-out client of
// auth_test::AuthTestEnv, the settings holder with that server stored, the sign-in state holder,
// the download host pointed at the server, and a window with a real navigator and router over the
// four sign-in locations and "/home" (plain pages) whose redirect never moves, so every navigation
// seen is the screen's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "config/api_config.h"
#include "e2e/auth_test_env.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/mfa_verify_screen.h"
#include "screens/auth/server_selection_screen.h"
#include "screens/screen_window_env.h"
#include "services/storage/settings_service.h"
#include "services/update/update_service.h"

namespace sign_in_test {

using screen_test::button;
using screen_test::waitFor;

inline QLineEdit* field(QWidget* root, const QString& accessibleName) {
  for (auto* f : root->findChildren<QLineEdit*>()) {
    if (f->accessibleName() == accessibleName) return f;
  }
  return nullptr;
}

// Whether a visible label of `root` shows exactly `text`.
inline bool showsText(QWidget* root, const QString& text) {
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->text() == text && label->isVisibleTo(root)) return true;
  }
  return false;
}

class SignInScreensEnv : public screen_test::ScreenWindowEnv<auth_test::AuthTestEnv> {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    ApiConfig::setFixedHosts({server.url().toString(),
                              QStringLiteral("ws://127.0.0.1:1"),
                              {QStringLiteral("www.orvik.test")}});
    settingsProvider =
        std::make_unique<SettingsProvider>(&settingsService, api.get(), server.url().toString());
    authProvider = std::make_unique<AuthProvider>(auth.get(), api.get());

    openWindow();
    const auto page = [](const char* name) {
      return [name](const RouteState&) -> QWidget* {
        auto* widget = new QWidget;
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
      };
    };
    QList<AppRoute> routes{
        {QStringLiteral("/"), page("root"), {}},
        {QStringLiteral("/server-selection"),
         [this](const RouteState&) { return new ServerSelectionScreen(settingsProvider.get()); },
         {}},
        {QStringLiteral("/login"),
         [this](const RouteState&) {
           return new LoginScreen(authProvider.get(), auth.get(), settingsProvider.get(),
                                  &updateProvider, &updateService);
         },
         {}},
        {QStringLiteral("/mfa-verify"),
         [this](const RouteState&) { return new MfaVerifyScreen(authProvider.get()); },
         {}},
        {QStringLiteral("/home"), page("home"), {}},
    };
    router = std::make_unique<AppRouter>(
        navigator, routes, [](const RouteState&) { return std::optional<QString>(); },
        [](AppRouter&, const QString&) {}, QList<ChangeNotifier*>{});
    showWindow();
  }

  void TearDown() override {
    router.reset();
    closeWindow();
    authProvider.reset();
    settingsProvider.reset();
    ApiConfig::resetForTests();
    AuthTestEnv::TearDown();
  }

  // Goes to `location` and answers the screen shown there.
  template <class Screen>
  Screen* open(const QString& location) {
    router->go(location);
    QApplication::processEvents();
    return qobject_cast<Screen*>(navigator->topPage());
  }

  QString location() const { return navigator->currentLocation(); }

  // The JSON body of the last request to `path`.
  Json lastBody(const char* path) {
    for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
      if (server.requests()[i].path == QString::fromLatin1(path)) {
        return server.requests()[i].json().value_or(Json());
      }
    }
    return Json();
  }

  SettingsService settingsService;
  std::unique_ptr<SettingsProvider> settingsProvider;
  std::unique_ptr<AuthProvider> authProvider;
  UpdateProvider updateProvider;
  UpdateService updateService;
  std::unique_ptr<AppRouter> router;
};

}  // namespace sign_in_test
