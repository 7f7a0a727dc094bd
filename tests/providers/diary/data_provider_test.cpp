/*
 * Tests a provider that serves diary records, queued changes and a summary out of a database
 * service, whose boxes belong to a process-wide store. A successful write through the provider
 * notifies once and shows in its lists. A status update made straight through the database shows
 * too, but without a notification, while a record added that way waits for loadData. The fixture
 * installs a fixed clock and a fake secure store before the database opens, and closes the boxes
 * before removing them. Queued items carry an owner, by which lists, counts and clearing can be
 * narrowed.
 */
#include "providers/diary/data_provider.h"

#include <gtest/gtest.h>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "services/diary/pending_changes_service.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "utils/clock.h"

using testing_support::runTask;

namespace {

// Builds an event in memory without saving it. Without a date the timestamp is left unset, and
// with an empty persons list aPersons is left unset too, so such an event is tied to a person
// through personId alone.
std::shared_ptr<Event> providerEvent(qint64 id, std::optional<QString> date, qint64 primary = 0,
                                     QList<qint64> persons = {}) {
  auto e = std::make_shared<Event>();
  e->nId = id;
  e->personId = primary;
  if (date) e->dtTimeStamp = EventTimestamp::fromText(*date);
  if (!persons.isEmpty()) {
    QList<EventPerson> list;
    for (qint64 personId : persons) {
      EventPerson p;
      p.personId = personId;
      list << p;
    }
    e->aPersons = list;
  }
  return e;
}

std::shared_ptr<Camper> camper(qint64 id, const QString& name) {
  auto c = std::make_shared<Camper>();
  c->nId = id;
  c->sName = name;
  return c;
}

// Keeps the order of the records, so comparing the result with a list of ids checks the sorting as
// well as the selection.
template <class T>
QList<qint64> ids(const RecordList<T>& records) {
  QList<qint64> out;
  for (const auto& r : records) out << r->nId;
  return out;
}

// Closes every box of the process-wide store, so that a later test of the same process opens its
// own files and nothing is left for the store's teardown at exit.
using testing_support::closeAllBoxes;

class DataProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock and the secure store are process-wide, so they are put in place before the
    // database opens and before a test queues its first record.
    Clock::install(&clock);
    SecureStore::install(&secure);
    runTask(database.init());
  }
  void TearDown() override {
    // The boxes are closed while the fake store and clock are still installed. Both are then
    // uninstalled, because they are members of this fixture and the global pointers would
    // otherwise outlive them.
    closeAllBoxes();
    SecureStore::install(nullptr);
    Clock::install(nullptr);
  }

  std::unique_ptr<DataProvider> makeProvider() {
    auto provider = std::make_unique<DataProvider>(&database);
    // The lambda writes to a member of the fixture, so the provider must not outlive it; the tests
    // keep it in a local variable.
    QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
    return provider;
  }

  // A queued record of each kind, one millisecond apart so their local ids differ.
  std::shared_ptr<PendingEvent> nextEvent() {
    clock.advanceMs(1);
    return createPendingEvent(QStringLiteral("note"), {1}, 2.0);
  }
  std::shared_ptr<PendingCamper> nextCamper() {
    clock.advanceMs(1);
    PendingCamperInput input;
    input.name = QStringLiteral("Eva");
    input.password = QStringLiteral("tajne heslo");
    return createPendingCamper(input);
  }
  std::shared_ptr<PendingComment> nextComment() {
    clock.advanceMs(1);
    return createPendingComment(5, QStringLiteral("hi"));
  }
  std::shared_ptr<PendingAttachment> attachment(qint64 eventId) {
    clock.advanceMs(1);
    auto a = std::make_shared<PendingAttachment>();
    a->localId = pendingAttachmentLocalName(clock.nowMs(), QStringLiteral("a.jpg"));
    a->eventId = eventId;
    // The path is only text made from the local id; no file is written there.
    a->filePath = QStringLiteral("/queue/") + a->localId;
    a->fileName = QStringLiteral("a.jpg");
    a->createdAt = clock.now();
    return a;
  }

  FixedClock clock{QDateTime(QDate(2025, 7, 10), QTime(9, 0))};
  FakeSecureStore secure;
  DatabaseService database;
  int notifications = 0;
};

