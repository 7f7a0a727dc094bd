#include "app.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/diary/add_event_screen.h"
#include "screens/placeholder_screen.h"
#include "utils/spawn.h"
#include "widgets/common/requested_sync.h"
#include "widgets/common/theme.h"

namespace {
constexpr int kThemeFadeMs = 200;

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}
}  // namespace

MyApp::MyApp(AuthProvider* auth, SettingsProvider* settings, QWidget* parent)
    : QWidget(parent), _auth(auth), _settings(settings) {
  setObjectName(QStringLiteral("MyApp"));
  setWindowTitle(QStringLiteral("ORVIK"));
  resize(1100, 760);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _wrapper = new BackNavigationWrapper(auth, settings, this);
  layout->addWidget(_wrapper);
  _navigator = _wrapper->findChild<AppNavigator*>();

  _applySettings(false);
  connect(settings, &ChangeNotifier::changed, this, [this] { _applySettings(true); });

  _router = buildRouter(auth, _navigator, settings, this);
  qApp->installEventFilter(this);
  _router->go(QStringLiteral("/"));

  // The window takes no input while a remembered account waits for the keyring (eventFilter): it
  // says so, with a busy pointer and a mark, rather than seem to ignore the user.
  _restoringMark = new QLabel(this);
  _restoringMark->setObjectName(QStringLiteral("restoringMark"));
  _restoringMark->setAttribute(Qt::WA_TransparentForMouseEvents);
  _restoringMark->hide();
  connect(auth, &ChangeNotifier::changed, this, [this] { _showRestoring(); });
  _showRestoring();
}

MyApp::~MyApp() {
  qApp->removeEventFilter(this);
  if (_busyCursor) QApplication::restoreOverrideCursor();
}

void MyApp::_showRestoring() {
  const bool restoring = _auth->isRestoring();
  if (restoring != _busyCursor) {
    _busyCursor = restoring;
    if (restoring) {
      QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  _restoringMark->setVisible(restoring);
  if (!restoring) return;
  _restoringMark->setText(
      AppLocalizations::pair(QStringLiteral("Načítání…"), QStringLiteral("Loading…")));
  _placeRestoringMark();
  _restoringMark->raise();
}

void MyApp::_placeRestoringMark() {
  _restoringMark->adjustSize();
  const QSize size = _restoringMark->size();
  _restoringMark->move((width() - size.width()) / 2, height() - size.height() - 16);
}

void MyApp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_restoringMark && _restoringMark->isVisible()) _placeRestoringMark();
}

void MyApp::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange && _restoringMark) _showRestoring();
}

void MyApp::_applySettings(bool animate) {
  const std::optional<QLocale>& locale = _settings->locale();
  AppLocalizations::setLocale(locale.value_or(QLocale::system()));
  // The first call applies the theme even when its mode is the one the theme starts in (System),
  // unless the start-up applied that mode already: until then the application has neither its
  // palette nor its style sheet.
  const bool first = !_themeApplied;
  _themeApplied = true;
  if ((!first || Theme::instance().applied()) && Theme::instance().mode() == _settings->themeMode())
    return;
  if (animate && !first && isVisible()) _fadeFromSnapshot();
  Theme::instance().setMode(_settings->themeMode());
}

// The theme change cross-fades: a picture of the window in the old colours lies on top and fades
// out linearly while the new colours show through.
void MyApp::_fadeFromSnapshot() {
  auto* snapshot = new QLabel(this);
  snapshot->setObjectName(QStringLiteral("themeFade"));
  snapshot->setPixmap(grab());
  snapshot->setGeometry(rect());
  snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* opacity = new QGraphicsOpacityEffect(snapshot);
  snapshot->setGraphicsEffect(opacity);
  snapshot->show();
  snapshot->raise();
  auto* fade = new QPropertyAnimation(opacity, "opacity", snapshot);
  fade->setDuration(kThemeFadeMs);
  fade->setEasingCurve(QEasingCurve::Linear);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
  fade->start();
}

bool MyApp::eventFilter(QObject* watched, QEvent* event) {
  // A remembered account on the screen before the keyring has answered for it takes no input:
  // nothing may be queued or changed for an account that may turn out to be signed out.
  if (_auth->isRestoring() && isUserInput(event->type())) return true;
  // Presses reach the window before any widget sees them, once each, whichever widget then takes
  // them: the place to listen to the pointer without consuming anything.
  if (event->type() == QEvent::MouseButtonPress && watched == windowHandle() &&
      static_cast<QMouseEvent*>(event)->buttons() == Qt::BackButton) {
    if (AppNavigator* navigator = appNavigatorKey()) navigator->maybePop();
  }
  return QWidget::eventFilter(watched, event);
}

BackNavigationWrapper::BackNavigationWrapper(AuthProvider* auth, SettingsProvider* settings,
                                             QWidget* parent)
    : QWidget(parent), _auth(auth), _settings(settings) {
  setObjectName(QStringLiteral("BackNavigationWrapper"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppNavigator(this));
  // A rebuilt list may delete the focused control; Qt then leaves the focus nowhere and the keys
  // (Escape) reach no one until a click. The focus comes back here once the deletion is over.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now) return;
    QTimer::singleShot(0, this, [this] {
      if (!QApplication::focusWidget() && isVisible() && window()->isActiveWindow())
        setFocus(Qt::OtherFocusReason);
    });
  });
}

void BackNavigationWrapper::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_focusTaken) return;
  _focusTaken = true;
  setFocus(Qt::OtherFocusReason);
}

void BackNavigationWrapper::keyPressEvent(QKeyEvent* event) {
  if (handleKey(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool BackNavigationWrapper::handleKey(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
  AppNavigator* navigator = appNavigatorKey();
  switch (event->key()) {
    case Qt::Key_Escape:
      if (navigator) navigator->maybePop();
      return true;
    case Qt::Key_F5: {
      // Data of the signed-in user only: a signed-out person must not start a run of queued work.
      if (!_auth->isAuthenticated()) return false;
      AppProviderRegistry* registry = AppProviderRegistry::instance();
      if (!registry) return true;
      const std::optional<int> year = registry->read<SettingsProvider>()->selectedYear();
      // As the header's sync button: a failure the user asked for is told.
      spawn(runRequestedSync(this, registry->read<SyncProvider>(), year),
            QStringLiteral("F5 sync"));
      return true;
    }
    case Qt::Key_F2:
      // Signed out, the add-event screen would show the previous user's campers and queue events
      // under the next user's name.
      if (!_auth->isAuthenticated()) return false;
      if (navigator) {
        navigator->push(new AddEventScreen(AddEventScreen::Services::fromRegistry()),
                        navigator->currentLocation());
      }
      return true;
    default:
      return false;
  }
}
