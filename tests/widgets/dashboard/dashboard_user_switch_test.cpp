// The user-switch dialog, clearing the previous user's queues with their files, and the choice of
// events whose reactions still have to be fetched.

#include "widgets/dashboard/dashboard_user_switch_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>

#include "screens/diary/diary_screens_env.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "support/test_home.h"
#include "utils/spawn.h"

using diary_test::button;
using diary_test::waitFor;
using testing_support::runTask;

namespace {

// Adds to the diary test environment a way to open the dialog without blocking: the coroutine
// waits for the user while the test clicks, and the result is passed back through a shared
// `Answer`.
class DashboardUserSwitchTest : public diary_test::DiaryScreensEnv {
 protected:
  // Opens the dialog and waits until it shows; the answer lands in `answer`.
  struct Answer {
    // Empty both before an answer and after Escape, so `done` is needed to tell the two apart.
    std::optional<DashboardUserSwitchAction> action;
    bool done = false;
  };
  void openDialog(int count) {
    // Each dialog gets a fresh answer, otherwise `done` from the previous one would end the next
    // wait at once.
    answer = std::make_shared<Answer>();
    spawn(ask(answer, window.get(), count), QStringLiteral("test.dialog"));
    ASSERT_TRUE(waitFor([&] { return overlay() != nullptr; }));
  }
  // The answer outlives the test, so a dialog closed by the teardown writes nowhere it must not.
  static QCoro::Task<void> ask(std::shared_ptr<Answer> out, QWidget* context, int count) {
    // The coroutine is static and keeps its own share of `out`, so it can resume after the fixture
    // is gone without touching it.
    out->action = co_await showDashboardUserSwitchPendingChangesDialog(
        context, count, QStringLiteral("Petra"), QStringLiteral("Karel"));
    // Set last, so whoever sees `done` also sees the final action.
    out->done = true;
  }

  // Writes a small file into the test home. The QFile closes on return, so the data is on disk
  // before the caller queues the path.
  QString writeFile(const QString& name) {
    const QString path = QDir(testing_support::testHome()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    return path;
  }

  std::shared_ptr<Answer> answer;
};

TEST_F(DashboardUserSwitchTest, MessageNamesBothUsersInEitherLanguage) {
  EXPECT_EQ(
      dashboardUserSwitchMessage(3, QStringLiteral("Petra"), QStringLiteral("Karel")),
      QStringLiteral("Ve frontě jsou 3 nevysynchronizovaných změn uživatele Petra.\n\n"
                     "Přihlásili jste se jako Karel. Pokud budete pokračovat, tyto změny budou "
                     "smazány."));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(
      dashboardUserSwitchMessage(3, QStringLiteral("Petra"), QStringLiteral("Karel")),
      QStringLiteral("3 unsynced changes from Petra are still queued.\n\nYou signed in as Karel. "
                     "If you continue, these changes will be deleted."));
}

// One change in the singular, no stand-in where the name is unknown, and the server named.
TEST_F(DashboardUserSwitchTest, MessageCountsOneNamesNoStandInAndNamesTheServer) {
  // With no name the text speaks of the previous user in general, and a given server is added to
  // the same sentence. A count of 1 changes the noun, the verb and the closing words together.
  EXPECT_EQ(dashboardUserSwitchMessage(1, std::nullopt, QStringLiteral("Karel"),
                                       QStringLiteral("tabor.example")),
            QStringLiteral("Ve frontě je 1 nevysynchronizovaná změna předchozího uživatele na "
                           "serveru tabor.example.\n\nPřihlásili jste se jako Karel. Pokud budete "
                           "pokračovat, tato změna bude smazána."));
  EXPECT_EQ(AppLocalizations::of().unsyncedChangesLost(1),
            QStringLiteral("Máte 1 nevysynchronizovanou změnu, která bude ztracena."));
  EXPECT_EQ(AppLocalizations::of().unsyncedChangesLost(3),
            QStringLiteral("Máte 3 nevysynchronizovaných změn, které budou ztraceny."));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(dashboardUserSwitchMessage(1, QStringLiteral("Petra"), QStringLiteral("Karel"),
                                       QStringLiteral("tabor.example")),
            QStringLiteral("1 unsynced change from Petra on tabor.example is still queued.\n\nYou "
                           "signed in as Karel. If you continue, this change will be deleted."));
}

TEST_F(DashboardUserSwitchTest, DialogAnswersItsTwoActionsAndNoneOnEscape) {
  // Buttons are found by their Czech labels, and each must lead to its own action; swapping them
  // would delete changes the user meant to keep.
  const QList<QPair<QString, std::optional<DashboardUserSwitchAction>>> cases = {
      {QStringLiteral("Odhlásit se"), DashboardUserSwitchAction::logout},
      {QStringLiteral("Smazat změny a pokračovat"), DashboardUserSwitchAction::clear},
  };
  for (const auto& [label, expected] : cases) {
    openDialog(2);
    EXPECT_EQ(overlay()->findChild<QLabel*>(QStringLiteral("userSwitchMessage"))->text(),
              dashboardUserSwitchMessage(2, QStringLiteral("Petra"), QStringLiteral("Karel")));
    button(overlay(), label)->click();
    ASSERT_TRUE(waitFor([&] { return answer->done; }));
    EXPECT_EQ(answer->action, expected);
  }
  // A click beside the dialog does not close it; Escape does, with no answer.
  openDialog(2);
  // The point lies near the overlay's corner, outside the dialog.
  QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(2, 2));
  // Gives a wrongly closing dialog time to finish; checking at once could pass before the answer
  // arrived.
  QTest::qWait(50);
  EXPECT_FALSE(answer->done);
  ASSERT_NE(overlay(), nullptr);
  // The key goes where a real one would, to the focused widget, or to the overlay when nothing has
  // the focus.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay(),
                  Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return answer->done; }));
  EXPECT_EQ(answer->action, std::nullopt);
}