TEST_F(DataProviderTest, AStatusSavedElsewhereShowsWithoutAReload) {
  auto provider = makeProvider();
  auto queuedEvent = nextEvent();
  auto queuedAttachment = attachment(42);
  runTask(provider->addPendingEvent(queuedEvent));
  runTask(provider->addPendingAttachment(queuedAttachment));
  ASSERT_EQ(provider->pendingChangesCount(), 2);
  // Taken after the two additions, so the checks below measure only what the status updates cause.
  const int seen = notifications;

  // What the sync run does: status updates through the database, saved in place.
  runTask(database.updatePendingEventStatus(queuedEvent->localId, kPendingStatusError,
                                            QStringLiteral("HTTP 500 POST /api/v2/event")));
  runTask(database.updatePendingAttachmentStatus(queuedAttachment->localId, kPendingStatusSynced));

  ASSERT_EQ(provider->pendingEvents().size(), 1);
  // This compares pointers, not contents: provider and database hand out the same record, which is
  // why a status saved in place is seen here without a reload.
  EXPECT_EQ(provider->pendingEvents().first(), database.getPendingEvents().first());
  EXPECT_EQ(provider->pendingEvents().first()->status(), PendingEventStatus::error);
  EXPECT_EQ(provider->pendingEvents().first()->errorMessage,
            QStringLiteral("HTTP 500 POST /api/v2/event"));
  // Down from 2: the event in error is still unsent and counts, while the synced attachment does
  // not.
  EXPECT_EQ(provider->pendingChangesCount(), 1);
  EXPECT_TRUE(provider->getPendingAttachmentsForEvent(42).isEmpty());
  EXPECT_EQ(provider->pendingAttachments().size(), 1);  // still in the box, still listed
  EXPECT_EQ(notifications, seen);

  // Which records a list holds changes only with a reload.
  runTask(database.savePendingEvent(nextEvent()));
  EXPECT_EQ(provider->pendingEvents().size(), 1);
  runTask(provider->loadData());
  EXPECT_EQ(provider->pendingEvents().size(), 2);
  EXPECT_EQ(notifications, seen + 1);
}

TEST_F(DataProviderTest, CountsOnlyUnsentItemsOfTheFourQueues) {
  auto provider = makeProvider();
  EXPECT_EQ(provider->pendingChangesCount(), 0);
  runTask(provider->addPendingEvent(nextEvent()));
  runTask(provider->addPendingCamper(nextCamper()));
  runTask(provider->addPendingComment(nextComment()));
  runTask(provider->addPendingAttachment(attachment(1)));
  EXPECT_EQ(notifications, 4);  // one per change
  EXPECT_EQ(provider->pendingChangesCount(), 4);

  // Four items are queued at this point. The camper is now being sent, the comment has failed and
  // the attachment is synced, so only the attachment leaves the count, which gives 3.
  runTask(database.updatePendingCamperStatus(provider->pendingCampers().first()->localId,
                                             kPendingStatusSyncing));
  runTask(database.updatePendingCommentStatus(provider->pendingComments().first()->localId,
                                              kPendingStatusError, QStringLiteral("x")));
  runTask(database.updatePendingAttachmentStatus(provider->pendingAttachments().first()->localId,
                                                 kPendingStatusSynced));
  EXPECT_EQ(provider->pendingChangesCount(), 3);  // being sent and failed still count

  runTask(provider->addPendingEvent(nextEvent()));
  EXPECT_EQ(provider->pendingChangesCount(), 4);

  runTask(provider->deletePendingEvent(provider->pendingEvents().first()->localId));
  EXPECT_EQ(provider->pendingChangesCount(), 3);
  EXPECT_EQ(database.getPendingEvents().size(), 1);
  // Four additions, one more event and one deletion make 6; the three status updates through the
  // database added nothing.
  EXPECT_EQ(notifications, 6);
}

TEST_F(DataProviderTest, AFailingWriteReachesTheCallerAndChangesNothing) {
  auto provider = makeProvider();
  runTask(provider->addPendingCamper(nextCamper()));
  const int seen = notifications;
  // Makes the next write to the secure store fail. Queueing a camper stores its password there, so
  // the second addition throws, and neither the list nor the notification count may move.
  secure.failNext(FakeSecureStore::Op::write);
  EXPECT_THROW(runTask(provider->addPendingCamper(nextCamper())), SecureStoreError);
  EXPECT_EQ(provider->pendingCampers().size(), 1);
  EXPECT_EQ(notifications, seen);
  // The queued camper's password went to secure storage, not into the record.
  EXPECT_FALSE(provider->pendingCampers().first()->password);
  EXPECT_EQ(secure.values().value(
                PendingCamper::passwordStorageKey(provider->pendingCampers().first()->localId)),
            QStringLiteral("tajne heslo"));
}

