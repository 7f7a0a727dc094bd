#pragma once
// What every offline creation goes through: one factory per queued record (local id, creation
// time, normalised texts), the copy of a picked photo or video into the attachment queue folder,
// the upload and clean-up steps the sync run uses for queued attachments, and how a pending status
// is presented on the pending-change cards. Nothing here keeps state.
//
// Each factory reads the clock (Clock::instance()) once and uses that instant for createdAt and,
// as milliseconds since the epoch in decimal, for the local id; only the sound comment reads it a
// second time for createdAt. Records are built in no box: storing them is the caller's (through
// DataProvider, which puts them under their local id).
//
// The attachment queue folder is "pending_attachments" inside the directory the caller gives. A
// queued copy is named like its record's local id: the milliseconds, "_" and the picked file's name
// reduced to safe characters (safeFileName), so that a name with folders, ".." or odd characters
// never leaves the folder and the key stays within the box engine's 255 bytes. The picked name
// itself stays in fileName, the name the file is uploaded under.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "models/data_owner.h"
#include "models/diary/pending_changes.h"

// The add-camper form's values, named as the factory takes them.
struct PendingCamperInput {
  QString email;
  qint64 groupId = 0;
  QString name;
  QString nickname;
  std::optional<qint64> notify;
  QString password;
  QString surname;
  QString telephone;
};

// localId the milliseconds, personIds a copy, the note trimmed at both ends, status pending.
// Fails with std::invalid_argument when `points` is not a finite number (NaN, an infinity).
std::shared_ptr<PendingEvent> createPendingEvent(const QString& note,
                                                 const QList<qint64>& camperIds, double points);

// localId the milliseconds; name and surname trimmed; nickname, e-mail and telephone trimmed and
// none when that leaves nothing; the password none when empty, otherwise exactly as typed (it is
// handed to DatabaseService::savePendingCamper, which keeps it in secure storage, never in the box
// file); group id and notify unchanged.
std::shared_ptr<PendingCamper> createPendingCamper(const PendingCamperInput& input);

// A text comment: localId the milliseconds, the text unchanged (the submit trims it first).
std::shared_ptr<PendingComment> createPendingComment(qint64 eventId, const QString& text);

// A voice comment: localId and clientId "audio_" and the milliseconds, empty text, the recording's
// path and duration unchanged, mimeType "audio/m4a".
std::shared_ptr<PendingComment> createPendingAudioComment(const QString& recordingPath,
                                                          qint64 durationMs, qint64 eventId);

// A QR checkpoint scan at the current local time; the code and position unchanged.
std::shared_ptr<PendingQrScan> createPendingQrScan(const QString& code, qint64 gameId,
                                                   std::optional<double> latitude,
                                                   std::optional<double> longitude);

// The queue folder under `baseDirectory`.
QString pendingAttachmentsFolder(const QString& baseDirectory);

// The local id (and copy name) of a file queued at `milliseconds`: "<ms>_<safe name>", at most 255
// bytes.
QString pendingAttachmentLocalName(qint64 milliseconds, const QString& fileName);

// Copies `sourcePath` into the queue folder (created with its parents when missing) under the
// local name and returns the record for it (status pending, not stored yet); the source stays
// where it is. Fails when the folder cannot be made or the copy fails (an existing file is never
// overwritten); a partly written copy is removed. The copy runs off the UI thread.
QCoro::Task<std::shared_ptr<PendingAttachment>> createPendingAttachment(
    QString baseDirectory, qint64 eventId, QString fileName, bool isVideo, QString sourcePath);

// Stores a queued attachment (DataProvider::addPendingAttachment).
using PendingAttachmentStore = std::function<QCoro::Task<void>(std::shared_ptr<PendingAttachment>)>;

// Exactly one of the two is set.
struct PendingAttachmentQueueResult {
  std::shared_ptr<PendingAttachment> attachment;
  std::exception_ptr error;
};

// createPendingAttachment, then `store`, waited for. Never throws: every failure comes back as
// `error`. When storing fails the copy just made is deleted again, so no file stays behind without
// a queue entry that would ever send or discard it; only a record that did reach its box (the
// failure came after the write) keeps its copy.
QCoro::Task<PendingAttachmentQueueResult> queuePendingEventAttachment(
    PendingAttachmentStore store, QString baseDirectory, qint64 eventId, QString fileName,
    bool isVideo, QString sourcePath);

// An upload of the file at a path to an event under a name: the plain one (photos and other
// images) and the chunked video upload (no progress reporting here).
using PendingAttachmentUpload =
    std::function<QCoro::Task<void>(qint64 eventId, QString filePath, QString name)>;

// Opens the queued copy (a missing or unreadable copy fails with its path named) and sends it with
// `uploadVideo` when the record is a video, else with `uploadPlain`, under the record's fileName.
// Failures reach the caller. The two operations are held until the upload has ended.
QCoro::Task<void> uploadPendingAttachment(std::shared_ptr<PendingAttachment> attachment,
                                          PendingAttachmentUpload uploadPlain,
                                          PendingAttachmentUpload uploadVideo);

// Deletes the file at `path`: true when one was deleted, false when none existed. Fails
// (std::runtime_error) when a file exists and cannot be deleted.
QCoro::Task<bool> deletePendingAttachmentFile(QString path);

// How a pending status is shown.
enum class PendingChangeStatusIcon { schedule, cloudUpload, cloudDone, cloudOff };

struct PendingChangeStatusPresentation {
  QColor color;
  PendingChangeStatusIcon icon;
  QString label;  // Czech in both languages
};

// By position: pending (0) grey "Čeká na odeslání", syncing (1) blue "Odesílá se...", synced (2)
// green "Odesláno", error (3) red "Chyba". Any other position fails with std::invalid_argument
// "Invalid argument (status): Unknown status index: <position>".
PendingChangeStatusPresentation pendingChangeStatusPresentation(qint64 position);

template <class Status, class = std::enable_if_t<std::is_enum_v<Status>>>
PendingChangeStatusPresentation pendingChangeStatusPresentation(Status status) {
  return pendingChangeStatusPresentation(static_cast<qint64>(status));
}
