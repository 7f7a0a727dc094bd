#pragma once
// "/login": signing in with user name and password.
//
// While the remembered user name ("last_login_username") is being read the screen shows a progress
// circle; then, with a remembered name, a quick form that asks only for the password ("Vítej
// zpět," and the name), else the full form. "To nejsem já" (after a confirmation) forgets the
// remembered name, shows the full form and opens the server selection on top. A successful
// sign-in goes to "/home"; one that needs a second factor pushes "/mfa-verify"; a failed one stays,
// shows AuthProvider's error and puts the focus back in the password field, its text selected.
// The error lines keep their space while empty, so the fields never move when one appears. The
// server indicator at the bottom names the host in use and, pressed, leaves that server the way
// the settings do (asking first when changes are queued, which are then deleted), which sends the
// router to the server selection.
//
// The texts are Czech in both locales.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class AuthProvider;
class AuthService;
class DashboardUpdateBanner;
class ProgressRing;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class SettingsProvider;
class UpdateProvider;
class UpdateService;

class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  LoginScreen(AuthProvider* auth, AuthService* authService, SettingsProvider* settings,
              UpdateProvider* update, UpdateService* updateService, QWidget* parent = nullptr);
  ~LoginScreen() override;

  bool isLoadingSavedName() const { return _loadingSavedName; }
  // Present while the quick form is shown.
  const std::optional<QString>& savedUserName() const { return _savedUserName; }
  bool isPasswordHidden() const { return _passwordHidden; }

  // The host the server indicator shows for a server URL: its host part (empty when it has none),
  // or the whole text when it is not a URL.
  static QString serverLabel(const QString& url);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _loadSavedUsername();
  QCoro::Task<void> _handleLogin();
  QCoro::Task<void> _switchToFullForm();
  QCoro::Task<void> _changeServer();
  // Fills the messages of the empty fields and focuses the first of them.
  bool _validate();
  void _focusPasswordForRetry();
  void _refreshForm();
  void _refreshAuth();
  void _refreshServer();
  void _setPasswordHidden(bool hidden);

  QPointer<AuthProvider> _auth;
  AuthService* _authService;
  QPointer<SettingsProvider> _settings;

  std::optional<QString> _savedUserName;
  bool _loadingSavedName = true;
  bool _passwordHidden = true;

  ProgressRing* _progress = nullptr;
  QWidget* _form = nullptr;
  QWidget* _welcome = nullptr;
  QLabel* _savedNameLabel = nullptr;
  QWidget* _userNameRow = nullptr;
  QLineEdit* _userName = nullptr;
  QLabel* _userNameError = nullptr;
  QLineEdit* _password = nullptr;
  QToolButton* _eye = nullptr;
  QLabel* _passwordError = nullptr;
  QLabel* _error = nullptr;
  QPushButton* _signIn = nullptr;
  QPushButton* _notMe = nullptr;
  QPushButton* _server = nullptr;
};
