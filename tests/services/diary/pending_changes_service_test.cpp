/*
 * Checks the life of changes made offline, from building the record to queuing and uploading its
 * file. The factory tests run on a clock that moves at every reading, which reveals how often a
 * factory reads it. The attachment tests use a fixed clock and a real database, and follow a
 * picked file into the queue folder and its entry into the store, including what has to remain or
 * vanish when a step fails. The last tests cover the choice of upload and the removal of the
 * queued copy.
 */
#include "services/diary/pending_changes_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "models/qorm_for_qt.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/diary/data_provider.h"
#include "services/storage/database_service.h"
#include "support/box_support.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "utils/clock.h"

using testing_support::runTask;

namespace pending_changes_service_test {

// Moves one millisecond on at every reading, so a second reading shows in the results.
class TickingClock : public Clock {
 public:
  explicit TickingClock(QDateTime start) : _next(std::move(start)) {}
  // Returns the current value and then steps on, so the first reading is exactly the start. The
  // field is mutable because now() is const.
  QDateTime now() const override {
    QDateTime current = _next;
    _next = _next.addMSecs(1);
    return current;
  }

 private:
  mutable QDateTime _next;
};

// The milliseconds are not zero, so a factory that cut them off would be noticed.
const QDateTime kQueueStart(QDate(2025, 7, 10), QTime(14, 30, 15, 123));
const QString kMs = QString::number(kQueueStart.toMSecsSinceEpoch());
const QString kMsPlus1 = QString::number(kQueueStart.toMSecsSinceEpoch() + 1);

class PendingFactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  void TearDown() override { Clock::install(nullptr); }

  TickingClock clock{kQueueStart};
};

// One clock reading has to serve both the id and createdAt. With a second reading one of them
// would be a millisecond later than kQueueStart and the comparison would fail.
TEST_F(PendingFactoriesTest, EventTrimsTheNoteReadsTheClockOnceAndRefusesNonFinitePoints) {
  const QList<qint64> campers{3, 5};
  // Only the ends are trimmed; the two spaces inside the note stay.
  auto event = createPendingEvent(QStringLiteral(" \n Hra  v lese\t\n"), campers, -2.5);
  EXPECT_EQ(event->localId, kMs);
  EXPECT_EQ(event->createdAt, kQueueStart);
  EXPECT_EQ(event->note, QStringLiteral("Hra  v lese"));
  EXPECT_EQ(event->personIds, campers);
  EXPECT_EQ(event->points, -2.5);
  EXPECT_EQ(event->status(), PendingEventStatus::pending);
  EXPECT_FALSE(event->errorMessage);
  // Creating the record does not store it; putting it into a box is a separate step.
  EXPECT_FALSE(event->isInBox());

  // NaN and both infinities are refused by throwing, so no record with such points comes into
  // being.
  for (double points :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(createPendingEvent(QStringLiteral("x"), campers, points), std::invalid_argument)
        << points;
  }
}

TEST_F(PendingFactoriesTest, CamperTrimsTextsAndKeepsThePasswordAsTyped) {
  PendingCamperInput input;
  input.email = QStringLiteral("  jan@example.org ");
  input.groupId = 4;
  input.name = QStringLiteral(" Jan ");
  // Text that is blank after trimming becomes nullopt, not an empty string; the null telephone
  // below ends up the same way.
  input.nickname = QStringLiteral("   ");
  // Zero is a real value here and must not be confused with an unset one, which is tried at the
  // end of the test.
  input.notify = 0;
  // A single space is kept as a password, since trimming would change what the user typed. Only a
  // completely empty one becomes nullopt.
  input.password = QStringLiteral(" ");
  input.surname = QStringLiteral("Novák\t");
  input.telephone = QString();
  auto camper = createPendingCamper(input);
  EXPECT_EQ(camper->localId, kMs);
  EXPECT_EQ(camper->createdAt, kQueueStart);
  EXPECT_EQ(camper->sName, QStringLiteral("Jan"));
  EXPECT_EQ(camper->sSurname, QStringLiteral("Novák"));
  EXPECT_EQ(camper->sNickname, std::nullopt);
  EXPECT_EQ(camper->sEmail, QStringLiteral("jan@example.org"));
  EXPECT_EQ(camper->sTel, std::nullopt);
  EXPECT_EQ(camper->nGroupId, 4);
  EXPECT_EQ(camper->nNotify, 0);
  EXPECT_EQ(camper->password, QStringLiteral(" "));

  input.password.clear();
  input.notify.reset();
  EXPECT_EQ(createPendingCamper(input)->password, std::nullopt);
  EXPECT_EQ(createPendingCamper(input)->nNotify, std::nullopt);
}

