// The local database service over the process-wide box store in the test's own data home:
// registration and opening orders, replace and merge, last-sync texts, queue operations on the
// stored objects, the queued campers' passwords and the untyped caches.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimeZone>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/auth/account_lifecycle.h"
#include "services/auth/auth_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "support/wait_until.h"
#include "utils/clock.h"

using testing_support::runTask;

namespace {

// A local time with a millisecond part. The fixed clock and the queued records share it, so a
// stored time can be compared with it exactly.
const QDateTime kNow(QDate(2024, 7, 15), QTime(10, 30, 5, 123));

std::shared_ptr<Camper> camper(qint64 id, const char* name) {
  auto c = std::make_shared<Camper>();
  c->nId = id;
  c->sName = QString::fromUtf8(name);
  return c;
}

std::shared_ptr<Event> storedEvent(qint64 id, const char* note) {
  auto e = std::make_shared<Event>();
  e->nId = id;
  e->sNote = QString::fromUtf8(note);
  return e;
}

std::shared_ptr<PendingEvent> pendingEvent(const char* localId) {
  auto r = std::make_shared<PendingEvent>();
  r->localId = QString::fromLatin1(localId);
  r->personIds = {1};
  r->points = 1;
  r->createdAt = kNow;
  return r;
}

// The password is optional in two ways: std::nullopt means none was given, while a null QString
// inside the optional is an engaged but empty one. The tests use both.
std::shared_ptr<PendingCamper> pendingCamper(const char* localId, std::optional<QString> password) {
  auto r = std::make_shared<PendingCamper>();
  r->localId = QString::fromLatin1(localId);
  r->sName = QStringLiteral("Eva");
  r->sSurname = QStringLiteral("Malá");
  r->nGroupId = 2;
  r->password = std::move(password);
  r->createdAt = kNow;
  return r;
}

// Looked up on each call, not cached, so it follows the data home in force for the running test.
QString dataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// Reads the raw bytes from disk, so that a test can search for a secret which the typed getters no
// longer show. A file that cannot be opened gives an empty array, in which a search finds nothing.
QByteArray boxFile(const char* box) {
  QFile file(dataDir() + u'/' + QLatin1String(box) + QStringLiteral(".qorm"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closes every box of the process-wide store, so that a later test of the same process opens its
// own files.
using testing_support::closeAllBoxes;

// Installs the fake secure store and the fixed clock before each test, but leaves init to the test
// itself, because some tests must first put files or directories in place.
class DatabaseServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SecureStore::install(&secure);
    Clock::install(&clock);
  }
  void TearDown() override {
    // The boxes are closed while the fakes are still installed. Both fakes are members of the
    // fixture, so the two null installs let go of them before they are destroyed.
    closeAllBoxes();
    Clock::install(nullptr);
    SecureStore::install(nullptr);
  }
  void init() { runTask(database.init()); }

  FakeSecureStore secure;
  FixedClock clock{kNow};
  DatabaseService database;
};

TEST_F(DatabaseServiceTest, RegistersAndOpensInTheirOrder) {
  // Compared as a list, not as a set: moving a registration fails here just as dropping one does.
  EXPECT_EQ(DatabaseService::registeredTypeIds(),
            (QList<int>{0,  1,  2,  6,  27, 7,  14, 3,  4,  5,  10, 8,  11,
                        12, 13, 20, 30, 21, 22, 23, 24, 28, 29, 25, 26, 31}));
  const QStringList boxes = {"campers",
                             "events",
                             "summary",
                             "metadata",
                             "pending_events",
                             "groups",
                             "pending_campers",
                             "pending_comments",
                             "pending_attachments",
                             "pending_qr_scans",
                             "pending_error_reports",
                             "arcade_results",
                             "arcade_saved_games",
                             "game_sessions",
                             "game_invitations",
                             "explorer_cells",
                             "explorer_revisits",
                             "explorer_trails",
                             "explorer_waypoints",
                             "stopwatch_events",
                             "stopwatch_results",
                             "pending_chat_messages",
                             "label_images_cache",
                             "health_import",
                             "word_pools"};
  EXPECT_EQ(DatabaseService::openedBoxNames(), boxes);

  init();
  EXPECT_TRUE(database.isInitialized());
  // The helper dataDir and the service must agree on the directory, since other tests place files
  // there before init runs.
  EXPECT_EQ(database.directory(), dataDir());
  // The boxes wait for the first frame: the reference data is not read yet.
  for (const char* waiting : {"campers", "events", "summary", "metadata", "health_import"})
    EXPECT_FALSE(qorm::Qorm().isBoxOpen(waiting)) << waiting;
  runTask(DatabaseService::openWaitingBoxes());
  EXPECT_TRUE(BoxCatalog::waitingBoxes().isEmpty());
  for (const QString& box : boxes)
    EXPECT_TRUE(qorm::Qorm().isBoxOpen(box.toStdString())) << box.toStdString();
  // The registry is asked with the number that calculateTypeId derives, not with the adapter's own
  // id.
  for (int id : DatabaseService::registeredTypeIds()) {
    EXPECT_NE(qorm::Qorm().findAdapterForTypeId(qorm::TypeRegistryImpl::calculateTypeId(id, false)),
              nullptr)
        << id;
  }
  // Typed as their records, untyped where the table says so.
  EXPECT_NO_THROW(openedBox<PendingQrScan>("pending_qr_scans"));
  EXPECT_NO_THROW(openedBox<qorm::Value>("health_import"));

  // A second start in the same process (the start-up runs again) registers nothing twice.
  DatabaseService again;
  EXPECT_NO_THROW(runTask(again.init()));
  EXPECT_TRUE(again.getCampers().isEmpty());
}

TEST_F(DatabaseServiceTest, ABoxThatCannotOpenStaysClosedAndTheOthersOpen) {
  // A directory where the groups' box file belongs cannot be opened as a file.
  ASSERT_TRUE(QDir().mkpath(dataDir() + QStringLiteral("/groups.qorm")));
  EXPECT_NO_THROW(init()) << "init opens no box of the reference data";
  // The call throws, yet health_import, which comes after groups in the opening order, is open
  // below. So the failure is raised only after the rest of the list has been tried.
  EXPECT_ANY_THROW(runTask(DatabaseService::openWaitingBoxes()));
  for (const char* opened : {"campers", "events", "pending_campers", "health_import"}) {
    EXPECT_TRUE(qorm::Qorm().isBoxOpen(opened)) << opened;
  }
  EXPECT_FALSE(qorm::Qorm().isBoxOpen("groups"));
  // The failed box stays in the waiting list, and it is the only one left there.
  EXPECT_EQ(BoxCatalog::waitingBoxes(), QStringList{QStringLiteral("groups")});
  EXPECT_NO_THROW(database.getCampers()) << "the other boxes work";
  // Every reader tries again and learns why the box cannot be read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Two rounds, because the second reader must get the real cause as well. The text ruled out
    // below is the store's general one for a box nobody has opened, which would hide why the
    // opening failed.
    try {
      database.getGroups();
      ADD_FAILURE() << "read a box that could not be opened";
    } catch (const std::exception& e) {
      EXPECT_STRNE(e.what(), "No open box of that name; open it with Qorm.openBox() first.");
    }
  }
}

TEST_F(DatabaseServiceTest, EveryReaderFindsItsStoredBoxBeforeTheWaitingOnesOpen) {
  // A first run stores something in boxes of every kind (typed, untyped, the queues).
  init();
  runTask(database.saveCampers({camper(1, "Eva")}));
  runTask(database.saveEvents({storedEvent(7, "Oheň")}));
  runTask(database.savePendingEvent(pendingEvent("p1")));
  runTask(database.saveGameInvitations({Json{{"nId", 3}}}));
  openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)
      ->add(createPendingQrScan(QStringLiteral("CP-1"), 2, std::nullopt, std::nullopt));
  // Closing drops what is held in memory, so the next service has to read everything back from the
  // files.
  closeAllBoxes();

