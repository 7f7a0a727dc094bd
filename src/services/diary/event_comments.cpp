/*
 * Turns a typed text or a voice recording into a pending comment, stores it through the caller's
 * action and then, if the view is still there, reports it and runs the sync. Text and audio differ
 * only in their preparation and share the final step. A recording is first copied into the
 * documents folder, because its queue entry refers to that copy.
 */
#include "services/diary/event_comments.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

#include "services/diary/pending_changes_service.h"
#include "utils/clock.h"
#include "utils/safe_file_name.h"

namespace {

// The references stay valid because both callers await this task while their own frames hold the
// objects.
QCoro::Task<void> finishQueuedComment(std::shared_ptr<PendingComment> comment,
                                      const PendingCommentQueued& onQueued,
                                      std::optional<int> selectedYear,
                                      const std::function<bool()>& isMounted,
                                      const PendingCommentSync& sync) {
  // A view left meanwhile starts no run: the comment waits for the next one.
  if (!isMounted || !isMounted()) co_return;
  if (onQueued) onQueued(comment);
  if (sync) co_await sync(selectedYear);
}

}  // namespace

QCoro::Task<std::shared_ptr<PendingComment>> submitPendingEventComment(
    PendingCommentStore addPendingComment, qint64 eventId, PendingCommentQueued onQueued,
    std::optional<int> selectedYear, std::function<bool()> isMounted, PendingCommentSync sync,
    QString text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) co_return std::shared_ptr<PendingComment>();
  std::shared_ptr<PendingComment> comment = createPendingComment(eventId, trimmed);
  co_await addPendingComment(comment);
  co_await finishQueuedComment(comment, onQueued, selectedYear, isMounted, sync);
  co_return comment;
}

QCoro::Task<std::shared_ptr<PendingComment>> submitPendingAudioComment(
    PendingCommentStore addPendingComment, QString path, qint64 durationMs, qint64 eventId,
    PendingCommentQueued onQueued, std::optional<int> selectedYear, std::function<bool()> isMounted,
    PendingCommentSync sync, QString documentsDirectory) {
  // The limit itself passes: 299 ms is dropped, 300 ms is queued.
  if (durationMs < kMinimumVoiceCommentMs) co_return std::shared_ptr<PendingComment>();
  const QString copy = persistPendingAudioFile(path, documentsDirectory);
  std::shared_ptr<PendingComment> comment = createPendingAudioComment(copy, durationMs, eventId);
  // The try covers the store alone. Once the entry is stored it needs the copy, so a failure in
  // the later callback or sync must not delete the file.
  try {
    co_await addPendingComment(comment);
  } catch (const std::exception&) {
    // Nothing will ever send or discard a copy without its queue entry.
    QFile::remove(copy);
    throw;
  }
  co_await finishQueuedComment(comment, onQueued, selectedYear, isMounted, sync);
  co_return comment;
}

QString persistPendingAudioFile(const QString& path, const QString& documentsDirectory) {
  const QString folder =
      QDir(documentsDirectory).filePath(QStringLiteral("pending_audio_comments"));
  // mkpath also succeeds when the folder already exists, so only a real failure raises.
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error(("Nelze vytvořit složku " + folder).toStdString());
  }
  // The milliseconds in front keep recordings with the same file name apart.
  const QString target =
      QDir(folder).filePath(QString::number(Clock::instance().now().toMSecsSinceEpoch()) +
                            QLatin1Char('_') + safeFileName(lastPathSegment(path)));
  // QFile::copy does not overwrite: if the same name is taken within the same millisecond, this
  // raises and the earlier copy stays.
  if (!QFile::copy(path, target)) {
    throw std::runtime_error(("Nelze zkopírovat nahrávku " + path).toStdString());
  }
  return target;
}

QString applicationDocumentsDirectory() {
  // AppDataLocation depends on the application's name and organisation, so these must be set
  // before the first call. The folder is only named here; persistPendingAudioFile creates it.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("documents"));
}
