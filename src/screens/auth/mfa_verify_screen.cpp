/*
 * Builds a one-column form for the code and drives it from the AuthProvider's state (loading,
 * error, challenge, methods) and the screen's own cooldown counter. A change in the provider, a
 * cooldown tick and a change of language all end in _refresh(), which works out the buttons and
 * the error line anew. The handlers that wait for the provider are coroutines started through
 * spawn(), and they hold guarded pointers because the page or the provider may be gone when they
 * resume. The way back to the sign-in is taken by the back button, by _handleVerify() once the
 * challenge has ended, and by _refresh() when nothing is pending.
 */
#include "screens/auth/mfa_verify_screen.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kMfaColumnWidth = 400;
constexpr int kShieldSize = 80;

// A function and not a constant, so that each _refresh() asks tr2() again and the label follows a
// change of language.
QString verifyLabel() { return tr2("Ověřit", "Verify"); }

}  // namespace

MfaVerifyScreen::MfaVerifyScreen(AuthProvider* auth, QWidget* parent)
    : QWidget(parent), _auth(auth) {
  // Only the interval is set here; the timer first runs when _startResendCooldown() starts it, so
  // setCooldownTick() can still replace the second before that.
  _cooldown.setInterval(std::chrono::seconds(1));
  connect(&_cooldown, &QTimer::timeout, this, &MfaVerifyScreen::_onCooldownTick);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The app bar.
  auto* bar = new QFrame(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 12, 16, 12);
  _title = new QLabel(bar);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  barRow->addWidget(_title, 1);
  outer->addWidget(bar);

  // The layout's parentWidget() is the widget it arranges. The fields below are created as
  // children of that widget, not of the screen.
  QVBoxLayout* column = addCentredScrollingColumn(outer, this, kMfaColumnWidth, 1);
  QWidget* columnHost = column->parentWidget();

  _shield = new QLabel(columnHost);
  _shield->setFixedSize(kShieldSize, kShieldSize);
  column->addWidget(_shield, 0, Qt::AlignHCenter);
  column->addSpacing(24);

  _intro = new QLabel(columnHost);
  _intro->setFont(Theme::font(TextStyle::BodyLarge));
  _intro->setAlignment(Qt::AlignCenter);
  _intro->setWordWrap(true);
  column->addWidget(_intro);
  column->addSpacing(24);

  _codeCaption = new QLabel(columnHost);
  _codeCaption->setProperty("role", "secondary");
  _codeCaption->setFont(Theme::font(TextStyle::LabelLarge));
  column->addWidget(_codeCaption);
  column->addSpacing(4);
  _code = new QLineEdit(columnHost);
  // The hint only suggests a numeric keyboard: letters can still be typed, and no validator limits
  // the text, so _validate() turns down nothing but an empty code.
  _code->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  // The icon starts empty and is drawn by recolour() below. The line edit owns the action, so the
  // pointer captured there lives as long as the field.
  QAction* pinIcon = _code->addAction(QIcon(), QLineEdit::LeadingPosition);
  column->addWidget(_code);
  _codeError = new QLabel(columnHost);
  _codeError->setProperty("role", "error");
  _codeError->setFont(Theme::font(TextStyle::BodySmall));
  _codeError->setContentsMargins(12, 2, 0, 0);
  _codeError->hide();
  column->addWidget(_codeError);
  column->addSpacing(16);

  _error = new QLabel(columnHost);
  // The message comes from the provider, so it is shown literally, without being read as rich
  // text.
  _error->setTextFormat(Qt::PlainText);
  _error->setProperty("role", "error");
  _error->setAlignment(Qt::AlignCenter);
  _error->setWordWrap(true);
  _error->setContentsMargins(0, 0, 0, 16);
  _error->hide();
  column->addWidget(_error);

  _verify = new QPushButton(columnHost);
  _verify->setMinimumHeight(48);
  _verify->setAutoDefault(false);
  column->addWidget(_verify);
  column->addSpacing(12);

  _email = new QPushButton(columnHost);
  _email->setProperty("variant", "outlined");
  _email->setMinimumHeight(48);
  _email->setIconSize(QSize(18, 18));
  _email->setAutoDefault(false);
  column->addWidget(_email);
  column->addSpacing(8);

  _back = new QPushButton(columnHost);
  _back->setProperty("variant", "text");
  _back->setAutoDefault(false);
  column->addWidget(_back, 0, Qt::AlignHCenter);
  column->addStretch(1);

  setTabOrder(_code, _verify);
  setTabOrder(_verify, _email);
  setTabOrder(_email, _back);

  connect(_code, &QLineEdit::returnPressed, this, [this] {
    // A check already on its way is not started twice.
    if (_auth && !_auth->isLoading()) {
      spawn(_handleVerify(), QStringLiteral("MfaVerifyScreen._handleVerify"));
    }
  });
  // No loading check is needed here, since _refresh() disables this button while the provider is
  // loading. Return in the code field is not stopped by that, hence the check above.
  connect(_verify, &QPushButton::clicked, this,
          [this] { spawn(_handleVerify(), QStringLiteral("MfaVerifyScreen._handleVerify")); });
  connect(_email, &QPushButton::clicked, this, [this] {
    spawn(_handleSendEmail(), QStringLiteral("MfaVerifyScreen._handleSendEmail"));
  });
  connect(_back, &QPushButton::clicked, this, &MfaVerifyScreen::_handleCancel);

  // The icons are drawn in a fixed colour taken from the theme, so they have to be made again
  // whenever the theme changes.
  auto recolour = [this, pinIcon] {
    const auto& c = Theme::instance().colors();
    _shield->setPixmap(
        materialIconPixmap(QStringLiteral("shield"), kShieldSize, c.primary, devicePixelRatioF()));
    pinIcon->setIcon(makeMaterialIcon(QStringLiteral("pin"), c.onSurfaceVariant, 20));
    _email->setIcon(makeMaterialIcon(QStringLiteral("email"), c.primary, 18));
  };
  recolour();
  connect(&Theme::instance(), &Theme::changed, this, recolour);

  if (auth) connect(auth, &ChangeNotifier::changed, this, &MfaVerifyScreen::_refresh);
  // Ends in _refresh(), so this also sets the first state of the buttons and may already schedule
  // the return to the sign-in.
  _retranslate();
}

