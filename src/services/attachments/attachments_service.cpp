/*
 * Passes the gallery's calls on to the server client, the database and the sign-in store, and
 * builds the cache keys of an attachment's pictures. Only the fetch that also caches joins two
 * services: the list from the server is saved, then returned, and getCachedAttachments reads that
 * copy back later. The other calls hand on the result of a single service unchanged.
 */
#include "services/attachments/attachments_service.h"

#include "config/api_config.h"
#include "services/auth/auth_service.h"
#include "services/storage/database_service.h"

QStringList buildAttachmentCacheUrls(const Attachment& attachment) {
  const QString base = ApiConfig::currentBaseUrl();
  QStringList urls{base + attachment.sUrlFull};
  // Pointers to the members spare copying the optional strings. The result holds one to six
  // entries, as sUrlFull is added without a check.
  for (const std::optional<QString>* path :
       {&attachment.sUrlLarge, &attachment.sUrlMedium, &attachment.sUrlSmall, &attachment.sUrlMini,
        &attachment.sUrlThumbnail}) {
    if (*path) urls.append(base + **path);
  }
  return urls;
}

QCoro::Task<QList<Attachment>> AttachmentsService::fetchAttachments() {
  return _api->fetchAttachments();
}

QCoro::Task<QList<Attachment>> AttachmentsService::fetchAndCacheAttachments() {
  // Only a proper list replaces the offline copy: an empty or odd answer keeps it.
  QList<Attachment> attachments =
      co_await _api->fetchAttachments(50, ApiService::ListAnswer::whole);
  // Reached only when the fetch did not throw. A save that throws passes on as well, and the
  // caller then gets no list.
  co_await _database->saveAttachments(attachments);
  co_return attachments;
}

QList<Attachment> AttachmentsService::getCachedAttachments() const {
  return _database->getAttachments();
}

QCoro::Task<std::optional<QString>> AttachmentsService::getAccessToken() {
  return _auth->getAccessToken();
}

QCoro::Task<qint64> AttachmentsService::uploadAttachment(qint64 eventId, QString filePath,
                                                         QString name) {
  return _api->uploadAttachment(eventId, std::move(filePath), std::move(name));
}

QCoro::Task<qint64> AttachmentsService::uploadVideo(qint64 eventId, QString filePath, QString name,
                                                    ApiService::UploadProgress onProgress) {
  return _api->uploadVideo(eventId, std::move(filePath), std::move(name), std::move(onProgress));
}