TEST_F(PendingFactoriesTest, CommentKindsHaveTheirLocalIdsAndFields) {
  auto text = createPendingComment(9, QStringLiteral(" hi "));
  EXPECT_EQ(text->localId, kMs);
  EXPECT_EQ(text->createdAt, kQueueStart);
  EXPECT_EQ(text->type, QStringLiteral("text"));
  // Unlike the note of an event, the text is not trimmed by this factory.
  EXPECT_EQ(text->text, QStringLiteral(" hi "));
  EXPECT_EQ(text->eventId, 9);

  auto audio = createPendingAudioComment(QStringLiteral("/tmp/rec.m4a"), 1500, 9);
  // The text comment took the first clock reading, so the audio comment gets the second, one
  // millisecond later. It reads the clock once: its createdAt carries that same millisecond.
  EXPECT_EQ(audio->localId, QStringLiteral("audio_") + kMsPlus1);
  EXPECT_EQ(audio->clientId, audio->localId);
  EXPECT_EQ(audio->createdAt, kQueueStart.addMSecs(1));
  EXPECT_EQ(audio->type, QStringLiteral("audio"));
  EXPECT_TRUE(audio->text.isEmpty());
  EXPECT_EQ(audio->audioFilePath, QStringLiteral("/tmp/rec.m4a"));
  EXPECT_EQ(audio->durationMs, 1500);
  EXPECT_EQ(audio->mimeType, QStringLiteral("audio/m4a"));

  // The sound comment reads the clock twice: the id and createdAt may differ.
  const PendingComment sound = PendingComment::createPendingSoundComment(9, QStringLiteral("s7"));
  // The third reading goes into the id and the fourth into createdAt, hence +2 here and +3 below.
  // An additional reading in any factory above would shift these numbers.
  EXPECT_EQ(sound.localId,
            QStringLiteral("sound_") + QString::number(kQueueStart.toMSecsSinceEpoch() + 2));
  EXPECT_EQ(sound.createdAt, kQueueStart.addMSecs(3));
  EXPECT_EQ(sound.type, QStringLiteral("sound"));
  EXPECT_EQ(sound.soundId, QStringLiteral("s7"));
}

TEST_F(PendingFactoriesTest, QrScanKeepsCodeAndPosition) {
  // The code keeps its spaces, and a latitude without a longitude is accepted as given.
  auto scan = createPendingQrScan(QStringLiteral(" CP-1 "), 12, 49.5, std::nullopt);
  EXPECT_EQ(scan->nId, 12);
  EXPECT_EQ(scan->sCode, QStringLiteral(" CP-1 "));
  EXPECT_EQ(scan->dtScannedAt, kQueueStart);
  EXPECT_EQ(scan->dtScannedAt.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(scan->fLat, 49.5);
  EXPECT_EQ(scan->fLng, std::nullopt);
}

// The position is the index of the status, and the attachment and camper statuses share one table.
// Reordering the values of either enum would therefore change what is shown.
TEST(PendingChangeStatusPresentation, OneEntryPerStatusAndNothingElse) {
  struct Row {
    int position;
    QColor color;
    PendingChangeStatusIcon icon;
    QString label;
  };
  // QColor ignores the alpha part of a plain RGB number, so these colours are fully opaque.
  const Row rows[] = {
      {0, QColor(0x9E9E9E), PendingChangeStatusIcon::schedule, QStringLiteral("Čeká na odeslání")},
      {1, QColor(0x2196F3), PendingChangeStatusIcon::cloudUpload, QStringLiteral("Odesílá se...")},
      {2, QColor(0x4CAF50), PendingChangeStatusIcon::cloudDone, QStringLiteral("Odesláno")},
      {3, QColor(0xF44336), PendingChangeStatusIcon::cloudOff, QStringLiteral("Chyba")},
  };
  for (const Row& row : rows) {
    const auto shown = pendingChangeStatusPresentation(row.position);
    EXPECT_EQ(shown.color, row.color) << row.position;
    EXPECT_EQ(shown.icon, row.icon) << row.position;
    EXPECT_EQ(shown.label, row.label) << row.position;
  }
  // The typed statuses must land on the same rows: synced on position 2 and error on position 3.
  EXPECT_EQ(pendingChangeStatusPresentation(PendingAttachmentStatus::synced).label,
            QStringLiteral("Odesláno"));
  EXPECT_EQ(pendingChangeStatusPresentation(PendingCamperStatus::error).icon,
            PendingChangeStatusIcon::cloudOff);
  // The two values just outside the valid range 0 to 3. The message has to name the refused
  // position.
  for (int position : {-1, 4}) {
    try {
      pendingChangeStatusPresentation(position);
      ADD_FAILURE() << position;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   QStringLiteral("Invalid argument (status): Unknown status index: %1")
                       .arg(position)
                       .toUtf8()
                       .constData());
    }
  }
}

