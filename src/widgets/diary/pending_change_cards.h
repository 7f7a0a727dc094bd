#pragma once
// One card per queued diary change: what was queued, its state, the stored error with a retry,
// and discarding by swipe after a confirmation. The cards hold references to the records only;
// the names and labels they show are gathered by their owner. Texts are Czech only.

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "models/diary/pending_changes.h"
#include "widgets/diary/pending_change_widgets.h"

// The points in their shortest exact decimal form, always with a fractional part, and " bodů":
// 2 → "2.0 bodů", -1.5 → "-1.5 bodů".
QString pendingEventPointsText(double points);
// "Hlasová zpráva m:ss" for a positive duration (seconds rounded, halves away from zero), else
// "Hlasová zpráva".
QString pendingAudioCommentLabel(std::optional<qint64> durationMs);

using PendingCardAction = std::function<void()>;

PendingChangeDismissibleCard* makePendingEventCard(std::shared_ptr<PendingEvent> event,
                                                   const QStringList& personNames,
                                                   PendingCardAction onDiscard,
                                                   PendingCardAction onRetry);
PendingChangeDismissibleCard* makePendingCamperCard(std::shared_ptr<PendingCamper> camper,
                                                    const QString& groupLabel,
                                                    PendingCardAction onDiscard,
                                                    PendingCardAction onRetry);
PendingChangeDismissibleCard* makePendingCommentCard(std::shared_ptr<PendingComment> comment,
                                                     PendingCardAction onDiscard,
                                                     PendingCardAction onRetry);
PendingChangeDismissibleCard* makePendingAttachmentCard(
    std::shared_ptr<PendingAttachment> attachment, PendingCardAction onDiscard,
    PendingCardAction onRetry);
