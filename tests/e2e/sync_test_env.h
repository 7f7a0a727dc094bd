/*
 * Fixture base for tests that queue records locally, run a whole sync and then look at what the
 * server received. SetUp() seeds the server, opens the database and signs in before it builds the
 * services, which borrow raw pointers to the API service, to the database and to each other. The
 * queue helpers put unsent records into the same database that runSync() works from, while
 * serverEvent() puts data straight into the server's store. requestLines() then tells which calls
 * a run made.
 */
#pragma once
// A signed-in leader against the stand-in server with the local database open and the sync run's
// services built as the application builds them. The stand-in holds the diary of seedDiary().

#include <QDir>
#include <QFile>
#include <chrono>
#include <memory>

#include "e2e/auth_test_env.h"
#include "models/qorm_for_qt.h"
#include "services/arcade/arcade_score_service.h"
#include "services/diagnostics/error_report_service.h"
#include "services/diary/pending_changes_service.h"
#include "services/stopwatch/stopwatch_service.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"
#include "services/sync/qr_scan_sync_service.h"
#include "services/sync/sync_service.h"
#include "support/test_home.h"

namespace sync_test {

inline constexpr qint64 kEva = 20;
inline constexpr qint64 kJan = 21;

class SyncTestEnv : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    AuthTestEnv::SetUp();
    seedDiary();
    testing_support::runTask(database.init());
    signIn(auth_test::kLeader);
    // A fatal assertion inside signIn() only leaves signIn() itself, so it has to be asked for
    // here. On that path the service pointers below stay null.
    if (HasFatalFailure()) return;
    arcade = std::make_unique<ArcadeScoreService>(api.get(), &database);
    stopwatch = std::make_unique<StopwatchService>(api.get(), &database);
    // The callback holds a bare AuthService pointer and reads the user id at each call, so the
    // error report service must not outlive auth.
    AuthService* tokens = auth.get();
    errorReports = std::make_unique<ErrorReportService>(api.get(), &database, &device,
                                                        [tokens] { return tokens->getUserId(); });
    sync = std::make_unique<SyncService>(api.get(), &database, arcade.get(), stopwatch.get(),
                                         errorReports.get(),
                                         std::make_shared<QrScanSyncService>(api.get()));
    // Forgets what the setup itself requested, so that requestLines() starts out empty in each
    // test.
    server.clearRequests();
  }

  // Takes things down against the order of building: sync uses the error reports, and those use
  // what the base class set up, so both go before the base TearDown().
  void TearDown() override {
    sync.reset();
    errorReports.reset();
    AuthTestEnv::TearDown();
  }

  // Short client time-outs: a request the server leaves unanswered fails fast.
  void shortTimeouts(std::chrono::milliseconds limit) {
    // Applies to every request from this call on, not just the next one; limit is captured by
    // value because the interceptor outlives this call.
    api->client().addRequestInterceptor(
        [limit](http::RequestOptions& options) -> QCoro::Task<void> {
          options.connectTimeout = limit;
          options.receiveTimeout = limit;
          options.sendTimeout = limit;
          co_return;
        });
  }

  // Blocks until the run ends, so the step callback may write through the caller's pointer. Step
  // names are appended to the list, which is not cleared first.
  SyncResult runSync(std::optional<int> year = std::nullopt, QStringList* steps = nullptr) {
    SyncService::StepCallback onStep;
    if (steps) onStep = [steps](const QString& step) { *steps << step; };
    return testing_support::runTask(sync->syncAll(year, onStep), std::chrono::seconds(120));
  }

  // Local ids differ even when the clock does not move on between two records.
  QString nextId(const char* prefix = "") {
    return QString::fromLatin1(prefix) + QString::number(1'700'000'000'000LL + ++_ids);
  }

  // The helpers set the local id before saving and return the very object they saved, so a test
  // can look its record up by localId afterwards.
  std::shared_ptr<PendingEvent> queueEvent(const QString& note, QList<qint64> persons,
                                           double points = 1.5, int status = 0) {
    auto record = std::make_shared<PendingEvent>();
    record->localId = nextId();
    record->personIds = persons;
    record->note = note;
    record->points = points;
    record->createdAt = QDateTime::currentDateTime();
    record->statusIndex = status;
    testing_support::runTask(database.savePendingEvent(record));
    return record;
  }

  std::shared_ptr<PendingCamper> queueCamper(const QString& name) {
    PendingCamperInput input;
    input.name = name;
    input.surname = QStringLiteral("Nový");
    input.groupId = 1;
    auto record = createPendingCamper(input);
    record->localId = nextId();
    testing_support::runTask(database.savePendingCamper(record));
    return record;
  }

  std::shared_ptr<PendingComment> queueComment(qint64 eventId, const QString& text) {
    auto record = createPendingComment(eventId, text);
    record->localId = nextId();
    testing_support::runTask(database.savePendingComment(record));
    return record;
  }

  std::shared_ptr<PendingComment> queueSound(qint64 eventId, const QString& soundId) {
    auto record = std::make_shared<PendingComment>(
        PendingComment::createPendingSoundComment(eventId, soundId));
    record->localId = nextId("sound_");
    testing_support::runTask(database.savePendingComment(record));
    return record;
  }

  std::shared_ptr<PendingComment> queueAudio(qint64 eventId, const QString& fileName) {
    const QString path = writeFile(fileName, 64);
    auto record = createPendingAudioComment(path, 1200, eventId);
    record->localId = nextId("audio_");
    // Must follow the localId line, as it copies that value: both ids read, for example,
    // audio_1700000000001.
    record->clientId = record->localId;
    record->mimeType = QStringLiteral("audio/mp4");
    testing_support::runTask(database.savePendingComment(record));
    return record;
  }

  std::shared_ptr<PendingAttachment> queuePhoto(qint64 eventId, const QString& fileName) {
    const QString source = writeFile(fileName, 256);
    auto record = testing_support::runTask(
        createPendingAttachment(testing_support::testHome(), eventId, fileName, false, source));
    // The file name becomes part of the id, as in 1700000000001_photo.jpg for a first record.
    record->localId = nextId() + QStringLiteral("_") + fileName;
    testing_support::runTask(database.savePendingAttachment(record));
    return record;
  }

  void queueScan(qint64 game, const QString& code) {
    auto scan = createPendingQrScan(code, game, 49.5, 16.25);
    // Goes directly to the box instead of through a save method of the database service, so it
    // needs the database already opened by SetUp().
    openedBox<PendingQrScan>(DatabaseService::kPendingQrScansBox)->add(scan);
  }

  // An existing file of that name is overwritten. A failed open is recorded but does not stop the
  // test, and the file is closed on return, so callers can read it whole.
  QString writeFile(const QString& name, qint64 size) {
    const QString path = QDir(testing_support::testHome()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    return path;
  }

  // An event on the server, made by the leader.
  qint64 serverEvent(const char* note, qint64 person = kEva) {
    devserver::DevEvent event;
    event.persons << devserver::DevEventPerson{person, true, std::nullopt};
    event.note = QString::fromUtf8(note);
    event.points = 2;
    event.timeUtc = QDateTime::currentDateTimeUtc();
    event.originatorId = auth_test::kLeader.id;
    event.originatorName = QStringLiteral("Jana Horká");
    // Stored without an HTTP request, so it leaves no line in requestLines(); the returned id is
    // the one the store holds.
    return server.store().diary().putEvent(std::move(event)).id;
  }

  // "METHOD path" of every request received since the fixture was set up, sign-in excluded.
  QStringList requestLines() const {
    QStringList lines;
    for (const devserver::RecordedRequest& request : server.requests()) {
      // This also drops any token calls made later, during a sync.
      if (request.path.startsWith(QLatin1String("/auth/"))) continue;
      lines << request.method + u' ' + request.path;
    }
    return lines;
  }

  // Declared before the services, so it is destroyed after them; they keep its address.
  DatabaseService database;
  std::unique_ptr<ArcadeScoreService> arcade;
  std::unique_ptr<StopwatchService> stopwatch;
  std::unique_ptr<ErrorReportService> errorReports;
  std::unique_ptr<SyncService> sync;

 private:
  // One counter for all kinds of record, so ids differ between kinds too.
  qint64 _ids = 0;
};

}  // namespace sync_test
