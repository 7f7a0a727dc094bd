/*
 * Polls for the previews of an upload, drops cached pictures and downloads one picture for
 * editing. The poll knows no view: it works through the callbacks it is given and stops early when
 * the screen is gone or the preview is there. The download settles the private path and the
 * request before any traffic, and answers with the path of the written file.
 */
#include "services/attachments/attachment_refresh.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

#include "config/media_request.h"
#include "platform/files/private_dirs.h"
#include "platform/http/http_client.h"
#include "platform/image_cache/image_cache.h"
#include "services/attachments/attachment_names.h"

QCoro::Task<void> waitWithTimer(std::chrono::milliseconds delay) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delay);
  co_await timer;
}

// The poll is taken by value, so its callbacks live across every wait. Only wait may be empty; the
// other four are called unchecked. Five waits of 4 s make 20 s at most, plus the time of the
// reloads.
QCoro::Task<void> pollAttachmentPreviewRefresh(AttachmentPreviewPoll poll) {
  const AttachmentPollWait wait = poll.wait ? poll.wait : AttachmentPollWait(waitWithTimer);
  for (int attempt = 0; attempt < kAttachmentPreviewPollAttempts; ++attempt) {
    co_await wait(kAttachmentPreviewPollInterval);
    if (!poll.isMounted()) co_return;
    co_await poll.evict();
    bool reloaded = true;
    try {
      co_await poll.reload();
    } catch (const std::exception&) {
      reloaded = false;
    }
    // A failed reload still uses up its attempt, so a lasting failure ends the loop too.
    if (!reloaded) continue;
    // The screen may have gone during the reload, so this is asked again before hasPreview is
    // called.
    if (!poll.isMounted()) co_return;
    if (poll.hasPreview()) co_return;
  }
}

QCoro::Task<void> evictAttachmentCacheUrls(QStringList urls, ImageCache* cache) {
  ImageCache& target = cache ? *cache : ImageCache::shared();
  for (const QString& url : urls) target.evict(QUrl(url));
  // The only coroutine keyword in the body: without it this would be a plain function that returns
  // no task.
  co_return;
}

QCoro::Task<QString> downloadEditableAttachmentImage(std::optional<QString> accessToken,
                                                     EventAttachment attachment) {
  // The photo is the user's: it waits in a folder only they can read (throws when none can be had).
  const QString folder = privateAccountScratchDir(QStringLiteral("attachment_edits"));
  // The clock counts milliseconds, so the stamp ends in 000: 1700000000123 gives 1700000000123000.
  const QString path = QDir(folder).filePath(
      QStringLiteral("attachment_") + QString::number(attachment.nId) + QLatin1Char('_') +
      QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) +
      editableAttachmentExtension(attachment.sName));
  // An empty large path counts as a missing one.
  const QString source = attachment.sUrlLarge && !attachment.sUrlLarge->isEmpty()
                             ? *attachment.sUrlLarge
                             : attachment.sUrlFull;
  // The token goes only to the current server; a path naming another one is not downloaded.
  const MediaRequest request = buildMediaRequest(source, accessToken);
  // An empty URL means the path was refused. Throwing here comes before the client exists, so
  // there is no file to remove.
  if (request.url.isEmpty()) {
    throw std::runtime_error(QStringLiteral("Obrázek není na tomto serveru").toStdString());
  }
  http::ClientOptions options;
  for (const auto& [name, value] : request.headers) options.headers.set(name, value);
  http::HttpClient client(options);
  const http::HttpResponse response =
      co_await client.download(request.url.toString(QUrl::FullyEncoded), path);
  // An error answer may have left its body at the path, so the file goes before the throw. A
  // missing status is shown as HTTP 0.
  if (!response.isSuccess()) {
    QFile::remove(path);
    throw std::runtime_error(
        ("Stažení obrázku selhalo (HTTP " + QString::number(response.statusCode.value_or(0)) + ")")
            .toStdString());
  }
  co_return path;
}
