// The application's private scratch folders: made 0700 under the user's own cache, never a name in
// the shared temporary folder that someone else may have made first; and the places that keep
// passing files (recordings, edited photos, installers) use them.

#include "platform/files/private_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>

#include "config/api_config.h"
#include "models/diary/event.h"
#include "platform/audio/audio_recorder.h"
#include "services/attachments/attachment_refresh.h"
#include "services/update/update_service.h"
#include "support/run_task.h"
#include "support/scripted_server.h"
#include "support/test_home.h"

using testing_support::runTask;
using testing_support::testHome;

namespace {

mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

bool isInside(const QString& path, const QString& folder) {
  return QFileInfo(path).absolutePath().startsWith(QFileInfo(folder).absoluteFilePath());
}

// A temporary folder of the test's own, as TMPDIR, in which another user got to the application's
// old fixed names first: a symlink to their folder, and a folder of theirs.
class PlantedTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    _previousTmp = qgetenv("TMPDIR");
    temp = testHome() + QStringLiteral("/shared-tmp");
    theirs = testHome() + QStringLiteral("/their-folder");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QDir().mkpath(theirs));
    qputenv("TMPDIR", QFile::encodeName(temp));
    for (const char* name : {"attachment_edits", "orvik_picks", "drawing_exports", "orvik"}) {
      QFile::link(theirs, QDir(temp).filePath(QString::fromLatin1(name)));
    }
  }
  void TearDown() override { qputenv("TMPDIR", _previousTmp); }

  QStringList theirFiles() const {
    return QDir(theirs).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  }

  QString temp;
  QString theirs;

 private:
  QByteArray _previousTmp;
};

}  // namespace

TEST(PrivateScratchDir, IsMadePrivateUnderTheUsersOwnCache) {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  const QString dir = privateScratchDir(QStringLiteral("picks"));
  EXPECT_TRUE(isInside(dir, cache)) << dir.toStdString();
  EXPECT_FALSE(isInside(dir, QDir::tempPath())) << dir.toStdString();
  EXPECT_EQ(dir, privateScratchPath(QStringLiteral("picks")));
  EXPECT_EQ(modeOf(dir), mode_t(0700));
  EXPECT_EQ(modeOf(QFileInfo(dir).path()), mode_t(0700));

  // One left open by an earlier run is closed again, and what is in it stays.
  ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
  QFile kept(QDir(dir).filePath(QStringLiteral("kept")));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.close();
  EXPECT_EQ(privateScratchDir(QStringLiteral("picks")), dir);
  EXPECT_EQ(modeOf(dir), mode_t(0700));
  EXPECT_TRUE(kept.exists());
}

// The signed-in account's folder below a purpose's: private as the purpose's own, its name never a
// way out of it, and a symlink planted at its place refused.
TEST(PrivateScratchDir, AnAccountsFolderIsPrivateAndStaysBelowItsPurpose) {
  QString partition = QStringLiteral("jana");
  setAccountScratchSource([&partition] { return partition; });
  const QString dir = privateAccountScratchDir(QStringLiteral("recordings"));
  EXPECT_EQ(dir, privateScratchPath(QStringLiteral("recordings")) + QStringLiteral("/jana"));
  EXPECT_EQ(modeOf(dir), mode_t(0700));

  const QString theirs = testHome() + QStringLiteral("/their-account");
  ASSERT_TRUE(QDir().mkpath(theirs));
  partition = QStringLiteral("linked");
  ASSERT_TRUE(QFile::link(
      theirs, privateScratchPath(QStringLiteral("recordings")) + QStringLiteral("/linked")));
  EXPECT_THROW(privateAccountScratchDir(QStringLiteral("recordings")), std::runtime_error);
  partition = QStringLiteral("../up");
  EXPECT_THROW(privateAccountScratchDir(QStringLiteral("recordings")), std::invalid_argument);

  // Nobody signed in: the purpose's folder itself.
  partition.clear();
  EXPECT_EQ(privateAccountScratchDir(QStringLiteral("recordings")),
            privateScratchPath(QStringLiteral("recordings")));
  setAccountScratchSource({});
}

TEST(PrivateScratchDir, WhatIsNotOurOwnFolderIsRefusedAndLeftAlone) {
  const QString theirs = testHome() + QStringLiteral("/theirs");
  ASSERT_TRUE(QDir().mkpath(theirs));
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
  struct Case {
    const char* purpose;
    std::function<void(const QString& place)> plant;
  };
  const Case cases[] = {
      {"linked", [&](const QString& place) { ASSERT_TRUE(QFile::link(theirs, place)); }},
      {"file",
       [](const QString& place) {
         QFile file(place);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
      {"foreign",
       [](const QString& place) {
         ASSERT_TRUE(QDir().mkpath(place));
         // Only the superuser can give a folder away; as anyone else this case shows nothing.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(QFile::encodeName(place).constData(), 65534, 65534), 0);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.purpose);
    const QString purpose = QString::fromLatin1(c.purpose);
    const QString place = privateScratchPath(purpose);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(place).path()));
    c.plant(place);
    if (std::string(c.purpose) == "foreign" && ::geteuid() != 0) continue;
    EXPECT_THROW(privateScratchDir(purpose), std::runtime_error);
    EXPECT_EQ(modeOf(theirs), mode_t(0777)) << "their folder is not touched";
  }
  // A purpose is one name, never a path.
  for (const char* bad : {"", "..", "a/b", "../up"}) {
    EXPECT_THROW(privateScratchPath(QString::fromLatin1(bad)), std::invalid_argument) << bad;
  }
}

TEST_F(PlantedTempFolder, PassingFilesLandInThePrivateFolders) {
  const QString recording = recordingPath(QStringLiteral("voice_comment_"), 1700000000000);
  EXPECT_TRUE(isInside(recording, privateScratchPath(QStringLiteral("recordings"))))
      << recording.toStdString();
  EXPECT_EQ(modeOf(QFileInfo(recording).path()), mode_t(0700));

  EXPECT_TRUE(isInside(QDir(UpdateService::downloadDirectory()).filePath(QStringLiteral("x.deb")),
                       privateScratchPath(QStringLiteral("apk_downloads"))));

  testing_support::ScriptedServer server;
  server.on("GET", QStringLiteral("/media/p.jpg"),
            testing_support::ScriptedReply::text(200, "jpeg bytes", "image/jpeg"));
  const QString previousBase = ApiConfig::currentBaseUrl();
  ApiConfig::setCurrentBaseUrl(server.baseUrl());
  EventAttachment photo;
  photo.nId = 5;
  photo.sName = QStringLiteral("p.jpg");
  photo.sUrlFull = QStringLiteral("/media/p.jpg");
  const QString edited = runTask(downloadEditableAttachmentImage(std::nullopt, photo));
  ApiConfig::setCurrentBaseUrl(previousBase);
  EXPECT_TRUE(isInside(edited, privateScratchPath(QStringLiteral("attachment_edits"))))
      << edited.toStdString();
  QFile file(edited);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("jpeg bytes"));

  EXPECT_EQ(theirFiles(), QStringList()) << "nothing reached the planted folder";
}
