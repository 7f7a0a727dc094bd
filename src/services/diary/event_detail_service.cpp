/*
 * Passes the event detail screen's requests on to the server client, reads who is signed in, and
 * holds the rules for the offline fallback and for who may change an event. The rules are free
 * functions that the service's methods do not call: a caller loads the auth context first and puts
 * its user id to them. The service keeps no state besides its two pointers, which it does not own.
 */
#include "services/diary/event_detail_service.h"

#include "services/auth/auth_service.h"

EventDetailFallbackResult buildEventDetailFallback(const std::optional<Event>& shown,
                                                   const std::optional<Event>& stored) {
  // Neither of the two event branches sets an error message, so a message means there is nothing
  // to show.
  if (stored) return {stored, true, std::nullopt};
  if (shown) return {shown, true, std::nullopt};
  return {std::nullopt, false, QStringLiteral("Událost nenalezena")};
}

bool canEditEventDetail(std::optional<qint64> userId, const Event& event) {
  // Originator 0 is ruled out separately, because a stored user id of 0 would otherwise equal it.
  // Without a user id the answer is false.
  return userId && event.nOriginatorId != 0 && *userId == event.nOriginatorId;
}

bool canManageEventDetailPersons(std::optional<qint64> userId, const Event& event) {
  // The person list is optional, so its presence is tested before it is read.
  return canEditEventDetail(userId, event) && event.aPersons && !event.aPersons->isEmpty();
}

QCoro::Task<EventDetailAuthContext> EventDetailService::loadAuthContext() {
  EventDetailAuthContext context;
  context.accessToken = co_await _auth->getAccessToken();
  const std::optional<QString> id = co_await _auth->getUserId();
  bool ok = false;
  // A missing id is read as empty text, which fails to convert just as "12a" does; both leave
  // currentUserId unset, and the edit rules then refuse. "42" gives 42.
  const qint64 value = id.value_or(QString()).toLongLong(&ok);
  if (ok) context.currentUserId = value;
  co_return context;
}

QCoro::Task<std::optional<Event>> EventDetailService::fetchEventDetail(qint64 eventId) {
  // With no co_await this is not a coroutine: the client's own task goes to the caller, and
  // nothing is caught or changed on the way.
  return _api->fetchEventDetail(eventId);
}

QCoro::Task<std::optional<ReactionData>> EventDetailService::fetchReactions(qint64 eventId) {
  return _api->fetchReactions(eventId);
}

QCoro::Task<std::optional<ReactionData>> EventDetailService::addReaction(qint64 eventId,
                                                                         QString type) {
  return _api->addReaction(eventId, std::move(type));
}

QCoro::Task<std::optional<ReactionData>> EventDetailService::removeReaction(qint64 eventId) {
  return _api->removeReaction(eventId);
}

QCoro::Task<void> EventDetailService::uploadAttachment(qint64 eventId, QString filePath,
                                                       QString fileName) {
  // Awaiting here keeps both strings alive in this frame until the upload has ended.
  co_await _api->uploadAttachment(eventId, filePath, fileName);
}

QCoro::Task<void> EventDetailService::uploadVideo(qint64 eventId, QString filePath,
                                                  QString fileName,
                                                  ApiService::UploadProgress onProgress) {
  co_await _api->uploadVideo(eventId, filePath, fileName, std::move(onProgress));
}

QCoro::Task<QList<Attachment>> EventDetailService::fetchLinkableAttachments() {
  return _api->fetchAttachments(200);
}

QCoro::Task<EventAttachmentLinkResult> EventDetailService::linkAttachments(
    QList<qint64> attachmentIds, qint64 eventId) {
  // Failed requests come back as a count in the result, so the caller has to look there rather
  // than wait for an exception.
  return linkAttachmentsToEvent(_api, std::move(attachmentIds), eventId);
}

QCoro::Task<void> EventDetailService::updateEvent(qint64 eventId, QString note, double points,
                                                  QList<qint64> addPersonIds,
                                                  QList<qint64> removePersonIds,
                                                  QList<Json> personPoints) {
  // The answer carries no value, so a failure shows only as an exception at the caller's co_await.
  // With the three lists left at their defaults, the call passes just the note and the points.
  co_await _api->updateEvent(eventId, note, points, addPersonIds, removePersonIds, personPoints);
}

QCoro::Task<void> EventDetailService::deleteEvent(qint64 eventId) {
  co_await _api->deleteEvent(eventId);
}