MfaVerifyScreen::~MfaVerifyScreen() { _cooldown.stop(); }

void MfaVerifyScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// The code field takes the focus only the first time the page is shown; when it is shown again
// later, the focus is left as it is.
void MfaVerifyScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_shownOnce) {
    _shownOnce = true;
    _code->setFocus(Qt::OtherFocusReason);
  }
}

void MfaVerifyScreen::_retranslate() {
  _title->setText(tr2("Dvoufaktorové ověření", "Two-factor authentication"));
  setAccessibleName(_title->text());
  _shield->setAccessibleName(_title->text());
  _intro->setText(tr2("Zadejte kód z ověřovací aplikace, e-mailu, nebo záložní kód.",
                      "Enter the code from your authenticator app, e-mail, or a recovery code."));
  const QString codeLabel = tr2("Ověřovací kód", "Verification code");
  _codeCaption->setText(codeLabel);
  _code->setAccessibleName(codeLabel);
  _code->setPlaceholderText(codeLabel);
  // The message is rewritten only while it is on display; otherwise _validate() sets it in the
  // current language when it is needed.
  if (_codeInvalid) _codeError->setText(tr2("Zadejte kód", "Enter the code"));
  const QString backLabel = tr2("Zpět na přihlášení", "Back to sign in");
  _back->setText(backLabel);
  _back->setAccessibleName(backLabel);
  _refresh();
}

// Safe to call at any time after the widgets exist, as it keeps no state of its own. A provider
// that is gone counts as not loading, with no error and nothing pending.
void MfaVerifyScreen::_refresh() {
  const bool loading = _auth && _auth->isLoading();
  const bool pending = _auth && _auth->mfaChallenge().has_value();
  const std::optional<QString> error = _auth ? _auth->error() : std::nullopt;

  _error->setText(error.value_or(QString()));
  // An error shows here only while the challenge is still pending. Once the challenge has ended
  // the page is about to be left, and _handleVerify() puts the reason in a snack bar.
  _error->setVisible(error && pending);

  _verify->setEnabled(!loading);
  setButtonBusy(_verify, loading, verifyLabel());

  const bool offersEmail = _auth && _auth->mfaMethods().contains(QStringLiteral("email"));
  _email->setVisible(offersEmail);
  // The label doubles as the countdown: with 42 seconds left it reads "Retry in 42s", and at 0 it
  // offers to send the code again.
  const QString emailLabel =
      _cooldownSeconds == 0
          ? tr2("Poslat kód e-mailem", "Send code by e-mail")
          : AppLocalizations::pair(QStringLiteral("Znovu za %1 s").arg(_cooldownSeconds),
                                   QStringLiteral("Retry in %1s").arg(_cooldownSeconds));
  _email->setText(emailLabel);
  _email->setAccessibleName(emailLabel);
  _email->setEnabled(!loading && _cooldownSeconds == 0);

  // Nothing to verify (opened directly, or the pending sign-in was given up): back to the sign-in
  // after the frame, unless someone has signed in meanwhile.
  if (_auth && !pending && !_auth->isAuthenticated()) {
    // Navigation waits for the event loop because _refresh() also runs inside the constructor. The
    // state is read again there, as it may have changed since this was scheduled.
    QTimer::singleShot(0, this, [self = QPointer<MfaVerifyScreen>(this)] {
      if (!isMounted(self) || !self->_auth) return;
      if (!self->_auth->mfaChallenge() && !self->_auth->isAuthenticated()) {
        goTo(QStringLiteral("/login"));
      }
    });
  }
}

