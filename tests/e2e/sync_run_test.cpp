// One sync run end to end: the queues sent in their order against the stand-in server, items
// marked and removed or left with their error, offline and server failures, and the pulls.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "e2e/sync_test_env.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/summary.h"
#include "models/qorm_for_qt.h"
#include "support/wait_until.h"
#include "utils/clock.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Runs SyncService against the test server and judges each run from three sides: the result it
// returns, the requests the server recorded, and what is left in the database. A test fills the
// queues or the server's diary first, starts a run, and often starts a second one to see what the
// first left behind. Failures come from scripted answers, a stopped server, deleted files, or
// handlers on the server's signals that act in the middle of a run. The request log goes on across
// runs, so a test that counts the second run alone clears it in between.
class SyncRunTest : public sync_test::SyncTestEnv {};

// Drops the requests to the error endpoint, so that a comparison of the order sees just the queues
// and the pulls. The list is taken by value and the caller's own stays whole.
QStringList withoutErrorReports(QStringList lines) {
  lines.removeIf(
      [](const QString& line) { return line.endsWith(QLatin1String("/api/v2/errors")); });
  return lines;
}

TEST_F(SyncRunTest, SendsEveryQueueInOrderThenPullsWithItsProgressTexts) {
  // The event has to be on the server before the run, because the comments, the recording and the
  // photo are posted under its id.
  const qint64 event = serverEvent("Na serveru");
  queueEvent(QStringLiteral("Úklid"), {sync_test::kEva});
  queueCamper(QStringLiteral("Ota"));
  queueComment(event, QStringLiteral("Pěkné"));
  queueAudio(event, QStringLiteral("hlas.m4a"));
  queueSound(event, QStringLiteral("tada"));
  queuePhoto(event, QStringLiteral("foto.jpg"));
  queueScan(5, QStringLiteral("CP-1"));

  QStringList steps;
  const SyncResult result = runSync(2026, &steps);

  EXPECT_EQ(result.status, SyncStatus::success) << result.message.value_or(QString()).toStdString();
  EXPECT_FALSE(result.isOffline);
  EXPECT_EQ(
      steps,
      (QStringList{QStringLiteral("Odesílání čekajících změn…"), QStringLiteral("Načítání skupin…"),
                   QStringLiteral("Načítání táborniků…"), QStringLiteral("Načítání statistik…"),
                   QStringLiteral("Načítání událostí…")}));
  const QString comments = QStringLiteral("POST /api/v2/event/%1/comments").arg(event);
  // Text, audio and sound comments share one queue and go out in the order they were queued. Audio
  // has a path of its own while a sound goes to the same path as a text, so the comments path
  // appears on both sides of the audio one.
  EXPECT_EQ(withoutErrorReports(requestLines()),
            (QStringList{QStringLiteral("POST /api/v2/event"), QStringLiteral("POST /data/camper"),
                         comments, QStringLiteral("POST /api/v2/event/%1/audio").arg(event),
                         comments, QStringLiteral("POST /data/attachments/%1").arg(event),
                         QStringLiteral("POST /api/v2/qr/sync"), QStringLiteral("GET /data/groups"),
                         QStringLiteral("GET /data/camper/"), QStringLiteral("GET /data/summary"),
                         QStringLiteral("GET /api/v2/event")}));
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_TRUE(database.getPendingCampers().isEmpty());
  EXPECT_TRUE(database.getPendingComments().isEmpty());
  EXPECT_TRUE(database.getPendingAttachments().isEmpty());
  EXPECT_TRUE(openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->keys().empty());
  EXPECT_EQ(database.getGroups().size(), 2);
  EXPECT_EQ(database.getCampers().size(), 5);  // the queued camper now exists on the server
  // One event was on the server already and the other was pushed by this run. Both come back
  // because the pulls follow the pushes.
  EXPECT_EQ(database.getEvents().size(), 2);
  EXPECT_NE(database.getSummary(), nullptr);
  // The summary is asked for the year given; the events pull asks for no year.
  for (const auto& request : server.requests()) {
    if (request.path == QLatin1String("/data/summary")) {
      EXPECT_TRUE(request.query.contains("2026"));
    }
    // Pushed events are posted to this same path, so the method has to be tested as well.
    if (request.path == QLatin1String("/api/v2/event") && request.method == QLatin1String("GET")) {
      EXPECT_FALSE(request.query.contains(QLatin1String("nYear")));
    }
  }
}