// ---- The attachment queue ----

QString writeQueuedFile(const QString& path, const QByteArray& content) {
  // QFile does not create missing parent folders, so they are made first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // An ASSERT would return without a value, which a function returning a QString does not allow;
  // hence EXPECT.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so a comparison with real content fails instead
  // of stopping the test.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList queued(const QString& base) {
  // Hidden files are listed too, so a leftover whose name starts with a dot would also be noticed.
  return QDir(pendingAttachmentsFolder(base)).entryList(QDir::Files | QDir::Hidden);
}

// Fails only after the entry has been written, as when a save succeeds but a later step does not.
QCoro::Task<void> storeThenFail(DatabaseService* database,
                                std::shared_ptr<PendingAttachment> record) {
  co_await database->savePendingAttachment(std::move(record));
  throw std::runtime_error("list not reloaded");
}

QCoro::Task<void> failToStore(std::shared_ptr<PendingAttachment>) {
  throw std::runtime_error("box is full");
  // Never reached, but its presence makes this a coroutine. The exception is therefore delivered
  // when the task is awaited, the way a real store would fail.
  co_return;
}

// The pointer is copied into the coroutine's own frame, so the task does not depend on the lambda
// that started it. The counter itself has to outlive the task.
QCoro::Task<void> countStore(int* stored) {
  ++*stored;
  co_return;
}

// Closes every box of the process-wide store, so that a later test of the same process opens its
// own files and nothing is left for the store's teardown at exit.
using testing_support::closeAllBoxes;

class AttachmentQueueTest : public ::testing::Test {
 protected:
  // The clock and the secure store are installed before the database is initialised, so whatever
  // it reads from them comes from the test.
  void SetUp() override {
    Clock::install(&clock);
    SecureStore::install(&secure);
    runTask(database.init());
    base = QDir(testing_support::testHome()).filePath(QStringLiteral("docs/orvik"));
    source = writeQueuedFile(
        QDir(testing_support::testHome()).filePath(QStringLiteral("picked/IMG 1.jpg")),
        QByteArray("jpeg bytes"));
  }
  void TearDown() override {
    // The boxes are closed while the fake secure store and the clock are still installed, the
    // reverse of the order in SetUp.
    closeAllBoxes();
    SecureStore::install(nullptr);
    Clock::install(nullptr);
  }

  // Queues the shared source file for event 42 as a photo; only the store and the picked name
  // vary.
  PendingAttachmentQueueResult queue(PendingAttachmentStore store, const QString& fileName) {
    return runTask(
        queuePendingEventAttachment(std::move(store), base, 42, fileName, false, source));
  }

  // Stands still until a test moves it. Ids are built from the milliseconds, so two files of one
  // name collide unless the clock is advanced.
  FixedClock clock{kQueueStart};
  FakeSecureStore secure;
  DatabaseService database;
  QString base;
  QString source;
};

TEST_F(AttachmentQueueTest, CopiesIntoTheQueueFolderAndStoresThroughTheDataProvider) {
  DataProvider provider(&database);
  auto store = [&provider](std::shared_ptr<PendingAttachment> record) {
    return provider.addPendingAttachment(std::move(record));
  };
  const PendingAttachmentQueueResult result = queue(store, QStringLiteral("IMG 1.jpg"));
  ASSERT_FALSE(result.error);
  ASSERT_TRUE(result.attachment);
  const PendingAttachment& a = *result.attachment;
  // The space becomes an underscore and the milliseconds go in front. The same text serves as the
  // entry's id and as the name of the copy.
  EXPECT_EQ(a.localId, kMs + QStringLiteral("_IMG_1.jpg"));
  EXPECT_EQ(a.filePath, QDir(pendingAttachmentsFolder(base)).filePath(a.localId));
  EXPECT_EQ(a.fileName, QStringLiteral("IMG 1.jpg"));  // the upload name stays the picked one
  EXPECT_EQ(a.eventId, 42);
  EXPECT_EQ(a.createdAt, kQueueStart);
  EXPECT_EQ(a.status(), PendingAttachmentStatus::pending);
  EXPECT_FALSE(a.isVideo);
  EXPECT_EQ(readFile(a.filePath), QByteArray("jpeg bytes"));
  EXPECT_TRUE(QFileInfo::exists(source));  // copied, not moved
  ASSERT_EQ(provider.pendingAttachments().size(), 1);
  // Compares pointers: the provider lists the very record that was returned, not an equal one.
  EXPECT_EQ(provider.pendingAttachments().first(), result.attachment);

  // Another millisecond, the same name: a second copy beside the first.
  clock.advanceMs(1);
  const PendingAttachmentQueueResult second = queue(store, QStringLiteral("IMG 1.jpg"));
  ASSERT_TRUE(second.attachment);
  EXPECT_NE(second.attachment->localId, a.localId);
  EXPECT_EQ(queued(base).size(), 2);
}