TEST_F(DashboardUserSwitchTest, ClearingEmptiesEveryQueueAndDeletesTheQueuedFiles) {
  // The clock moves on by 1 ms before each of these items, so no two are created at the same
  // instant.
  clock.advanceMs(1);
  runTask(data->addPendingEvent(createPendingEvent(QStringLiteral("Hra"), {1}, 1)));
  clock.advanceMs(1);
  PendingCamperInput input;
  input.name = QStringLiteral("Eva");
  input.surname = QStringLiteral("Malá");
  // The password matters here: the last check needs the secure store to be empty once the queue is
  // cleared.
  input.password = QStringLiteral("tajne-heslo");
  runTask(data->addPendingCamper(createPendingCamper(input)));
  clock.advanceMs(1);
  const QString recording = writeFile(QStringLiteral("rec.m4a"));
  runTask(data->addPendingComment(createPendingAudioComment(recording, 1000, 4)));
  clock.advanceMs(1);
  const QString photo = writeFile(QStringLiteral("photo.jpg"));
  // The attachment has a file of its own, apart from the picked photo. The queued recording, in
  // contrast, is the very file written above, so clearing deletes it.
  auto attachment = runTask(createPendingAttachment(testing_support::testHome(), 4,
                                                    QStringLiteral("photo.jpg"), false, photo));
  runTask(data->addPendingAttachment(attachment));
  // Scans and chat messages are put straight into their boxes and not through `data`, so clearing
  // has to reach beyond the queues that `data` counts.
  auto scans = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  scans->add(createPendingQrScan(QStringLiteral("CP-1"), 2, std::nullopt, std::nullopt));
  auto chat = openedBox<PendingChatMessage>(DatabaseService::kPendingChatMessagesBox);
  auto message = std::make_shared<PendingChatMessage>();
  message->localId = QStringLiteral("c0ffee00-0000-4000-8000-000000000000");
  message->room = QStringLiteral("general");
  message->text = QStringLiteral("Ahoj");
  message->createdAt = clock.now();
  chat->put(qorm::Key(message->localId.toStdString()), message);
  // Event, camper, comment and attachment make 4; the scan and the chat message are not part of
  // this count.
  ASSERT_EQ(data->pendingChangesCount(), 4);
  // Shows that the file was there, so that its absence later proves a deletion.
  ASSERT_TRUE(QFile::exists(attachment->filePath));

  // The result lists what could not be cleared; an empty list means that every step went through.
  const QStringList failed = runTask(clearPreviousUserChanges(data.get()));
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_FALSE(QFile::exists(recording));
  EXPECT_FALSE(QFile::exists(attachment->filePath));
  EXPECT_TRUE(QFile::exists(photo));  // the picked original is the user's own file
  EXPECT_EQ(data->pendingChangesCount(), 0);
  // The database is asked as well as the count, so that entries left in storage would not go
  // unnoticed.
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_TRUE(database.getPendingCampers().isEmpty());
  EXPECT_TRUE(database.getPendingComments().isEmpty());
  EXPECT_TRUE(database.getPendingAttachments().isEmpty());
  EXPECT_EQ(scans->length(), 0u);
  EXPECT_EQ(chat->length(), 0u);
  EXPECT_TRUE(secure.values().isEmpty());  // the queued camper's password went with it
}

// The function filters a list of events: those already fetched or being loaded are left out, and a
// repeated id is kept once, at its first place.
TEST(DashboardPendingReactionsTest, EachEventNotFetchedNorLoadingOnceInOrder) {
  const auto events = [](QList<qint64> ids) {
    QList<std::shared_ptr<Event>> out;
    for (qint64 id : ids) {
      auto e = std::make_shared<Event>();
      e->nId = id;
      out << e;
    }
    return out;
  };
  const auto ids = [](const QList<std::shared_ptr<Event>>& list) {
    QList<qint64> out;
    for (const auto& e : list) out << e->nId;
    return out;
  };
  // The value for 7 is an invalid QVariant on purpose: having the key is enough to count as
  // fetched, whatever is stored under it.
  const QHash<qint64, QVariant> fetched{{7, QVariant()}};
  const QSet<qint64> loading{9};
  // 7 is fetched, 9 is loading and the second 5 is a repeat, so only one 5 remains.
  EXPECT_EQ(ids(pendingDashboardReactionEvents(events({5, 7, 5, 9}), loading, fetched)),
            (QList<qint64>{5}));
  // With nothing to exclude, only the second 3 goes, and the order stays 3, 1, 2 without sorting.
  EXPECT_EQ(ids(pendingDashboardReactionEvents(events({3, 1, 3, 2}), {}, {})),
            (QList<qint64>{3, 1, 2}));
  EXPECT_TRUE(pendingDashboardReactionEvents({}, loading, fetched).isEmpty());
  // Choosing the events does not mark them as loading; the set is left as it was.
  EXPECT_EQ(loading, (QSet<qint64>{9}));
}

}  // namespace
