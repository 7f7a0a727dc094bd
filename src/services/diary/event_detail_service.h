#pragma once
// The event detail screen's thin gateway to the server client and the sign-in store, with the
// pure rules the screen decides by: what to show when the server gives no event, and who may
// change the event.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "models/diary/attachment.h"
#include "models/diary/event.h"
#include "models/diary/event_reactions.h"
#include "services/api/api_service.h"
#include "services/diary/event_attachments.h"

class AuthService;

struct EventDetailAuthContext {
  std::optional<QString> accessToken;
  // None when no id is stored or it is not an integer.
  std::optional<qint64> currentUserId;
};

struct EventDetailFallbackResult {
  std::optional<Event> event;
  bool isOffline = false;
  std::optional<QString> errorMessage;
};

// The stored event when there is one, else the one shown now, either marked offline; with neither
// no event and "Událost nenalezena".
EventDetailFallbackResult buildEventDetailFallback(const std::optional<Event>& shown,
                                                   const std::optional<Event>& stored);

// Only the originator edits and deletes; an event made by the system (originator 0) nobody.
bool canEditEventDetail(std::optional<qint64> userId, const Event& event);
// As canEditEventDetail, and the event has persons to manage.
bool canManageEventDetailPersons(std::optional<qint64> userId, const Event& event);

class EventDetailService {
 public:
  EventDetailService(ApiService* api, AuthService* auth) : _api(api), _auth(auth) {}

  QCoro::Task<EventDetailAuthContext> loadAuthContext();
  // None when the server gave none; a transport failure is raised.
  QCoro::Task<std::optional<Event>> fetchEventDetail(qint64 eventId);
  // These three never raise.
  QCoro::Task<std::optional<ReactionData>> fetchReactions(qint64 eventId);
  QCoro::Task<std::optional<ReactionData>> addReaction(qint64 eventId, QString type);
  QCoro::Task<std::optional<ReactionData>> removeReaction(qint64 eventId);
  QCoro::Task<void> uploadAttachment(qint64 eventId, QString filePath, QString fileName);
  QCoro::Task<void> uploadVideo(qint64 eventId, QString filePath, QString fileName,
                                ApiService::UploadProgress onProgress);
  // The gallery's first 200 items.
  QCoro::Task<QList<Attachment>> fetchLinkableAttachments();
  QCoro::Task<EventAttachmentLinkResult> linkAttachments(QList<qint64> attachmentIds,
                                                         qint64 eventId);
  QCoro::Task<void> updateEvent(qint64 eventId, QString note, double points,
                                QList<qint64> addPersonIds = {}, QList<qint64> removePersonIds = {},
                                QList<Json> personPoints = {});
  QCoro::Task<void> deleteEvent(qint64 eventId);

 private:
  ApiService* _api;
  AuthService* _auth;
};