  // The next start reads it back before the deferred opening has run.
  DatabaseService next;
  runTask(next.init());
  // A precondition: if the box were already open, the reads below would show nothing about opening
  // on demand.
  ASSERT_FALSE(qorm::Qorm().isBoxOpen("events"));
  ASSERT_EQ(next.getCampers().size(), 1);
  ASSERT_EQ(next.getEvents().size(), 1);
  EXPECT_EQ(next.getEvents().front()->sNote, QStringLiteral("Oheň"));
  EXPECT_EQ(next.getPendingEvents().size(), 1);
  // The last-sync times live in the metadata box, so this reader has to find yet another box that
  // was still waiting.
  EXPECT_TRUE(next.getLastSync(QStringLiteral("events")));
  EXPECT_EQ(next.getGameInvitations().size(), 1);
  // A user switch empties a queue that nobody had opened yet.
  ASSERT_FALSE(qorm::Qorm().isBoxOpen(DatabaseService::kPendingQrScansBox));
  // Emptying only the boxes that are already open would leave the scan on disk, where it would
  // turn up again once its box is opened.
  EXPECT_TRUE(account_lifecycle::clearAll().isEmpty());
  EXPECT_EQ(openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->length(), 0u);

  // The deferred opening leaves the opened boxes as they are and opens the rest.
  runTask(DatabaseService::openWaitingBoxes());
  EXPECT_TRUE(BoxCatalog::waitingBoxes().isEmpty());
  EXPECT_EQ(next.getCampers().size(), 1);
  EXPECT_TRUE(next.getGroups().isEmpty());
}

