/*
 * Builds the sign-in page and runs its actions. The form has two shapes, chosen by whether a
 * remembered user name is held: the quick one greets that user and asks for the password alone,
 * the full one asks for the name too. Three refresh methods copy state into widgets, for the
 * form's shape, the AuthProvider and the server address, and the provider signals call them again.
 * Actions are coroutines started with spawn; after each wait they check that the page is still
 * mounted before touching it. A successful login leads home, an MFA challenge to the second
 * factor.
 */
#include "screens/auth/login_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "config/server_origin.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/health_sync_provider.h"
#include "providers/server_change.h"
#include "providers/settings_provider.h"
#include "providers/update_provider.h"
#include "registry/app_provider_registry.h"
#include "services/auth/auth_service.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_update_banner.h"
#include "widgets/settings/settings_cards.h"

namespace {

// The width passed to the scrolling column that holds the whole page.
constexpr int kColumnWidth = 400;
constexpr int kLogoSize = 120;

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("role", "secondary");
  label->setFont(Theme::font(TextStyle::LabelLarge));
  return label;
}

// An error line stays shown, one blank line high while there is no error: the form is centred in
// the page, so a line that appeared would move every field above it.
void setLoginErrorLine(QLabel* label, const QString& message) {
  label->setText(message.isEmpty() ? QString(QChar(0x00A0)) : message);
}

// Starts with the blank line already set, so the row has its final height from the first layout
// on.
QLabel* fieldError(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("role", "error");
  label->setFont(Theme::font(TextStyle::BodySmall));
  label->setContentsMargins(12, 2, 0, 0);
  setLoginErrorLine(label, QString());
  return label;
}

void showFieldError(QLabel* label, const QString& message) { setLoginErrorLine(label, message); }

}  // namespace

