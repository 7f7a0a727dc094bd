#pragma once
// The in-app notifications of the signed-in user: the list loaded for the notifications screen,
// the unread badge, and the user's delivery preferences.
//
// While polling (between startPolling and stopPolling) the unread count is asked for every 60 s;
// when it grows, the new unread notifications of the first page are shown as desktop toasts, each
// notification at most once per run of the application (the toasted ids outlive sign-outs). The
// poll pauses while the application is hidden or minimised and polls at once when it is shown
// again; merely losing the focus changes nothing. A poll that fails reads as 0 and clears the
// badge until the next one succeeds.
//
// No operation fails except updatePreferences: server failures leave the list, the count and the
// preferences as they were. Everything runs on the UI thread; each operation applies its result
// to the state as it is when its server call completes.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>

#include "models/app_notification.h"
#include "utils/change_notifier.h"

class ApiService;
class LocalNotificationService;

class NotificationProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kPollInterval{60000};

  explicit NotificationProvider(ApiService* api, QObject* parent = nullptr);
  ~NotificationProvider() override;

  // The desktop toast service; without one no toasts are shown.
  void setLocalNotificationService(LocalNotificationService* service) { _toasts = service; }
  LocalNotificationService* localNotificationService() const { return _toasts; }

  // Tests shorten the poll period; a running poll timer takes it at its next restart.
  void setPollInterval(std::chrono::milliseconds interval) { _pollInterval = interval; }

  const QList<AppNotification>& notifications() const { return _notifications; }
  qint64 unreadCount() const { return _unreadCount; }
  bool isLoading() const { return _isLoading; }
  const QMap<QString, bool>& preferences() const { return _preferences; }

  bool isPolling() const { return _polling; }
  bool isPollTimerActive() const { return _pollTimer.isActive(); }
  // Whether a pass that toasts the newly unread is still under way (it runs beside the poll that
  // started it, which does not wait for it).
  bool isToasting() const { return _toastPasses > 0; }

  // Restarts the poll timer, follows the application's visibility, and polls at once.
  void startPolling();
  // Stops the poll, empties the list and the count and notifies; toasted ids and preferences stay.
  void stopPolling();
  // Hidden or suspended pauses the poll; active or inactive after a pause restarts the timer and
  // polls at once. Nothing happens unless polling.
  void didChangeAppLifecycleState(Qt::ApplicationState state);

  QCoro::Task<void> loadUnreadCount();
  // The first page of all notifications (at most 50, newest first) and the server's unread count.
  QCoro::Task<void> loadNotifications();
  // After the server took it: the entry (first with this id, when unread) becomes read with the
  // current local time and the count drops by one (never below 0).
  QCoro::Task<void> markAsRead(qint64 id);
  // One server call per distinct id, all started at once; only when every one succeeded are the
  // unread entries among them marked read (their dtRead kept when they have one) and the count
  // lowered by the number of entries changed.
  QCoro::Task<void> markManyAsRead(QList<qint64> ids);
  // After the server took it: every entry read (dtRead kept when set) and the count 0.
  QCoro::Task<void> markAllAsRead();
  QCoro::Task<void> loadPreferences();
  // Holds the map only after the server accepted it; a failure reaches the caller.
  QCoro::Task<void> updatePreferences(QMap<QString, bool> preferences);

 private:
  void _restartPollTimer();
  QCoro::Task<void> _toastNewUnread();
  static QString _nowText();

  ApiService* _api;
  LocalNotificationService* _toasts = nullptr;
  QList<AppNotification> _notifications;
  qint64 _unreadCount = 0;
  bool _isLoading = false;
  QMap<QString, bool> _preferences;
  QTimer _pollTimer;
  std::chrono::milliseconds _pollInterval = kPollInterval;
  QSet<qint64> _toastedIds;
  int _toastPasses = 0;
  bool _polling = false;
  bool _suspended = false;
  QMetaObject::Connection _lifecycle;
};
