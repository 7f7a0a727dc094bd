#pragma once
// Push messages: the stream of push events, the background handler that turns a data message into
// a system notification, and the reading of the payload a tapped notification gives back.
//
// The desktop build has no push transport: nothing receives data messages, so nothing reaches the
// stream unless `emitEvent` puts it there, the lifecycle hooks and the permission request do
// nothing, and no notification channel is set up. The readers below are the same on every
// platform.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "services/notifications/push_notification_event.h"

// A data message: text keys to text values.
using PushMessageData = QMap<QString, QString>;

// A system notification the background handler asks for.
struct PushSystemNotification {
  QString channel;  // "login_requests", "creative_games", "chat" or "games"
  QString title;
  QString body;
  QString payload;  // what a tap gives back
  int id = 0;
  bool operator==(const PushSystemNotification&) const = default;
};

class PushNotificationService : public QObject {
  Q_OBJECT
 public:
  explicit PushNotificationService(QObject* parent = nullptr) : QObject(parent) {}

  QCoro::Task<void> start() { co_return; }
  QCoro::Task<void> stop() { co_return; }
  QCoro::Task<void> onSignedIn() { co_return; }

  // Opens the system's notification settings page of the application. Linux desktops have no
  // common such page, so nothing opens and the answer is false.
  bool openNotificationSettings() { return false; }
  // The push permission status; none on the desktop, at once.
  QCoro::Task<std::optional<int>> requestPermissionAgain() { co_return std::nullopt; }

  // Puts an event on the stream: what a push transport does with each message.
  void emitEvent(const PushNotificationEvent& event) { emit events(event); }

 signals:
  void events(const PushNotificationEvent& event);
};

// The numbers of a sign-in request: every run of decimal digits in the text, in order; runs that do
// not fit an integer are skipped. An empty text gives none.
QList<int> loginOptionsFromText(const QString& options);

// The drawing game id: the first present of "nCreativeGameId", "creativeGameId", "nGameId",
// "gameId" and "nRefId", read as a decimal integer; none when it is not one.
std::optional<qint64> creativeGameIdFromData(const PushMessageData& data);
// The session id: "nSessionId", else "sessionId", as a decimal integer.
std::optional<qint64> sessionIdFromData(const PushMessageData& data);

// The name shown for a multiplayer game type code; unknown codes unchanged.
QString gameLabel(const QString& gameType);
// The title of a multiplayer game notification.
QString gameNotificationTitle(const QString& type, const QString& name);

// The notification a data message asks for, or none (a missing or unreadable id or room, an empty
// challenge, another type).
std::optional<PushSystemNotification> systemNotificationForMessage(const PushMessageData& data);

// The background handler: a sign-in request with at least two numbers goes to a paired watch
// first (`forwardToWatch`, when given, is awaited), then the notification is shown through `show`.
using WatchLoginForwarder = std::function<QCoro::Task<void>(QString challenge, QList<int> numbers)>;
QCoro::Task<void> handleBackgroundPushMessage(PushMessageData data,
                                              std::function<void(PushSystemNotification)> show,
                                              WatchLoginForwarder forwardToWatch = {});

// The event a message received in the foreground stands for, or none.
std::optional<PushNotificationEvent> pushEventForMessage(const PushMessageData& data);
// The tap event of a notification payload ("login:…", "creative-game:<id>", "chat:<room>",
// "game:<id>"), or none for any other text.
std::optional<PushNotificationEvent> tapEventForPayload(const QString& payload);
