/*
 * Builds the records for work done offline and looks after the files behind queued attachments.
 * The plain factories only fill in a record. An attachment is first copied on a worker thread,
 * then recorded, then handed to the caller's store, and the copy is removed again if no queue
 * entry came of it. Later, uploadPendingAttachment sends that copy through one of two given
 * operations, and deletePendingAttachmentFile clears it away. Failures travel as exceptions,
 * except in queuePendingEventAttachment, which returns them in its result.
 */
#include "services/diary/pending_changes_service.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <stdexcept>

#include "utils/clock.h"
#include "utils/debug_log.h"
#include "utils/safe_file_name.h"
#include "utils/spawn.h"

namespace {

// The box engine takes text keys of at most 255 UTF-8 bytes; the local name is also the copy's
// file name, which most file systems limit to 255 bytes as well.
constexpr int kMaxLocalNameBytes = 255;

// Makes a blank optional field none rather than an empty string: "  " gives none, " Jan " gives
// "Jan".
std::optional<QString> trimmedOrNull(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

std::runtime_error fileError(const QString& message) {
  return std::runtime_error(message.toStdString());
}

// Runs off the UI thread: a video can be large. The target is created exclusively, so a file that
// is already there (another queued copy) is never overwritten, and a copy that fails half-way is
// ours to remove. Returns the failure's text, empty on success.
QString copyIntoQueue(const QString& folder, const QString& sourcePath, const QString& target) {
  // mkpath also succeeds when the folder is already there, so each copy can call it without a
  // check.
  if (!QDir().mkpath(folder)) return QStringLiteral("Cannot create the folder %1").arg(folder);
  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly)) {
    return QStringLiteral("Cannot open %1: %2").arg(sourcePath, source.errorString());
  }
  QFile copy(target);
  if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    return QStringLiteral("Cannot create %1: %2").arg(target, copy.errorString());
  }
  QString failure;
  // Copying through one 1 MiB buffer keeps memory use the same however large the file is. The
  // bytes are left uninitialised because only the part that read has filled is written out.
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  while (failure.isEmpty()) {
    const qint64 read = source.read(buffer.data(), buffer.size());
    if (read < 0) {
      failure = QStringLiteral("Cannot read %1: %2").arg(sourcePath, source.errorString());
    } else if (read == 0) {
      break;
    } else if (copy.write(buffer.constData(), read) != read) {
      failure = QStringLiteral("Cannot write %1: %2").arg(target, copy.errorString());
    }
  }
  // QFile buffers its writes, so a full disk may show only here. Without this check a truncated
  // copy could pass for a complete one.
  if (failure.isEmpty() && !copy.flush()) {
    failure = QStringLiteral("Cannot write %1: %2").arg(target, copy.errorString());
  }
  copy.close();
  // Reached only after the exclusive open succeeded, so the file removed is the one created above.
  // It is closed first because some systems refuse to delete an open file.
  if (!failure.isEmpty()) copy.remove();
  return failure;
}

}  // namespace

std::shared_ptr<PendingEvent> createPendingEvent(const QString& note,
                                                 const QList<qint64>& camperIds, double points) {
  // Checked before anything is built, so a NaN or an infinity never gets into a record.
  if (!std::isfinite(points)) {
    throw std::invalid_argument("The points of an event must be a finite number.");
  }
  const QDateTime now = Clock::instance().now();
  auto record = std::make_shared<PendingEvent>();
  record->localId = QString::number(now.toMSecsSinceEpoch());
  record->personIds = camperIds;
  record->note = note.trimmed();
  record->points = points;
  record->createdAt = now;
  return record;
}

std::shared_ptr<PendingCamper> createPendingCamper(const PendingCamperInput& input) {
  const QDateTime now = Clock::instance().now();
  auto record = std::make_shared<PendingCamper>();
  record->localId = QString::number(now.toMSecsSinceEpoch());
  record->sName = input.name.trimmed();
  record->sSurname = input.surname.trimmed();
  record->nGroupId = input.groupId;
  record->sNickname = trimmedOrNull(input.nickname);
  record->sEmail = trimmedOrNull(input.email);
  record->sTel = trimmedOrNull(input.telephone);
  record->nNotify = input.notify;
  if (!input.password.isEmpty()) record->password = input.password;
  record->createdAt = now;
  return record;
}