TEST_F(SyncRunTest, AFailedItemKeepsItsErrorAndTheNextItemIsStillSent) {
  // The server refuses an event for person 999 with HTTP 400. The event starts in the error state,
  // as an earlier run would have left it, which must not keep it from being sent.
  const auto bad = queueEvent(QStringLiteral("Nikdo"), {999}, 1, kPendingStatusError);
  const auto good = queueEvent(QStringLiteral("Eva"), {sync_test::kEva});
  const auto gone = queueAudio(1, QStringLiteral("pryc.m4a"));
  // The queue entry outlives its recording here, so the item fails for want of its file and not
  // through an answer of the server.
  QFile::remove(*gone->audioFilePath);
  auto noSound = queueSound(1, QStringLiteral("x"));
  noSound->soundId.reset();
  // The changed record is saved again because the run works from what the database holds.
  runTask(database.savePendingComment(noSound));

  runSync();

  const RecordList<PendingEvent> events = database.getPendingEvents();
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]->localId, bad->localId);
  EXPECT_EQ(events[0]->statusIndex, kPendingStatusError);
  EXPECT_TRUE(events[0]->errorMessage.value_or(QString()).contains(QStringLiteral("HTTP 400")))
      << events[0]->errorMessage.value_or(QString()).toStdString();
  // One refused and one accepted: the refusal did not stop the queue, and the refused event was
  // not tried twice within the run.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 2);

  QMap<QString, QString> errors;
  // The errors are keyed by local id, so the checks below do not depend on the order in which the
  // comments are stored.
  for (const auto& comment : database.getPendingComments()) {
    EXPECT_EQ(comment->statusIndex, kPendingStatusError);
    errors[comment->localId] = comment->errorMessage.value_or(QString());
  }
  EXPECT_EQ(errors.value(gone->localId),
            QStringLiteral("Bad state: Soubor hlasove zpravy uz neni v ulozisti"));
  EXPECT_EQ(errors.value(noSound->localId),
            QStringLiteral("Bad state: Sound comment is missing soundId"));

  // The item in error is tried again by the next run.
  server.clearRequests();
  // The good event left the queue in the first run, so the one request expected here is the
  // refused event again.
  runSync();
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 1);
}

TEST_F(SyncRunTest, OfflineAndServerFailuresEndTheRunAndOnlyServerFailuresAreReported) {
  server.scriptNext(devserver::Method::Get, QStringLiteral("/data/groups"),
                    {500, R"({"error":"down"})"});
  const SyncResult serverError = runSync();
  EXPECT_EQ(serverError.status, SyncStatus::error);
  EXPECT_FALSE(serverError.isOffline);
  EXPECT_TRUE(serverError.message.value_or(QString()).contains(QStringLiteral("500")));
  // The campers are pulled after the groups, so no request for them shows that the run stopped at
  // the first failed pull.
  EXPECT_EQ(server.countRequests(QStringLiteral("GET"), QStringLiteral("/data/camper/")), 0);
  int syncReports = 0;
  for (const auto& request : server.requests()) {
    // The context "sync" marks a failure of the run as a whole; single items report under contexts
    // of their own, such as "sync-pending-attachment". The body is tested first because json() can
    // come back empty.
    if (request.path == QLatin1String("/api/v2/errors") && request.json() &&
        (*request.json())["sContext"] == "sync")
      ++syncReports;
  }
  EXPECT_EQ(syncReports, 1);

  // With the server gone a request can end only by failing, and the short limits keep that wait
  // brief.
  shortTimeouts(500ms);
  server.stop();
  queueEvent(QStringLiteral("Offline"), {sync_test::kEva});
  const SyncResult offline = runSync();
  EXPECT_EQ(offline.status, SyncStatus::error);
  EXPECT_TRUE(offline.isOffline);
  // The event stays queued with its reason; no report is queued for being offline.
  ASSERT_EQ(database.getPendingEvents().size(), 1);
  EXPECT_EQ(database.getPendingEvents()[0]->statusIndex, kPendingStatusError);
  EXPECT_TRUE(database.getPendingErrorReports().isEmpty());
}

