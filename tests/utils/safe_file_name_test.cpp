/*
 * Table-driven checks of the functions that cut a path down to one file name. safeFileName is
 * given whole paths and hostile names and must answer with a single segment that still names a
 * file, "file" when nothing usable is left. The smaller helpers for the last segment and its
 * extension are checked on their own below. Nothing touches the disk, and the cases share no
 * state.
 */
#include "utils/safe_file_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* input;
  const char* expected;
};

TEST(SafeFileName, KeepsOnlyTheLastSegmentInSafeCharacters) {
  const NameCase cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\Windows\\IMG 001.JPG", "IMG_001.JPG"},
      {"/home/user/Žluťoučký kůň.png", "Zlutoucky_kun.png"},
      {"a.b/c", "c"},                        // the extension comes from the last segment only
      {"archive.tar.gz", "archive_tar.gz"},  // one dot: before the extension
      {".profile", "profile"},               // never a hidden file
      {"..", "file"},
      {"", "file"},
      {"dir/", "file"},
      {"🎉🎉.jpg", "file.jpg"},
      {"clip.<script>", "clip.script"},
      {"a  &  b?.mp4", "a_b.mp4"},
      {"video.", "video"},
      {"x.averyveryverylongextension", "x.averyveryverylon"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(safeFileName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
  }
}

// The limit counts UTF-8 bytes, not characters, and the extension is taken out of it first: at a
// limit of 8, ".jpg" uses four and leaves at most four for the stem.
TEST(SafeFileName, FitsTheByteLimitAndKeepsTheExtension) {
  const QString longAscii = QString(400, u'a') + QStringLiteral(".jpg");
  const QString longCzech = QString(300, u'ž') + QStringLiteral(".png");
  for (const QString& name : {longAscii, longCzech}) {
    for (int limit : {255, 100, 8}) {
      const QString safe = safeFileName(name, limit);
      EXPECT_LE(safe.toUtf8().size(), limit) << limit;
      EXPECT_TRUE(safe.endsWith(name.right(4))) << safe.toStdString();
    }
  }
}

TEST(SafeFileName, ExtensionAndSegmentOfEitherSeparator) {
  EXPECT_EQ(lastPathSegment(QStringLiteral("a/b\\c.txt")), QStringLiteral("c.txt"));
  EXPECT_EQ(lastPathSegment(QStringLiteral("plain")), QStringLiteral("plain"));
  EXPECT_EQ(lastSegmentExtension(QStringLiteral("dir.d/photo.JPG")), QStringLiteral("JPG"));
  // A dot in a directory name gives no extension, and neither does a dot that starts the name.
  EXPECT_EQ(lastSegmentExtension(QStringLiteral("dir.d/photo")), QString());
  EXPECT_EQ(lastSegmentExtension(QStringLiteral(".bashrc")), QString());
}

}  // namespace