// Builds the widgets, then connects them, fills them from the current state and at last starts the
// background work. The auth, settings and update providers may be null: their connections and
// actions are then skipped.
LoginScreen::LoginScreen(AuthProvider* auth, AuthService* authService, SettingsProvider* settings,
                         UpdateProvider* update, UpdateService* updateService, QWidget* parent)
    : QWidget(parent), _auth(auth), _authService(authService), _settings(settings) {
  setAccessibleName(QStringLiteral("Přihlášení"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* column = addCentredScrollingColumn(outer, this, kColumnWidth);
  QWidget* columnHost = column->parentWidget();

  column->addWidget(new DashboardUpdateBanner(update, columnHost));

  auto* logo = new QLabel(columnHost);
  logo->setFixedSize(kLogoSize, kLogoSize);
  logo->setAccessibleName(QStringLiteral("Logo ORVIK"));
  QPixmap pixmap(QStringLiteral(":/assets/logo.png"));
  if (!pixmap.isNull()) {
    // Scaled in device pixels and then marked with the ratio, so the logo stays sharp: at a ratio
    // of 2 the pixmap is fitted into 240 by 240 pixels and shown at 120 by 120.
    const qreal dpr = devicePixelRatioF();
    pixmap = pixmap.scaled(QSize(kLogoSize, kLogoSize) * dpr, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(dpr);
    logo->setPixmap(pixmap);
  }
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  auto* title = new QLabel(QStringLiteral("ORVIK"), columnHost);
  QFont titleFont = Theme::font(TextStyle::DisplaySmall);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(4);
  auto* subtitle = new QLabel(QStringLiteral("Organizace rekreace, výletů i kempů"), columnHost);
  subtitle->setProperty("role", "secondary");
  subtitle->setFont(Theme::font(TextStyle::BodyLarge));
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  column->addSpacing(32);

  // The ring and the form below take turns: _refreshForm shows the ring while the remembered name
  // is being loaded and the form afterwards.
  _progress = new ProgressRing(40, columnHost);
  column->addWidget(_progress, 0, Qt::AlignHCenter);

  _form = new QWidget(columnHost);
  auto* form = new QVBoxLayout(_form);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  column->addWidget(_form);

  // Quick form: who is signing in again.
  _welcome = new QWidget(_form);
  auto* welcome = new QVBoxLayout(_welcome);
  welcome->setContentsMargins(0, 0, 0, 16);
  welcome->setSpacing(4);
  auto* welcomeText = new QLabel(QStringLiteral("Vítej zpět,"), _welcome);
  welcomeText->setFont(Theme::font(TextStyle::TitleMedium));
  welcomeText->setAlignment(Qt::AlignCenter);
  welcome->addWidget(welcomeText);
  _savedNameLabel = new QLabel(_welcome);
  _savedNameLabel->setObjectName(QStringLiteral("savedUserName"));
  // The name is stored data, so it is shown as plain text: a QLabel left to detect the format
  // could render characters in it as markup.
  _savedNameLabel->setTextFormat(Qt::PlainText);
  QFont nameFont = Theme::font(TextStyle::TitleLarge);
  nameFont.setBold(true);
  _savedNameLabel->setFont(nameFont);
  _savedNameLabel->setAlignment(Qt::AlignCenter);
  _savedNameLabel->setWordWrap(true);
  welcome->addWidget(_savedNameLabel);
  form->addWidget(_welcome);

  // Full form: the user name.
  _userNameRow = new QWidget(_form);
  auto* userNameColumn = new QVBoxLayout(_userNameRow);
  userNameColumn->setContentsMargins(0, 0, 0, 16);
  userNameColumn->setSpacing(4);
  userNameColumn->addWidget(caption(QStringLiteral("Uživatelské jméno"), _userNameRow));
  _userName = new QLineEdit(_userNameRow);
  _userName->setAccessibleName(QStringLiteral("Uživatelské jméno"));
  _userName->setPlaceholderText(QStringLiteral("Uživatelské jméno"));
  // A user name is not prose: capitals or words put in by an on-screen keyboard would change it.
  _userName->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  // Created without an icon; the recolour function below sets it, and sets it again on each theme
  // change.
  QAction* personIcon = _userName->addAction(QIcon(), QLineEdit::LeadingPosition);
  userNameColumn->addWidget(_userName);
  _userNameError = fieldError(_userNameRow);
  userNameColumn->addWidget(_userNameError);
  form->addWidget(_userNameRow);

  // The password, with the eye that shows it.
  auto* passwordRow = new QWidget(_form);
  auto* passwordColumn = new QVBoxLayout(passwordRow);
  passwordColumn->setContentsMargins(0, 0, 0, 8);
  passwordColumn->setSpacing(4);
  passwordColumn->addWidget(caption(QStringLiteral("Heslo"), passwordRow));
  auto* passwordLine = new QHBoxLayout();
  passwordLine->setSpacing(4);
  _password = new QLineEdit(passwordRow);
  _password->setAccessibleName(QStringLiteral("Heslo"));
  _password->setPlaceholderText(QStringLiteral("Heslo"));
  _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText);
  QAction* lockIcon = _password->addAction(QIcon(), QLineEdit::LeadingPosition);
  passwordLine->addWidget(_password, 1);
  _eye = new QToolButton(passwordRow);
  _eye->setIconSize(QSize(24, 24));
  passwordLine->addWidget(_eye);
  passwordColumn->addLayout(passwordLine);
  _passwordError = fieldError(passwordRow);
  passwordColumn->addWidget(_passwordError);
  form->addWidget(passwordRow);

  // Carries the AuthProvider's error, apart from the two field errors, which _validate fills
  // before anything is sent.
  _error = new QLabel(_form);
  _error->setTextFormat(Qt::PlainText);
  _error->setProperty("role", "error");
  _error->setAlignment(Qt::AlignCenter);
  _error->setWordWrap(true);
  _error->setContentsMargins(0, 8, 0, 8);
  setLoginErrorLine(_error, QString());
  form->addWidget(_error);

  form->addSpacing(8);
  _signIn = new QPushButton(QStringLiteral("Přihlásit se"), _form);
  _signIn->setAccessibleName(QStringLiteral("Přihlásit se"));
  _signIn->setMinimumHeight(48);
  _signIn->setAutoDefault(false);
  form->addWidget(_signIn);

  _notMe = new QPushButton(QStringLiteral("To nejsem já"), _form);
  _notMe->setAccessibleName(QStringLiteral("To nejsem já"));
  _notMe->setProperty("variant", "text");
  _notMe->setAutoDefault(false);
  form->addSpacing(8);
  form->addWidget(_notMe, 0, Qt::AlignHCenter);

  column->addSpacing(24);
  _server = new QPushButton(columnHost);
  _server->setProperty("variant", "text");
  _server->setIconSize(QSize(18, 18));
  _server->setToolTip(QStringLiteral("Změnit server"));
  _server->setAutoDefault(false);
  column->addWidget(_server, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // The order is set by hand so that Tab goes through the form from top to bottom, with the eye
  // directly after its field. Hidden widgets, such as the user name in the quick form, are passed
  // over by Qt.
  setTabOrder(_userName, _password);
  setTabOrder(_password, _eye);
  setTabOrder(_eye, _signIn);
  setTabOrder(_signIn, _notMe);
  setTabOrder(_notMe, _server);

  // Return in the name field moves on to the password and does not submit the form.
  connect(_userName, &QLineEdit::returnPressed, this,
          [this] { _password->setFocus(Qt::TabFocusReason); });
  connect(_password, &QLineEdit::returnPressed, this, [this] {
    // A sign-in already on its way is not started twice.
    if (_auth && !_auth->isLoading())
      spawn(_handleLogin(), QStringLiteral("LoginScreen._handleLogin"));
  });
  // Needs no loading test of its own, unlike Return above: _refreshAuth disables the button while
  // an attempt runs.
  connect(_signIn, &QPushButton::clicked, this,
          [this] { spawn(_handleLogin(), QStringLiteral("LoginScreen._handleLogin")); });
  connect(_eye, &QToolButton::clicked, this, [this] { _setPasswordHidden(!_passwordHidden); });
  connect(_notMe, &QPushButton::clicked, this,
          [this] { spawn(_switchToFullForm(), QStringLiteral("LoginScreen._switchToFullForm")); });
  connect(_server, &QPushButton::clicked, this, [this] {
    spawn(_changeServer(), QStringLiteral("LoginScreen.changeServer"), ErrorKind::caught);
  });

  // Icons are drawn in a fixed colour, so a theme change has to make them anew. Passing the
  // present value to _setPasswordHidden redraws the eye without revealing or hiding the password.
  auto recolour = [this, personIcon, lockIcon] {
    const auto& c = Theme::instance().colors();
    personIcon->setIcon(makeMaterialIcon(QStringLiteral("person"), c.onSurfaceVariant, 20));
    lockIcon->setIcon(makeMaterialIcon(QStringLiteral("lock"), c.onSurfaceVariant, 20));
    _server->setIcon(makeMaterialIcon(QStringLiteral("dns"), c.primary, 18));
    _setPasswordHidden(_passwordHidden);
  };
  recolour();
  connect(&Theme::instance(), &Theme::changed, this, recolour);

  // With this page as the receiver, Qt drops the connection when the page is destroyed, even if
  // the provider lives on.
  if (auth) connect(auth, &ChangeNotifier::changed, this, &LoginScreen::_refreshAuth);
  if (settings) connect(settings, &ChangeNotifier::changed, this, &LoginScreen::_refreshServer);
  // The signals report later changes only, so the state that exists now is copied once by hand.
  _refreshForm();
  _refreshAuth();
  _refreshServer();

  // Started after the widgets exist and are filled: a QCoro task runs at once up to its first real
  // wait, so it may already call _refreshForm from within the constructor.
  spawn(_loadSavedUsername(), QStringLiteral("LoginScreen._loadSavedUsername"));
  if (update) {
    update->startObserving(updateService);
    spawn(update->check(updateService), QStringLiteral("LoginScreen.checkForUpdate"),
          ErrorKind::caught);
  }
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::changeEvent(QEvent* event) {
  // The form is Czech in both languages; an error that has a language follows the switch.
  if (event->type() == QEvent::LanguageChange && _auth) {
    // The provider holds the error as finished text, so it has to be made again in the new
    // language before _refreshAuth copies it into the line.
    _auth->retranslateError();
    _refreshAuth();
  }
  QWidget::changeEvent(event);
}

QString LoginScreen::serverLabel(const QString& url) {
  // With its scheme and port: two camp servers on one machine must not read as one.
  return serverDisplayName(url);
}

// Decides the form's shape: a stored name gives the quick form, none the full one. Until it ends,
// _handleLogin refuses to run, since it could not yet tell which name to send.
QCoro::Task<void> LoginScreen::_loadSavedUsername() {
  QPointer<LoginScreen> self(this);
  AuthService* authService = _authService;
  std::optional<QString> saved;
  try {
    saved = co_await authService->getLastLoginUsername();
  } catch (...) {
    // Without the remembered name the full form is the way in; the failure is still reported.
    if (isMounted(self)) {
      _loadingSavedName = false;
      _refreshForm();
    }
    throw;
  }
  // The page can be gone by the time the name arrives; its members are out of reach then.
  if (!isMounted(self)) co_return;
  _savedUserName = saved;
  _loadingSavedName = false;
  _refreshForm();
}

// Checks for empty fields only, and checks both of them, so two empty fields show two errors at
// once. The focus goes to the first empty one from the top. A valid field has its earlier error
// cleared.
bool LoginScreen::_validate() {
  bool valid = true;
  QLineEdit* firstEmpty = nullptr;
  // In the quick form the name field is hidden and usually empty; testing it would block the
  // sign-in with an error nobody can see.
  if (!_savedUserName) {
    const bool empty = _userName->text().isEmpty();
    showFieldError(_userNameError, empty ? QStringLiteral("Zadejte uživatelské jméno") : QString());
    valid = valid && !empty;
    if (empty) firstEmpty = _userName;
  }
  const bool emptyPassword = _password->text().isEmpty();
  showFieldError(_passwordError, emptyPassword ? QStringLiteral("Zadejte heslo") : QString());
  if (emptyPassword && !firstEmpty) firstEmpty = _password;
  if (firstEmpty) firstEmpty->setFocus(Qt::OtherFocusReason);
  return valid && !emptyPassword;
}

// With the old password selected, the first key typed replaces it.
void LoginScreen::_focusPasswordForRetry() {
  _password->setFocus(Qt::OtherFocusReason);
  _password->selectAll();
}

QCoro::Task<void> LoginScreen::_handleLogin() {
  // The order matters: _validate shows errors and moves the focus, so it runs only when a login
  // could really start.
  if (!_auth || _loadingSavedName || !_validate()) co_return;
  // The remembered name is sent as it was stored; a typed one without its surrounding blanks. The
  // password is sent exactly as typed.
  const QString userName = _savedUserName ? *_savedUserName : _userName->text().trimmed();
  const QString password = _password->text();
  // Both the page and the provider can be destroyed while the login is awaited, so each is held by
  // a QPointer and tested afterwards.
  QPointer<LoginScreen> self(this);
  QPointer<AuthProvider> auth = _auth;
  const bool signedIn = co_await auth->login(userName, password);
  if (!isMounted(self) || !auth) co_return;
  if (signedIn) {
    goTo(QStringLiteral("/home"));
  } else if (auth->mfaChallenge()) {
    pushTo(QStringLiteral("/mfa-verify"));
  } else {
    // Refused: the password is what is typed again, so it takes the focus with its text selected.
    _focusPasswordForRetry();
  }
}

// Leaves the quick form after a warning. The stored name is cleared first and the widgets follow,
// so if clearing fails with an exception the page still shows the remembered user.
QCoro::Task<void> LoginScreen::_switchToFullForm() {
  // The message below reads the remembered name, so there must be one.
  if (!_savedUserName) co_return;
  QPointer<LoginScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  // The question has to be answered with one of its two buttons.
  dialog->setDismissible(false);
  dialog->setTitle(QStringLiteral("Přepnutí uživatele"));
  auto* message = new QLabel(QStringLiteral("Uživatel \"") + *_savedUserName +
                             QStringLiteral("\" může mít neodeslané změny. Přihlášením jako jiný "
                                            "uživatel budou tyto změny ztraceny.\n\nChcete "
                                            "pokračovat?"));
  // The message contains the user name, which must not be read as markup.
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setProperty("role", "secondary");
  message->setFont(Theme::font(TextStyle::BodyMedium));
  dialog->body()->addWidget(message);
  // The button handlers can outlive the dialog's closing, so they hold it by a guarded pointer.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(QStringLiteral("Zrušit"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(false);
  });
  // The prominent answer forgets the remembered user, whose changes may then be lost: marked
  // destructive, and the focus starts on "Zrušit", so a stray Return loses nothing.
  dialog->addButton(QStringLiteral("Pokračovat"), QStringLiteral("danger"), [guard] {
    if (guard) guard->finish(true);
  });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // A dialog that ended without an answer counts as "Zrušit": only an explicit yes goes on.
  if (!answer || !answer->toBool() || !isMounted(self)) co_return;

  AuthService* authService = _authService;
  co_await authService->clearLastLoginUsername();
  if (!isMounted(self)) co_return;
  // The password was typed for the user who has just been forgotten, so it goes too, along with
  // its error.
  _password->clear();
  showFieldError(_passwordError, QString());
  _savedUserName.reset();
  _refreshForm();
  // A new user may belong to another server.
  pushTo(QStringLiteral("/server-selection"));
}

// Gathers what the shared server change needs and leaves the work to it. The page is passed as a
// guarded pointer, because it may be gone before the change ends.
QCoro::Task<void> LoginScreen::_changeServer() {
  if (!_settings) co_return;
  // Signed out already, so the question comes only when a queue would be lost: the same change as
  // the settings screen's, so the previous server's queue never reaches the next one.
  ServerChangeParts parts{_auth, _settings, AppProviderRegistry::lookup<DataProvider>(),
                          AppProviderRegistry::lookup<HealthSyncProvider>(), _authService};
  const QPointer<QWidget> context(this);
  // Captures the guarded pointer and not the page itself, since the question may be asked after
  // the page has closed.
  const ServerChangeConfirmation confirm = [context](const AccountItemCounts& queued) {
    return askSettingsServerChange(context, queued, false);
  };
  // A second widget to fall back on, the application's navigator, which does not depend on this
  // page staying open.
  const QPointer<QWidget> elsewhere(appNavigatorKey());
  co_await runServerChange(std::move(parts), ServerChangeQuestion::whenQueued, confirm, context,
                           elsewhere);
}

// Derives the whole shape of the form from two members, _loadingSavedName and _savedUserName. Call
// it after changing either; no other method switches these widgets' visibility.
void LoginScreen::_refreshForm() {
  _progress->setVisible(_loadingSavedName);
  _form->setVisible(!_loadingSavedName);
  const bool quick = _savedUserName.has_value();
  _welcome->setVisible(quick);
  _savedNameLabel->setText(_savedUserName.value_or(QString()));
  _userNameRow->setVisible(!quick);
  _notMe->setVisible(quick);
  // An error left on the name field would still be there, out of date, when the full form comes
  // back.
  if (quick) showFieldError(_userNameError, QString());
}

// Copies the provider's loading state and error into the page. Without a provider it counts as
// idle and without an error.
void LoginScreen::_refreshAuth() {
  const bool loading = _auth && _auth->isLoading();
  const std::optional<QString> error = _auth ? _auth->error() : std::nullopt;
  setLoginErrorLine(_error, error.value_or(QString()));
  // A disabled button hands its focus on along the tab chain, which would leave it on the server
  // indicator; the password field keeps it while the attempt runs.
  if (loading && _signIn->hasFocus()) _password->setFocus(Qt::OtherFocusReason);
  // Comes after the focus has moved: once the button is disabled, Qt has already passed its focus
  // on.
  _signIn->setEnabled(!loading);
  setButtonBusy(_signIn, loading, QStringLiteral("Přihlásit se"));
}

void LoginScreen::_refreshServer() {
  // The address chosen in the settings wins; where there is none, the one the API configuration
  // currently uses is shown.
  const QString url =
      _settings && _settings->serverUrl() ? *_settings->serverUrl() : ApiConfig::currentBaseUrl();
  const QString host = serverLabel(url);
  // Qt reads an ampersand in a button's text as a shortcut mark, so the visible label goes through
  // literalButtonText, while the accessible name takes the address as it is.
  _server->setText(literalButtonText(host));
  _server->setAccessibleName(QStringLiteral("Server: ") + host);
}

// The one place that changes the echo mode, so the stored flag, the field, the icon and the spoken
// name stay in step. Calling it with the current value only redraws.
void LoginScreen::_setPasswordHidden(bool hidden) {
  _passwordHidden = hidden;
  _password->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  // The eye shows what pressing it does: an open eye reveals, a crossed-out one hides again.
  const QColor colour = Theme::instance().colors().onSurfaceVariant;
  _eye->setIcon(makeMaterialIcon(
      hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), colour));
  const QString name = hidden ? QStringLiteral("Zobrazit heslo") : QStringLiteral("Skrýt heslo");
  // The icon alone says nothing to a screen reader, so the action is given as the accessible name
  // and as the tooltip.
  _eye->setAccessibleName(name);
  _eye->setToolTip(name);
}