TEST_F(DatabaseServiceTest, AnExitCountsTheQueuedScansTheGamePageListsAndNotTheRefusedOnes) {
  init();
  // Both counts are checked as differences from here, so whatever else adds to the totals cancels
  // out.
  const int before = account_lifecycle::countAll();
  const int waitingBefore = account_lifecycle::countWaiting();
  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  box->add(createPendingQrScan(QStringLiteral("CP-1"), 2, std::nullopt, std::nullopt));
  std::shared_ptr<PendingQrScan> refused =
      createPendingQrScan(QStringLiteral("CP-2"), 2, std::nullopt, std::nullopt);
  // Apart from its code, the message is all that sets this scan apart from the first. A scan with
  // a message is left out of both counts, so adding two scans raises each count by 1.
  refused->errorMessage = QStringLiteral("Neznámý kód");
  box->add(refused);
  EXPECT_EQ(account_lifecycle::countAll() - before, 1);
  EXPECT_EQ(account_lifecycle::countWaiting() - waitingBefore, 1);
  // The clear still takes both.
  EXPECT_TRUE(account_lifecycle::clearAll().isEmpty());
  // Read through the box pointer taken before the clear: the clear empties the open box in place.
  EXPECT_EQ(box->length(), 0u);
}

TEST_F(DatabaseServiceTest, ADirectoryThatCannotBeMadeFailsInit) {
  // A regular file stands where a parent directory is needed, so no directory can be made below
  // it, whatever rights the test runs with. A directory made read-only would not stop a privileged
  // user.
  const QString blocker = testing_support::testHome() + QStringLiteral("/not_a_dir");
  QFile(blocker).open(QIODevice::WriteOnly);
  qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toLocal8Bit());
  try {
    init();
    ADD_FAILURE() << "init succeeded";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
        QStringLiteral("Cannot create the database directory")))
        << e.what();
  }
  // After a failed init the service must not report itself ready.
  EXPECT_FALSE(database.isInitialized());
}

TEST_F(DatabaseServiceTest, ReplaceMergeAndDeleteOfReferenceData) {
  init();
  EXPECT_EQ(database.getLastSync(QStringLiteral("campers")), std::nullopt);
  runTask(database.saveCampers({camper(9, "Jan"), camper(7, "Eva")}));
  // The second save drops 9, keeps 7 and adds 8. Given in the order 8, 7, the campers come back as
  // 7, 8, hence Eva before Ola.
  runTask(database.saveCampers({camper(8, "Ola"), camper(7, "Eva")}));
  QStringList names;
  for (const auto& c : database.getCampers()) names << c->sName;
  EXPECT_EQ(names, (QStringList{"Eva", "Ola"})) << "replaced whole, by ascending id";

  // Moves the clock on by one second, so that the time written for the groups can be told from the
  // one written for the campers.
  clock.advanceMs(1000);
  runTask(database.saveGroups({}));
  EXPECT_TRUE(database.getGroups().isEmpty());
  EXPECT_EQ(database.getLastSync(QStringLiteral("groups")), kNow.addMSecs(1000))
      << "an empty list still writes the time";

  // Starting from 1:a and 2:b, the merge replaces 2 and adds 3, which gives a, b2, c. The delete
  // then takes 1 and passes over 99, which is not stored, leaving b2 and c.
  runTask(database.saveEvents({storedEvent(1, "a"), storedEvent(2, "b")}));
  runTask(database.mergeEvents({storedEvent(2, "b2"), storedEvent(3, "c")}));
  runTask(database.deleteEventsByIds({1, 99}));
  QStringList notes;
  for (const auto& e : database.getEvents()) notes << e->sNote.value_or(QString());
  EXPECT_EQ(notes, (QStringList{"b2", "c"}));

  auto summary = std::make_shared<SummaryData>();
  summary->summary.nTotalEvents = 2;
  runTask(database.saveSummary(summary));
  EXPECT_EQ(database.getSummary()->summary.nTotalEvents, 2);
  // Saving a summary writes its sync time too, although it is a single object and not a list.
  EXPECT_NE(database.getLastSync(QStringLiteral("summary")), std::nullopt);

  // Clearing forgets the last pull, so the next event pull is a full one.
  runTask(database.clearAll());
  EXPECT_EQ(database.getLastSync(QStringLiteral("events")), std::nullopt);
  EXPECT_EQ(database.getSummary(), nullptr);
  EXPECT_TRUE(database.getEvents().isEmpty());
}

