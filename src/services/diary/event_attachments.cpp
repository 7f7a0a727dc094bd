/*
 * Links gallery attachments and events through the server client, and works out the names, image
 * paths and look-ups that uploads and tiles need. Both public link functions feed one private
 * coroutine, which sends the requests in turn and sorts each outcome into one of three counters;
 * the summary text is built from those counters. The other functions keep no state and compute
 * from their arguments, with the cache URLs also depending on the configured base URL.
 */
#include "services/diary/event_attachments.h"

#include <exception>

#include "config/api_config.h"
#include "services/api/api_service.h"
#include "utils/safe_file_name.h"

QString buildEventAttachmentLinkSummary(int alreadyLinked, int failed, int linked) {
  QStringList parts;
  if (linked > 0) parts << QString::number(linked) + QStringLiteral(" přiřazeno");
  if (alreadyLinked > 0) parts << QString::number(alreadyLinked) + QStringLiteral(" již přiřazeno");
  if (failed > 0) parts << QString::number(failed) + QStringLiteral(" selhalo");
  return parts.join(QStringLiteral(", "));
}

QString EventAttachmentLinkResult::summary() const {
  return buildEventAttachmentLinkSummary(alreadyLinked, failed, linked);
}

namespace {

// One request per id, each awaited before the next.
QCoro::Task<EventAttachmentLinkResult> linkEventAttachments(ApiService* api, QList<qint64> ids,
                                                            qint64 fixed, bool idIsAttachment) {
  // The id list is a by-value parameter, so it lives in the coroutine's frame across each
  // co_await; `api` is a bare pointer and must outlive the task. Every id adds one to a single
  // counter, so the three add up to the list's length, and a repeated id is requested and counted
  // again.
  EventAttachmentLinkResult result;
  for (const qint64 id : ids) {
    // With ids {7, 8} and fixed 3, true sends the attachment and event pairs (7, 3) and (8, 3);
    // false sends (3, 7) and (3, 8).
    const qint64 attachmentId = idIsAttachment ? id : fixed;
    const qint64 eventId = idIsAttachment ? fixed : id;
    try {
      const Json body = co_await api->linkAttachmentToEvent(attachmentId, eventId);
      const auto success = body.is_object() ? body.find("success") : body.end();
      // The type is checked before the value is read, so {"success": 1} counts as already linked
      // instead of raising into the catch.
      if (body.is_object() && success != body.end() && success->is_boolean() &&
          success->get<bool>()) {
        ++result.linked;
      } else {
        ++result.alreadyLinked;
      }
    } catch (const std::exception&) {
      ++result.failed;
    }
  }
  co_return result;
}

}  // namespace

QCoro::Task<EventAttachmentLinkResult> linkAttachmentsToEvent(ApiService* api,
                                                              QList<qint64> attachmentIds,
                                                              qint64 eventId) {
  return linkEventAttachments(api, std::move(attachmentIds), eventId, true);
}

QCoro::Task<EventAttachmentLinkResult> linkAttachmentToEvents(ApiService* api, qint64 attachmentId,
                                                              QList<qint64> eventIds) {
  return linkEventAttachments(api, std::move(eventIds), attachmentId, false);
}

QString buildEventAttachmentFileName(const QString& path, const QString& userName,
                                     AttachmentSource source, const QString& prefix,
                                     const QDateTime& now) {
  if (source == AttachmentSource::gallery) return lastPathSegment(path);
  // One "_" per character: a letter outside the basic plane is one, not two.
  QString user;
  // "Jan Novák" becomes "jan_nov_k": the space and the "á" each turn into one "_".
  for (const char32_t c : userName.toLower().toUcs4()) {
    const bool plain = (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    user += plain ? QChar(char16_t(c)) : QChar(u'_');
  }
  return prefix + u'_' + user + u'_' + now.toString(QStringLiteral("yyyyMMdd")) + u'_' +
         now.toString(QStringLiteral("HHmmss")) + u'.' + lastSegmentExtension(path).toLower();
}

std::optional<QString> eventAttachmentImagePath(const EventAttachment& attachment) {
  if (attachment.isVideo()) {
    if (attachment.sUrlThumbnail && !attachment.sUrlThumbnail->isEmpty()) {
      return attachment.sUrlThumbnail;
    }
    return std::nullopt;
  }
  // An empty small path counts as missing, like the thumbnail above; the full path is handed on
  // unchecked.
  if (attachment.sUrlSmall && !attachment.sUrlSmall->isEmpty()) return attachment.sUrlSmall;
  return attachment.sUrlFull;
}

QStringList buildEventAttachmentCacheUrls(const EventAttachment& attachment) {
  QStringList urls{ApiConfig::mediaUrl(attachment.sUrlFull)};
  for (const std::optional<QString>* path :
       {&attachment.sUrlSmall, &attachment.sUrlMini, &attachment.sUrlThumbnail}) {
    // Only presence is tested here, so a path that is present but empty still adds a URL.
    if (*path) urls << ApiConfig::mediaUrl(**path);
  }
  return urls;
}

std::optional<EventAttachment> findEventAttachmentByFileName(
    const QList<EventAttachment>& attachments, const QString& fileName) {
  for (const EventAttachment& attachment : attachments) {
    if (attachment.sName == fileName) return attachment;
  }
  return std::nullopt;
}

bool hasGeneratedEventAttachmentPreviewForFileName(const QList<EventAttachment>& attachments,
                                                   const QString& fileName) {
  const std::optional<EventAttachment> found = findEventAttachmentByFileName(attachments, fileName);
  // Only the first attachment of that name decides: a preview on a later one with the same name is
  // not seen.
  return found && (found->sUrlSmall || found->sUrlMini);
}
