#pragma once
// Queuing a new comment of an event: every comment becomes a PendingComment stored through the
// caller's store action and is sent by a sync run, so nothing here needs the server. Used by the
// event detail and the feed's event cards.
//
// Failures of the copy or the store pass to the caller; nothing is queued then and no run starts.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/pending_changes.h"

using PendingCommentStore = std::function<QCoro::Task<void>(std::shared_ptr<PendingComment>)>;
// Starts a sync run (not manual) for the year and waits for it.
using PendingCommentSync = std::function<QCoro::Task<void>(std::optional<int> year)>;
using PendingCommentQueued = std::function<void(std::shared_ptr<PendingComment>)>;

// Recordings below this length are dropped without a copy.
inline constexpr qint64 kMinimumVoiceCommentMs = 300;

// The trimmed text queued; none when that leaves nothing. When `isMounted` still answers true
// after storing: `onQueued`, then the sync for `selectedYear`.
QCoro::Task<std::shared_ptr<PendingComment>> submitPendingEventComment(
    PendingCommentStore addPendingComment, qint64 eventId, PendingCommentQueued onQueued,
    std::optional<int> selectedYear, std::function<bool()> isMounted, PendingCommentSync sync,
    QString text);

// The recording copied into "pending_audio_comments" under `documentsDirectory` and queued as
// above; none (nothing copied) when it lasted less than 300 ms.
QCoro::Task<std::shared_ptr<PendingComment>> submitPendingAudioComment(
    PendingCommentStore addPendingComment, QString path, qint64 durationMs, qint64 eventId,
    PendingCommentQueued onQueued, std::optional<int> selectedYear, std::function<bool()> isMounted,
    PendingCommentSync sync, QString documentsDirectory);

// Copies the recording to "<documents>/pending_audio_comments/<ms>_<its safe file name>" (the
// folder made when missing; the recording stays) and answers the copy's path. Fails with
// std::runtime_error when the folder or the copy cannot be made.
QString persistPendingAudioFile(const QString& path, const QString& documentsDirectory);

// The application's documents folder: "documents" in its data folder.
QString applicationDocumentsDirectory();