TEST_F(DatabaseServiceTest, LastSyncTextsHaveTheExactFormat) {
  // A local time carries no zone suffix and has three digits of fraction. Microseconds given as
  // the second argument are appended as three more digits.
  EXPECT_EQ(DatabaseService::lastSyncText(kNow), QStringLiteral("2024-07-15T10:30:05.123"));
  EXPECT_EQ(DatabaseService::lastSyncText(kNow, 456), QStringLiteral("2024-07-15T10:30:05.123456"));
  // Zero milliseconds are still written once microseconds follow, and the 7 is padded to 007, so
  // the fraction is 000007. Without the padding it would read back as a different time.
  EXPECT_EQ(DatabaseService::lastSyncText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 7),
            QStringLiteral("2024-01-02T03:04:05.000007"));

  init();
  runTask(database.saveCampers({}));
  // Opened as an untyped box, so that the test sees the stored text itself and not the time parsed
  // from it.
  auto metadata = openedBox<qorm::Value>("metadata");
  EXPECT_EQ(*metadata->get(std::string("last_sync_campers")),
            qorm::Value("2024-07-15T10:30:05.123"));
  EXPECT_EQ(database.getLastSync(QStringLiteral("campers")), kNow);

  // Six digits are accepted on reading. QDateTime keeps milliseconds only, so .123456 becomes .123
  // and equals kNow.
  metadata->put(std::string("last_sync_events"), qorm::Value("2024-07-15T10:30:05.123456"));
  EXPECT_EQ(database.getLastSync(QStringLiteral("events")), kNow);
  // Text that is not a time reads as never synced; the reader does not throw.
  metadata->put(std::string("last_sync_groups"), qorm::Value("gestern"));
  EXPECT_EQ(database.getLastSync(QStringLiteral("groups")), std::nullopt);
  // A value that is not text at all gets the same answer as an unreadable text.
  metadata->put(std::string("last_sync_qr_games"), qorm::Value(5));
  EXPECT_EQ(database.getQrGamesLastSync(), std::nullopt);
}

TEST_F(DatabaseServiceTest, QueueOperationsWorkOnTheStoredObjects) {
  init();
  auto record = pendingEvent("1");
  runTask(database.savePendingEvent(record));
  const auto listed = database.getPendingEvents();
  ASSERT_EQ(listed.size(), 1);
  // Comparing two shared pointers compares addresses, so this checks for the same object and not
  // for equal fields. The later checks on listed[0] rest on it.
  EXPECT_EQ(listed[0], record) << "the list holds the stored object itself";

  runTask(database.updatePendingEventStatus(QStringLiteral("1"), kPendingStatusError,
                                            QStringLiteral("HTTP 500")));
  EXPECT_EQ(listed[0]->status(), PendingEventStatus::error) << "seen without a reload";
  EXPECT_EQ(listed[0]->errorMessage, QStringLiteral("HTTP 500"));
  runTask(database.updatePendingEventStatus(QStringLiteral("1"), kPendingStatusSyncing));
  EXPECT_EQ(listed[0]->errorMessage, std::nullopt) << "a status without a message clears it";
  // Updating an id that is not in the queue does nothing and raises no error.
  EXPECT_NO_THROW(runTask(database.updatePendingEventStatus(QStringLiteral("gone"), 3)));

  // Written through to the file: a fresh read of the box sees the status.
  closeAllBoxes();
  DatabaseService reopened;
  runTask(reopened.init());
  // The record comes back as syncing: init does not reset a status left over from the earlier run.
  EXPECT_EQ(reopened.getPendingEvents().value(0)->statusIndex, kPendingStatusSyncing);

  for (const char* id : {"20", "10", "3_b.jpg"}) {
    auto a = std::make_shared<PendingAttachment>();
    a->localId = QString::fromLatin1(id);
    a->filePath = a->fileName = QStringLiteral("x");
    a->createdAt = kNow;
    runTask(reopened.savePendingAttachment(a));
  }
  QStringList ids;
  for (const auto& a : reopened.getPendingAttachments()) ids << a->localId;
  // The ids are compared as text, so 10 comes before 20 and 3_b.jpg comes last. Ordered by the
  // leading number, the 3 would come first.
  EXPECT_EQ(ids, (QStringList{"10", "20", "3_b.jpg"})) << "text order of the local ids";
  runTask(reopened.deletePendingAttachment(QStringLiteral("20")));
  // Deleting an absent id is a no-op, so of the three attachments only the one with id 20 is gone.
  runTask(reopened.deletePendingAttachment(QStringLiteral("absent")));
  EXPECT_EQ(reopened.getPendingAttachments().size(), 2);
}

