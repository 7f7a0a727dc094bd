/*
 * Translates push messages, maps of text keyed by name, into what the application shows or does. A
 * message's "sType" picks the branch: systemNotificationForMessage makes a desktop notification
 * from it for the background path, and pushEventForMessage makes an event. A notification carries
 * a payload such as "game:42", which tapEventForPayload later reads back into an event, so the
 * prefixes written and read must stay the same. A message or payload that lacks what its kind
 * needs gives none instead of an error.
 */
#include "services/notifications/push_notification_service.h"

#include <QRegularExpression>

#include "services/auth/login_request_payload.h"

namespace {

// The text as a whole must be a number within qint64: "12a", an empty text and an overflowing
// number give none, while "-5" passes.
std::optional<qint64> decimal(const QString& text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

// The first key that is present decides, even when its value is no number: with "nSessionId" as
// "x" and "sessionId" as "7" the result is none, not 7.
std::optional<qint64> firstId(const PushMessageData& data,
                              std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = data.constFind(QString::fromLatin1(key));
    if (it != data.constEnd()) return decimal(it.value());
  }
  return std::nullopt;
}

// "game_chat" is not in the list, so it makes no system notification, although pushEventForMessage
// has an event for it.
bool isMultiplayerNotificationType(const QString& type) {
  static const QStringList types = {QStringLiteral("game_invitation"), QStringLiteral("game_move"),
                                    QStringLiteral("game_over"), QStringLiteral("game_abandoned"),
                                    QStringLiteral("game_setup_ready")};
  return types.contains(type);
}

// An exact list, whereas pushEventForMessage accepts whatever starts with "creative_game_". A new
// type needs adding here, and its texts below, before it is shown as a notification.
bool isCreativeGameType(const QString& type) {
  static const QStringList types = {
      QStringLiteral("creative_game_invite"), QStringLiteral("creative_game_turn"),
      QStringLiteral("creative_game_finished"), QStringLiteral("creative_game_comment")};
  return types.contains(type);
}

QString creativeNotificationTitle(const QString& type) {
  if (type == u"creative_game_invite") return QStringLiteral("Nová malovací hra");
  if (type == u"creative_game_turn") return QStringLiteral("Jsi na řadě v malování");
  if (type == u"creative_game_finished") return QStringLiteral("Malovací hra skončila");
  // Stands for "creative_game_comment", the one type of isCreativeGameType not tested above.
  return QStringLiteral("Nový komentář k malování");
}

QString creativeNotificationBody(const QString& type) {
  if (type == u"creative_game_turn") return QStringLiteral("Otevři hru a pokračuj.");
  if (type == u"creative_game_finished") return QStringLiteral("Podívej se na výsledky.");
  // Shared by the invitation and the comment.
  return QStringLiteral("Otevři Malování v aplikaci Orvik.");
}

QString gameNotificationBody(const QString& type) {
  if (type == u"game_invitation") return QStringLiteral("Přijmi výzvu a zahraj si.");
  if (type == u"game_move") return QStringLiteral("Soupeř odehrál svůj tah.");
  if (type == u"game_over") return QStringLiteral("Podívej se na výsledek.");
  if (type == u"game_abandoned") return QStringLiteral("Soupeř hru opustil.");
  // Reached for "game_setup_ready", since the caller lets through just the types of
  // isMultiplayerNotificationType.
  return QStringLiteral("Hra může začít.");
}

// The same room always gives the same id, and it stays a positive int.
int roomNotificationId(const QString& room) {
  // Passing a seed keeps the process's random hash seed out of the result. The mask keeps the low
  // 30 bits, at most 1073741823, which fits an int; two rooms can still share an id.
  return static_cast<int>(qHash(room, 0x4f52564bu) & 0x3fffffff);
}

}  // namespace

// Picks out the runs of digits and ignores what stands between them, so "12, 7, 45" and
// "[12,7,45]" both give 12, 7, 45. A minus sign is lost, and a run too large for an int, such as
// 99999999999, is left out.
QList<int> loginOptionsFromText(const QString& options) {
  QList<int> numbers;
  static const QRegularExpression digits(QStringLiteral("[0-9]+"));
  for (auto it = digits.globalMatch(options); it.hasNext();) {
    bool ok = false;
    const int number = it.next().captured(0).toInt(&ok, 10);
    if (ok) numbers << number;
  }
  return numbers;
}

std::optional<qint64> creativeGameIdFromData(const PushMessageData& data) {
  // The order matters: the keys specific to creative games go before the general ones, with
  // "nRefId" as the last resort.
  return firstId(data, {"nCreativeGameId", "creativeGameId", "nGameId", "gameId", "nRefId"});
}