TEST_F(AttachmentQueueTest, OutsideNamesStayInsideTheFolderAndWithinTheKeyLimit) {
  auto store = [this](std::shared_ptr<PendingAttachment> record) {
    return database.savePendingAttachment(std::move(record));
  };
  // A path that climbs upwards, a Windows path with backslashes and accents, and a name that is
  // too long: 300 letters of two bytes each make 600 bytes in UTF-8 before the extension.
  const QString names[] = {
      QStringLiteral("../../../escaped.jpg"),
      QStringLiteral("C:\\Users\\eva\\Desktop\\tábor 2025.PNG"),
      QString(300, u'ř') + QStringLiteral(".jpg"),
  };
  for (const QString& name : names) {
    clock.advanceMs(1);
    const PendingAttachmentQueueResult result = queue(store, name);
    ASSERT_TRUE(result.attachment) << name.toStdString();
    const PendingAttachment& a = *result.attachment;
    EXPECT_EQ(QFileInfo(a.filePath).absolutePath(),
              QFileInfo(pendingAttachmentsFolder(base)).absoluteFilePath());
    // Measured in UTF-8 bytes, not characters, and including the milliseconds in front. The
    // example with 300 letters has to be shortened to fit.
    EXPECT_LE(a.localId.toUtf8().size(), 255);
    EXPECT_EQ(QFileInfo(a.filePath).fileName(), a.localId);
    // Only the stored name is cleaned; the name meant for the upload stays exactly as it was
    // given.
    EXPECT_EQ(a.fileName, name);
    EXPECT_TRUE(database.getPendingAttachments().contains(result.attachment));
  }
  // Of the Windows path only the last part is left, with the accent removed, the space replaced
  // and the capitals of the extension kept.
  EXPECT_EQ(queued(base).filter(QStringLiteral("_tabor_2025.PNG")).size(), 1);
  EXPECT_EQ(queued(base).filter(QStringLiteral("_escaped.jpg")).size(), 1);
  // From a queue folder directly below docs/orvik, three steps up would lead to the test home, so
  // that is where an escaped copy would appear.
  EXPECT_FALSE(
      QFileInfo::exists(QDir(testing_support::testHome()).filePath(QStringLiteral("escaped.jpg"))));
}

TEST_F(AttachmentQueueTest, AFailedStoreLeavesNoCopyBehindUnlessTheEntryWasWritten) {
  // The failure of the store comes back inside the result and is not thrown, so queue() returns
  // normally.
  const PendingAttachmentQueueResult refused = queue(failToStore, QStringLiteral("a.jpg"));
  ASSERT_TRUE(refused.error);
  EXPECT_FALSE(refused.attachment);
  EXPECT_TRUE(queued(base).isEmpty());

  // The entry reached its box before the failure: the copy is what it will send.
  clock.advanceMs(1);
  auto lateFailure = [this](std::shared_ptr<PendingAttachment> record) {
    return storeThenFail(&database, std::move(record));
  };
  const PendingAttachmentQueueResult late = queue(lateFailure, QStringLiteral("a.jpg"));
  ASSERT_TRUE(late.error);
  // The error is reported although the entry exists, so an error alone does not mean that nothing
  // was queued.
  ASSERT_EQ(database.getPendingAttachments().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(database.getPendingAttachments().first()->filePath));
}

