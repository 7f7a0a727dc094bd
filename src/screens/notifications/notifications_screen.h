#pragma once
// The in-app notifications of the signed-in user: filter them by category or unread state, mark
// them read one by one (swipe), by filter or all at once, expand security notifications in place,
// and open what a notification is about.
//
// The screen owns only the filter and the set of expanded security notifications; the list, the
// unread count and all server work belong to NotificationProvider, and the screen rebuilds
// whenever it notifies. Leaving and reopening starts again with every notification shown, nothing
// expanded, and a fresh load.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <any>
#include <functional>

#include "models/app_notification.h"
#include "widgets/notifications/notifications_content.h"

class GameProvider;
class NotificationProvider;
class QLabel;
class QPushButton;
class QStackedWidget;
class QrGamesProvider;

class NotificationsScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    NotificationProvider* notifications = nullptr;
    GameProvider* games = nullptr;
    QrGamesProvider* qrGames = nullptr;
    // Navigation; by default the router's push and go.
    std::function<void(const QString& location, std::any extra)> push;
    std::function<void(const QString& location)> go;
    static Services fromRegistry();
  };

  explicit NotificationsScreen(Services services, QWidget* parent = nullptr);

  NotificationsFilter filter() const { return _filter; }
  void setFilter(NotificationsFilter filter);
  const QSet<qint64>& expandedIds() const { return _expandedIds; }

  QLabel* titleLabel() const { return _title; }
  // The app bar's mark-read action; hidden while the filtered list holds nothing unread.
  QPushButton* markReadAction() const { return _markRead; }
  NotificationsContent* content() const { return _content; }
  // The page shown: "loading", "empty" or "content".
  QString bodyState() const;

  // What a tap on a notification other than a security one does, in this order: mark it read
  // (not awaited); a game session (refreshed first; its set-up route while "setup"); a drawing
  // game; a report; the sound library (the moderation tab for a proposal); the wish box; a
  // completed QR game (after the games are reloaded); the home screen for an app update; nothing
  // for an information-only one; else its event, when it has one.
  QCoro::Task<void> navigateToDetail(AppNotification notification);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _rebuild();
  QCoro::Task<void> _refresh();
  QCoro::Task<void> _markAsReadFromList(AppNotification notification);
  void _onSecurityTap(const AppNotification& notification);
  void _markFiltered();

  Services _services;
  NotificationsFilter _filter = NotificationsFilter::all;
  QSet<qint64> _expandedIds;
  QLabel* _title = nullptr;
  QPushButton* _markRead = nullptr;
  QStackedWidget* _body = nullptr;
  QWidget* _loading = nullptr;
  QWidget* _empty = nullptr;
  NotificationsContent* _content = nullptr;
};
