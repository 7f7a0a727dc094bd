#pragma once
// The gallery's gateway to the server client, the offline copy and the sign-in store. It holds no
// state of its own: every call goes straight to the services it was given.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/diary/attachment.h"
#include "services/api/api_service.h"

class AuthService;
class DatabaseService;

// The image cache's keys of the attachment's pictures: base URL + sUrlFull, then base URL + each
// present one of sUrlLarge, sUrlMedium, sUrlSmall, sUrlMini and sUrlThumbnail, in this order. The
// views load the pictures by the same texts, so evicting these drops every cached picture of it.
QStringList buildAttachmentCacheUrls(const Attachment& attachment);

class AttachmentsService {
 public:
  AttachmentsService(ApiService* api, DatabaseService* database, AuthService* auth)
      : _api(api), _database(database), _auth(auth) {}

  // The server's first page of 50 in its order; failures pass on.
  QCoro::Task<QList<Attachment>> fetchAttachments();
  // Fetches, saves the list as the offline copy, then answers it. A failed request, an unreadable
  // answer or one that is no proper list (another success status, an empty body) passes on and
  // leaves the offline copy as it was.
  QCoro::Task<QList<Attachment>> fetchAndCacheAttachments();
  // The offline copy; a stored entry that does not read fails.
  QList<Attachment> getCachedAttachments() const;
  QCoro::Task<std::optional<QString>> getAccessToken();
  // The new attachment's id; the file goes up under `name`.
  QCoro::Task<qint64> uploadAttachment(qint64 eventId, QString filePath, QString name);
  QCoro::Task<qint64> uploadVideo(qint64 eventId, QString filePath, QString name,
                                  ApiService::UploadProgress onProgress);

 private:
  ApiService* _api;
  DatabaseService* _database;
  AuthService* _auth;
};