TEST_F(DatabaseServiceTest, AQueuedCampersPasswordLivesInSecureStorageOnly) {
  init();
  auto record = pendingCamper("1721039400123", QStringLiteral("tajne-heslo"));
  // Saving moves the secret: it goes to secure storage and is then taken out of the very record
  // the caller passed in, since that object is the one the queue keeps.
  runTask(database.savePendingCamper(record));
  const QString key = PendingCamper::passwordStorageKey(QStringLiteral("1721039400123"));
  EXPECT_EQ(secure.values().value(key), QStringLiteral("tajne-heslo"));
  EXPECT_EQ(record->password, std::nullopt) << "the stored object holds no password";
  // Looks at the bytes on disk, because a getter that merely hides the field would pass the check
  // before this one.
  EXPECT_FALSE(boxFile("pending_campers").contains("tajne-heslo"));
  EXPECT_EQ(runTask(database.getPendingCamperPassword(QStringLiteral("1721039400123"))),
            QStringLiteral("tajne-heslo"));

  // The body is built from a copy that takes the password back.
  const PendingCamper copy =
      record->withPassword(runTask(database.getPendingCamperPassword(record->localId)));
  EXPECT_EQ(copy.toApiJson()["sPassword"], "tajne-heslo");
  // Giving the password to the copy must not put it back into the stored object, from where a
  // later write could carry it to disk.
  EXPECT_EQ(database.getPendingCampers().value(0)->password, std::nullopt);

  // The secret goes together with its record. Left behind, it would stay in the keyring with no
  // record to lead to it.
  runTask(database.deletePendingCamper(QStringLiteral("1721039400123")));
  EXPECT_FALSE(secure.values().contains(key));
  EXPECT_TRUE(database.getPendingCampers().isEmpty());

  // Without a password nothing is written to secure storage.
  secure.clearLog();
  // The optional is engaged but holds a null string. That counts as no password: nothing is
  // written, and the stored field ends up as std::nullopt.
  runTask(database.savePendingCamper(pendingCamper("2", QString())));
  EXPECT_TRUE(secure.log().isEmpty());
  EXPECT_EQ(database.getPendingCampers().value(0)->password, std::nullopt);

  // clearAll removes the entries of the campers it clears.
  runTask(database.savePendingCamper(pendingCamper("3", QStringLiteral("pw3"))));
  runTask(database.clearAll());
  EXPECT_FALSE(secure.values().contains(PendingCamper::passwordStorageKey(QStringLiteral("3"))));
}

// A keyring that refuses one removal: the passwords removed before it are put back and no box is
// emptied, so the queue and its secrets stay together; the next clearing goes through.
TEST_F(DatabaseServiceTest, AClearingTheKeyringRefusesTakesNothing) {
  init();
  runTask(database.savePendingCamper(pendingCamper("1", QStringLiteral("pw1"))));
  runTask(database.savePendingCamper(pendingCamper("2", QStringLiteral("pw2"))));
  auto event = std::make_shared<PendingEvent>();
  event->localId = QStringLiteral("5");
  event->createdAt = kNow;
  runTask(database.savePendingEvent(event));
  const QString first = PendingCamper::passwordStorageKey(QStringLiteral("1"));
  const QString second = PendingCamper::passwordStorageKey(QStringLiteral("2"));
  // Only one removal, that of the second key, is refused. The first key is removed before it, so
  // there is something to put back; a refusal of the first would not exercise that path.
  secure.failNext(FakeSecureStore::Op::remove, 1, second);

  try {
    runTask(database.clearAll());
    ADD_FAILURE() << "the refusal must reach the caller";
  } catch (const PendingCamperPasswordsNotRemoved& error) {
    EXPECT_TRUE(describeError(error).startsWith(
        QStringLiteral("Hesla čekajících táborníků se nepodařilo odstranit")))
        << describeError(error).toStdString();
  }
  EXPECT_EQ(secure.values().value(first), QStringLiteral("pw1")) << "put back";
  EXPECT_EQ(secure.values().value(second), QStringLiteral("pw2"));
  EXPECT_EQ(database.getPendingCampers().size(), 2);
  // The queued event has no secret of its own, yet it must survive too: the passwords are dealt
  // with before any box is emptied.
  EXPECT_EQ(database.getPendingEvents().size(), 1);
  EXPECT_EQ(runTask(database.getPendingCamperPassword(QStringLiteral("1"))), QStringLiteral("pw1"));

  // The injected failure is used up, so the same call now goes through and takes records and
  // secrets together.
  runTask(database.clearAll());
  EXPECT_TRUE(database.getPendingCampers().isEmpty());
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_FALSE(secure.values().contains(first));
  EXPECT_FALSE(secure.values().contains(second));
}