// A code of spaces only is trimmed to nothing and counts as missing. The result is kept in
// _codeInvalid so that _retranslate() knows whether a message is showing.
bool MfaVerifyScreen::_validate() {
  _codeInvalid = _code->text().trimmed().isEmpty();
  _codeError->setText(_codeInvalid ? tr2("Zadejte kód", "Enter the code") : QString());
  _codeError->setVisible(_codeInvalid);
  return !_codeInvalid;
}

QCoro::Task<void> MfaVerifyScreen::_handleVerify() {
  if (!_auth || !_validate()) co_return;
  // These are taken before the wait: once the coroutine resumes, the page may be destroyed, and
  // its members may not be touched until isMounted(self) has said otherwise.
  QPointer<MfaVerifyScreen> self(this);
  QPointer<AuthProvider> auth = _auth;
  // The snack bar belongs to the window, which outlives this page when the router has already
  // left it for the sign-in screen.
  QPointer<QWidget> window = this->window();
  const bool verified = co_await auth->verifyMfaCode(_code->text().trimmed());
  if (!auth) co_return;
  if (verified) {
    // Through "/", so that the router opens a link that waited for the sign-in, or "/home".
    if (isMounted(self)) goTo(QStringLiteral("/"));
    co_return;
  }
  // A challenge that is still there means the code was merely wrong, and the user may try again on
  // this page.
  if (!auth->mfaChallenge()) {
    // The challenge has ended (expired or too many attempts): a new sign-in is needed.
    if (const std::optional<QString> error = auth->error(); error && window) {
      SnackBarOptions options;
      options.text = *error;
      SnackBarHost::of(window)->show(std::move(options));
    }
    // _refresh() may have left for the sign-in already while the check was ending; then the page
    // is no longer mounted and there is nowhere left to go.
    if (isMounted(self)) goTo(QStringLiteral("/login"));
  }
  // Otherwise the error shows on the screen.
}

QCoro::Task<void> MfaVerifyScreen::_handleSendEmail() {
  if (!_auth) co_return;
  QPointer<MfaVerifyScreen> self(this);
  QPointer<AuthProvider> auth = _auth;
  // Starts before the request is sent, so the button cannot be pressed a second time meanwhile. A
  // failed send does not end the countdown early.
  _startResendCooldown();
  // The cooldown disables the button that had the focus, which would hand it on to the next one
  // ("Zpět na přihlášení", where Return gives the sign-in up): the code that was asked for is
  // typed next.
  _code->setFocus(Qt::OtherFocusReason);
  const bool sent = co_await auth->sendMfaEmail();
  // The snack bar is shown through this page, so nothing is reported once the page has been left.
  if (!isMounted(self)) co_return;
  showSnackBar(this, sent ? tr2("Kód byl odeslán e-mailem", "Code sent by e-mail")
                          : tr2("Kód se nepodařilo odeslat", "Failed to send the code"));
}

void MfaVerifyScreen::_handleCancel() {
  if (_auth) _auth->cancelMfa();
  goTo(QStringLiteral("/login"));
}

// Sets the full count and refreshes at once, so the button is disabled and shows 60 without
// waiting for the first tick.
void MfaVerifyScreen::_startResendCooldown() {
  _cooldown.stop();
  _cooldownSeconds = kResendCooldownSeconds;
  _cooldown.start();
  _refresh();
}

void MfaVerifyScreen::_onCooldownTick() {
  // A page that has been left needs no countdown; stopping here also keeps _refresh() from running
  // for it.
  if (!AppNavigator::isMounted(this)) {
    _cooldown.stop();
    return;
  }
  // The count never drops below 0. From 2, one tick gives 1 and the label "Retry in 1s"; the next
  // gives 0, stops the timer, and the refresh below brings back the normal label and enables the
  // button unless the provider is loading.
  _cooldownSeconds = std::max(0, _cooldownSeconds - 1);
  if (_cooldownSeconds == 0) _cooldown.stop();
  _refresh();
}
