#pragma once
// One in-app notification of the signed-in user as the server's notification endpoints deliver it.
// Held in memory only (the notification holder keeps the loaded list); never stored in a box.
//
// Immutable: marking a notification read replaces it by a copy (withRead). Besides its fields it
// classifies itself: a category for the screen's filters, an icon and a colour for the list, and
// the ids a tap opens.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "models/record_fields.h"

enum class NotificationCategory { events, chat, games, security, other };

struct AppNotification {
  qint64 nId = 0;
  QString sType;
  qint64 nPersonId = 0;
  std::optional<qint64> nOriginatorId;
  QString sTitle;
  std::optional<QString> sBody;
  std::optional<QString> sUrl;
  std::optional<qint64> nRefId;
  bool bRead = false;
  QString dtCreated;  // as the server sent it
  std::optional<QString> dtRead;
  std::optional<QString> sOriginatorName;

  // Tolerant reader: the ids take integers, decimal texts (0 when not one) and truncated doubles;
  // bRead takes booleans, integers (non-zero) and the texts "1"/"true" in any case; the times take
  // a text, an object's "date" member or any value's text form. A missing sType or sTitle, or one
  // of another kind than text, fails with RecordTypeError, as does a non-object.
  static AppNotification fromJson(const Json& json);
  // The twelve keys in field order; absent values as null.
  Json toJson() const;

  // A read copy: every field kept except bRead (true) and dtRead (`readAt`).
  AppNotification withRead(std::optional<QString> readAt) const;

  // dtCreated as an ISO-8601 date-time; the current local time when it does not parse.
  QDateTime createdAt() const;
  NotificationCategory category() const;

  bool isGameNotification() const;
  std::optional<qint64> gameSessionId() const;
  bool isCreativeGameNotification() const;
  std::optional<qint64> creativeGameId() const;
  bool isQrGameNotification() const;
  std::optional<qint64> qrGameId() const;
  bool isWishNotification() const;
  bool isSoundLibraryNotification() const;
  bool isReportNotification() const;
  bool isAppUpdateNotification() const;
  bool isInfoOnlyNotification() const;
  bool isSecurity() const { return sType.startsWith(QStringLiteral("security")); }

  // The event a tap opens: the id of an "/event/show/<id>" link in sUrl, else nRefId for the four
  // event types; none without sUrl.
  std::optional<qint64> eventId() const;

  // The Material glyph name of the type's icon ("notifications" for unlisted types) and its
  // colour (grey for unlisted types).
  QString iconData() const;
  QColor iconColor() const;

  bool operator==(const AppNotification&) const = default;
};

// The first page of notifications as the list endpoint answers it.
struct NotificationsPage {
  QList<AppNotification> notifications;
  qint64 unreadCount = 0;
};
