/*
 * Lists the home routes as a grid of buttons, each pushing its own location, under a header with a
 * sign-out button. The constructor builds the widgets once; _retranslate fills in the header texts
 * then and again at each language change, while the route buttons keep their paths as text.
 */
#include "screens/dashboard_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers/auth_provider.h"
#include "router.h"
#include "router_routes.h"
#include "utils/spawn.h"
#include "widgets/common/theme.h"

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
    // The click handler captures this string by value, as it runs after the loop has ended.
    const QString location = QStringLiteral("/home/") + route.path;
    if (route.path.contains(u':')) continue;  // needs an id from somewhere else
    auto* button = new QPushButton(route.path, list);
    button->setAccessibleName(location);
    connect(button, &QPushButton::clicked, this, [location] { pushTo(location); });
    // Four to a row: index 6 lands in row 1, column 2. Skipped routes don't advance index, so they
    // leave no gap.
    grid->addWidget(button, index / 4, index % 4);
    ++index;
  }
  // An empty row below the buttons takes the spare height: six buttons fill rows 0 and 1, row 2
  // stretches.
  grid->setRowStretch(index / 4 + 1, 1);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
  _retranslate();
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