std::shared_ptr<PendingComment> createPendingComment(qint64 eventId, const QString& text) {
  const QDateTime now = Clock::instance().now();
  auto record = std::make_shared<PendingComment>();
  record->localId = QString::number(now.toMSecsSinceEpoch());
  record->eventId = eventId;
  record->text = text;
  record->createdAt = now;
  record->type = QStringLiteral("text");
  return record;
}

std::shared_ptr<PendingComment> createPendingAudioComment(const QString& recordingPath,
                                                          qint64 durationMs, qint64 eventId) {
  const QDateTime now = Clock::instance().now();
  // The prefix keeps voice comments apart from text comments, whose ids are bare milliseconds,
  // even when both are created in the same millisecond. The id is reused below as clientId.
  const QString localId = QStringLiteral("audio_") + QString::number(now.toMSecsSinceEpoch());
  auto record = std::make_shared<PendingComment>();
  record->localId = localId;
  record->eventId = eventId;
  record->createdAt = now;
  record->type = QStringLiteral("audio");
  record->audioFilePath = recordingPath;
  record->durationMs = durationMs;
  record->mimeType = QStringLiteral("audio/m4a");
  record->clientId = localId;
  return record;
}

std::shared_ptr<PendingQrScan> createPendingQrScan(const QString& code, qint64 gameId,
                                                   std::optional<double> latitude,
                                                   std::optional<double> longitude) {
  auto record = std::make_shared<PendingQrScan>();
  record->nId = gameId;
  record->sCode = code;
  // Stored as local time whatever zone the clock's reading carries; the instant stays the same.
  record->dtScannedAt = Clock::instance().now().toLocalTime();
  record->fLat = latitude;
  record->fLng = longitude;
  return record;
}

QString pendingAttachmentsFolder(const QString& baseDirectory) {
  return QDir(baseDirectory).filePath(QStringLiteral("pending_attachments"));
}

QString pendingAttachmentLocalName(qint64 milliseconds, const QString& fileName) {
  const QString prefix = QString::number(milliseconds) + u'_';
  // The prefix is plain ASCII, so its length in characters is also its length in bytes. A 13-digit
  // time and "_" take 14, which leaves 241 of the 255 bytes for the name.
  return prefix + safeFileName(fileName, kMaxLocalNameBytes - static_cast<int>(prefix.size()));
}

QCoro::Task<std::shared_ptr<PendingAttachment>> createPendingAttachment(
    QString baseDirectory, qint64 eventId, QString fileName, bool isVideo, QString sourcePath) {
  // Read before the copy starts, so the local id and createdAt give the moment of queueing and not
  // the end of a long copy.
  const QDateTime now = Clock::instance().now();
  const QString folder = pendingAttachmentsFolder(baseDirectory);
  const QString localName = pendingAttachmentLocalName(now.toMSecsSinceEpoch(), fileName);
  const QString target = QDir(folder).filePath(localName);

  // The lambda holds its own copies of the three strings, so the worker thread never reads the
  // coroutine's frame.
  QFuture<QString> copying = QtConcurrent::run(
      [folder, sourcePath, target] { return copyIntoQueue(folder, sourcePath, target); });
  const QString failure = co_await copying;
  // The worker reports its failure as text, and it becomes an exception only here, back in the
  // coroutine. No record exists for a copy that failed.
  if (!failure.isEmpty()) throw fileError(failure);

  auto record = std::make_shared<PendingAttachment>();
  record->localId = localName;
  record->eventId = eventId;
  record->filePath = target;
  record->fileName = fileName;
  record->createdAt = now;
  record->isVideo = isVideo;
  co_return record;
}