TEST_F(SyncRunTest, PullsFullThenIncrementallyWithDeletionsAndAWatermarkFromBeforeThePages) {
  const qint64 kept = serverEvent("Zůstane");
  const qint64 removed = serverEvent("Smaže se");
  const QDateTime start = QDateTime::currentDateTime();
  FixedClock clock(start);
  Clock::install(&clock);
  runSync();
  EXPECT_EQ(database.getEvents().size(), 2);
  // The watermark is the server's time of the first page (its "Date", to the second), whatever
  // the device clock says then or later.
  const std::optional<QDateTime> watermark = database.getLastSync(QStringLiteral("events"));
  ASSERT_TRUE(watermark);
  // The server's time has whole seconds, so it can lie up to a second before the start: a pull
  // begun at 12:00:00.900 and answered at once gets 12:00:00.
  EXPECT_LE(start.addSecs(-1), *watermark);
  EXPECT_LE(*watermark, QDateTime::currentDateTime());

  // Changed on the server just after the watermark (while the first pull was under way), one
  // deleted and one new.
  server.store().diary().event(kept)->modifiedUtc = start.toUTC().addMSecs(1);
  server.store().diary().event(kept)->note = QStringLiteral("Změněno");
  ASSERT_TRUE(server.store().diary().deleteEvent(removed));
  const qint64 added = serverEvent("Nová");
  // Five minutes pass on the device clock alone. The time asked for below must still come from the
  // stored watermark, not from this clock.
  clock.advanceMs(5 * 60 * 1000);
  server.clearRequests();
  runSync();
  Clock::install(nullptr);

  QString since;
  for (const auto& request : server.requests()) {
    if (request.path == QLatin1String("/api/v2/event") && request.method == QLatin1String("GET"))
      since = QUrlQuery(request.query)
                  .queryItemValue(QStringLiteral("modifiedSince"), QUrl::FullyDecoded);
  }
  // The second pull asks from the stored watermark less the overlap, so an event that changed
  // while the first pull was reading its pages is asked for again. An event that comes twice
  // replaces its stored copy, as the map below has one entry per id.
  EXPECT_EQ(since, json::toUtcIso(watermark->addMSecs(-SyncService::kEventsPullOverlap.count())));
  EXPECT_TRUE(since.endsWith(u'Z'));
  QMap<qint64, QString> notes;
  for (const auto& event : database.getEvents())
    notes[event->nId] = event->sNote.value_or(QString());
  // Three results in one comparison: the changed event has its new note, the new one was added,
  // and the one deleted on the server is gone from the device.
  EXPECT_EQ(notes, (QMap<qint64, QString>{{kept, QStringLiteral("Změněno")},
                                          {added, QStringLiteral("Nová")}}));
}

// The same leader, under the same id, on a second stand-in server: the first server's watermark
// is not asked there, and the first server's events do not stay beside the second's, also when the
// second has none.
TEST_F(SyncRunTest, AnotherServerIsPulledInFullWhateverTheFirstServersWatermark) {
  devserver::DevServer other;
  ASSERT_TRUE(other.start());
  devserver::DevUser leader;
  // Id, name and password are the same as on the first server, so signIn works with the same
  // credentials on both and the account gives no hint that the server has changed.
  leader.id = auth_test::kLeader.id;
  leader.username = QString::fromLatin1(auth_test::kLeader.username);
  leader.groupId = 3;
  leader.groupName = QStringLiteral("Vedoucí");
  other.store().addUser(leader, QString::fromUtf8(auth_test::kLeader.password), 100);

  struct Case {
    const char* what;
    bool otherHasAnEvent;
  };
  // In this order: the event put on the other server stays there.
  const Case cases[] = {{"the other server has none", false},
                        {"the other server has one event", true}};
  serverEvent("První A");
  serverEvent("První B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case goes back to the first server, so that two stored events and a watermark are there
    // again before the switch. The two assertions after the run make sure of it.
    api->changeServer(server.url().toString());
    signIn(auth_test::kLeader);
    runSync();
    ASSERT_EQ(database.getEvents().size(), 2);
    ASSERT_TRUE(database.getLastSync(QStringLiteral("events")));

    QStringList expected;
    if (c.otherHasAnEvent) {
      devserver::DevEvent event;
      event.persons << devserver::DevEventPerson{sync_test::kEva, true, std::nullopt};
      event.note = QStringLiteral("Druhý");
      event.points = 1;
      event.timeUtc = QDateTime::currentDateTimeUtc();
      event.originatorId = auth_test::kLeader.id;
      other.store().diary().putEvent(std::move(event));
      expected << QStringLiteral("Druhý");
    }
    api->changeServer(other.url().toString());
    signIn(auth_test::kLeader);
    other.clearRequests();
    runSync();

    bool asked = false;
    for (const auto& request : other.requests()) {
      if (request.path != QLatin1String("/api/v2/event") || request.method != QLatin1String("GET"))
        continue;
      asked = true;
      EXPECT_FALSE(QUrlQuery(request.query).hasQueryItem(QStringLiteral("modifiedSince")));
    }
    // Without this a run that skipped the events pull would pass, since the loop would have had
    // nothing to look at.
    EXPECT_TRUE(asked);
    QStringList notes;
    for (const auto& event : database.getEvents()) notes << event->sNote.value_or(QString());
    // In the first case the list is empty: the two events of the first server must go even though
    // the pull brings nothing to put in their place. In the second it holds the one event of the
    // other server.
    EXPECT_EQ(notes, expected);
  }
}

