/*
 * Wraps a session list in a collapsible header scaffold with a refresh action and a floating
 * button for a new game. Both ways to refresh end in the list's own refresh, and the create button
 * opens the list's dialog, while the first load goes straight to the GameProvider. A theme change
 * repaints the two icons, and a language change rewrites the texts.
 */
#include "screens/multiplayer/multiplayer_sessions_screen.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/router.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/multiplayer/multiplayer_session_list.h"

namespace {
// Both literals are decoded as UTF-8 because the Czech ones hold letters outside ASCII. The choice
// is made at the call, so the function has to be called again after a language change.
QString screenText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// Opens the page on top of the current one, through the router of the run.
GamePagePush routerPush() {
  // The router is looked up at each push instead of being captured, and without a router the push
  // does nothing.
  return [](const QString& location, std::any extra) {
    if (AppRouter* router = AppRouter::instance()) router->push(location, std::move(extra));
  };
}
}  // namespace

MultiplayerCamperSource registryCamperChoices() {
  // The returned function looks up both providers each time it runs, so a sign-in or a data change
  // after the page was built is taken into account.
  return [] {
    const AuthProvider* auth = AppProviderRegistry::lookup<AuthProvider>();
    std::optional<qint64> self;
    if (auth && auth->userId()) {
      bool ok = false;
      const qint64 id = auth->userId()->toLongLong(&ok);
      // toLongLong returns 0 on failure, so only the flag tells a bad id from a real one: "42"
      // sets self to 42, while "abc" leaves it empty.
      if (ok) self = id;
    }
    return multiplayerCamperChoices(AppProviderRegistry::lookup<DataProvider>(), self);
  };
}

MultiplayerSessionsScreen::MultiplayerSessionsScreen(GameProvider* games, GamePagePush push,
                                                     QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("multiplayerSessionsScreen"));
  _list =
      new MultiplayerSessionList(MultiplayerSessionList::Flavor::page, games,
                                 push ? std::move(push) : routerPush(), registryCamperChoices());
  // The title starts empty and is filled by _retranslate at the end of the constructor.
  _scaffold = new CollapsibleHeaderScaffold(QString(), _list, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);

  _refresh = new QToolButton;
  _refresh->setObjectName(QStringLiteral("multiplayerRefresh"));
  // The lambda uses both buttons, so its first call has to wait until _create exists further down.
  const auto paintIcons = [this] {
    _refresh->setIcon(makeMaterialIcon(u"refresh", Theme::instance().colors().onSurface));
    _create->setIcon(makeMaterialIcon(u"add", Theme::instance().colors().onPrimaryContainer));
  };
  connect(_refresh, &QToolButton::clicked, this,
          [this] { spawn(_list->refresh(), QStringLiteral("MultiplayerSessionsScreen.refresh")); });
  _scaffold->setActions({_refresh});
  _scaffold->setOnRefresh([this]() -> QCoro::Task<void> {
    QPointer<MultiplayerSessionList> list = _list;
    if (list) co_await list->refresh();
  });

  _create = new QPushButton;
  _create->setObjectName(QStringLiteral("multiplayerCreate"));
  _create->setProperty("variant", QStringLiteral("fab"));
  paintIcons();
  connect(&Theme::instance(), &Theme::changed, this, paintIcons);
  connect(_create, &QPushButton::clicked, this, [this] { _list->openCreateDialog(); });
  _scaffold->setFloatingActionButton(_create);
  // This needs the scaffold and both buttons in place, since it writes to all three.
  _retranslate();
}

void MultiplayerSessionsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_loadAsked) return;
  // The flag is set before the timer is queued, so a second show event cannot queue another load.
  // The zero timer lets the current event finish first, and the guarded pointers cover a screen or
  // provider that is gone by then.
  _loadAsked = true;
  QPointer<MultiplayerSessionsScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible() || !self->_games) return;
    spawn(self->_games->loadSessions(true), QStringLiteral("MultiplayerSessionsScreen.load"));
    spawn(self->_games->loadInvitations(), QStringLiteral("MultiplayerSessionsScreen.invitations"));
  });
}

void MultiplayerSessionsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void MultiplayerSessionsScreen::_retranslate() {
  _scaffold->setTitle(screenText("Korespondenční hry", "Correspondence games"));
  _refresh->setToolTip(screenText("Obnovit", "Refresh"));
  // The button carries only an icon, so the tooltip is reused as the name for screen readers.
  // Reading it back keeps the two texts equal.
  _refresh->setAccessibleName(_refresh->toolTip());
  _create->setToolTip(screenText("Nová hra", "New game"));
  _create->setAccessibleName(_create->toolTip());
}
