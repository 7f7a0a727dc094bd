// Box files of the application's records, compared byte for byte with the files in golden/, and
// read back from them. ORVIK_WRITE_GOLDEN=1 rewrites the files (after a deliberate format change).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "models/qorm_for_qt.h"
#include "record_box_support.h"

namespace {

// The table in goldens() drives both tests. The first test has each entry write its box into a
// fresh store, closes the store and compares the resulting files with the golden ones. The second
// copies the golden files into a temporary directory, opens them through a new store and checks
// selected fields against the values that the table wrote. A changed value in the table therefore
// needs new golden files and often a changed expectation in the second test. The keys and instants
// below are fixed because a varying value would change the bytes from run to run.
const qorm::Key kCurrent = qorm::Key(std::string("current"));
// Local time, while kUtc below is marked as UTC, so both kinds of QDateTime go through the
// adapters. The instant is 2024-07-15 10:30:00.123 UTC; the odd milliseconds would expose a format
// that rounds to seconds.
const QDateTime kLocal = QDateTime::fromMSecsSinceEpoch(1721039400123);
const QDateTime kUtc = QDateTime::fromMSecsSinceEpoch(1721039400456, Qt::UTC);

// The path comes from __FILE__, so the golden files are read from and rewritten in the source
// tree, not the build directory. The sources must still be at the path the compiler was given when
// the test runs.
QString goldenDir() {
  return QString::fromStdString(std::filesystem::path(__FILE__).parent_path().string()) +
         QStringLiteral("/golden");
}

// Starts from a default-constructed record, so any field the callback leaves alone is stored with
// its default. T can't be deduced from a lambda and has to be named at the call, as in
// make<Event>(...).
template <class T>
std::shared_ptr<T> make(std::function<void(T&)> fill) {
  auto record = std::make_shared<T>();
  fill(*record);
  return record;
}

// The box name is also the file name: "campers" is looked up as campers.qorm. It must match the
// name that the entry's callback passes to openBox, or the first test finds no file and stops.
struct Golden {
  const char* box;
  std::function<void(qorm::QormImpl&)> write;
};

// The order of puts and adds within an entry is part of the fixture, as is each value. Change them
// only together with the golden files. A new entry needs its golden file before either test can
// pass.
const std::vector<Golden>& goldens() {
  static const std::vector<Golden> all = {
      {"campers",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<Camper>("campers");
         box->put(7,
                  std::make_shared<Camper>(Camper{7, 2, "Eva", "Lišky", "Malá", "Evka",
                                                  "eva@example.org", "+420 1", 3, 0, "/p/7.jpg"}));
         // The counterpart to camper 7: it mixes empty strings with unset optionals, two states
         // that have to stay distinct in the file.
         box->put(9, std::make_shared<Camper>(Camper{9, 2, "Jan", "Lišky", "", "", std::nullopt,
                                                     std::nullopt, std::nullopt, 1, std::nullopt}));
       }},
      {"events",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<Event>("events");
         // Event 42 fills the nested records, so one put runs the adapters for timestamps,
         // comments, comment audio, attachments and persons.
         box->put(
             42, make<Event>([](Event& e) {
               e.nId = 42;
               e.personId = 7;
               e.sNote = QStringLiteral("Úklid stanu");
               e.dtTimeStamp = EventTimestamp{"2024-07-15 10:30:00.000000", 3, "Europe/Prague"};
               // Points are text here but a double in the EventPerson entries below; the second
               // test checks the double.
               e.points = QStringLiteral("2.5");
               e.sPersonName = QStringLiteral("Eva");
               e.nOriginatorId = 11;
               // One comment of each kind: the first carries a nested audio record, the second
               // leaves it unset and fills the sound fields instead. The second test tells them
               // apart with isAudio() and isSound().
               e.aComments = QList<EventComment>{
                   EventComment{1, "Super", "Petra", 11, EventTimestamp::fromText("2024-07-15"),
                                "audio",
                                EventCommentAudio{"/a.m4a", "audio/m4a", 1500, 2048, "a.m4a"}},
                   EventComment{2, "", "Petra", 11, std::nullopt, "sound", std::nullopt, "s1",
                                "/s1.mp3", "🎺", "Trubka", 800}};
               e.aAttachments = QList<EventAttachment>{EventAttachment{
                   3, "p.jpg", "Foto", "/f/p.jpg", "/s/p.jpg", std::nullopt, "image"}};
               // The second person gives just the first two members, so the remaining ones are
               // written with their defaults.
               e.aPersons =
                   QList<EventPerson>{EventPerson{7, true, 2.5, "Eva", "Malá", std::nullopt, 3},
                                      EventPerson{9, false}};
             }));
         // Only the id is set. Its lists are unset rather than empty, and the second test expects
         // nullopt back for the comments.
         box->put(43, make<Event>([](Event& e) { e.nId = 43; }));
       }},
      {"summary",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<SummaryData>("summary");
         // The figure 12.5 occurs twice in different types: as text in the person's row and as a
         // number in the summary.
         box->put(kCurrent, std::make_shared<SummaryData>(SummaryData{
                                {PersonSummary{7, "12.5", "Eva", "Lišky", 7, "Malá", 2}},
                                Summary{1, 12.5, 3, "2024-07-15 10:30:00"}}));
       }},
      {"groups",
       [](qorm::QormImpl& store) {
         store.openBox<Group>("groups")->put(2, std::make_shared<Group>(Group{2, "Lišky", "L"}));
       }},
      {"pending_events",
       [](qorm::QormImpl& store) {
         store.openBox<PendingEvent>("pending_events")
             ->put("1721039400123", make<PendingEvent>([](PendingEvent& r) {
                     // The key passed to put and localId are the same text; the key is stored
                     // beside the record, so both have to be kept equal by hand.
                     r.localId = QStringLiteral("1721039400123");
                     r.personIds = {7, 9};
                     r.note = QStringLiteral("Pomoc v kuchyni");
                     // Negative and fractional, so neither a lost sign nor a cut to a whole number
                     // would go unnoticed in the bytes.
                     r.points = -1.5;
                     r.createdAt = kLocal;
                     // Stored as an index; the second test reads it back through status() and
                     // expects PendingEventStatus::error.
                     r.statusIndex = kPendingStatusError;
                     r.errorMessage = QStringLiteral("HTTP 500 POST /api/v2/event");
                   }));
       }},
      {"pending_campers",
       [](qorm::QormImpl& store) {
         store.openBox<PendingCamper>("pending_campers")
             ->put("1721039400123", make<PendingCamper>([](PendingCamper& r) {
                     r.localId = QStringLiteral("1721039400123");
                     r.sName = QStringLiteral("Eva");
                     r.sSurname = QStringLiteral("Malá");
                     r.nGroupId = 2;
                     r.sTel = QStringLiteral("+420 1");
                     r.nNotify = 0;
                     // A marker that must not reach the disk. The first test searches the written
                     // files for this exact text, and the second expects the password to be unset
                     // after reading. Keep the literal the same in both places.
                     r.password = QStringLiteral("never-in-a-file");
                     r.createdAt = kLocal;
                   }));
       }},
      {"pending_comments",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<PendingComment>("pending_comments");
         // Put first but read back second: text keys are ordered by character, and "a" sorts after
         // the "1" that starts the other key.
         box->put("audio_1721039400123", make<PendingComment>([](PendingComment& r) {
                    r.localId = QStringLiteral("audio_1721039400123");
                    r.eventId = 42;
                    r.createdAt = kLocal;
                    r.type = QStringLiteral("audio");
                    r.audioFilePath = QStringLiteral("/q/voice.m4a");
                    r.durationMs = 1200;
                    r.mimeType = QStringLiteral("audio/m4a");
                    r.clientId = QStringLiteral("audio_1721039400123");
                  }));
         box->put("1721039400124", make<PendingComment>([](PendingComment& r) {
                    r.localId = QStringLiteral("1721039400124");
                    r.eventId = 42;
                    r.text = QStringLiteral("Bravo");
                    // The UTC case: the second test checks both the instant and the time spec of
                    // this field.
                    r.createdAt = kUtc;
                    r.statusIndex = kPendingStatusSyncing;
                  }));
       }},
      {"pending_attachments",
       [](qorm::QormImpl& store) {
         store.openBox<PendingAttachment>("pending_attachments")
             ->put("1721039400123_clip.mp4", make<PendingAttachment>([](PendingAttachment& r) {
                     r.localId = QStringLiteral("1721039400123_clip.mp4");
                     r.eventId = 42;
                     r.filePath =
                         QStringLiteral("/docs/pending_attachments/1721039400123_clip.mp4");
                     r.fileName = QStringLiteral("clip.mp4");
                     r.createdAt = kLocal;
                     r.isVideo = true;
                   }));
       }},
      {"pending_qr_scans",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<PendingQrScan>("pending_qr_scans");
         // add() leaves the key to the box, which numbers the two scans 0 and 1. Both have nId 5,
         // which shows that the id inside the record isn't the key; with put(5, ...) the second
         // scan would take the place of the first.
         box->add(make<PendingQrScan>([](PendingQrScan& r) {
           r.nId = 5;
           r.sCode = QStringLiteral("CP-1");
           r.dtScannedAt = kLocal;
           r.fLat = 49.19;
           r.fLng = 16.61;
         }));
         // No position is set, so the second test expects an unset latitude for key 1, not 0.
         box->add(make<PendingQrScan>([](PendingQrScan& r) {
           r.nId = 5;
           r.sCode = QStringLiteral("CP-2");
           r.dtScannedAt = kLocal;
         }));
       }},
      {"pending_chat_messages",
       [](qorm::QormImpl& store) {
         store.openBox<PendingChatMessage>("pending_chat_messages")
             ->put("0b6c1d2e-8f00-4c3a-9d51-0a1b2c3d4e5f",
                   make<PendingChatMessage>([](PendingChatMessage& r) {
                     r.localId = QStringLiteral("0b6c1d2e-8f00-4c3a-9d51-0a1b2c3d4e5f");
                     r.room = QStringLiteral("general");
                     // The emoji lies outside the 16-bit range: two QChars in memory but four
                     // bytes in UTF-8, so a length counted in the wrong unit would show.
                     r.text = QStringLiteral("Ahoj 👋");
                     r.attachmentId = 77;
                     r.createdAt = kLocal;
                   }));
       }},
      {"arcade_results",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<ArcadeGameResult>("arcade_results");
         box->add(std::make_shared<ArcadeGameResult>(
             "2048", "4x4", 2048, 187, kLocal, false,
             Json{{"bestTile", 256}, {"moves", 140}, {"boardSize", "4x4"}, {"won", true}}));
         // An empty JSON object, which is not the same value as a JSON null, next to the filled
         // object of the first result.
         box->add(std::make_shared<ArcadeGameResult>("lights_out", "medium", 90, 60, kUtc, true,
                                                     Json::object()));
       }},
      {"arcade_saved_games",
       [](qorm::QormImpl& store) {
         // The key joins the record's first two values with an underscore: "2048" and "4x4" give
         // "2048_4x4".
         store.openBox<ArcadeSavedGame>("arcade_saved_games")
             ->put("2048_4x4", std::make_shared<ArcadeSavedGame>(
                                   "2048", "4x4", "{\"board\":[[2,0],[0,4]]}", 120, 45, kLocal));
       }},
      {"explorer_cells",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<ExploredCell>("explorer_cells");
         box->add(std::make_shared<ExploredCell>("8a1e35b6e6dffff", kLocal, "walk", false, 12));
         // Leaves out the step count, which must come back unset, whereas the first cell reads
         // back 12.
         box->add(std::make_shared<ExploredCell>("8a1e35b6e6c7fff", kUtc, "vehicle", true));
       }},
      {"explorer_revisits",
       [](qorm::QormImpl& store) {
         store.openBox<CellRevisit>("explorer_revisits")
             ->add(std::make_shared<CellRevisit>("8a1e35b6e6dffff", kLocal, "run", false, 3));
       }},
      {"explorer_trails",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<ExplorerTrail>("explorer_trails");
         // One stored before the per-point lists existed, still open.
         box->add(std::make_shared<ExplorerTrail>("1721039400123", kLocal,
                                                  QList<double>{49.19, 49.1905},
                                                  QList<double>{16.61, 16.6102}));
         // The lists run in parallel, one entry per point. Index 1 is the point at 50.001, 14.501
         // with altitude 231.5, accuracy 4.5 and heading 90. Keep their lengths equal when adding
         // a point.
         box->add(make<ExplorerTrail>([](ExplorerTrail& r) {
           r.id = QStringLiteral("1721039400000");
           r.startedAt = kUtc;
           r.endedAt = kUtc.addSecs(600);
           r.lats = {50.0, 50.001, 50.002};
           r.lngs = {14.5, 14.501, 14.502};
           r.synced = true;
           r.timestamps = QList<qint64>{1721039400000, 1721039700000, 1721040000000};
           r.altitudes = QList<double>{0, 231.5, 233};
           // 0 and 233 are whole numbers in a list of doubles; they have to stay doubles in the
           // file for the list to read back as QList<double>.
           r.accuracies = QList<double>{-1, 4.5, 12};
           // The -1 and the 360 are stored as they are; the second test expects the same numbers,
           // neither clamped nor wrapped to 0.
           r.headings = QList<qint64>{-1, 90, 360};
           r.ownerOrigin = QStringLiteral("https://tabor.example");
           r.ownerUserId = QStringLiteral("42");
         }));
       }},
      {"explorer_waypoints",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<ExplorerWaypoint>("explorer_waypoints");
         box->put("1721039400123", make<ExplorerWaypoint>([](ExplorerWaypoint& r) {
                    r.id = QStringLiteral("1721039400123");
                    r.lat = 49.19;
                    r.lng = 16.61;
                    r.name = QStringLiteral("Studánka");
                    r.icon = QStringLiteral("water");
                    r.createdAt = kLocal;
                  }));
         // The key carries the server id, 41, behind a prefix, unlike the bare number used as key
         // for the waypoint above. This one also fills the fields that the first leaves unset.
         box->put("server_41", make<ExplorerWaypoint>([](ExplorerWaypoint& r) {
                    r.id = QStringLiteral("server_41");
                    r.lat = 50.0;
                    r.lng = 14.5;
                    r.name = QStringLiteral("Tábořiště");
                    r.icon = QStringLiteral("pin");
                    r.createdAt = kUtc;
                    r.visibility = QStringLiteral("camp");
                    r.synced = true;
                    r.authorName = QStringLiteral("Petra");
                    r.serverId = 41;
                  }));
       }},
      {"stopwatch_events",
       [](qorm::QormImpl& store) {
         // The two flags differ on purpose of the check below: if they changed places, isRaceMode
         // would read back false.
         store.openBox<StopwatchEvent>("stopwatch_events")
             ->put("1721039400123",
                   std::make_shared<StopwatchEvent>("1721039400123", "Štafeta", kLocal, true, false,
                                                    QList<qint64>{7, 9}));
       }},
      {"stopwatch_results",
       [](qorm::QormImpl& store) {
         auto box = store.openBox<StopwatchResult>("stopwatch_results");
         box->add(std::make_shared<StopwatchResult>("1721039400123", 7, "Eva Malá", 3723456, kLocal,
                                                    false, QList<qint64>{60000, 150500}, 11));
         // Lap times and the measuring person are left out, so this row covers the unset case; the
         // row above has both.
         box->add(
             std::make_shared<StopwatchResult>("1721039400123", 9, "Jan Lišky", 61000, kUtc, true));
       }},
  };
  return all;
}