TEST_F(SyncRunTest, AnIncrementalPullWithoutChangesWritesNothing) {
  serverEvent("Jedna");
  runSync();
  const auto before = database.getLastSync(QStringLiteral("events"));
  ASSERT_TRUE(before);
  runSync();
  // A pull that brings no change leaves the watermark where it was, so the next one asks from the
  // same moment again.
  EXPECT_EQ(database.getLastSync(QStringLiteral("events")), before);
  EXPECT_EQ(database.getEvents().size(), 1);
}

TEST_F(SyncRunTest, ItemsLeftSyncingByAnInterruptedRunAreSentAgain) {
  // A run marks an event as syncing while it is being sent, so one that was cut short leaves this
  // mark behind. The next run has to take such an event as still waiting, or it would stay in the
  // queue for good.
  queueEvent(QStringLiteral("Přerušeno"), {sync_test::kEva}, 1, kPendingStatusSyncing);
  runSync();
  EXPECT_TRUE(database.getPendingEvents().isEmpty());
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 1);
}

// Each sent event leaves the queue together with the next one's mark: a refused answer amid the
// queue keeps exactly that event, with its error, and the events around it are gone, the last one
// too.
TEST_F(SyncRunTest, ARefusedEventAmidTheQueueIsTheOnlyOneLeft) {
  queueEvent(QStringLiteral("První"), {sync_test::kEva});
  const auto refused = queueEvent(QStringLiteral("Nikdo"), {999});
  queueEvent(QStringLiteral("Třetí"), {sync_test::kEva});
  queueEvent(QStringLiteral("Poslední"), {sync_test::kEva});

  // A refused item is a failure of that item and not of the run, so the result is still a success.
  EXPECT_EQ(runSync().status, SyncStatus::success);

  const RecordList<PendingEvent> events = database.getPendingEvents();
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]->localId, refused->localId);
  EXPECT_EQ(events[0]->statusIndex, kPendingStatusError);
  EXPECT_TRUE(events[0]->errorMessage.value_or(QString()).contains(QStringLiteral("HTTP 400")));
  // Four requests for four events: the refusal neither stopped the queue nor had anything sent
  // again.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 4);
}