TEST_F(AttachmentQueueTest, CopyFailuresComeBackAsErrorsAndNeverOverwrite) {
  int stored = 0;
  auto store = [&stored](std::shared_ptr<PendingAttachment>) { return countStore(&stored); };
  // The source does not exist, so copying fails and the store is not asked.
  const PendingAttachmentQueueResult missing = runTask(queuePendingEventAttachment(
      store, base, 1, QStringLiteral("x.jpg"), false, QStringLiteral("/nonexistent/x.jpg")));
  EXPECT_TRUE(missing.error);
  EXPECT_FALSE(missing.attachment);

  // Two files of one name in the same millisecond: the second must not replace the first copy.
  const PendingAttachmentQueueResult first = queue(store, QStringLiteral("same.jpg"));
  ASSERT_TRUE(first.attachment);
  const QString other =
      writeQueuedFile(source + QStringLiteral(".other"), QByteArray("other bytes"));
  // The clock has not moved, so both copies would get the same name. The second is refused and the
  // first keeps its bytes.
  const PendingAttachmentQueueResult clash = runTask(
      queuePendingEventAttachment(store, base, 1, QStringLiteral("same.jpg"), false, other));
  EXPECT_TRUE(clash.error);
  EXPECT_EQ(readFile(first.attachment->filePath), QByteArray("jpeg bytes"));
  // Of the three attempts so far only the first good copy reached the store; the missing source
  // and the clash stopped before it.
  EXPECT_EQ(stored, 1);

  // A folder that cannot be made (a file stands in its place).
  const QString blocked = QDir(testing_support::testHome()).filePath(QStringLiteral("blocked"));
  // The file takes the very path of the queue folder, so the folder cannot be created there.
  writeQueuedFile(pendingAttachmentsFolder(blocked), QByteArray("not a folder"));
  // The lower-level function throws, whereas queuePendingEventAttachment() hands failures back in
  // its result.
  EXPECT_THROW(runTask(createPendingAttachment(blocked, 1, QStringLiteral("y.jpg"), false, source)),
               std::runtime_error);
}

// ---- Upload and clean-up ----

struct UploadLog {
  QStringList calls;
  bool fail = false;
};

// Parameters are taken by value so that the coroutine owns its texts. The call is logged before
// the failure is thrown, so a failed upload still shows in the log.
QCoro::Task<void> recordUpload(UploadLog* log, QString kind, qint64 eventId, QString path,
                               QString name) {
  // Passing path and name in one arg() call fills both places in a single pass, so a percent
  // sequence in the path is not taken for a placeholder.
  log->calls << QStringLiteral("%1 %2 %3 %4").arg(kind).arg(eventId).arg(path, name);
  if (log->fail) throw std::runtime_error("HTTP 500");
  co_return;
}

TEST(PendingAttachmentUpload, VideosGoChunkedPhotosPlainAndFailuresReachTheCaller) {
  // The file has to exist, because the upload checks for it before it calls either function.
  const QString path = writeQueuedFile(
      QDir(testing_support::testHome()).filePath(QStringLiteral("q/1_clip.mp4")), "v");
  UploadLog log;
  auto plain = [&log](qint64 id, QString p, QString n) {
    return recordUpload(&log, QStringLiteral("plain"), id, std::move(p), std::move(n));
  };
  auto video = [&log](qint64 id, QString p, QString n) {
    return recordUpload(&log, QStringLiteral("video"), id, std::move(p), std::move(n));
  };
  auto attachment = std::make_shared<PendingAttachment>();
  attachment->eventId = 8;
  attachment->filePath = path;
  attachment->fileName = QStringLiteral("Klip z tábora.mp4");

  // The same record is sent twice with only this flag changed, so the flag alone decides between
  // the two uploads. Both get the original file name, not that of the copy.
  attachment->isVideo = true;
  runTask(uploadPendingAttachment(attachment, plain, video));
  attachment->isVideo = false;
  runTask(uploadPendingAttachment(attachment, plain, video));
  EXPECT_EQ(log.calls, QStringList({QStringLiteral("video 8 %1 Klip z tábora.mp4").arg(path),
                                    QStringLiteral("plain 8 %1 Klip z tábora.mp4").arg(path)}));

  log.fail = true;
  EXPECT_THROW(runTask(uploadPendingAttachment(attachment, plain, video)), std::runtime_error);

  // A copy that is gone fails before any upload starts, naming the path.
  log.calls.clear();
  attachment->filePath = path + QStringLiteral(".gone");
  try {
    runTask(uploadPendingAttachment(attachment, plain, video));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).contains(attachment->filePath)) << error.what();
  }
  EXPECT_TRUE(log.calls.isEmpty());
}

TEST(PendingAttachmentFile, DeletesAnExistingFileOnce) {
  const QString path =
      writeQueuedFile(QDir(testing_support::testHome()).filePath(QStringLiteral("q/2_a.jpg")), "a");
  EXPECT_TRUE(runTask(deletePendingAttachmentFile(path)));
  EXPECT_FALSE(QFileInfo::exists(path));
  // A file that is already gone is no error: the second call reports false and does not throw.
  EXPECT_FALSE(runTask(deletePendingAttachmentFile(path)));
}

}  // namespace pending_changes_service_test