// Adapters are registered before the caller can open a box, since reading or writing a record
// needs its adapter. Callers declare their temporary directory before the store, so the store is
// destroyed first, while its files still exist.
std::unique_ptr<qorm::QormImpl> storeIn(const QString& dir) {
  auto store = std::make_unique<qorm::QormImpl>();
  store->init(dir.toStdString());
  record_box::registerRecordAdapters(*store);
  return store;
}

// A file that can't be opened gives the same empty array as an empty file. Callers rely on that:
// the written file is required to be non-empty, so a missing golden file shows up as a difference.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(RecordGolden, BoxFilesAreByteForByteTheSame) {
  const bool rewrite = qEnvironmentVariable("ORVIK_WRITE_GOLDEN") == u"1";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto store = storeIn(dir.path());
  for (const auto& golden : goldens()) golden.write(*store);
  // The files are read only after the store is gone, so the comparison sees their final contents.
  store.reset();  // closes every box

  for (const auto& golden : goldens()) {
    const QString name = QString::fromLatin1(golden.box) + QStringLiteral(".qorm");
    const QByteArray written = readFile(dir.filePath(name));
    // Stops the whole test, whereas the comparison at the end of the loop only records a failure
    // and goes on to the next box.
    ASSERT_FALSE(written.isEmpty()) << golden.box;
    EXPECT_FALSE(written.contains("never-in-a-file")) << golden.box;
    const QString goldenPath = goldenDir() + u'/' + name;
    // Reached after the two checks above, so an empty file or one containing the password marker
    // is reported even when rewriting. Nothing is compared in this mode.
    if (rewrite) {
      QDir().mkpath(goldenDir());
      QFile out(goldenPath);
      // Truncate matters when the new contents are shorter than the old, whose tail would
      // otherwise remain.
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(written);
      continue;
    }
    EXPECT_EQ(written, readFile(goldenPath)) << golden.box;
  }
}

