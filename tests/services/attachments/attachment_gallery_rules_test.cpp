/*
 * Checks the rules behind the attachment gallery: counting and filtering by kind, the grid's
 * columns and tile height, durations in milliseconds and the choice of preview path. Attachments
 * are built from a file name, with a media type or further URLs where a rule depends on them, and
 * the returned values are compared directly. The tests share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include "services/attachments/attachment_gallery_rules.h"

namespace {

// The full URL is set on every attachment, so the preview checks start with something to fall back
// on. Without a media type, the kind has to come from the file name.
Attachment ruleAttachment(const char* file, std::optional<QString> mediaType = {}) {
  Attachment a;
  a.nId = 1;
  a.sName = QString::fromUtf8(file);
  a.sFile = a.sName;
  a.sUrlFull = QStringLiteral("/full");
  a.sMediaType = std::move(mediaType);
  return a;
}

TEST(AttachmentGalleryRulesTest, CountsCoverTheWholeListWithOverlappingKinds) {
  const QList<Attachment> list = {ruleAttachment("clip.mp4"), ruleAttachment("a.jpg")};
  const AttachmentTypeCounts counts = countAttachmentTypes(list);
  QList<int> shown;
  for (AttachmentTypeFilter filter : kAttachmentTypeFilters) shown << counts.of(filter);
  EXPECT_EQ(shown, (QList<int>{2, 1, 1, 0, 0}));

  // A video that is also audio counts in both kinds.
  Attachment both = ruleAttachment("x.mp3", QStringLiteral("video"));
  const AttachmentTypeCounts overlap = countAttachmentTypes({both});
  EXPECT_EQ(overlap.videos + overlap.audio, 2);
  EXPECT_TRUE(attachmentPassesFilter(both, AttachmentTypeFilter::videos));
  EXPECT_TRUE(attachmentPassesFilter(both, AttachmentTypeFilter::audioComments));
  EXPECT_FALSE(attachmentPassesFilter(both, AttachmentTypeFilter::images));
}

TEST(AttachmentGalleryRulesTest, GridColumnsAndTileHeight) {
  struct Case {
    double width;
    int count;
    int columns;
  };
  // 924 still gives three columns and 923 drops to two. Zero, negative and NaN widths also give
  // two, and fewer attachments than columns narrow the grid to their count.
  const QList<Case> cases = {
      {1200, 10, 3}, {924, 10, 3}, {923, 10, 2}, {300, 10, 2},         {0, 10, 2},
      {-5, 10, 2},   {1200, 2, 2}, {1200, 1, 1}, {std::nan(""), 4, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attachmentGridColumns(c.width, c.count), c.columns) << c.width << " " << c.count;
  }
  // Both grids have tiles 312 wide with gaps of 12: (636 - 12) / 2 and (960 - 24) / 3. The height
  // is 16:9 of that width, 175.5, plus a fixed 190.
  EXPECT_DOUBLE_EQ(attachmentGridTileHeight(636, 2), 312 * 9.0 / 16.0 + 190);
  EXPECT_DOUBLE_EQ(attachmentGridTileHeight(960, 3), 312 * 9.0 / 16.0 + 190);
}

TEST(AttachmentGalleryRulesTest, DurationsAndPreviewPaths) {
  // Small values count as seconds and large ones as milliseconds already: 1000 becomes 1000000,
  // while 45000 stays as it is. Missing, zero and negative durations give 0.
  const QList<std::pair<std::optional<qint64>, qint64>> durations = {
      {std::nullopt, 0}, {0, 0}, {-3, 0}, {45, 45000}, {1000, 1000000}, {45000, 45000}};
  for (const auto& [given, ms] : durations) EXPECT_EQ(attachmentDurationMs(given), ms);

  Attachment video = ruleAttachment("clip.mp4");
  video.sUrlMedium = QStringLiteral("/medium");
  EXPECT_EQ(attachmentPreviewPath(video), std::nullopt) << "no thumbnail: a dark box";
  video.sUrlThumbnail = QStringLiteral("/thumb");
  EXPECT_EQ(attachmentPreviewPath(video), QStringLiteral("/thumb"));
  // An image passes over its thumbnail and prefers medium, then small, then the full file. The
  // sizes are added from the least preferred up, so each one has to change the answer.
  Attachment image = ruleAttachment("a.jpg");
  image.sUrlThumbnail = QStringLiteral("/thumb");
  EXPECT_EQ(attachmentPreviewPath(image), QStringLiteral("/full"));
  image.sUrlSmall = QStringLiteral("/small");
  EXPECT_EQ(attachmentPreviewPath(image), QStringLiteral("/small"));
  image.sUrlMedium = QStringLiteral("/medium");
  EXPECT_EQ(attachmentPreviewPath(image), QStringLiteral("/medium"));
}

}  // namespace
