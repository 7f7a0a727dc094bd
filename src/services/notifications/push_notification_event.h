#pragma once
// What the push service announces: one kind per handler slot of the push coordinator. Data
// messages received in the foreground and taps on the notifications they produced become these
// events (see push_notification_service.h).

#include <QList>
#include <QString>
#include <variant>

struct GameUpdatePushEvent {
  qint64 sessionId = 0;
};
struct GameChatPushEvent {
  qint64 sessionId = 0;
};
struct GameTapPushEvent {
  qint64 sessionId = 0;
};
struct CreativeGameUpdatePushEvent {
  qint64 gameId = 0;
};
struct CreativeGameTapPushEvent {
  qint64 gameId = 0;
};
struct ChatMessagePushEvent {
  QString room;
};
struct ChatTapPushEvent {
  QString room;
};
struct ContentChangePushEvent {
  QString type;
  qint64 refId = 0;
};
struct SoundLibraryPushEvent {
  QString type;
};
struct SoundLibraryTapPushEvent {
  QString type;
};
struct LoginRequestPushEvent {
  QString challenge;
  QList<int> numbers;
};
struct ReportChangePushEvent {
  QString type;
  qint64 reportId = 0;
};

using PushNotificationEvent =
    std::variant<GameUpdatePushEvent, GameChatPushEvent, GameTapPushEvent,
                 CreativeGameUpdatePushEvent, CreativeGameTapPushEvent, ChatMessagePushEvent,
                 ChatTapPushEvent, ContentChangePushEvent, SoundLibraryPushEvent,
                 SoundLibraryTapPushEvent, LoginRequestPushEvent, ReportChangePushEvent>;
