/*
 * Keeps the unread count, the notification list and the preferences in step with the server, and
 * raises toasts when the unread count grows. The timer, the start of polling and the return of a
 * suspended app all lead to loadUnreadCount(), which may start a toast pass. Marking goes to the
 * server first and changes the local entries and count only after it succeeded. The coroutines
 * hold a QPointer to the provider and check it after a wait, because the provider may be gone by
 * then.
 */
#include "providers/notification_provider.h"

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "services/api/api_service.h"
#include "services/notifications/local_notification_service.h"
#include "utils/clock.h"
#include "utils/spawn.h"

NotificationProvider::NotificationProvider(ApiService* api, QObject* parent)
    : ChangeNotifier(parent), _api(api) {
  // All three channels count as on until loadPreferences() or updatePreferences() replaces the
  // map.
  _preferences = {{QStringLiteral("email"), true},
                  {QStringLiteral("push"), true},
                  {QStringLiteral("inapp"), true}};
  _pollTimer.setSingleShot(false);
  connect(&_pollTimer, &QTimer::timeout, this, [this] {
    spawn(loadUnreadCount(), QStringLiteral("NotificationProvider.poll"), ErrorKind::caught);
  });
}

NotificationProvider::~NotificationProvider() {
  _pollTimer.stop();
  disconnect(_lifecycle);
}

void NotificationProvider::startPolling() {
  _polling = true;
  _suspended = false;
  // A second startPolling() would otherwise leave two connections, and each change of state would
  // be handled twice.
  disconnect(_lifecycle);
  // Without an application object there is no state to follow, and polling runs without pauses.
  if (qGuiApp) {
    _lifecycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                         &NotificationProvider::didChangeAppLifecycleState);
  }
  _restartPollTimer();
  // The timer first fires after a full interval, so the first count is fetched here.
  spawn(loadUnreadCount(), QStringLiteral("NotificationProvider.poll"), ErrorKind::caught);
}

void NotificationProvider::stopPolling() {
  _polling = false;
  _suspended = false;
  _pollTimer.stop();
  disconnect(_lifecycle);
  _notifications.clear();
  _unreadCount = 0;
  notifyListeners();
}

void NotificationProvider::didChangeAppLifecycleState(Qt::ApplicationState state) {
  if (!_polling) return;
  if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
    _suspended = true;
    _pollTimer.stop();
    return;
  }
  // Focus moving between windows (active <-> inactive) is no pause: only a return counts.
  if (!_suspended) return;
  _suspended = false;
  _restartPollTimer();
  spawn(loadUnreadCount(), QStringLiteral("NotificationProvider.poll"), ErrorKind::caught);
}

void NotificationProvider::_restartPollTimer() {
  _pollTimer.stop();
  _pollTimer.start(_pollInterval);
}

// Local time with milliseconds; Qt writes no UTC offset for local time, so the text carries none.
QString NotificationProvider::_nowText() {
  return Clock::instance().now().toLocalTime().toString(Qt::ISODateWithMs);
}

QCoro::Task<void> NotificationProvider::loadUnreadCount() {
  QPointer<NotificationProvider> self(this);
  qint64 count = 0;
  try {
    count = co_await _api->fetchUnreadNotificationCount();
  } catch (const std::exception&) {
    count = 0;  // the endpoint folds its failures into 0; a poll never fails
  }
  // An unchanged count ends here, so idle polls cause no notification to listeners.
  if (!self || count == _unreadCount) co_return;
  const qint64 previous = _unreadCount;
  _unreadCount = count;
  notifyListeners();
  // Only a rise starts a toast pass: 2 to 5 does, 5 to 3 just updates the count.
  if (count > previous && _toasts) {
    spawn(_toastNewUnread(), QStringLiteral("NotificationProvider.toast"), ErrorKind::caught);
  }
}

QCoro::Task<void> NotificationProvider::_toastNewUnread() {
  QPointer<NotificationProvider> self(this);
  if (!_toasts) co_return;
  ++_toastPasses;
  try {
    const NotificationsPage page = co_await _api->fetchNotifications(true);
    for (const AppNotification& notification : page.notifications) {
      if (!self) co_return;
      // Checked on each round because the service may be taken away while a toast is awaited. It
      // leaves the loop rather than the coroutine, so that `_toastPasses` is still lowered at the
      // end.
      if (!_toasts) break;
      // Looked up and added before the toast, so passes running side by side never repeat one.
      if (_toastedIds.contains(notification.nId)) continue;
      _toastedIds.insert(notification.nId);
      co_await _toasts->show(notification.sTitle, notification.sBody.value_or(QString()));
    }
  } catch (const std::exception&) {
    // A failed pass ends quietly; ids toasted before the failure stay toasted.
  }
  if (self) --_toastPasses;
}

