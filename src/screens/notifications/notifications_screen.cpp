/*
 * Shows the notifications on one of three stacked pages (loading, empty or content) and turns a
 * tap into navigation. The view is derived in _rebuild from the provider's list, the chosen filter
 * and the set of expanded ids, so code that changes one of these has to lead back there. Provider
 * changes, filter changes and language changes all do. Read marks are sent to the provider, and
 * the coroutines guard the screen with a QPointer because it can be destroyed while they wait.
 */
#include "screens/notifications/notifications_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/game_navigation_controller.h"
#include "navigation/router.h"
#include "providers/game_provider.h"
#include "providers/notification_provider.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/loading_page.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"

NotificationsScreen::Services NotificationsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // A caller has to make sure the registry exists. The push and go members stay empty here and get
  // their defaults in the screen's constructor.
  if (!registry) throw std::logic_error("NotificationsScreen: no registry");
  Services s;
  s.notifications = registry->read<NotificationProvider>();
  s.games = registry->read<GameProvider>();
  s.qrGames = registry->read<QrGamesProvider>();
  return s;
}

NotificationsScreen::NotificationsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("NotificationsScreen"));
  // Empty navigation functions are replaced before anything else runs, so navigateToDetail can
  // call them without a test.
  if (!_services.push) {
    _services.push = [](const QString& location, std::any extra) {
      pushTo(location, std::move(extra));
    };
  }
  if (!_services.go) _services.go = [](const QString& location) { goTo(location); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const PageTitleBar top = makePageTitleBar(this);
  auto* bar = top.bar;
  _title = top.title;
  _title->setObjectName(QStringLiteral("title"));
  _markRead = new QPushButton(this);
  _markRead->setObjectName(QStringLiteral("markReadAction"));
  _markRead->setFlat(true);
  connect(_markRead, &QPushButton::clicked, this, [this] { _markFiltered(); });
  bar->addWidget(_markRead);
  layout->addLayout(bar);

  _body = new QStackedWidget(this);
  _loading = makeLoadingPage(_body);
  _loading->setObjectName(QStringLiteral("loading"));
  _empty = new QWidget(_body);
  _empty->setObjectName(QStringLiteral("empty"));
  {
    auto* column = new QVBoxLayout(_empty);
    auto* icon = new QLabel(_empty);
    icon->setObjectName(QStringLiteral("emptyIcon"));
    icon->setPixmap(materialIconPixmap(QStringLiteral("notifications_none"), 64,
                                       Theme::instance().colors().outline, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(_empty);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(icon);
    column->addWidget(text);
    column->addStretch();
  }
  NotificationsContent::Callbacks callbacks;
  // The callbacks hold a guarded pointer, not a bare this, so one that fires after the screen is
  // destroyed finds null and does nothing.
  QPointer<NotificationsScreen> self(this);
  callbacks.open = [self](const AppNotification& n) {
    if (self)
      spawn(self->navigateToDetail(n), QStringLiteral("NotificationsScreen.open"),
            ErrorKind::caught);
  };
  callbacks.securityTap = [self](const AppNotification& n) {
    if (self) self->_onSecurityTap(n);
  };
  callbacks.markRead = [self](const AppNotification& n) {
    if (self) {
      spawn(self->_markAsReadFromList(n), QStringLiteral("NotificationsScreen.markRead"),
            ErrorKind::caught);
    }
  };
  callbacks.filterChanged = [self](NotificationsFilter filter) {
    if (self) self->setFilter(filter);
  };
  _content = new NotificationsContent(std::move(callbacks), _body);
  _content->setOnRefresh([self]() -> QCoro::Task<void> {
    // The screen may be gone by the time the pull ends; the refresh only needs the holder.
    return self ? self->_refresh() : []() -> QCoro::Task<void> { co_return; }();
  });
  _body->addWidget(_loading);
  _body->addWidget(_empty);
  _body->addWidget(_content);
  layout->addWidget(_body, 1);

  if (_services.notifications) {
    connect(_services.notifications, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  }
  // The first build comes after all the widgets exist, since it writes to the title, the button
  // and the stacked pages without null tests.
  _rebuild();
  // The list is reloaded after the first frame, not awaited.
  QTimer::singleShot(0, this, [this] {
    if (_services.notifications) {
      spawn(_services.notifications->loadNotifications(),
            QStringLiteral("NotificationsScreen.load"), ErrorKind::caught);
    }
  });
}

// The page is recognised by its pointer, and whatever is neither the loading nor the empty page
// counts as content.
QString NotificationsScreen::bodyState() const {
  QWidget* current = _body->currentWidget();
  if (current == _loading) return QStringLiteral("loading");
  if (current == _empty) return QStringLiteral("empty");
  return QStringLiteral("content");
}

void NotificationsScreen::setFilter(NotificationsFilter filter) {
  _filter = filter;
  _rebuild();
}

void NotificationsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

void NotificationsScreen::_rebuild() {
  _title->setText(
      AppLocalizations::pair(QStringLiteral("Notifikace"), QStringLiteral("Notifications")));
  const QList<AppNotification> all =
      _services.notifications ? _services.notifications->notifications() : QList<AppNotification>();
  const bool loading = _services.notifications && _services.notifications->isLoading();
  const qint64 unreadCount = _services.notifications ? _services.notifications->unreadCount() : 0;

  // The button depends on the filtered entries, while unreadCount comes from the provider
  // regardless of the filter. If the filter matches three read entries and an unread one lies
  // outside it, anyUnread stays false and the button is hidden, though the provider may still
  // count 1.
  bool anyUnread = false;
  for (const AppNotification& n : filterNotifications(all, _filter))
    anyUnread = anyUnread || !n.bRead;
  _markRead->setVisible(anyUnread);
  _markRead->setText(
      _filter == NotificationsFilter::all
          ? AppLocalizations::pair(QStringLiteral("Přečíst vše"), QStringLiteral("Mark all read"))
          : AppLocalizations::pair(QStringLiteral("Přečíst: "), QStringLiteral("Mark as read: ")) +
                notificationsFilterLabel(_filter));
  _markRead->setAccessibleName(_markRead->text());

  // The text is set here and not in the constructor, so a language change reaches it as well.
  _empty->findChild<QLabel*>(QStringLiteral("emptyText"))
      ->setText(AppLocalizations::pair(QStringLiteral("Žádné notifikace"),
                                       QStringLiteral("No notifications")));
  // The test uses the unfiltered list, so a filter that matches nothing keeps the content page,
  // from which the filter can be changed again. Loading matters only with no entries: 0 entries
  // show the loading page during a load and the empty page otherwise, while 5 entries stay visible
  // during a reload.
  if (all.isEmpty()) {
    _body->setCurrentWidget(loading ? _loading : _empty);
    return;
  }
  _content->setData(all, unreadCount, _filter, _expandedIds);
  _body->setCurrentWidget(_content);
}

// Marks what the current filter covers. The list is read from the provider at the click, so
// entries that arrived since the last rebuild are included.
void NotificationsScreen::_markFiltered() {
  NotificationProvider* provider = _services.notifications;
  if (!provider) return;
  if (_filter == NotificationsFilter::all) {
    spawn(provider->markAllAsRead(), QStringLiteral("NotificationsScreen.markAll"),
          ErrorKind::caught);
    return;
  }
  QList<qint64> ids;
  for (const AppNotification& n : filterNotifications(provider->notifications(), _filter)) {
    // Entries already read are left out: if the filter matches 4 (read), 7 and 9 (both unread),
    // only 7 and 9 are sent.
    if (!n.bRead) ids << n.nId;
  }
  spawn(provider->markManyAsRead(ids), QStringLiteral("NotificationsScreen.markMany"),
        ErrorKind::caught);
}

QCoro::Task<void> NotificationsScreen::_refresh() {
  // Without a provider the task ends at once, so a pull to refresh still completes.
  if (!_services.notifications) co_return;
  QPointer<NotificationProvider> provider(_services.notifications);
  co_await provider->loadNotifications();
}

// The notification is taken by value because the coroutine needs it after the wait, when a
// reference into the caller's data might no longer be valid.
QCoro::Task<void> NotificationsScreen::_markAsReadFromList(AppNotification notification) {
  QPointer<NotificationsScreen> self(this);
  if (!_services.notifications) co_return;
  co_await _services.notifications->markAsRead(notification.nId);
  // The wait may outlast the screen, and _expandedIds and _rebuild belong to it, so nothing of the
  // screen is touched before this test.
  if (!self) co_return;
  if (notification.isSecurity()) {
    // A security entry that was marked from the list is also collapsed. _expandedIds is this
    // screen's own state, so it has to be updated and shown here.
    _expandedIds.remove(notification.nId);
    _rebuild();
  }
}

// The first tap expands an entry and leaves it unread; the tap that collapses it marks it as read.
// For an unread entry 12, the first tap inserts 12 into the set, and the second removes it and
// sends markAsRead(12).
void NotificationsScreen::_onSecurityTap(const AppNotification& notification) {
  if (_expandedIds.contains(notification.nId)) {
    // The id is removed before the provider is called, so a rebuild set off by the provider
    // already sees the entry collapsed.
    _expandedIds.remove(notification.nId);
    if (!notification.bRead && _services.notifications) {
      spawn(_services.notifications->markAsRead(notification.nId),
            QStringLiteral("NotificationsScreen.markRead"), ErrorKind::caught);
    }
  } else {
    _expandedIds.insert(notification.nId);
  }
  _rebuild();
}

// Marks the notification as read, then opens the page for the first kind that matches. The order
// of the tests matters: a game session wins over everything else, and an event id counts only when
// no earlier kind applies. If nothing matches, no page opens, but the entry is still marked. The
// parameter is a copy because the coroutine can outlive the caller's notification.
QCoro::Task<void> NotificationsScreen::navigateToDetail(AppNotification n) {
  QPointer<NotificationsScreen> self(this);
  if (!n.bRead && _services.notifications) {
    // Marking runs as a separate task, so navigation does not wait for it to finish.
    spawn(_services.notifications->markAsRead(n.nId),
          QStringLiteral("NotificationsScreen.markRead"), ErrorKind::caught);
  }
  // The function is copied into the coroutine, so it can be called after a wait without reading it
  // from the screen.
  const auto push = _services.push;
  if (const std::optional<qint64> sessionId = n.gameSessionId()) {
    // The rule the game notifications follow everywhere, on this screen's own navigation.
    const GamePagePush open = push;
    // This is a function and not a stored result, so each call tests anew whether the screen is
    // still there.
    const std::function<bool()> mounted = [self] { return isMounted(self); };
    co_await openGameSession(QPointer<GameProvider>(_services.games), *sessionId, open, mounted);
    co_return;
  }
  if (n.creativeGameId()) {
    push(QStringLiteral("/home/drawing"), {});
  } else if (n.isReportNotification()) {
    push(QStringLiteral("/home/reports"), {});
  } else if (n.isSoundLibraryNotification()) {
    // A newly proposed sound leads to the moderation tab; the other sound library notifications
    // open the library without choosing a tab.
    push(n.sType == QStringLiteral("sound_proposed")
             ? QStringLiteral("/home/sound-library?tab=moderation")
             : QStringLiteral("/home/sound-library"),
         {});
  } else if (n.isWishNotification()) {
    push(QStringLiteral("/home/wish-box"), {});
  } else if (n.isQrGameNotification()) {
    const std::optional<qint64> gameId = n.qrGameId();
    // Without a game id or a provider there is nothing to open, so the navigation ends here.
    if (!gameId || !_services.qrGames) co_return;
    QPointer<QrGamesProvider> qrGames(_services.qrGames);
    // The games are fetched before the page is pushed, so the push comes only after the provider
    // has finished that call.
    co_await qrGames->fetchGames();
    // The screen may have gone during the fetch, and then no page should be pushed on its behalf.
    // Otherwise a game id of 8 opens "/home/games/qr/8".
    if (!isMounted(self)) co_return;
    push(QStringLiteral("/home/games/qr/%1").arg(*gameId), {});
  } else if (n.isAppUpdateNotification()) {
    _services.go(QStringLiteral("/home"));
  } else if (n.isInfoOnlyNotification()) {
    // Information only: reading it was all there is to do.
  } else if (const std::optional<qint64> eventId = n.eventId()) {
    push(QStringLiteral("/home/events/%1").arg(*eventId), {});
  }
}