TEST_F(DataProviderTest, LooksUpAndQueriesTheLoadedData) {
  runTask(
      database.saveCampers({camper(12, QStringLiteral("Eva")), camper(13, QStringLiteral("Jan"))}));
  // The events are chosen for their edges: 2 has no date, 4 lies in another year, and 3 has 13 as
  // its primary person but also lists 12.
  runTask(database.saveEvents({
      providerEvent(1, QStringLiteral("2025-07-01 10:00:00"), 12),
      providerEvent(2, std::nullopt, 12),
      providerEvent(3, QStringLiteral("2025-07-03 10:00:00"), 13, {13, 12}),
      providerEvent(4, QStringLiteral("2024-07-02 10:00:00"), 12),
      providerEvent(5, QStringLiteral("2025-07-02 10:00:00"), 13),
  }));
  auto summary = std::make_shared<SummaryData>();
  PersonSummary row;
  row.nPerson = 12;
  row.fPoints = QStringLiteral("7.5");
  summary->persons << row;
  runTask(database.saveSummary(summary));
  auto provider = makeProvider();

  EXPECT_EQ(provider->getCamperByUserId(QStringLiteral("12")), database.getCampers().first());
  // A missing id, letters, a fraction and an empty string must all give null instead of throwing
  // or matching a camper.
  for (const std::optional<QString>& notAnId :
       {std::optional<QString>(), std::optional(QStringLiteral("abc")),
        std::optional(QStringLiteral("1.5")), std::optional(QString())}) {
    EXPECT_EQ(provider->getCamperByUserId(notAnId), nullptr)
        << notAnId.value_or("none").toStdString();
  }
  EXPECT_EQ(provider->getCamper(99), nullptr);
  EXPECT_EQ(provider->getEvent(3)->personId, 13);
  EXPECT_EQ(provider->getEvent(6), nullptr);
  EXPECT_EQ(provider->getPersonSummaryByUserId(QStringLiteral("12"))->fPoints,
            QStringLiteral("7.5"));
  EXPECT_FALSE(provider->getPersonSummary(13));

  EXPECT_EQ(ids(provider->getEventsByYear(std::nullopt)), QList<qint64>({1, 2, 3, 4, 5}));
  // A year filter drops event 4 from 2024 and also event 2, which has no year to match.
  EXPECT_EQ(ids(provider->getEventsByYear(2025)), QList<qint64>({1, 3, 5}));
  EXPECT_EQ(ids(provider->getRecentEvents(2025)), QList<qint64>({3, 5, 1}));
  // Newest first, with the undated event after all dated ones: 3 July, 2 July and 1 July 2025,
  // then 2024, then event 2.
  EXPECT_EQ(ids(provider->getRecentEvents(std::nullopt)), QList<qint64>({3, 5, 1, 4, 2}));
  // Event 3 is included through its persons list, although its primary person is 13.
  EXPECT_EQ(ids(provider->getEventsForPerson(12)), QList<qint64>({1, 2, 3, 4}));
  EXPECT_EQ(ids(provider->getEventsForPerson(12, 2025)), QList<qint64>({1, 3}));

  // At most five recent events.
  RecordList<Event> many;
  for (int day = 1; day <= 7; ++day) {
    // The day is padded to two digits, so day 1 gives 2025-07-01 and id 101. Of the ids 101 to 107
    // the five newest are 107 down to 103.
    many << providerEvent(100 + day,
                          QStringLiteral("2025-07-%1 10:00:00").arg(day, 2, 10, QChar(u'0')));
  }
  runTask(database.saveEvents(many));
  runTask(provider->loadData());
  EXPECT_EQ(ids(provider->getRecentEvents(2025)), QList<qint64>({107, 106, 105, 104, 103}));
}

TEST_F(DataProviderTest, ClearAllDataEmptiesListsAndSummary) {
  runTask(database.saveCampers({camper(12, QStringLiteral("Eva"))}));
  auto provider = makeProvider();
  EXPECT_FALSE(provider->getPersonSummary(12));  // no summary pulled yet
  // A summary without rows is enough here: it makes summary() non-null, so that the clearing below
  // has something to remove.
  runTask(database.saveSummary(std::make_shared<SummaryData>()));
  runTask(provider->addPendingEvent(nextEvent()));
  runTask(provider->loadData());
  ASSERT_TRUE(provider->summary());
  const int seen = notifications;

  runTask(provider->clearAllData());
  EXPECT_EQ(notifications, seen + 1);
  EXPECT_TRUE(provider->campers().isEmpty());
  EXPECT_TRUE(provider->pendingEvents().isEmpty());
  EXPECT_FALSE(provider->summary());
  EXPECT_FALSE(provider->getPersonSummary(12));
  EXPECT_EQ(provider->pendingChangesCount(), 0);
  EXPECT_TRUE(database.getCampers().isEmpty());
}