TEST(RecordGolden, FilesReadBackWithTheirContents) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& golden : goldens()) {
    const QString name = QString::fromLatin1(golden.box) + QStringLiteral(".qorm");
    // Works on copies so that opening the boxes can't alter the golden files. QFile::copy doesn't
    // overwrite and fails if the source is missing, so a golden file not yet created stops the
    // test here.
    ASSERT_TRUE(QFile::copy(goldenDir() + u'/' + name, dir.filePath(name))) << golden.box;
  }
  // Created after the copying, so that openBox finds the files in place instead of starting with
  // empty boxes.
  auto store = storeIn(dir.path());

  auto events = store->openBox<Event>("events");
  const auto event = events->get(42);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->dtTimeStamp->timezone, QStringLiteral("Europe/Prague"));
  // value(0) returns a default-constructed comment if the list is too short, so a lost entry fails
  // the check instead of reading out of range.
  EXPECT_TRUE(event->aComments->value(0).isAudio());
  EXPECT_TRUE(event->aComments->value(1).isSound());
  EXPECT_EQ(event->aPersons->value(0).points, 2.5);
  EXPECT_EQ(events->get(43)->aComments, std::nullopt);

  // The surname is empty, and the blank that joins it to the first name stays.
  EXPECT_EQ(store->openBox<Camper>("campers")->get(9)->fullName(), QStringLiteral("Jan "));
  EXPECT_EQ(store->openBox<SummaryData>("summary")->get(kCurrent)->summary.fTotalPoints, 12.5);
  EXPECT_EQ(store->openBox<Group>("groups")->get(2)->sEventPrefix, QStringLiteral("L"));

  const auto pending = store->openBox<PendingEvent>("pending_events")->get("1721039400123");
  EXPECT_EQ(pending->personIds, (QList<qint64>{7, 9}));
  EXPECT_EQ(pending->createdAt, kLocal);
  EXPECT_EQ(pending->status(), PendingEventStatus::error);
  EXPECT_EQ(store->openBox<PendingCamper>("pending_campers")->get("1721039400123")->password,
            std::nullopt);
  auto comments = store->openBox<PendingComment>("pending_comments")->values();
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0]->localId, QStringLiteral("1721039400124")) << "text keys in order";
  EXPECT_EQ(comments[0]->createdAt, kUtc);
  // Needed beside the comparison above, because QDateTime's == compares instants and would accept
  // the same moment in local time.
  EXPECT_EQ(comments[0]->createdAt.timeSpec(), Qt::UTC);
  EXPECT_EQ(comments[1]->durationMs, 1200);
  EXPECT_TRUE(store->openBox<PendingAttachment>("pending_attachments")
                  ->get("1721039400123_clip.mp4")
                  ->isVideo);
  auto scans = store->openBox<PendingQrScan>("pending_qr_scans");
  EXPECT_EQ(scans->get(1)->fLat, std::nullopt);
  EXPECT_EQ(scans->get(0)->fLng, 16.61);
  EXPECT_EQ(store->openBox<PendingChatMessage>("pending_chat_messages")
                ->get("0b6c1d2e-8f00-4c3a-9d51-0a1b2c3d4e5f")
                ->text,
            QStringLiteral("Ahoj 👋"));
  auto cells = store->openBox<ExploredCell>("explorer_cells");
  EXPECT_EQ(cells->get(0)->steps, 12);
  EXPECT_EQ(cells->get(0)->exploredAt, kLocal);
  EXPECT_EQ(cells->get(1)->steps, std::nullopt);
  EXPECT_TRUE(cells->get(1)->synced);
  EXPECT_EQ(cells->get(1)->travelMode, QStringLiteral("vehicle"));
  EXPECT_EQ(store->openBox<CellRevisit>("explorer_revisits")->get(0)->visitedAt, kLocal);
  auto trails = store->openBox<ExplorerTrail>("explorer_trails");
  EXPECT_EQ(trails->get(0)->endedAt, std::nullopt);
  EXPECT_EQ(trails->get(0)->lngs, (QList<double>{16.61, 16.6102}));
  EXPECT_EQ(trails->get(0)->timestamps, std::nullopt);
  EXPECT_FALSE(trails->get(0)->synced);
  EXPECT_EQ(trails->get(1)->endedAt, kUtc.addSecs(600));
  EXPECT_EQ(trails->get(1)->headings, (QList<qint64>{-1, 90, 360}));
  EXPECT_EQ(trails->get(1)->accuracies, (QList<double>{-1, 4.5, 12}));
  EXPECT_EQ(trails->get(1)->ownerUserId, QStringLiteral("42"));
  auto waypoints = store->openBox<ExplorerWaypoint>("explorer_waypoints");
  EXPECT_FALSE(waypoints->get("1721039400123")->isCamp());
  // Unset is a third state here, distinct from false, and must survive the file.
  EXPECT_EQ(waypoints->get("1721039400123")->synced, std::nullopt);
  EXPECT_TRUE(waypoints->get("server_41")->isCamp());
  EXPECT_EQ(waypoints->get("server_41")->serverId, 41);
  EXPECT_EQ(waypoints->get("server_41")->createdAt, kUtc);
  const auto race = store->openBox<StopwatchEvent>("stopwatch_events")->get("1721039400123");
  EXPECT_TRUE(race->isRaceMode);
  EXPECT_EQ(race->participantIds, (QList<qint64>{7, 9}));
  auto times = store->openBox<StopwatchResult>("stopwatch_results");
  EXPECT_EQ(times->get(0)->lapTimes, (QList<qint64>{60000, 150500}));
  EXPECT_EQ(times->get(0)->measuredBy, 11);
  EXPECT_EQ(times->get(1)->measuredBy, std::nullopt);
  EXPECT_TRUE(times->get(1)->synced);
}

}  // namespace
