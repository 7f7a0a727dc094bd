/*
 * Checks how a picked picture or video becomes a PickedMedia, both through fitPickedImage directly
 * and through the pick functions that ask a MediaPicker first. The direct tests write a real
 * picture into one temporary folder and pass another as scratch, so they can tell the original
 * from a scaled copy. The others hand in a picker whose answer is set beforehand and run the
 * coroutine to its end with runTask. The last test also redirects TMPDIR, which is process-wide
 * state, and puts it back before it checks the result.
 */
#include "widgets/attachments/media_pickers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "platform/files/private_dirs.h"
#include "support/run_task.h"
#include "support/test_home.h"

namespace {

// Answers a pick with whatever `chosen` holds at that moment; left unset, it plays a user who
// cancelled.
class ScriptedMediaPicker : public MediaPicker {
 public:
  // A copy: GCC moves from a member named in co_return.
  QCoro::Task<std::optional<QString>> chooseImageFile(QWidget*) override {
    const std::optional<QString> answer = chosen;
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> chooseVideoFile(QWidget*) override {
    const std::optional<QString> answer = chosen;
    co_return answer;
  }
  std::optional<QString> chosen;
};

// Saving is checked with EXPECT because ASSERT returns without a value and can't be used in a
// function that returns a path.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size,
                     const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, format));
  return path;
}

TEST(MediaPickersTest, LargePicturesComeBackScaledInAFolderOfTheirOwn) {
  QTemporaryDir source;
  QTemporaryDir scratch;
  const QString big = writePicture(source, QStringLiteral("tábor.png"), {6000, 4000}, "PNG");

  const PickedMedia first = fitPickedImage(big, 4096, 95, scratch.path());
  const PickedMedia second = fitPickedImage(big, 4096, 95, scratch.path());

  EXPECT_EQ(first.name, QStringLiteral("tábor.png"));
  EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("tábor.png"));
  EXPECT_TRUE(first.path.startsWith(scratch.path()));
  // Two picks of the same name must not share a folder, or the second would overwrite the first.
  EXPECT_NE(QFileInfo(first.path).absolutePath(), QFileInfo(second.path).absolutePath());
  QImageReader reader(first.path);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  // The longer side comes down to 4096 and the other follows: 4000 * 4096 / 6000 = 2730.67, with
  // the fraction dropped.
  EXPECT_EQ(reader.size(), QSize(4096, 2730));
  EXPECT_EQ(QImage(big).size(), QSize(6000, 4000));  // the original stays as it was
}

TEST(MediaPickersTest, PicturesWithinTheLimitComeBackAsPicked) {
  QTemporaryDir source;
  QTemporaryDir scratch;
  const QString small = writePicture(source, QStringLiteral("foto.jpg"), {1000, 800}, "JPEG");
  const PickedMedia picked = fitPickedImage(small, 4096, 95, scratch.path());
  EXPECT_EQ(picked.path, small);
  EXPECT_EQ(picked.name, QStringLiteral("foto.jpg"));
  EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

TEST(MediaPickersTest, ACancelledPickGivesNone) {
  ScriptedMediaPicker picker;
  EXPECT_FALSE(
      testing_support::runTask(pickAttachmentImage(MediaSource::gallery, nullptr, &picker)));
  EXPECT_FALSE(
      testing_support::runTask(pickAttachmentVideo(MediaSource::camera, nullptr, &picker)));

  QTemporaryDir source;
  // Nothing creates this file, so the path has to come back without the video being read.
  picker.chosen = source.filePath(QStringLiteral("klip.mp4"));
  const std::optional<PickedMedia> video =
      testing_support::runTask(pickAttachmentVideo(MediaSource::gallery, nullptr, &picker));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->path, *picker.chosen);
  EXPECT_EQ(video->name, QStringLiteral("klip.mp4"));
}

}  // namespace

// A picked picture made smaller waits in the application's private folder, never under the fixed
// name in the shared temporary folder, even where someone made that name first.
TEST(MediaPickersTest, ScaledPicksGoToThePrivateFolder) {
  const QByteArray previousTmp = qgetenv("TMPDIR");
  const QString temp = testing_support::testHome() + QStringLiteral("/shared-tmp");
  const QString theirs = testing_support::testHome() + QStringLiteral("/theirs");
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QDir().mkpath(theirs));
  // A write through the fixed name would follow this link and land in `theirs`, where the last
  // check would find it.
  ASSERT_TRUE(QFile::link(theirs, temp + QStringLiteral("/orvik_picks")));
  qputenv("TMPDIR", QFile::encodeName(temp));

  QTemporaryDir source;
  ScriptedMediaPicker picker;
  picker.chosen = writePicture(source, QStringLiteral("velká.png"), {6000, 4000}, "PNG");
  const std::optional<PickedMedia> picked =
      testing_support::runTask(pickAttachmentImage(MediaSource::gallery, nullptr, &picker));
  qputenv("TMPDIR", previousTmp);

  ASSERT_TRUE(picked.has_value());
  EXPECT_TRUE(picked->path.startsWith(privateScratchPath(QStringLiteral("picks")) + u'/'))
      << picked->path.toStdString();
  EXPECT_TRUE(QDir(theirs).isEmpty());
}