// A camper queued while the clearing waits on the keyring is taken in a later turn; when the
// keyring refuses that turn, the password an earlier turn removed is put back as well.
TEST_F(DatabaseServiceTest, AClearingRefusedInALaterTurnPutsBackEveryEarlierTurnsPasswords) {
  init();
  runTask(database.savePendingCamper(pendingCamper("1", QStringLiteral("pw1"))));
  const QString first = PendingCamper::passwordStorageKey(QStringLiteral("1"));
  const QString second = PendingCamper::passwordStorageKey(QStringLiteral("2"));
  // The delay keeps the clearing suspended on the keyring long enough for the second camper to be
  // queued while it runs.
  secure.setLatency(std::chrono::milliseconds(20));
  secure.failNext(FakeSecureStore::Op::remove, 1, second);
  bool refused = false;
  bool done = false;
  // The coroutine reaches its captures through the lambda object, so the lambda is kept in a named
  // variable that outlives the run. A temporary would be gone after the first suspension.
  const auto clearing = [&]() -> QCoro::Task<void> {
    try {
      co_await database.clearAll();
    } catch (const PendingCamperPasswordsNotRemoved&) {
      refused = true;
    }
    // Set after success and after the expected refusal alike, so the wait below ends in both cases
    // and refused tells them apart.
    done = true;
  };
  // A QCoro task starts running when it is called, so the clearing is already under way, up to its
  // first suspension, before the next line saves the second camper.
  QCoro::Task<void> running = clearing();
  // Queued behind the clearing's first read: its record is there before the first turn ends.
  runTask(database.savePendingCamper(pendingCamper("2", QStringLiteral("pw2"))));
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(secure.values().value(first), QStringLiteral("pw1")) << "put back";
  EXPECT_EQ(secure.values().value(second), QStringLiteral("pw2"));
  // Both records remain: the refusal came in the turn of camper 2, but the record of camper 1 was
  // not dropped in the turn before it.
  EXPECT_EQ(database.getPendingCampers().size(), 2);
}

TEST_F(DatabaseServiceTest, AFailingSecureWriteStoresNothing) {
  init();
  secure.failNext(FakeSecureStore::Op::write);
  auto record = pendingCamper("1", QStringLiteral("pw"));
  // The secret is written before the record. If the record came first, a refused write would leave
  // a queued camper whose password is lost.
  EXPECT_THROW(runTask(database.savePendingCamper(record)), SecureStoreError);
  EXPECT_TRUE(database.getPendingCampers().isEmpty());
  EXPECT_EQ(record->password, QStringLiteral("pw")) << "the caller's record loses nothing";

  // A key the engine cannot store fails before the secret is written.
  secure.clearLog();
  // The local id is also the box key, and 300 characters are too many for one. The key has to be
  // checked before the keyring is touched, or a secret would remain there without a record.
  EXPECT_THROW(runTask(database.savePendingCamper(
                   pendingCamper(std::string(300, '1').c_str(), QStringLiteral("pw")))),
               qorm::QormError);
  EXPECT_TRUE(secure.log().isEmpty());
}

// The adapter of an older build that wrote the password into the record.
class OlderPendingCamperAdapter : public qorm::TypeAdapter<PendingCamper> {
 public:
  // Shares the type id of the current adapter, so records written here are later read back by that
  // one.
  int typeId() const override { return PendingCamperAdapter::kTypeId; }
  std::shared_ptr<PendingCamper> read(qorm::BinaryReader& reader) const override {
    return PendingCamperAdapter().read(reader);
  }
  void write(qorm::BinaryWriter& writer, const PendingCamper& r) const override {
    // The 6 is the number of fields that follow and must match the calls below. Field numbers may
    // leave gaps: 4 to 7 are not written here. Field 8 holds the password as plain text.
    box_fields::Writer(writer, 6)
        .field(0, box_fields::text(r.localId))
        .field(1, box_fields::text(r.sName))
        .field(2, box_fields::text(r.sSurname))
        .field(3, qorm::Value(r.nGroupId))
        .field(8, box_fields::text(r.password))
        .field(9, box_fields::dateTime(r.createdAt, "createdAt"));
  }
};

