#include "screens/dashboard/dashboard_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_provider_registry.h"
#include "app/router_routes.h"
#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/arcade_score_provider.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "services/arcade/arcade_score_service.h"
#include "utils/spawn.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_user_switch_dialog.h"

DashboardScreen::DashboardScreen(AuthProvider* auth, QWidget* parent)
    : QWidget(parent), _auth(auth) {
  setObjectName(QStringLiteral("DashboardScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);

  auto* header = new QHBoxLayout;
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::HeadlineSmall));
  header->addWidget(_title, 1);
  _logout = new QPushButton(this);
  _logout->setObjectName(QStringLiteral("logoutButton"));
  connect(_logout, &QPushButton::clicked, this,
          [this] { spawn(_auth->logout(), QStringLiteral("DashboardScreen.logout")); });
  header->addWidget(_logout);
  layout->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* grid = new QGridLayout(list);
  int index = 0;
  for (const AppRoute& route : homeRoutes()) {
    const QString location = QStringLiteral("/home/") + route.path;
    if (route.path.contains(u':')) continue;  // needs an id from somewhere else
    auto* button = new QPushButton(route.path, list);
    button->setAccessibleName(location);
    connect(button, &QPushButton::clicked, this, [location] { pushTo(location); });
    grid->addWidget(button, index / 4, index % 4);
    ++index;
  }
  grid->setRowStretch(index / 4 + 1, 1);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
  _retranslate();
}

void DashboardScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the frame: the previous user's queued changes must not go out under this user. An
  // unanswered question comes back every time the dashboard is shown.
  QTimer::singleShot(0, this, [this] {
    if (_askingUserSwitch) return;
    spawn(_handleUserSwitch(), QStringLiteral("DashboardScreen.userSwitch"));
  });
}

QCoro::Task<void> DashboardScreen::_handleUserSwitch() {
  QPointer<DashboardScreen> self(this);
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry || !_auth->userSwitched()) co_return;
  DataProvider* data = registry->read<DataProvider>();
  ArcadeScoreProvider* arcade = registry->read<ArcadeScoreProvider>();
  // Unsent game results are queued changes too.
  const int count = data->pendingChangesCount() + (arcade ? arcade->pendingCount() : 0);
  if (count <= 0) {
    // Nothing of the previous user waits to be sent; their game history and saved games are not
    // this user's to see.
    if (arcade && arcade->service()) arcade->service()->clearUserData();
    _auth->clearUserSwitchFlag();
    co_return;
  }
  const QString previous = _auth->previousUserName().value_or(AppLocalizations::pair(
      QStringLiteral("předchozí uživatel"), QStringLiteral("previous user")));
  const QString current = _auth->userName().value_or(
      AppLocalizations::pair(QStringLiteral("nový uživatel"), QStringLiteral("new user")));
  _askingUserSwitch = true;
  const std::optional<DashboardUserSwitchAction> action =
      co_await showDashboardUserSwitchPendingChangesDialog(this, count, previous, current);
  if (!self) co_return;
  _askingUserSwitch = false;
  // No answer: nothing is deleted, and the flag stays, which keeps sync runs held back until the
  // question is answered.
  if (!action) co_return;
  AuthProvider* auth = _auth;
  if (*action == DashboardUserSwitchAction::logout) {
    co_await auth->logoutAndRestorePreviousUser();
    auth->clearUserSwitchFlag();
    goTo(QStringLiteral("/login"));
    co_return;
  }
  const QStringList failed = co_await clearPreviousUserChanges(data);
  auth->clearUserSwitchFlag();
  if (self && !failed.isEmpty()) {
    showSnackBar(self,
                 AppLocalizations::pair(QStringLiteral("Některé soubory se nepodařilo smazat"),
                                        QStringLiteral("Some files could not be deleted")),
                 SnackBarVariant::Error);
  }
}

void DashboardScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void DashboardScreen::_retranslate() {
  _title->setText(QStringLiteral("ORVIK"));
  _logout->setText(
      AppLocalizations::pair(QStringLiteral("Odhlásit se"), QStringLiteral("Sign out")));
}
