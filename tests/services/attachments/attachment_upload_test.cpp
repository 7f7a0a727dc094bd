/*
 * Checks how attachment files are named and how the app polls for a preview after an upload. The
 * naming tests compare plain return values. The poll tests hand pollAttachmentPreviewRefresh a set
 * of callbacks from PollRun, which counts evictions, notes the virtual time of each reload and
 * decides when a preview exists or a reload fails. Time moves only when a test advances it, so a
 * poll has to be started first, then advanced, and awaited last.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>

#include "services/attachments/attachment_names.h"
#include "services/attachments/attachment_refresh.h"
#include "support/run_task.h"
#include "support/virtual_waits.h"

namespace {

using testing_support::runTask;

TEST(AttachmentNamesTest, SuffixesGoBeforeTheLastSegmentsExtension) {
  struct Case {
    QString name;
    std::optional<QString> user;
    QString edited;      // buildEditedAttachmentFileName
    QString userEdited;  // buildUserEditedAttachmentFileName
  };
  // A dot that starts or ends the name begins no extension, so the suffix goes at the very end. In
  // user names, outer spaces are dropped, an inner run of spaces becomes one underscore, and
  // slashes, backslashes and colons become underscores while dots stay. A user of just question
  // marks and spaces leaves nothing usable, so the plain suffix is taken.
  const QList<Case> cases = {
      {"foto.jpg", {}, "foto_upraveno.jpg", "foto_upraveno.jpg"},
      {".hidden", {}, ".hidden_upraveno", ".hidden_upraveno"},
      {"name.", {}, "name._upraveno", "name._upraveno"},
      {"noext", {}, "noext_upraveno", "noext_upraveno"},
      {"a/b.c.jpg", {}, "a/b.c_upraveno.jpg", "a/b.c_upraveno.jpg"},
      {"C:\\pics\\a.png", {}, "C:\\pics\\a_upraveno.png", "C:\\pics\\a_upraveno.png"},
      {"a.jpg", QStringLiteral("  ?? ?  "), "a_upraveno.jpg", "a_upraveno.jpg"},
      {"a.jpg", QStringLiteral("  Petr  Novák "), "a_upraveno.jpg", "a_upravil_Petr_Novák.jpg"},
      {"a.jpg", QStringLiteral("x/..\\y:z"), "a_upraveno.jpg", "a_upravil_x_.._y_z.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buildEditedAttachmentFileName(c.name), c.edited) << c.name.toStdString();
    EXPECT_EQ(buildUserEditedAttachmentFileName(c.name, c.user), c.userEdited)
        << c.name.toStdString();
  }
  // A camera shot is named after the user and the moment; a gallery file keeps its own name.
  const QDateTime shot(QDate(2024, 7, 1), QTime(9, 5, 3));
  // The camera name is prefix, user, date and time, with user and extension in lower case and the
  // user's dot turned into an underscore. The single-digit month, day, hour, minute and second are
  // padded to two digits, which keeps the stamp at a fixed length.
  EXPECT_EQ(buildEventAttachmentFileName("/tmp/IMG.JPG", "Jana.K", AttachmentSource::camera, "foto",
                                         shot),
            "foto_jana_k_20240701_090503.jpg");
  EXPECT_EQ(buildEventAttachmentFileName("/tmp/a/IMG.JPG", "Jana.K", AttachmentSource::gallery,
                                         "foto", shot),
            "IMG.JPG");
}

TEST(AttachmentNamesTest, TheDownloadedCopyTakesOnlyTheLastSegmentsExtensionMadeSafe) {
  EXPECT_EQ(editableAttachmentExtension("foto.png"), ".png");
  EXPECT_EQ(editableAttachmentExtension("noext"), ".jpg");
  EXPECT_EQ(editableAttachmentExtension("name."), ".jpg");
  // The dot of a folder is no extension, and nothing of a folder reaches the file name.
  EXPECT_EQ(editableAttachmentExtension("a.d/../../evil"), ".jpg");
  // Only the missing slash is checked here, not the exact extension.
  EXPECT_FALSE(editableAttachmentExtension("x.j/p\\g").contains(QLatin1Char('/')));
}

// The preview poll in virtual time: one attempt every 4 s, at most five.
struct PollRun {
  testing_support::VirtualWaits time;
  QList<qint64> reloadsAt;
  int evictions = 0;
  bool mounted = true;
  // Both predicates get the number of reloads tried so far, the current one included, so a case
  // can say "from the third on" or "just the first".
  std::function<bool(int reloads)> previewAfter = [](int) { return false; };
  std::function<bool(int reloads)> reloadFails = [](int) { return false; };

  // The callbacks hold a pointer to this object, so the PollRun must stay in place and outlive the
  // task that uses them.
  AttachmentPreviewPoll poll() {
    AttachmentPreviewPoll p;
    p.wait = [this](std::chrono::milliseconds d) { return time.wait(d); };
    p.isMounted = [this] { return mounted; };
    p.evict = [this]() -> QCoro::Task<void> {
      ++evictions;
      co_return;
    };
    p.reload = [this]() -> QCoro::Task<void> {
      // The time is noted before the possible throw, so a failed attempt also appears in reloadsAt
      // and counts towards the next one's number.
      reloadsAt << time.now().count();
      if (reloadFails(int(reloadsAt.size()))) throw std::runtime_error("offline");
      co_return;
    };
    p.hasPreview = [this] { return previewAfter(int(reloadsAt.size())); };
    return p;
  }
};

TEST(AttachmentPreviewPollTest, ReloadsEveryFourSecondsUntilThePreviewExists) {
  struct Case {
    const char* name;
    std::function<bool(int)> preview;
    std::function<bool(int)> fails;
    QList<qint64> expected;
  };
  const QList<Case> cases = {
      {"ready at the third",
       [](int n) { return n >= 3; },
       [](int) { return false; },
       {4000, 8000, 12000}},
      {"ready at once", [](int n) { return n >= 1; }, [](int) { return false; }, {4000}},
      {"never ready",
       [](int) { return false; },
       [](int) { return false; },
       {4000, 8000, 12000, 16000, 20000}},
      // A failed reload only moves on, even when the preview would count as there.
      {"first reload fails", [](int) { return true; }, [](int n) { return n == 1; }, {4000, 8000}},
  };
  for (const Case& c : cases) {
    PollRun run;
    run.previewAfter = c.preview;
    run.reloadFails = c.fails;
    // A QCoro task runs at once up to its first suspension, so the first wait is already pending
    // when the clock starts to move.
    auto task = pollAttachmentPreviewRefresh(run.poll());
    // Thirty seconds reach well past the fifth attempt at 20 s, so a sixth would show up as 24000.
    // Small steps with event processing between them let the poll set its next wait before time
    // moves on.
    for (int i = 0; i < 30; ++i) {
      run.time.advance(std::chrono::milliseconds(1000));
      QCoreApplication::processEvents();
    }
    runTask(std::move(task));
    EXPECT_EQ(run.reloadsAt, c.expected) << c.name;
  }
}

TEST(AttachmentPreviewPollTest, ALeftScreenEndsThePollBeforeAnyEviction) {
  PollRun run;
  auto task = pollAttachmentPreviewRefresh(run.poll());
  // The screen goes away during the first wait. The poll therefore has to ask isMounted after
  // waiting, not just when it starts.
  run.mounted = false;
  run.time.advance(std::chrono::milliseconds(4000));
  runTask(std::move(task));
  EXPECT_EQ(run.evictions, 0);
  EXPECT_TRUE(run.reloadsAt.isEmpty());
}

}  // namespace