// The service goes (its window closes) while the server answers the second of three events: the
// answered events leave the queue, the third stays as it was, and nothing is sent twice.
TEST_F(SyncRunTest, AServiceClosedWhileAnEventIsAnsweredLosesAndRepeatsNothing) {
  queueEvent(QStringLiteral("Jedna"), {sync_test::kEva});
  queueEvent(QStringLiteral("Dva"), {sync_test::kEva});
  const auto third = queueEvent(QStringLiteral("Tri"), {sync_test::kEva});
  int answered = 0;
  QObject::connect(&server, &devserver::DevServer::answered,
                   [&](const QString& method, const QString& path, int) {
                     // The hold is set once the first event has been answered, so the first goes
                     // through and the second is the one kept waiting.
                     if (method == QLatin1String("POST") &&
                         path == QLatin1String("/api/v2/event") && ++answered == 1)
                       server.holdAnswers(QStringLiteral("/api/v2/event"));
                   });
  // The task is kept here and not awaited yet, so that the test can act while the run is
  // suspended.
  QCoro::Task<SyncResult> run = sync->syncAll();
  ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
  // The service is destroyed while its run waits for the held answer. The task belongs to the test
  // and lives on, so the rest of the run has to end without the service, and does so with an error
  // and not by hanging.
  sync.reset();
  server.releaseHeld();
  EXPECT_EQ(runTask(std::move(run), 30s).status, SyncStatus::error);

  const RecordList<PendingEvent> events = database.getPendingEvents();
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0]->localId, third->localId);
  // In a full run the removal of a sent event also marks the next one as syncing. Here the second
  // event is removed without that mark on the third, which was never sent.
  EXPECT_EQ(events[0]->statusIndex, kPendingStatusPending);
  // Counts by the note in the body, because the path is the same for the three events. The notes
  // are plain ASCII, so their bytes are the same in JSON whether or not other letters are escaped.
  const auto sent = [this](const char* note) {
    int count = 0;
    for (const devserver::RecordedRequest& request : server.requests()) {
      if (request.method == QLatin1String("POST") &&
          request.path == QLatin1String("/api/v2/event") && request.body.contains(note))
        ++count;
    }
    return count;
  };
  EXPECT_EQ(sent("Jedna"), 1);
  EXPECT_EQ(sent("Dva"), 1);
  EXPECT_EQ(sent("Tri"), 0);
}

TEST_F(SyncRunTest, AnItemDiscardedDuringTheRunIsNotSent) {
  queueEvent(QStringLiteral("První"), {sync_test::kEva});
  const auto discarded = queueEvent(QStringLiteral("Zahozená"), {sync_test::kEva});
  const auto comment = queueComment(1, QStringLiteral("Zahozený"));
  bool done = false;
  QObject::connect(
      &server, &devserver::DevServer::requestArrived,
      [&](const QString& method, const QString& path) {
        if (done || method != QLatin1String("POST") || path != QLatin1String("/api/v2/event"))
          return;
        // Set before the deletes, because runTask waits for them and another request may arrive
        // meanwhile.
        done = true;
        // The user discards while the first send waits for its answer.
        runTask(database.deletePendingEvent(discarded->localId));
        runTask(database.deletePendingComment(comment->localId));
      });
  runSync();
  // Both items were in the queue when the run began, so it must look again before it sends each
  // one; a list read once at the start would send them too.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event")), 1);
  EXPECT_EQ(
      server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/event/1/comments")), 0);
}

TEST_F(SyncRunTest, AnAttachmentTheServerHasIsNotSentAgainWhenItsCopyCannotBeDeleted) {
  const qint64 event = serverEvent("Na serveru");
  const QString copy = queuePhoto(event, QStringLiteral("foto.jpg"))->filePath;
  // Once the upload has arrived, the copy turns into a folder, which no file delete removes.
  QObject::connect(&server, &devserver::DevServer::requestArrived, &server,
                   [copy](const QString& method, const QString& path) {
                     if (method != QLatin1String("POST") ||
                         !path.startsWith(QLatin1String("/data/attachments/")))
                       return;
                     QFile::remove(copy);
                     // The inner folder keeps the outer one from being empty, so a plain removal
                     // of the directory fails as well.
                     QDir().mkpath(copy + QStringLiteral("/inner"));
                   });
  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_TRUE(database.getPendingAttachments().isEmpty()) << "the server has it";
  // A second run would send the photo again if the failed delete had left its entry in the queue.
  runSync();
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"),
                                 QStringLiteral("/data/attachments/%1").arg(event)),
            1);
  QDir(copy).removeRecursively();
}

