#pragma once
// Hands each push event to its handler: refresh the data concerned, or navigate to it.
//
// Twelve handler slots, filled with the default handlers at construction; tests and later features
// may replace them. `attach` subscribes to the push service's stream once; events are handled in
// stream order. Handlers that need a screen do nothing while the navigator does not exist; the
// game, drawing-game, chat and sign-in navigations park their value instead (their own pending
// slots). Failures of a handler are not caught here: the handlers start their work through
// spawn.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <functional>

#include "services/notifications/push_notification_event.h"

class NotificationProvider;
class PushNotificationService;
class SettingsProvider;
class SyncProvider;

class PushNotificationCoordinator {
 public:
  struct Handlers {
    std::function<void(qint64 sessionId)> gameUpdate;
    std::function<void(qint64 sessionId)> gameChatMessage;
    std::function<void(qint64 sessionId)> gameTapped;
    std::function<void(qint64 gameId)> creativeGameUpdate;
    std::function<void(qint64 gameId)> creativeGameTapped;
    std::function<void(const QString& room)> chatMessage;
    std::function<void(const QString& room)> chatTapped;
    std::function<void(const QString& type, qint64 refId)> contentChange;
    std::function<void(const QString& type)> soundLibraryChange;
    std::function<void(const QString& type)> soundLibraryTapped;
    std::function<void(const QString& challenge, const QList<int>& numbers)> loginRequest;
    std::function<void(const QString& type, qint64 reportId)> reportChange;
  };

  explicit PushNotificationCoordinator(PushNotificationService* service);
  ~PushNotificationCoordinator();

  static Handlers defaultHandlers();

  Handlers& handlers() { return _handlers; }

  void attach();
  bool isAttached() const { return _attached; }

  void _handleEvent(const PushNotificationEvent& event);

 private:
  PushNotificationService* _service;
  Handlers _handlers;
  QMetaObject::Connection _subscription;
  bool _attached = false;
};

// The content refresh after a content push: a sync of the selected year when the content-sync
// switch is on (waited for), then the unread count of the notifications (waited for).
QCoro::Task<void> handleContentPushRefresh(SettingsProvider* settings, SyncProvider* sync,
                                           NotificationProvider* notifications);