TEST_F(DatabaseServiceTest, APasswordFoundInAnOlderRecordMovesToSecureStorage) {
  ASSERT_TRUE(QDir().mkpath(dataDir()));
  {
    // A separate store in its own scope, so that the older adapter does not enter the process-wide
    // registry. Its box is closed before init opens the same file.
    qorm::QormImpl older;
    older.init(dataDir().toStdString());
    older.registerAdapter(OlderPendingCamperAdapter());
    auto box = older.openBox<PendingCamper>("pending_campers");
    box->put(std::string("5"), pendingCamper("5", QStringLiteral("old-secret")));
    // A record without a password stands beside the other one, to show that the move neither needs
    // a password nor drops such a record.
    box->put(std::string("6"), pendingCamper("6", std::nullopt));
    box->close();
  }
  // Makes sure that the secret really is in the file first. Otherwise its absence after init would
  // prove nothing.
  ASSERT_TRUE(boxFile("pending_campers").contains("old-secret"));

  // The move happens within init: the secret is already in secure storage before any getter is
  // called.
  init();
  EXPECT_EQ(secure.values().value(PendingCamper::passwordStorageKey(QStringLiteral("5"))),
            QStringLiteral("old-secret"));
  // Index 0 is the record with id 5, because the queue is listed in the order of its ids.
  EXPECT_EQ(database.getPendingCampers().value(0)->password, std::nullopt);
  EXPECT_FALSE(boxFile("pending_campers").contains("old-secret"))
      << "the frame that held it is compacted away";
  EXPECT_EQ(database.getPendingCampers().size(), 2);
}

TEST_F(DatabaseServiceTest, WithoutSecureStorageAnOlderPasswordStaysUsable) {
  ASSERT_TRUE(QDir().mkpath(dataDir()));
  {
    qorm::QormImpl older;
    older.init(dataDir().toStdString());
    older.registerAdapter(OlderPendingCamperAdapter());
    auto box = older.openBox<PendingCamper>("pending_campers");
    box->put(std::string("5"), pendingCamper("5", QStringLiteral("old-secret")));
    box->close();
  }
  // The one write to secure storage that the move attempts is refused, so init has to leave the
  // password where it is and still succeed.
  secure.failNext(FakeSecureStore::Op::write);
  init();
  EXPECT_EQ(database.getPendingCampers().value(0)->password, QStringLiteral("old-secret"))
      << "kept in memory for this run";
  EXPECT_TRUE(boxFile("pending_campers").contains("old-secret")) << "and on disk for the next try";
}

TEST_F(DatabaseServiceTest, GameSessionAndInvitationCaches) {
  init();
  // Of the four entries, the one without an id and the one with a null id are skipped, and of the
  // two with id 1 the later one wins. One session remains.
  runTask(database.saveGameSessions(
      {Json::parse(R"({"nId":1,"v":"first"})"), Json::parse(R"({"v":"no id"})"),
       Json::parse(R"({"nId":null,"v":"null id"})"),
       Json::parse(R"({"nId":1,"v":"later","deep":{"a":[1,2.5,{"b":true}]}})")}));
  const QList<Json> sessions = database.getGameSessions();
  ASSERT_EQ(sessions.size(), 1);
  // Comparing the dumped text also fixes the order of the keys, which is not alphabetical here,
  // and keeps 1 an integer beside 2.5.
  EXPECT_EQ(sessions[0].dump(), R"({"nId":1,"v":"later","deep":{"a":[1,2.5,{"b":true}]}})");
  EXPECT_EQ(database.getGameSession(1), sessions[0]);
  EXPECT_EQ(database.getGameSession(2), std::nullopt);
  runTask(database.saveGameSession(Json::parse(R"({"nId":2})")));
  // Without nId there is no key to store it under, so it is ignored and the count stays at 2, for
  // the sessions 1 and 2.
  runTask(database.saveGameSession(Json::parse(R"({"x":2})")));
  EXPECT_EQ(database.getGameSessions().size(), 2);
  runTask(database.deleteGameSession(1));
  EXPECT_EQ(database.getGameSession(1), std::nullopt);

  // A stored session map with integer keys reads back with text keys.
  openedBox<qorm::Value>("game_sessions")
      ->put(3, qorm::Value(qorm::ValueMap{{qorm::Value(5), qorm::Value("five")}}));
  EXPECT_EQ(database.getGameSession(3)->dump(), R"({"5":"five"})");

  runTask(database.saveGameInvitations(
      {Json::parse(R"({"n":"c"})"), Json::parse(R"({"n":"a"})"), Json::parse(R"({"n":"b"})")}));
  // Replaces the three saved before it instead of adding to them, and keeps the given order, z
  // before y, without sorting.
  runTask(database.saveGameInvitations({Json::parse(R"({"n":"z"})"), Json::parse(R"({"n":"y"})")}));
  const QList<Json> invitations = database.getGameInvitations();
  ASSERT_EQ(invitations.size(), 2);
  EXPECT_EQ(invitations[0]["n"], "z");
  EXPECT_EQ(invitations[1]["n"], "y");
}