std::optional<qint64> sessionIdFromData(const PushMessageData& data) {
  // "nRefId" is not accepted here; pushEventForMessage tries it separately. A game message with
  // that key alone therefore gives an event but no system notification.
  return firstId(data, {"nSessionId", "sessionId"});
}

QString gameLabel(const QString& gameType) {
  static const QMap<QString, QString> labels = {
      {QStringLiteral("chess"), QStringLiteral("Šachy")},
      {QStringLiteral("piskvorky"), QStringLiteral("Piškvorky")},
      {QStringLiteral("battleship"), QStringLiteral("Lodě")},
      {QStringLiteral("reversi"), QStringLiteral("Reversi")},
      {QStringLiteral("dama"), QStringLiteral("Dáma")},
      {QStringLiteral("dama_czech"), QStringLiteral("Česká dáma")},
      {QStringLiteral("mlyn"), QStringLiteral("Mlýn")},
      {QStringLiteral("vlci_ovce"), QStringLiteral("Vlci a ovce")},
      {QStringLiteral("logik"), QStringLiteral("Logik")},
      {QStringLiteral("clovece_nezlob_se"), QStringLiteral("Člověče, nezlob se!")},
      {QStringLiteral("prsi"), QStringLiteral("Prší")},
      {QStringLiteral("uno"), QStringLiteral("Uno")},
  };
  // An unlisted game type is shown as it was sent.
  return labels.value(gameType, gameType);
}

QString gameNotificationTitle(const QString& type, const QString& name) {
  if (type == u"game_invitation") return QStringLiteral("Nová výzva — ") + name;
  if (type == u"game_move") return QStringLiteral("Jsi na tahu! — ") + name;
  if (type == u"game_over") return QStringLiteral("Hra skončila — ") + name;
  if (type == u"game_abandoned") return QStringLiteral("Soupeř odešel — ") + name;
  if (type == u"game_setup_ready") return QStringLiteral("Rozmístění hotovo — ") + name;
  return QStringLiteral("Orvik Hry");
}

std::optional<PushSystemNotification> systemNotificationForMessage(const PushMessageData& data) {
  const QString type = data.value(QStringLiteral("sType"));
  if (type == u"login_request") {
    const QString challenge = data.value(QStringLiteral("challenge"));
    if (challenge.isEmpty()) return std::nullopt;
    const QList<int> numbers = loginOptionsFromText(data.value(QStringLiteral("options")));
    // The "login:" prefix makes the hashed text differ from a chat room named like the challenge.
    // A repeated message for the same challenge gets the same id.
    return PushSystemNotification{QStringLiteral("login_requests"),
                                  QStringLiteral("Žádost o přihlášení"),
                                  QStringLiteral("Potvrďte přihlášení na jiném zařízení."),
                                  buildLoginRequestPayload(challenge, numbers),
                                  roomNotificationId(QStringLiteral("login:") + challenge)};
  }
  if (isCreativeGameType(type)) {
    const std::optional<qint64> id = creativeGameIdFromData(data);
    if (!id) return std::nullopt;
    // The notification id keeps the low 30 bits of the game id, so 1073741829 gives 5, just as
    // game 5 does. The payload holds the full id, and that is what a tap uses.
    return PushSystemNotification{QStringLiteral("creative_games"), creativeNotificationTitle(type),
                                  creativeNotificationBody(type),
                                  QStringLiteral("creative-game:") + QString::number(*id),
                                  static_cast<int>(*id & 0x3fffffff)};
  }
  if (type == u"chat_message") {
    QString room = data.value(QStringLiteral("room"));
    // "sRoom" counts when "room" is absent; a "room" that is present but empty gives no
    // notification.
    if (!data.contains(QStringLiteral("room"))) room = data.value(QStringLiteral("sRoom"));
    if (room.isEmpty()) return std::nullopt;
    // The default texts replace missing keys, not empty values.
    const QString title = data.value(QStringLiteral("sTitle"), QStringLiteral("Chat"));
    const QString body = data.value(QStringLiteral("sBody"), QStringLiteral("Nová zpráva"));
    return PushSystemNotification{QStringLiteral("chat"), title, body,
                                  QStringLiteral("chat:") + room, roomNotificationId(room)};
  }
  if (isMultiplayerNotificationType(type)) {
    const std::optional<qint64> id = sessionIdFromData(data);
    if (!id) return std::nullopt;
    const QString name = gameLabel(data.value(QStringLiteral("sGameType")));
    QString body = gameNotificationBody(type);
    // The move itself is more telling than the general sentence, so it takes its place when the
    // message has one.
    if (type == u"game_move" && data.contains(QStringLiteral("sMove"))) {
      body = QStringLiteral("Soupeř táhl: ") + data.value(QStringLiteral("sMove"));
    }
    return PushSystemNotification{QStringLiteral("games"), gameNotificationTitle(type, name), body,
                                  QStringLiteral("game:") + QString::number(*id),
                                  static_cast<int>(*id & 0x3fffffff)};
  }
  return std::nullopt;
}

