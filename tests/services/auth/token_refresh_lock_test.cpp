// The cross-process refresh lock: abandoned files, a holder that lets go, a holder that never does,
// and a directory where no lock can be made.

#include "services/auth/token_refresh_lock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "support/run_task.h"
#include "support/test_home.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

QString lockDir() { return testing_support::testHome() + QStringLiteral("/support"); }
QString lockPath() { return lockDir() + QStringLiteral("/token_refresh.lock"); }

void createLock(qint64 ageSeconds) {
  QDir().mkpath(lockDir());
  QFile file(lockPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                               QFileDevice::FileModificationTime));
}

std::optional<QString> heldPath(const std::optional<TokenRefreshLock::Held>& held) {
  if (!held) return std::nullopt;
  return held->path;
}

}  // namespace

TEST(TokenRefreshLock, IsCreatedInTheSupportDirectoryAndReleased) {
  const auto held = runTask(TokenRefreshLock::acquire(QString(), {}));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->path, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                            QStringLiteral("/token_refresh.lock"));
  EXPECT_TRUE(QFile::exists(held->path));
  TokenRefreshLock::release(*held);
  EXPECT_FALSE(QFile::exists(held->path));
}

TEST(TokenRefreshLock, ALockOlderThanTheLimitIsTakenAtOnce) {
  createLock(31);
  TokenRefreshLock::Timing timing;
  timing.giveUpAfter = 0ms;  // a wait would give up: only the staleness rule can take it
  EXPECT_EQ(heldPath(runTask(TokenRefreshLock::acquire(lockDir(), timing))), lockPath());
}

TEST(TokenRefreshLock, AFreshLockIsTakenOnceItsHolderDeletesIt) {
  createLock(5);
  QTimer::singleShot(300, [] { QFile::remove(lockPath()); });
  EXPECT_EQ(heldPath(runTask(TokenRefreshLock::acquire(lockDir(), {}))), lockPath());
}

TEST(TokenRefreshLock, ALockKeptFreshIsGivenUpOnAfterTheGiveUpTime) {
  createLock(0);
  QTimer toucher;
  QObject::connect(&toucher, &QTimer::timeout, [] {
    QFile file(lockPath());
    if (file.open(QIODevice::ReadWrite))
      file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
  });
  toucher.start(50);
  TokenRefreshLock::Timing timing;
  timing.staleAfter = 150ms;
  timing.giveUpAfter = 600ms;
  EXPECT_EQ(heldPath(runTask(TokenRefreshLock::acquire(lockDir(), timing))), std::nullopt);
  EXPECT_TRUE(QFile::exists(lockPath()));  // never ours to delete
}

TEST(TokenRefreshLock, ADirectoryThatCannotBeMadeDoesNotDelayTheRefresh) {
  // A file stands where the directory should be.
  QFile blocker(lockDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TokenRefreshLock::Timing timing;
  timing.giveUpAfter = 60s;  // the test would time out if it waited
  EXPECT_EQ(heldPath(runTask(
                TokenRefreshLock::acquire(lockDir() + QStringLiteral("/inner"), timing), 5s)),
            std::nullopt);
}

TEST(TokenRefreshLock, AHolderKeepsItsLockFreshAndDeletesOnlyItsOwnFile) {
  TokenRefreshLock::Timing timing;
  timing.staleAfter = 300ms;
  const auto held = runTask(TokenRefreshLock::acquire(lockDir(), timing));
  ASSERT_TRUE(held);
  // Held longer than the staleness limit: another taker must still find it fresh.
  QTest::qWait(600);
  TokenRefreshLock::Timing other;
  other.staleAfter = 300ms;
  other.giveUpAfter = 0ms;
  EXPECT_EQ(heldPath(runTask(TokenRefreshLock::acquire(lockDir(), other))), std::nullopt);

  // Deemed stale and taken over meanwhile: the first holder's release leaves the new lock alone.
  ASSERT_TRUE(QFile::remove(lockPath()));
  const auto taker = runTask(TokenRefreshLock::acquire(lockDir(), other));
  ASSERT_TRUE(taker);
  TokenRefreshLock::release(*held);
  EXPECT_TRUE(QFile::exists(lockPath()));
  TokenRefreshLock::release(*taker);
  EXPECT_FALSE(QFile::exists(lockPath()));
}