TEST_F(DatabaseServiceTest, TheGalleryCacheKeepsJsonTextsInOrder) {
  init();
  EXPECT_TRUE(database.getAttachments().isEmpty()) << "never cached";
  const Json first = Json::parse(R"({"nId":2,"sName":"b.jpg","sFile":"b.jpg","sUrlFull":"/b"})");
  const Json second = Json::parse(R"({"nId":1,"sName":"a.mp4","sFile":"a.mp4","sUrlFull":"/a"})");
  runTask(database.saveAttachments({Attachment::fromJson(first), Attachment::fromJson(second)}));
  const QList<Attachment> cached = database.getAttachments();
  ASSERT_EQ(cached.size(), 2);
  // The ids are 2 and 1, so a list sorted by id, as the campers are, would fail here.
  EXPECT_EQ(cached[0], Attachment::fromJson(first));
  EXPECT_EQ(cached[1].nId, 1);
  EXPECT_EQ(database.getLastSync(QStringLiteral("attachments")), kNow);

  auto metadata = openedBox<qorm::Value>("metadata");
  const auto stored = metadata->get(std::string("cached_attachments"));
  // Asserted, because the next line takes the value as a list of texts and cannot go on without
  // one.
  ASSERT_TRUE(stored && stored->is<qorm::StringList>());
  EXPECT_EQ(Json::parse(stored->as<qorm::StringList>()[0]), Attachment::fromJson(first).toJson());

  // Four kinds of damage: no list at all, a text that is not JSON, JSON that is not an object, and
  // a list item that is not text. Each one must throw, because an empty result already means never
  // cached.
  for (const qorm::Value& damaged :
       {qorm::Value("no list"), qorm::Value(qorm::StringList{"{not json"}),
        qorm::Value(qorm::StringList{"[1]"}), qorm::Value(qorm::List{qorm::Value(5)})}) {
    metadata->put(std::string("cached_attachments"), damaged);
    EXPECT_THROW(database.getAttachments(), RecordTypeError) << qorm::toString(damaged);
  }
}

TEST_F(DatabaseServiceTest, ClearAllKeepsTheOtherFeaturesBoxes) {
  init();
  auto scan = std::make_shared<PendingQrScan>();
  scan->sCode = QStringLiteral("CP");
  scan->dtScannedAt = kNow;
  openedBox<PendingQrScan>("pending_qr_scans")->add(scan);
  openedBox<qorm::Value>("label_images_cache")->put(std::string("k"), qorm::Value(1));
  runTask(database.saveGameInvitations({Json::parse(R"({"n":1})")}));
  runTask(database.savePendingEvent(pendingEvent("1")));
  runTask(database.saveCampers({camper(1, "A")}));

  // Takes the campers and the queued events but not the scans, unlike account_lifecycle::clearAll,
  // which empties the scan queue as well.
  runTask(database.clearAll());
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_TRUE(database.getCampers().isEmpty());
  EXPECT_EQ(openedBox<PendingQrScan>("pending_qr_scans")->length(), 1u);
  EXPECT_EQ(openedBox<qorm::Value>("label_images_cache")->length(), 1u);
  EXPECT_EQ(database.getGameInvitations().size(), 1);
}

TEST_F(DatabaseServiceTest, QueuedCamperPasswordsTakeTheirTurnInTheSecureStorageQueue) {
  init();
  // A keyring that takes time: jobs started together overlap unless they queue.
  secure.setLatency(std::chrono::milliseconds(5));
  secure.clearLog();
  AuthService tokens(&secure);
  // Both tasks are started before either is waited for, so they compete for the secure storage.
  // The tokens came first, so both of their writes must be done before the password's; without the
  // queue it could land between or before them.
  QCoro::Task<void> saving = tokens.saveTokens(QStringLiteral("a"), QStringLiteral("r"));
  QCoro::Task<void> queuing =
      database.savePendingCamper(pendingCamper("1721039400123", QStringLiteral("tajne")));
  // Waiting for the tasks one after the other does not put them in order, since both are already
  // running.
  runTask(std::move(saving));
  runTask(std::move(queuing));
  EXPECT_EQ(
      secure.log(),
      (QStringList{QStringLiteral("write:access_token"), QStringLiteral("write:refresh_token"),
                   QStringLiteral("write:") +
                       PendingCamper::passwordStorageKey(QStringLiteral("1721039400123"))}));
}

TEST_F(DatabaseServiceTest, TheEventsWatermarkIsStoredInUtc) {
  init();
  // A time in UTC is stored with a trailing Z, while the local kNow was stored without one. The
  // suffix keeps it the same instant even if the device's time zone changes before it is read.
  const QDateTime time(QDate(2024, 7, 15), QTime(10, 30, 5, 123), QTimeZone::utc());
  runTask(database.setLastSync(QStringLiteral("events"), time));
  EXPECT_EQ(*openedBox<qorm::Value>("metadata")->get(std::string("last_sync_events")),
            qorm::Value("2024-07-15T10:30:05.123Z"));
  EXPECT_EQ(database.getLastSync(QStringLiteral("events")), time);
}

}  // namespace