QCoro::Task<PendingAttachmentQueueResult> queuePendingEventAttachment(
    PendingAttachmentStore store, QString baseDirectory, qint64 eventId, QString fileName,
    bool isVideo, QString sourcePath) {
  std::shared_ptr<PendingAttachment> record;
  try {
    record =
        co_await createPendingAttachment(baseDirectory, eventId, fileName, isVideo, sourcePath);
  } catch (...) {
    // Nothing needs clearing up at this point: a failed copy has already removed its own partial
    // file.
    co_return PendingAttachmentQueueResult{nullptr, std::current_exception()};
  }

  std::exception_ptr storeError;
  try {
    // An empty store is treated like a store that failed, so the copy already made is cleaned up
    // by the same path below.
    if (!store) throw std::logic_error("No store for the queued attachment.");
    QCoro::Task<void> storing = store(record);
    co_await std::move(storing);
  } catch (...) {
    // The language does not allow co_await inside a catch block, so the error is kept here and the
    // copy is deleted after the handler has ended.
    storeError = std::current_exception();
  }
  if (!storeError) co_return PendingAttachmentQueueResult{record, nullptr};

  // Without a queue entry nothing would ever send or discard the copy. A record that did reach its
  // box (the failure came after the write) keeps its copy: the entry will use it.
  if (!record->isInBox()) {
    try {
      co_await deletePendingAttachmentFile(record->filePath);
    } catch (...) {
      // Failing to delete the copy is only logged, so the caller still receives the store's error,
      // which is the one that matters to it.
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Queued copy not removed: ") +
                      exceptionText(std::current_exception()));
    }
  }
  co_return PendingAttachmentQueueResult{nullptr, storeError};
}

QCoro::Task<void> uploadPendingAttachment(std::shared_ptr<PendingAttachment> attachment,
                                          PendingAttachmentUpload uploadPlain,
                                          PendingAttachmentUpload uploadVideo) {
  if (!attachment) throw std::invalid_argument("No pending attachment to upload.");
  // Opened only to find out early whether the copy can be read, then closed again; the upload
  // operation gets the path, not this handle.
  QFile file(attachment->filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw fileError(QStringLiteral("Cannot open the queued file %1: %2")
                        .arg(attachment->filePath, file.errorString()));
  }
  file.close();
  // The reference points at a parameter held in this coroutine's frame, so the chosen operation
  // stays alive until the upload below has finished.
  PendingAttachmentUpload& upload = attachment->isVideo ? uploadVideo : uploadPlain;
  if (!upload) throw std::logic_error("No upload operation for the queued attachment.");
  QCoro::Task<void> uploading =
      upload(attachment->eventId, attachment->filePath, attachment->fileName);
  co_await std::move(uploading);
}

QCoro::Task<bool> deletePendingAttachmentFile(QString path) {
  if (!QFileInfo::exists(path)) co_return false;
  QFile file(path);
  if (file.remove()) co_return true;
  // The file may have disappeared between the first check and the removal. The result asked for is
  // then reached, so this counts as nothing deleted and not as a failure.
  if (!QFileInfo::exists(path)) co_return false;
  throw fileError(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()));
}

// Takes the raw position so that a stored number can be shown directly; the enum overload in the
// header casts to it. A new status needs a case here, or its card throws.
PendingChangeStatusPresentation pendingChangeStatusPresentation(qint64 position) {
  switch (position) {
    case kPendingStatusPending:
      return {QColor(0x9E, 0x9E, 0x9E), PendingChangeStatusIcon::schedule,
              QStringLiteral("Čeká na odeslání")};
    case kPendingStatusSyncing:
      return {QColor(0x21, 0x96, 0xF3), PendingChangeStatusIcon::cloudUpload,
              QStringLiteral("Odesílá se...")};
    case kPendingStatusSynced:
      return {QColor(0x4C, 0xAF, 0x50), PendingChangeStatusIcon::cloudDone,
              QStringLiteral("Odesláno")};
    case kPendingStatusError:
      return {QColor(0xF4, 0x43, 0x36), PendingChangeStatusIcon::cloudOff, QStringLiteral("Chyba")};
    default:
      break;
  }
  throw std::invalid_argument(QStringLiteral("Invalid argument (status): Unknown status index: %1")
                                  .arg(position)
                                  .toStdString());
}