// The message and both functions are taken by value, so they live in the coroutine's frame and
// remain usable after the wait for the watch.
QCoro::Task<void> handleBackgroundPushMessage(PushMessageData data,
                                              std::function<void(PushSystemNotification)> show,
                                              WatchLoginForwarder forwardToWatch) {
  const std::optional<PushSystemNotification> notification = systemNotificationForMessage(data);
  if (!notification) co_return;
  if (notification->channel == u"login_requests" && forwardToWatch) {
    const QList<int> numbers = loginOptionsFromText(data.value(QStringLiteral("options")));
    // The watch is asked when there are at least two numbers to choose from; with fewer the
    // notification is still shown. Forwarding is awaited first, so show runs after it completes,
    // and not at all if it throws.
    if (numbers.size() >= 2)
      co_await forwardToWatch(data.value(QStringLiteral("challenge")), numbers);
  }
  if (show) show(*notification);
}

// Works from the same "sType" as systemNotificationForMessage but matches mostly by prefix, so it
// also accepts types for which no notification is made.
std::optional<PushNotificationEvent> pushEventForMessage(const PushMessageData& data) {
  const QString type = data.value(QStringLiteral("sType"));
  if (type == u"login_request") {
    const QString challenge = data.value(QStringLiteral("challenge"));
    if (challenge.isEmpty()) return std::nullopt;
    return LoginRequestPushEvent{challenge,
                                 loginOptionsFromText(data.value(QStringLiteral("options")))};
  }
  if (type == u"chat_message") {
    QString room = data.value(QStringLiteral("room"));
    if (!data.contains(QStringLiteral("room"))) room = data.value(QStringLiteral("sRoom"));
    if (room.isEmpty()) return std::nullopt;
    return ChatMessagePushEvent{room};
  }
  if (type.startsWith(u"creative_game_")) {
    const std::optional<qint64> id = creativeGameIdFromData(data);
    if (!id) return std::nullopt;
    return CreativeGameUpdatePushEvent{*id};
  }
  if (type.startsWith(u"game_")) {
    std::optional<qint64> id = sessionIdFromData(data);
    // This fallback also applies when a session key is present but not a number, because
    // sessionIdFromData gives none in both cases.
    if (!id) id = firstId(data, {"nRefId"});
    if (!id) return std::nullopt;
    if (type == u"game_chat") return GameChatPushEvent{*id};
    return GameUpdatePushEvent{*id};
  }
  if (type.startsWith(u"sound_")) return SoundLibraryPushEvent{type};
  if (type.startsWith(u"report_")) {
    // A report without a usable "nRefId" is still announced, with 0 as its id; content changes
    // below do the same.
    return ReportChangePushEvent{type, firstId(data, {"nRefId"}).value_or(0)};
  }
  static const QStringList content = {QStringLiteral("event_new"), QStringLiteral("comment_new"),
                                      QStringLiteral("attachment_new"),
                                      QStringLiteral("reaction_added")};
  if (content.contains(type)) {
    return ContentChangePushEvent{type, firstId(data, {"nRefId"}).value_or(0)};
  }
  return std::nullopt;
}

// Login payloads have a format of their own and are tried first; the others are a prefix followed
// by an id or a room.
std::optional<PushNotificationEvent> tapEventForPayload(const QString& payload) {
  if (const std::optional<LoginRequestPayload> login = parseLoginRequestPayload(payload)) {
    return LoginRequestPushEvent{login->challenge, login->numbers};
  }
  const auto idAfter = [&payload](const QString& prefix) -> std::optional<qint64> {
    if (!payload.startsWith(prefix)) return std::nullopt;
    // What follows the prefix must be a number: "game:42" gives 42, while "game:" alone gives
    // none.
    return decimal(payload.mid(prefix.size()));
  };
  if (const auto id = idAfter(QStringLiteral("creative-game:")))
    return CreativeGameTapPushEvent{*id};
  // The prefix must stand at the start, so "creative-game:7" cannot be taken for a "game:"
  // payload.
  if (const auto id = idAfter(QStringLiteral("game:"))) return GameTapPushEvent{*id};
  // The 5 is the length of "chat:", so "chat:lobby" gives the room "lobby" and a bare "chat:"
  // gives no event. Further colons stay part of the room.
  if (payload.startsWith(u"chat:") && payload.size() > 5) return ChatTapPushEvent{payload.mid(5)};
  return std::nullopt;
}