// Two owners on one device: what each queues is stamped as theirs, each sees only their own, and
// discarding one owner's changes leaves the other's, with its camper's password.
TEST_F(DataProviderTest, EachOwnerSeesCountsAndLosesOnlyTheirOwnQueuedItems) {
  const DataOwner jana{QStringLiteral("https://x.test"), QStringLiteral("7")};
  const DataOwner petr{QStringLiteral("https://x.test"), QStringLiteral("8")};
  auto provider = makeProvider();
  // The first owner is the one signed in, the second the stored last owner, to whom unstamped
  // records are counted.
  DataOwners now{jana, jana};
  // The provider reads the variable by reference, so assigning to it switches the account. The
  // pending lists follow after reloadPending().
  provider->setOwners([&now] { return now; });
  // Queued before owners were kept: the stored last owner's (jana's while her switch is open).
  auto legacy = nextEvent();
  runTask(database.savePendingEvent(legacy));
  runTask(provider->addPendingEvent(nextEvent()));
  runTask(provider->addPendingCamper(nextCamper()));
  // petr signs in; the switch is unanswered, so the unstamped event is still jana's.
  now = DataOwners{petr, jana};
  provider->reloadPending();
  EXPECT_TRUE(provider->pendingEvents().isEmpty());
  EXPECT_TRUE(provider->pendingCampers().isEmpty());
  auto petrsCamper = nextCamper();
  runTask(provider->addPendingEvent(nextEvent()));
  runTask(provider->addPendingCamper(petrsCamper));
  runTask(provider->addPendingComment(nextComment()));
  ASSERT_EQ(provider->pendingEvents().size(), 1);
  EXPECT_EQ(provider->pendingEvents().front()->ownerUserId, u"8");
  EXPECT_EQ(provider->pendingComments().size(), 1);
  // Jana's three are the unstamped event, her stamped event and her camper. Petr's event, camper
  // and comment bring the count without an owner to 6, although the lists show only his.
  EXPECT_EQ(provider->pendingChangesCount(jana), 3);
  EXPECT_EQ(provider->pendingChangesCount(), 6);
  // Neither owner has queued an attachment, so there are no files to name.
  EXPECT_EQ(provider->pendingFilesOf(jana), QStringList());

  runTask(provider->clearAllData(jana));
  EXPECT_EQ(provider->pendingChangesCount(jana), 0);
  EXPECT_EQ(provider->pendingChangesCount(), 3);
  EXPECT_EQ(provider->pendingEvents().size(), 1);
  EXPECT_EQ(provider->pendingComments().size(), 1);
  ASSERT_EQ(provider->pendingCampers().size(), 1);
  EXPECT_EQ(runTask(database.getPendingCamperPassword(petrsCamper->localId)),
            std::optional<QString>(QStringLiteral("tajne heslo")));
  // Two camper passwords were stored, one per owner, so one entry left means that clearing jana's
  // items removed hers and kept petr's.
  EXPECT_EQ(secure.values().size(), 1) << "jana's camper's password went with it";
}

TEST(DataProviderWithoutBoxes, LoadsEmptyInsteadOfFailing) {
  // Boxes are shared by the whole process, so a database that was never initialised would still
  // find those opened by another test, and the check would mean nothing.
  if (qorm::Qorm().isBoxOpen(DatabaseService::kCampersBox)) {
    GTEST_SKIP() << "the boxes of an earlier test in this process are open";
  }
  DatabaseService notOpened;
  DataProvider provider(&notOpened);
  EXPECT_TRUE(provider.campers().isEmpty());
  EXPECT_FALSE(provider.summary());
  EXPECT_NO_THROW(runTask(provider.loadData()));
  // Reading without boxes gives empty lists, but a write must throw, so that the caller learns the
  // change was not queued.
  EXPECT_THROW(runTask(provider.addPendingEvent(createPendingEvent({}, {}, 1))), std::exception);
}

}  // namespace
