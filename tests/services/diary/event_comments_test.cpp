/*
 * Checks how text and voice comments are queued for later sending. The fixture hands in a store
 * and a sync that record their calls, or fail on request, so a test can see what was stored,
 * whether the caller was told and for which year a run was started. Storing comes first; the
 * callback and the sync follow only if the store succeeded and the view is still mounted.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "services/diary/event_comments.h"
#include "support/run_task.h"
#include "utils/clock.h"

namespace {

using testing_support::runTask;

class EventCommentsTest : public ::testing::Test {
 protected:
  // Clock keeps using the installed member until it is told otherwise, so TearDown has to
  // uninstall it before the fixture is destroyed.
  void SetUp() override {
    Clock::install(&clock);
    recording = QDir(dir.path()).filePath("voice_comment_1.m4a");
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("m4a");
  }
  void TearDown() override { Clock::install(nullptr); }

  PendingCommentStore store() {
    return [this](std::shared_ptr<PendingComment> c) -> QCoro::Task<void> {
      // Thrown before the append, so a failed store leaves nothing in stored. Inside a coroutine
      // the exception surfaces when the task is awaited, not at the call.
      if (storeFails) throw std::runtime_error("disk full");
      stored << c;
      co_return;
    };
  }
  PendingCommentSync sync() {
    return [this](std::optional<int> year) -> QCoro::Task<void> {
      syncs << year;
      co_return;
    };
  }
  QStringList queuedCopies() const {
    // entryList() on a folder that does not exist gives an empty list, so this also works when no
    // copy was ever made.
    return QDir(QDir(dir.path()).filePath("docs/pending_audio_comments")).entryList(QDir::Files);
  }

  FixedClock clock{QDateTime::fromMSecsSinceEpoch(1720000000000)};
  QTemporaryDir dir;
  QString recording;
  QList<std::shared_ptr<PendingComment>> stored;
  QList<std::optional<int>> syncs;
  int queued = 0;
  bool mounted = true;
  bool storeFails = false;
};

TEST_F(EventCommentsTest, TextIsTrimmedAndBlankTextQueuesNothing) {
  auto onQueued = [this](std::shared_ptr<PendingComment>) { ++queued; };
  auto isMounted = [this] { return mounted; };
  EXPECT_EQ(
      runTask(submitPendingEventComment(store(), 5, onQueued, 2024, isMounted, sync(), "   ")),
      nullptr);
  EXPECT_TRUE(stored.isEmpty());
  EXPECT_TRUE(syncs.isEmpty());

  const auto comment =
      runTask(submitPendingEventComment(store(), 5, onQueued, 2024, isMounted, sync(), "  ahoj "));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->text, "ahoj");
  EXPECT_EQ(stored.size(), 1);
  // The counter runs across both calls, so 1 also shows that the blank text did not reach
  // onQueued.
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(syncs, (QList<std::optional<int>>{2024}));
}

TEST_F(EventCommentsTest, AViewLeftBeforeStoringStartsNoRun) {
  mounted = false;
  auto onQueued = [this](std::shared_ptr<PendingComment>) { ++queued; };
  runTask(submitPendingEventComment(
      store(), 5, onQueued, 2024, [this] { return mounted; }, sync(), "ahoj"));
  // The comment is kept although the view is gone; only the callback and the sync are skipped.
  EXPECT_EQ(stored.size(), 1);
  EXPECT_EQ(queued, 0);
  EXPECT_TRUE(syncs.isEmpty());
}

TEST_F(EventCommentsTest, VoiceCommentsFromThreeHundredMillisecondsAreCopiedAndQueued) {
  auto onQueued = [this](std::shared_ptr<PendingComment>) { ++queued; };
  auto isMounted = [this] { return mounted; };
  const QString docs = QDir(dir.path()).filePath("docs");
  // 299 ms is one below the shortest accepted length, and the 300 ms used further down is just
  // long enough.
  EXPECT_EQ(runTask(submitPendingAudioComment(store(), recording, 299, 5, onQueued, 2024, isMounted,
                                              sync(), docs)),
            nullptr);
  EXPECT_TRUE(queuedCopies().isEmpty());
  EXPECT_TRUE(stored.isEmpty());

  const auto comment = runTask(submitPendingAudioComment(store(), recording, 300, 5, onQueued, 2024,
                                                         isMounted, sync(), docs));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->durationMs, 300);
  EXPECT_EQ(comment->mimeType, "audio/m4a");
  EXPECT_TRUE(comment->localId.startsWith("audio_"));
  // The copy is named after the clock's milliseconds, an underscore and the recording's own file
  // name.
  EXPECT_EQ(queuedCopies(), QStringList{"1720000000000_voice_comment_1.m4a"});
  EXPECT_TRUE(QFile::exists(recording));
  EXPECT_EQ(comment->audioFilePath,
            QDir(docs).filePath("pending_audio_comments/1720000000000_voice_comment_1.m4a"));
  EXPECT_EQ(syncs, (QList<std::optional<int>>{2024}));
}

TEST_F(EventCommentsTest, AFailedStoreLeavesNoCopyAndStartsNoRun) {
  storeFails = true;
  auto onQueued = [this](std::shared_ptr<PendingComment>) { ++queued; };
  EXPECT_THROW(runTask(submitPendingAudioComment(
                   store(), recording, 800, 5, onQueued, 2024, [] { return true; }, sync(),
                   QDir(dir.path()).filePath("docs"))),
               std::runtime_error);
  EXPECT_TRUE(queuedCopies().isEmpty());
  EXPECT_EQ(queued, 0);
  EXPECT_TRUE(syncs.isEmpty());
}

}  // namespace
