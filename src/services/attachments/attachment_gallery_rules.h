#pragma once
// The rules of the gallery's views that need no widget: the kind filters and their counts, the
// grid's columns and tile height, and the known length of a voice comment.

#include <QList>
#include <QString>
#include <optional>

#include "models/diary/attachment.h"

// In the order of the chips and the panel.
enum class AttachmentTypeFilter { all, images, videos, audioComments, game };
inline constexpr AttachmentTypeFilter kAttachmentTypeFilters[] = {
    AttachmentTypeFilter::all, AttachmentTypeFilter::images, AttachmentTypeFilter::videos,
    AttachmentTypeFilter::audioComments, AttachmentTypeFilter::game};

QString attachmentTypeFilterLabel(AttachmentTypeFilter filter);
bool attachmentPassesFilter(const Attachment& attachment, AttachmentTypeFilter filter);

// Over the whole list with the kind tests; they overlap, so the kinds need not add up to total.
struct AttachmentTypeCounts {
  int total = 0;
  int images = 0;
  int videos = 0;
  int audio = 0;
  int game = 0;
  int of(AttachmentTypeFilter filter) const;
};
AttachmentTypeCounts countAttachmentTypes(const QList<Attachment>& attachments);

inline constexpr int kAttachmentGridGap = 12;
inline constexpr int kAttachmentGridMinTile = 300;
// floor((width + 12) / 312) within 2..3, then at most `count` (an unusable width counts as 0).
int attachmentGridColumns(double width, int count);
// The 16:9 preview of one column's width plus 190 for the text below it.
double attachmentGridTileHeight(double width, int columns);

// A voice comment's known length: none or below 1 → 0; up to 1000 → seconds; above → milliseconds.
qint64 attachmentDurationMs(std::optional<qint64> nDuration);

// The picture a card shows: a video's thumbnail, else (and for a picture) the medium, small or full
// path. None for a video without a thumbnail, which shows a dark box instead.
std::optional<QString> attachmentPreviewPath(const Attachment& attachment);