// Every attachment that fails to upload is reported once, as a caught, not fatal failure of the
// attachment queue, whether the server refused it or its copy was gone; a sent one is not.
TEST_F(SyncRunTest, EachFailedAttachmentIsReportedAsACaughtAttachmentFailure) {
  ErrorReporter::setService(errorReports.get());
  // A shared_ptr calls its deleter even for a null pointer, which a unique_ptr does not. This one
  // holds nothing and serves as a scope guard: the reporter lets go of the service also when an
  // assertion ends the test early.
  const std::shared_ptr<void> unset(nullptr, [](void*) { ErrorReporter::setService(nullptr); });
  const qint64 event = serverEvent("Na serveru");
  const auto gone = queuePhoto(event, QStringLiteral("pryc.jpg"));
  QFile::remove(gone->filePath);
  queuePhoto(event, QStringLiteral("odmitnuto.jpg"));
  queuePhoto(event, QStringLiteral("dobre.jpg"));
  // The scripted answer serves one request. The first photo has lost its copy and sends nothing,
  // so the 500 falls on the second photo and the third is accepted.
  server.scriptNext(devserver::Method::Post, QStringLiteral("/data/attachments/%1").arg(event),
                    {500, R"({"error":"disk full"})"});

  runSync();

  const auto attachmentReports = [this] {
    QList<Json> reports;
    for (const auto& request : server.requests()) {
      if (request.path != QLatin1String("/api/v2/errors") || !request.json()) continue;
      if ((*request.json())["sContext"] == "sync-pending-attachment") reports << *request.json();
    }
    return reports;
  };
  // The reports travel on their own and may reach the server after the run has ended, so the test
  // waits for them.
  ASSERT_TRUE(testing_support::waitUntil([&] { return attachmentReports().size() >= 2; }));
  // Leaves time for an unwanted third report to arrive before the exact count is taken.
  QTest::qWait(50);
  const QList<Json> reports = attachmentReports();
  ASSERT_EQ(reports.size(), 2);
  for (const auto& attachment : database.getPendingAttachments())
    EXPECT_EQ(attachment->statusIndex, kPendingStatusError);
  EXPECT_EQ(database.getPendingAttachments().size(), 2) << "the good one was sent";
  QString reported;
  for (const Json& report : reports) {
    EXPECT_EQ(report["sType"], "caught");
    EXPECT_EQ(report["bFatal"], false);
    // The messages are joined, so the checks below hold in whatever order the two reports arrived.
    reported += QString::fromStdString(report["sMessage"].get<std::string>()) + u'|';
  }
  EXPECT_TRUE(reported.contains(QStringLiteral("pryc.jpg"))) << reported.toStdString();
  EXPECT_TRUE(reported.contains(QStringLiteral("500"))) << reported.toStdString();
}

TEST_F(SyncRunTest, AQueuedCamperWhosePasswordTheKeyringLostIsNotCreatedWithoutIt) {
  PendingCamperInput input;
  input.name = QStringLiteral("Ota");
  input.surname = QStringLiteral("Nový");
  input.groupId = 1;
  input.password = QStringLiteral("tajne-heslo");
  auto record = createPendingCamper(input);
  testing_support::runTask(database.savePendingCamper(record));
  // The password is kept in the secure store under a key made from the local id. Taking it out
  // there leaves the camper in the queue with no password to send.
  secure.values().remove(PendingCamper::passwordStorageKey(record->localId));

  EXPECT_EQ(runSync().status, SyncStatus::success);
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/data/camper")), 0);
  // The camper stays in the queue with an error and is not dropped, so what the user entered is
  // not lost.
  ASSERT_EQ(database.getPendingCampers().size(), 1);
  EXPECT_EQ(database.getPendingCampers()[0]->statusIndex, kPendingStatusError);
}

TEST_F(SyncRunTest, AScanTheServerRefusesIsMarkedFailedAndTheOtherScansOfItsGameGoOn) {
  queueScan(5, QStringLiteral("CP-bad"));
  queueScan(5, QStringLiteral("CP-good"));
  queueScan(6, QStringLiteral("CP-other"));
  // The game's request, then the bad scan alone.
  server.scriptNext(devserver::Method::Post, QStringLiteral("/api/v2/qr/sync"),
                    {422, R"({"error":"Unknown checkpoint"})"}, 2);
  EXPECT_EQ(runSync().status, SyncStatus::success);

  auto box = openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox);
  ASSERT_EQ(box->keys().size(), 1u);
  const auto left = box->get(box->keys().front());
  EXPECT_EQ(left->sCode, QStringLiteral("CP-bad"));
  EXPECT_TRUE(left->errorMessage.has_value());
  server.clearRequests();
  runSync();
  // This differs from events, where one in error is tried again by the next run: a refused scan
  // stays stored with its message but is left out of later requests.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"), QStringLiteral("/api/v2/qr/sync")), 0)
      << "a refused scan is not sent again";
}

}  // namespace
