#pragma once
// After an upload the server makes the preview pictures of the new file a little later. The
// event's screens reload until they exist, dropping the cached pictures first so that the views
// fetch them again. And the download of a stored picture that the user is about to edit.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "models/diary/event.h"

class ImageCache;

// Waits the given time (a QTimer; tests pass their own time).
using AttachmentPollWait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
QCoro::Task<void> waitWithTimer(std::chrono::milliseconds delay);

inline constexpr int kAttachmentPreviewPollAttempts = 5;
inline constexpr std::chrono::milliseconds kAttachmentPreviewPollInterval{4000};

struct AttachmentPreviewPoll {
  std::function<QCoro::Task<void>()> evict;
  std::function<bool()> hasPreview;
  std::function<bool()> isMounted;
  std::function<QCoro::Task<void>()> reload;
  AttachmentPollWait wait;  // null: waitWithTimer
};

// At most five attempts: wait 4 s; end when not mounted; evict; reload (a failure goes on with the
// next attempt); end when not mounted or once the preview exists. Never fails.
QCoro::Task<void> pollAttachmentPreviewRefresh(AttachmentPreviewPoll poll);

// Removes each URL from `cache` (the shared one when null).
QCoro::Task<void> evictAttachmentCacheUrls(QStringList urls, ImageCache* cache = nullptr);

// Downloads the attachment's large picture (else the full one) from the current server, with the
// bearer token when one is given (buildMediaRequest: a path naming another server fails without a
// request), into the private folder "attachment_edits" (platform/files/private_dirs.h) as
// "attachment_<id>_<microseconds><extension>" (editableAttachmentExtension of its sName). Every
// failure (folder, network, a status other than 2xx) passes on; no partial file stays.
QCoro::Task<QString> downloadEditableAttachmentImage(std::optional<QString> accessToken,
                                                     EventAttachment attachment);