QCoro::Task<void> NotificationProvider::loadNotifications() {
  QPointer<NotificationProvider> self(this);
  _isLoading = true;
  notifyListeners();
  try {
    NotificationsPage page = co_await _api->fetchNotifications(false);
    if (!self) co_return;
    _notifications = std::move(page.notifications);
    // Count and list come from the same answer. A rise that arrives this way starts no toast, and
    // a later poll with the same count sees no change.
    _unreadCount = page.unreadCount;
  } catch (const std::exception&) {
    if (!self) co_return;
  }
  _isLoading = false;
  notifyListeners();
}

QCoro::Task<void> NotificationProvider::markAsRead(qint64 id) {
  QPointer<NotificationProvider> self(this);
  try {
    co_await _api->markNotificationRead(id);
  } catch (const std::exception&) {
    co_return;
  }
  if (!self) co_return;
  const auto entry = std::find_if(_notifications.begin(), _notifications.end(),
                                  [id](const AppNotification& n) { return n.nId == id; });
  // An entry that is not in the list or is already read leaves the count alone, so marking the
  // same one twice lowers it once.
  if (entry == _notifications.end() || entry->bRead) co_return;
  *entry = entry->withRead(_nowText());
  _unreadCount = std::clamp<qint64>(_unreadCount - 1, 0, _unreadCount);
  notifyListeners();
}

QCoro::Task<void> NotificationProvider::markManyAsRead(QList<qint64> ids) {
  QPointer<NotificationProvider> self(this);
  QList<qint64> distinct;
  // Repeated ids are dropped so that the server gets one call for each; the order of first
  // appearance is kept.
  for (const qint64 id : ids) {
    if (!distinct.contains(id)) distinct << id;
  }
  if (distinct.isEmpty()) co_return;

  // All calls go out at once; each is awaited, also after one has failed.
  std::vector<QCoro::Task<void>> calls;
  calls.reserve(static_cast<std::size_t>(distinct.size()));
  // A QCoro task runs as soon as it is created, up to its first suspension, so this loop starts
  // the calls before any of them is awaited.
  for (const qint64 id : distinct) calls.push_back(_api->markNotificationRead(id));
  bool allDone = true;
  for (QCoro::Task<void>& call : calls) {
    try {
      co_await std::move(call);
    } catch (const std::exception&) {
      allDone = false;
    }
  }
  // One failure leaves all local entries as they were, even those whose own call succeeded; a
  // later loadNotifications() brings the server's view of them.
  if (!self || !allDone) co_return;

  const QSet<qint64> marked(distinct.begin(), distinct.end());
  const QString now = _nowText();
  qint64 changed = 0;
  for (AppNotification& entry : _notifications) {
    // Only entries that turn from unread to read count. With 5 unread and ids 1, 2 and 3, where 2
    // is already read and 3 is not in the list, `changed` is 1 and 4 remain.
    if (entry.bRead || !marked.contains(entry.nId)) continue;
    entry = entry.withRead(entry.dtRead ? entry.dtRead : now);
    ++changed;
  }
  _unreadCount = std::clamp<qint64>(_unreadCount - changed, 0, _unreadCount);
  notifyListeners();
}

QCoro::Task<void> NotificationProvider::markAllAsRead() {
  QPointer<NotificationProvider> self(this);
  try {
    co_await _api->markAllNotificationsRead();
  } catch (const std::exception&) {
    co_return;
  }
  if (!self) co_return;
  const QString now = _nowText();
  for (AppNotification& entry : _notifications) {
    entry = entry.withRead(entry.dtRead ? entry.dtRead : now);
  }
  // Set to 0 rather than counted down, since the list need not hold every unread notification.
  _unreadCount = 0;
  notifyListeners();
}

// Nothing is caught here: a failure reaches the awaiting caller and the earlier preferences stay.
QCoro::Task<void> NotificationProvider::loadPreferences() {
  QPointer<NotificationProvider> self(this);
  QMap<QString, bool> preferences = co_await _api->fetchNotificationPreferences();
  if (!self) co_return;
  _preferences = std::move(preferences);
  notifyListeners();
}

// The map is taken by value, so the coroutine has its own copy during the wait. It becomes the
// local state only once the server call has succeeded; a failure goes to the caller.
QCoro::Task<void> NotificationProvider::updatePreferences(QMap<QString, bool> preferences) {
  QPointer<NotificationProvider> self(this);
  co_await _api->updateNotificationPreferences(preferences);
  if (!self) co_return;
  _preferences = std::move(preferences);
  notifyListeners();
}
