/*
 * Holds the decisions behind an attachment gallery: which attachments a type filter shows and how
 * many each has, how the grid is divided, and which duration and preview a tile gets. The
 * functions are independent and keep no state; the filter and the counts ask the same type
 * questions, so a count agrees with what its filter shows.
 */
#include "services/attachments/attachment_gallery_rules.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"

QString attachmentTypeFilterLabel(AttachmentTypeFilter filter) {
  switch (filter) {
    case AttachmentTypeFilter::all:
      return tr2("Všechny", "All");
    case AttachmentTypeFilter::images:
      return tr2("Fotky", "Photos");
    case AttachmentTypeFilter::videos:
      return tr2("Videa", "Videos");
    case AttachmentTypeFilter::audioComments:
      return tr2("Audio komentáře", "Audio comments");
    case AttachmentTypeFilter::game:
      return tr2("Herní", "Game");
  }
  return {};
}

bool attachmentPassesFilter(const Attachment& attachment, AttachmentTypeFilter filter) {
  switch (filter) {
    case AttachmentTypeFilter::all:
      return true;
    case AttachmentTypeFilter::images:
      return attachment.isImage();
    case AttachmentTypeFilter::videos:
      return attachment.isVideo();
    case AttachmentTypeFilter::audioComments:
      return attachment.isAudio();
    case AttachmentTypeFilter::game:
      return attachment.isGameAttachment();
  }
  return false;
}

int AttachmentTypeCounts::of(AttachmentTypeFilter filter) const {
  switch (filter) {
    case AttachmentTypeFilter::all:
      return total;
    case AttachmentTypeFilter::images:
      return images;
    case AttachmentTypeFilter::videos:
      return videos;
    case AttachmentTypeFilter::audioComments:
      return audio;
    case AttachmentTypeFilter::game:
      return game;
  }
  return 0;
}

// Each type is tested separately, so an attachment that answers yes to two counts in both, and one
// that answers to none counts only in the total. The parts need not add up to it.
AttachmentTypeCounts countAttachmentTypes(const QList<Attachment>& attachments) {
  AttachmentTypeCounts counts;
  counts.total = int(attachments.size());
  for (const Attachment& attachment : attachments) {
    counts.images += attachment.isImage() ? 1 : 0;
    counts.videos += attachment.isVideo() ? 1 : 0;
    counts.audio += attachment.isAudio() ? 1 : 0;
    counts.game += attachment.isGameAttachment() ? 1 : 0;
  }
  return counts;
}

// n tiles need n - 1 gaps, so one gap is added to the width before dividing by tile plus gap. The
// result is held to 2 or 3, then to the number of attachments: an unusable width with 5
// attachments gives 2 columns, a single attachment or none gives 1.
int attachmentGridColumns(double width, int count) {
  double raw =
      std::isfinite(width) && width > 0
          ? std::floor((width + kAttachmentGridGap) / (kAttachmentGridMinTile + kAttachmentGridGap))
          : 0.0;
  const int columns = int(std::clamp(raw, 2.0, 3.0));
  return std::max(1, std::min(columns, std::max(count, 1)));
}

// A 16:9 picture plus a fixed 190 below or around it: width 320 in one column gives 180 + 190 =
// 370.
double attachmentGridTileHeight(double width, int columns) {
  const int c = std::max(columns, 1);
  return (width - (c - 1) * kAttachmentGridGap) / c * 9.0 / 16.0 + 190.0;
}

qint64 attachmentDurationMs(std::optional<qint64> nDuration) {
  if (!nDuration || *nDuration < 1) return 0;
  // Values up to 1000 are read as seconds, larger ones as milliseconds: 45 becomes 45000, while
  // 1500 stays 1500.
  return *nDuration <= 1000 ? *nDuration * 1000 : *nDuration;
}

std::optional<QString> attachmentPreviewPath(const Attachment& attachment) {
  if (attachment.isVideo()) {
    // A video without a thumbnail has no preview; it does not fall through to the picture URLs
    // below.
    if (!attachment.sUrlThumbnail) return std::nullopt;
    return attachment.sUrlThumbnail;
  }
  if (attachment.sUrlMedium) return attachment.sUrlMedium;
  if (attachment.sUrlSmall) return attachment.sUrlSmall;
  return attachment.sUrlFull;
}
