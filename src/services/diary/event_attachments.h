#pragma once
// The photos, videos and files of one event away from the screens: linking gallery attachments and
// events one request at a time with the count of what happened, the upload name of a picked or
// captured file, the image each tile shows, and the look-ups of the post-upload refresh.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/diary/event.h"

class ApiService;

// The outcome of one linking run: links the server confirmed ("success": true), answers without
// that confirmation (a 409 for a link that exists, or a 201 without it) and requests that failed
// (any raised failure: a time-out, a status other than 201 and 409, ...).
struct EventAttachmentLinkResult {
  int linked = 0;
  int alreadyLinked = 0;
  int failed = 0;
  QString summary() const;
  bool operator==(const EventAttachmentLinkResult&) const = default;
};

// "<linked> přiřazeno", "<alreadyLinked> již přiřazeno", "<failed> selhalo", each only when above
// 0, in this order, joined by ", "; empty when all are 0.
QString buildEventAttachmentLinkSummary(int alreadyLinked, int failed, int linked);

// Links each attachment to the one event, one request at a time in the list's order; a failed
// request is counted and the run goes on. Never fails.
QCoro::Task<EventAttachmentLinkResult> linkAttachmentsToEvent(ApiService* api,
                                                              QList<qint64> attachmentIds,
                                                              qint64 eventId);
// Links the one attachment to each event, the same way.
QCoro::Task<EventAttachmentLinkResult> linkAttachmentToEvents(ApiService* api, qint64 attachmentId,
                                                              QList<qint64> eventIds);

enum class AttachmentSource { camera, gallery };

// Gallery: the file's own name (after the last "/" or "\"). Camera: prefix, "_", the user name
// lower-cased with every character outside a-z and 0-9 as "_", "_", the date (yyyyMMdd), "_", the
// time (HHmmss) and "." with the file name's extension lower-cased (a dot in a folder name is no
// extension).
QString buildEventAttachmentFileName(const QString& path, const QString& userName,
                                     AttachmentSource source, const QString& prefix,
                                     const QDateTime& now = QDateTime::currentDateTime());

// The media path a tile loads: a video's thumbnail, else the small size, else the full one; none
// for a video without thumbnail (it shows a placeholder and loads nothing).
std::optional<QString> eventAttachmentImagePath(const EventAttachment& attachment);

// Current base URL followed by sUrlFull, then by sUrlSmall, sUrlMini and sUrlThumbnail when
// present.
QStringList buildEventAttachmentCacheUrls(const EventAttachment& attachment);
// The first attachment named exactly `fileName`, or none.
std::optional<EventAttachment> findEventAttachmentByFileName(
    const QList<EventAttachment>& attachments, const QString& fileName);
// Whether that attachment exists and has a small or mini preview.
bool hasGeneratedEventAttachmentPreviewForFileName(const QList<EventAttachment>& attachments,
                                                   const QString& fileName);
