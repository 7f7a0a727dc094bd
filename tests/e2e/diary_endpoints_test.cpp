// The diary, gallery, camper and karma endpoints end to end: the server client against the
// stand-in server, signed in as a leader (or a camper where rights matter).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include "e2e/auth_test_env.h"
#include "models/diary/attachment.h"
#include "models/diary/camper.h"
#include "models/diary/event.h"
#include "models/diary/group.h"
#include "models/diary/paginated_events.h"
#include "models/diary/summary.h"
#include "models/karma_models.h"
#include "support/test_home.h"

using namespace std::chrono_literals;
using testing_support::runTask;

namespace {

// Each test calls the server client and checks the parsed answers, and where these do not tell
// enough, the store of the server, which lives in the same process. SetUp() leaves the leader
// signed in, so requests are made as the leader until a test signs in as somebody else. Events
// come from createEvent(), or straight from the server's diary when a test has to choose their
// times. Expected refusals go through failureOf(), which hands back the failure so that its status
// can be compared.
class DiaryEndpointsE2ETest : public auth_test::AuthTestEnv {
 protected:
  void SetUp() override {
    // The base goes first: it starts the server and creates the client that the next two steps
    // use.
    AuthTestEnv::SetUp();
    seedDiary();
    signIn(auth_test::kLeader);
  }

  // Writes a file into the test home and gives its full path. The bytes repeat only after 253
  // positions (0, 31, 62 and so on, modulo 253), so swapped or shifted parts show when a download
  // is compared with the file. The file is closed on return, hence complete on disk before an
  // upload reads it.
  QString writeFile(const QString& name, qint64 size) {
    const QString path = QDir(testing_support::testHome()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 253);
    file.write(bytes);
    return path;
  }

  // Fetches a media path as the server gave it, through the same client as the other requests, and
  // returns the raw bytes.
  QByteArray media(const QString& path) { return runTask(api->client().get(path)).bytes; }

  // Returns the id the server gave the event. The order of the persons matters: the first becomes
  // the primary one.
  qint64 createEvent(QList<qint64> persons, double points, const char* note = "Úklid stanu") {
    const Json answer = runTask(api->createEvent(QString::fromUtf8(note), persons, points));
    return answer["data"]["nId"].get<qint64>();
  }

  // Optional because the calls take a year that may be left out; tests that count with it
  // dereference it.
  static std::optional<int> thisYear() { return QDate::currentDate().year(); }
};

// Runs the call and returns the failure it threw. When the call succeeds there is nothing to
// return, so the test is marked failed and an exception ends it. Exceptions of other types pass
// through.
http::RequestFailure failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const http::RequestFailure& failure) {
    return failure;
  }
  ADD_FAILURE() << "the call did not fail";
  throw std::runtime_error("no failure");
}

}  // namespace

TEST_F(DiaryEndpointsE2ETest, AnEventIsCreatedListedChangedAndDeleted) {
  const qint64 id = createEvent({20, 21}, 3);
  PaginatedEvents page = runTask(api->fetchEvents(1, {}, thisYear()));
  // An ASSERT, since the first event is read right after it.
  ASSERT_EQ(page.events.size(), 1);
  const Event& listed = *page.events[0];
  EXPECT_EQ(listed.nId, id);
  EXPECT_EQ(listed.personId, 20) << "the first person is the primary one";
  EXPECT_EQ(listed.sPersonName, QStringLiteral("Eva"));
  EXPECT_EQ(listed.pointsValue(), 3.0);
  EXPECT_EQ(listed.nOriginatorId, auth_test::kLeader.id);
  EXPECT_EQ(listed.sOriginatorName, QStringLiteral("Jana Horká"));
  EXPECT_EQ(listed.aPersons.value_or(QList<EventPerson>{}).size(), 2);
  EXPECT_FALSE(page.pagination.hasNext);

  // The last three arguments add persons, remove persons and set points per person. From persons
  // 20 and 21, adding 8 and removing 20 leaves 21 and then 8; person 21 gets 6.5 in place of the
  // common 4.
  runTask(api->updateEvent(id, QStringLiteral("Úklid celého tábora"), 4, {auth_test::kCamper.id},
                           {20}, {Json{{"personId", 21}, {"fPoints", 6.5}}}));
  const std::optional<Event> changed = runTask(api->fetchEventDetail(id));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->sNote, QStringLiteral("Úklid celého tábora"));
  EXPECT_EQ(changed->personId, 21) << "the next person became the primary one";
  ASSERT_TRUE(changed->aPersons);
  ASSERT_EQ(changed->aPersons->size(), 2);
  EXPECT_EQ((*changed->aPersons)[0].points, 6.5);
  EXPECT_EQ((*changed->aPersons)[1].personId, auth_test::kCamper.id);

  // Five seconds back, so that the deletion falls after this moment and belongs to the changes
  // asked for below.
  const QString before = json::toUtcIso(QDateTime::currentDateTimeUtc().addSecs(-5));
  runTask(api->deleteEvent(id));
  EXPECT_EQ(failureOf([&] { runTask(api->fetchEventDetail(id)); }).statusCode(), 404);
  page = runTask(api->fetchEvents(1, before));
  EXPECT_TRUE(page.events.isEmpty());
  // A deleted event leaves the list but its id is reported, which tells a client holding a copy to
  // drop it.
  EXPECT_EQ(page.deletedEvents, (QList<qint64>{id}));
}

TEST_F(DiaryEndpointsE2ETest, OnlyTheAuthorChangesAnEventAndBadBodiesChangeNothing) {
  const qint64 id = createEvent({20}, 2);
  // Person 20 is the only one on the event, so removing them would leave it empty.
  EXPECT_EQ(failureOf([&] {
              runTask(api->updateEvent(id, QStringLiteral("x"), 1, {}, {20}));
            }).statusCode(),
            400)
      << "an event keeps one person";
  // There is no camper 999.
  EXPECT_EQ(
      failureOf([&] { runTask(api->updateEvent(id, QStringLiteral("x"), 1, {999})); }).statusCode(),
      400);
  // Both refused requests carried the note "x", so the old note shows that nothing was written
  // before the refusal.
  EXPECT_EQ(runTask(api->fetchEventDetail(id))->sNote, QStringLiteral("Úklid stanu"));

  runTask(api->logout());
  signIn(auth_test::kCamper);
  EXPECT_EQ(failureOf([&] { runTask(api->updateEvent(id, QStringLiteral("x"), 1)); }).statusCode(),
            403);
  EXPECT_EQ(failureOf([&] { runTask(api->deleteEvent(id)); }).statusCode(), 403);
  // Reading is open to the camper, who is neither the author nor a person of the event, and the
  // refused deletion left it in place.
  EXPECT_TRUE(runTask(api->fetchEventDetail(id)).has_value());
}

TEST_F(DiaryEndpointsE2ETest, PagesOfFiftyFollowTheYearNewestFirst) {
  // Events are put into the store directly because the test has to choose their times: 120 of
  // them, one minute apart, the first being the newest.
  devserver::DiaryStore& diary = server.store().diary();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int i = 0; i < 120; ++i) {
    devserver::DevEvent event;
    event.note = QStringLiteral("event %1").arg(i);
    event.points = 1;
    event.timeUtc = now.addSecs(-60 * i);
    event.persons = {{20, true, std::nullopt}};
    diary.putEvent(event);
  }
  // An event from two years ago must stay out of this year's pages, and is found at the end under
  // its own year.
  devserver::DevEvent old;
  old.timeUtc = now.addYears(-2);
  old.persons = {{20, true, std::nullopt}};
  diary.putEvent(old);

  QList<qint64> sizes;
  QList<bool> more;
  // Starts at the largest value, so the first event passes the comparison whatever its time.
  qint64 previous = std::numeric_limits<qint64>::max();
  bool newestFirst = true;
  for (int pageNumber = 1;; ++pageNumber) {
    const PaginatedEvents page = runTask(api->fetchEvents(pageNumber, {}, thisYear()));
    sizes << page.events.size();
    more << page.pagination.hasNext;
    for (const auto& event : page.events) {
      const qint64 at = event->dtTimeStamp->dateTime().toMSecsSinceEpoch();
      // Once false it stays false, so one event out of order anywhere on the pages is enough.
      // Equal times are accepted.
      newestFirst &= at <= previous;
      previous = at;
    }
    // The page limit ends the loop even if the server kept promising a next page; the sizes
    // compared below would then differ.
    if (!page.pagination.hasNext || pageNumber > 5) break;
  }
  // 120 events make two full pages of 50 and a last one of 20, after which no more is announced.
  EXPECT_EQ(sizes, (QList<qint64>{50, 50, 20}));
  EXPECT_EQ(more, (QList<bool>{true, true, false}));
  EXPECT_TRUE(newestFirst);
  EXPECT_EQ(runTask(api->fetchEvents(1, {}, *thisYear() - 2)).events.size(), 1);
}

// The stand-in keeps its events sorted between requests: every change must show on the next
// page read, and a poll must keep its place on whichever page it falls.
TEST_F(DiaryEndpointsE2ETest, PagesShowEveryChangeOfTheEventsAndAPollInItsPlace) {
  devserver::DiaryStore& diary = server.store().diary();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Stores an event at the given time and returns its id, which is what the lists below are
  // compared by.
  const auto put = [&diary](const QDateTime& time) {
    devserver::DevEvent event;
    event.points = 1;
    event.timeUtc = time;
    event.persons = {{20, true, std::nullopt}};
    return diary.putEvent(event).id;
  };
  QList<qint64> expected;  // newest first
  // Sixty events reach onto a second page. The newest lies a minute back, which leaves room for a
  // poll created now to come before it.
  for (int i = 1; i <= 60; ++i) expected << put(now.addSecs(-60 * i));
  // Every entry of every page in turn: an event by its id, a poll as 0.
  const auto listed = [this] {
    QList<qint64> entries;
    for (int pageNumber = 1; pageNumber <= 5; ++pageNumber) {
      const PaginatedEvents page = runTask(api->fetchEvents(pageNumber));
      for (const FeedItem& item : page.feedItems) {
        const auto* event = std::get_if<EventFeedItem>(&item);
        entries << (event ? event->event->nId : 0);
      }
      if (!page.pagination.hasNext) break;
    }
    return entries;
  };
  // This read comes before the changes on purpose: it has the server sort its events once, so the
  // next read shows whether that order was brought up to date.
  ASSERT_EQ(listed(), expected);

  const QString before = json::toUtcIso(QDateTime::currentDateTimeUtc());
  // The changes below must be stamped later than the moment just taken, even where times are kept
  // in whole milliseconds.
  QThread::msleep(5);
  // The oldest event, an hour back, is moved an hour ahead and so becomes the first. Its time is
  // written through the pointer, not by putting the event again.
  const qint64 moved = expected.takeLast();
  diary.event(moved)->timeUtc = now.addSecs(3600);
  expected.prepend(moved);
  const qint64 oldest = put(now.addDays(-1));
  expected << oldest;
  // With the moved event in front, index 10 holds the event from ten minutes back. The list is
  // again 60 long: one moved, one added, one taken out.
  const qint64 deleted = expected.takeAt(10);
  diary.deleteEvent(deleted);
  EXPECT_EQ(listed(), expected) << "moved to the front, added at the end, one deleted";

  // Changed since before the changes: only the added one (moving an event's time by hand marks
  // it changed for nobody) and the deleted one.
  const PaginatedEvents changed = runTask(api->fetchEvents(1, before));
  // The first sixty events were stored before that moment and are therefore not in the answer.
  ASSERT_EQ(changed.events.size(), 1);
  EXPECT_EQ(changed.events[0]->nId, oldest);
  EXPECT_EQ(changed.deletedEvents, QList<qint64>{deleted});

  // A poll of now comes after the moved event and before every other; the second page goes on
  // where the first stopped.
  runTask(
      api->createPoll(QStringLiteral("Kam?"), {QStringLiteral("Les"), QStringLiteral("Louka")}));
  // The poll makes 61 entries and pushes those behind it on by one. Comparing the whole list
  // catches an event lost or repeated where one page ends and the next begins.
  expected.insert(1, 0);
  EXPECT_EQ(listed(), expected);
}

TEST_F(DiaryEndpointsE2ETest, ReactionsCountPerTypeAndKnowTheUsersOwn) {
  const qint64 id = createEvent({20}, 1);
  std::optional<ReactionData> reactions = runTask(api->addReaction(id, QStringLiteral("love")));
  ASSERT_TRUE(reactions);
  EXPECT_EQ(reactionCountOf(reactions->counts, QStringLiteral("love")), 1);
  EXPECT_EQ(reactions->myType, QStringLiteral("love"));
  // A type the client would not show is refused, and the user's reaction stays.
  server.clearRequests();
  // The empty text and the known type with a leading space are refused as well, so the type has to
  // match exactly.
  for (const char* unknown : {"heart", "clap", "", " love"}) {
    EXPECT_FALSE(runTask(api->addReaction(id, QString::fromUtf8(unknown)))) << unknown;
  }
  // The client reports a refusal only as an empty result, so the status is read from the requests
  // the server recorded.
  for (const devserver::RecordedRequest& request : server.requests()) {
    if (request.method == QLatin1String("POST") &&
        request.path.startsWith(QLatin1String("/api/v2/reactions/"))) {
      EXPECT_EQ(request.routeStatus, 400);
    }
  }
  EXPECT_EQ(runTask(api->fetchReactions(id))->myType, QStringLiteral("love"));
  reactions = runTask(api->addReaction(id, QStringLiteral("haha")));
  // A user has one reaction per event: the new type replaces the old one, whose entry is gone and
  // not kept with a count of zero.
  EXPECT_EQ(reactions->counts, (ReactionCounts{{QStringLiteral("haha"), 1}}));
  reactions = runTask(api->removeReaction(id));
  ASSERT_TRUE(reactions);
  EXPECT_TRUE(reactions->counts.isEmpty());
  EXPECT_FALSE(reactions->myType);
  // An event that does not exist gives an empty result here, not an exception.
  EXPECT_FALSE(runTask(api->fetchReactions(99999)).has_value());
}

TEST_F(DiaryEndpointsE2ETest, CommentsOfEveryKindLandOnTheEvent) {
  const qint64 id = createEvent({20}, 1);
  runTask(api->createComment(id, QStringLiteral("Bravo!")));
  runTask(api->createSoundComment(id, QStringLiteral("snd-7")));
  runTask(api->createSoundComment(id, QStringLiteral("potlesk")));
  const QString recording = writeFile(QStringLiteral("voice_1.m4a"), 4000);
  // The stand-in, like the server, refuses the recorder's "audio/m4a"; the next candidate passes.
  const Json answer = runTask(api->createAudioComment(
      id, recording, 2100, QStringLiteral("audio_1"), QStringLiteral("audio/m4a")));
  // Two requests for the one call above: the refused type and the candidate that passed.
  EXPECT_EQ(server.countRequests(QStringLiteral("POST"),
                                 QStringLiteral("/api/v2/event/%1/audio").arg(id)),
            2);
  // A repeated upload of the same recording is the same comment.
  const Json again = runTask(api->createAudioComment(id, recording, 2100, QStringLiteral("audio_1"),
                                                     QStringLiteral("audio/mp4")));
  // The repeat carries the same recording id, "audio_1", and is answered with the comment made the
  // first time.
  EXPECT_EQ(again["data"]["nId"], answer["data"]["nId"]);

  const std::optional<Event> event = runTask(api->fetchEventDetail(id));
  ASSERT_TRUE(event && event->aComments);
  const QList<EventComment>& comments = *event->aComments;
  // One text, two sounds and one recording, in the order they were sent; neither the refused
  // attempt nor the repeat added a comment.
  ASSERT_EQ(comments.size(), 4);
  EXPECT_EQ(comments[0].sNote, QStringLiteral("Bravo!"));
  EXPECT_EQ(comments[0].sName, QStringLiteral("Jana Horká"));
  // A sound the library does not hold is answered by its id alone; a library sound with what the
  // row plays and shows.
  EXPECT_TRUE(comments[1].isSound());
  EXPECT_EQ(comments[1].soundId, QStringLiteral("snd-7"));
  EXPECT_EQ(comments[1].soundUrl, std::nullopt);
  EXPECT_TRUE(comments[2].isSound());
  EXPECT_EQ(comments[2].soundUrl, QStringLiteral("/media/sounds/potlesk.wav"));
  EXPECT_EQ(comments[2].soundEmoji, QStringLiteral("👏"));
  EXPECT_EQ(comments[2].soundNameCs, QStringLiteral("Potlesk"));
  EXPECT_EQ(comments[2].soundDurationMs, 800);
  ASSERT_TRUE(comments[3].isAudio());
  EXPECT_EQ(comments[3].audio->nDurationMs, 2100);
  EXPECT_EQ(comments[3].audio->sMimeType, QStringLiteral("audio/mp4"));
  QFile file(recording);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The recording comes back byte for byte from the address given in the comment.
  EXPECT_EQ(media(comments[3].audio->sUrl), file.readAll());
}

TEST_F(DiaryEndpointsE2ETest, GalleryItemsAreUploadedWholeOrInChunksAndLinked) {
  const qint64 first = createEvent({20}, 1);
  const qint64 second = createEvent({21}, 1);
  const QString photo = writeFile(QStringLiteral("tmp_1.jpg"), 5000);
  const qint64 imageId = runTask(api->uploadAttachment(first, photo, QStringLiteral("Oheň.jpg")));

  // One byte more than a chunk is the smallest file that needs two, the second holding a single
  // byte. Progress is reported after each of them: 1/2, then 2/2.
  const QString video = writeFile(QStringLiteral("clip.mp4"), ApiService::kVideoChunkSize + 1);
  QList<double> progress;
  const qint64 videoId = runTask(api->uploadVideo(second, video, QStringLiteral("clip.mp4"),
                                                  [&progress](double f) { progress << f; }),
                                 60s);
  EXPECT_EQ(progress, (QList<double>{0.5, 1.0}));

  // The photo was uploaded to the first event, so this link gives it a second one; the gallery
  // below counts both.
  const Json linked = runTask(api->linkAttachmentToEvent(imageId, second));
  EXPECT_EQ(linked["data"]["nEventId"], second);
  // The conflict is not thrown: the client returns the body of the answer, and the caller has to
  // look for the error in it.
  const Json already = runTask(api->linkAttachmentToEvent(imageId, second));
  EXPECT_TRUE(already.contains("error")) << "a second link answers the conflict's body";

  const QList<Attachment> gallery = runTask(api->fetchAttachments());
  ASSERT_EQ(gallery.size(), 2);
  EXPECT_EQ(gallery[0].nId, videoId) << "newest first";
  EXPECT_TRUE(gallery[0].isVideo());
  EXPECT_EQ(gallery[0].sMimeType, QStringLiteral("video/mp4"));
  EXPECT_EQ(gallery[1].sName, QStringLiteral("Oheň.jpg"));
  EXPECT_TRUE(gallery[1].isImage());
  ASSERT_TRUE(gallery[1].aEvents);
  EXPECT_EQ(gallery[1].aEvents->size(), 2);

  QFile file(video);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a mismatch.
  EXPECT_TRUE(media(gallery[0].sUrlFull) == file.readAll()) << "the chunks joined in order";
  const std::optional<Event> event = runTask(api->fetchEventDetail(second));
  ASSERT_TRUE(event && event->aAttachments);
  // The video uploaded to this event and the photo linked to it afterwards.
  EXPECT_EQ(event->aAttachments->size(), 2);
  // The server makes the previews a little after the upload; the client polls for them.
  EXPECT_FALSE(event->aAttachments->at(0).sUrlSmall);
  EXPECT_FALSE(event->aAttachments->at(0).sUrlMini);
}

TEST_F(DiaryEndpointsE2ETest, TheStandInRefusesBrokenUploads) {
  const qint64 id = createEvent({20}, 1);
  // Built by hand, because the upload calls of the client send well-formed bodies. This part
  // breaks off in its headers, without the blank line that ends them and without a closing
  // boundary.
  http::RequestOptions garbage;
  garbage.method = "POST";
  garbage.path = QStringLiteral("/api/v2/event/%1/audio").arg(id);
  garbage.body = http::BytesBody{"--x\r\nno headers", "multipart/form-data; boundary=x"};
  EXPECT_EQ(failureOf([&] { runTask(api->send(garbage)); }).statusCode(), 400);

  http::RequestOptions init;
  // Announces ten bytes in two chunks. The upload is then finalized without sending either of
  // them.
  init.method = "POST";
  init.path = QStringLiteral("/data/video-upload?action=init");
  init.body = Json{
      {"originalName", "a.mp4"}, {"mimeType", "video/mp4"}, {"totalSize", 10}, {"totalChunks", 2}};
  const QString uploadId =
      json::qstr(runTask(api->send(init)).data["data"]["uploadId"].get<std::string>());
  http::RequestOptions finalize;
  finalize.method = "POST";
  finalize.path = QStringLiteral("/data/video-upload?action=finalize");
  finalize.body = Json{{"uploadId", json::str(uploadId)}, {"eventId", id}, {"sName", "a.mp4"}};
  EXPECT_EQ(failureOf([&] { runTask(api->send(finalize)); }).statusCode(), 400)
      << "no chunk arrived";
}

TEST_F(DiaryEndpointsE2ETest, CampersAreListedCreatedEditedAndGetAPhoto) {
  QList<Camper> campers = runTask(api->fetchCampers());
  ASSERT_EQ(campers.size(), 4);
  // The four seeded campers come in the order of their ids: 7, 8, 20 and 21, so Eva is at index 2.
  EXPECT_EQ(campers[0].nId, auth_test::kLeader.id);
  EXPECT_EQ(campers[2].fullName(), QStringLiteral("Eva Nová"));
  EXPECT_EQ(campers[2].sGroupName, QStringLiteral("Vlčata"));

  const Json created = runTask(api->createCamper(Json{
      {"sName", "Ola"}, {"sSurname", "Veselá"}, {"nGroupId", 1}, {"sPassword", "tajné-heslo"}}));
  const qint64 newId = created["data"]["nId"].get<qint64>();
  // The answer must not repeat the password. The dump keeps accented letters as UTF-8, so a search
  // for the accented text would find it.
  EXPECT_EQ(created["data"].dump().find("tajné"), std::string::npos);
  // Read from the store itself, as the answer does not show how the password was kept. The hash
  // has to verify against the password sent.
  const devserver::DevCamper* stored = server.store().diary().camper(newId);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(
      devserver::DevStore::verifyPassword(QStringLiteral("tajné-heslo"), stored->passwordHash));

  // Only the fields to change are sent; a new password is confirmed by a flag in the answer.
  const Json updated =
      runTask(api->updateCamper(newId, Json{{"sNickname", "Olí"}, {"sPassword", "nové"}}));
  EXPECT_EQ(updated["data"]["passwordChanged"], true);
  EXPECT_EQ(updated["data"]["sNickname"], "Olí");

  const QString photo = writeFile(QStringLiteral("face.png"), 800);
  const QString path = runTask(api->uploadCamperPhoto(newId, photo));
  EXPECT_TRUE(path.startsWith(QStringLiteral("/media/campers/")));
  campers = runTask(api->fetchCampers());
  // The new camper is the last in the list, and it carries the path that the upload returned.
  EXPECT_EQ(campers.last().sProfileImage, path);
  QFile file(photo);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(media(path), file.readAll());

  // Campers are not managers.
  runTask(api->logout());
  // Petr is a plain camper. He may neither create a camper nor edit an existing one, here Eva.
  signIn(auth_test::kCamper);
  EXPECT_EQ(failureOf([&] {
              runTask(api->createCamper(Json{{"sName", "X"}, {"sSurname", "Y"}, {"nGroupId", 1}}));
            }).statusCode(),
            403);
  EXPECT_EQ(failureOf([&] {
              runTask(api->updateCamper(20, Json{{"sName", "X"}}));
            }).statusCode(),
            403);
}

TEST_F(DiaryEndpointsE2ETest, GroupsSummaryAndKarmaComeFromTheDiary) {
  // Every person of an event gets its points in full, so Eva and Jan have 4 each. The second event
  // takes 1.5 from Eva.
  createEvent({20, 21}, 4);
  createEvent({20}, -1.5);
  const QList<Group> groups = runTask(api->fetchGroups());
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].sEventPrefix, QStringLiteral("VL"));

  const std::optional<SummaryData> summary = runTask(api->fetchSummary(thisYear()));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->summary.nTotalEvents, 2);
  // All four campers are counted, also the leader and Petr, who have no event.
  EXPECT_EQ(summary->summary.nTotalPersons, 4);
  // Summed over persons and not over events: 4 + 4 - 1.5 = 6.5.
  EXPECT_EQ(summary->summary.fTotalPoints, 6.5);
  const auto eva = std::find_if(summary->persons.cbegin(), summary->persons.cend(),
                                [](const PersonSummary& row) { return row.nPerson == 20; });
  ASSERT_NE(eva, summary->persons.cend());
  // Eva's own sum, 4 - 1.5, comes as text with two decimals. The name in such a row is that of her
  // group, not hers.
  EXPECT_EQ(eva->fPoints, QStringLiteral("2.50"));
  EXPECT_EQ(eva->sName, QStringLiteral("Vlčata"));
  // A year without events still gives a summary, with zero in it, so the result may be
  // dereferenced.
  EXPECT_EQ(runTask(api->fetchSummary(*thisYear() - 3))->summary.nTotalEvents, 0);

  const QList<KarmaLeaderboardEntry> board = runTask(api->fetchKarmaLeaderboard(thisYear()));
  ASSERT_EQ(board.size(), 4);
  // Highest karma first; equal values may stand side by side.
  for (qsizetype i = 1; i < board.size(); ++i) EXPECT_GE(board[i - 1].fKarma, board[i].fKarma);
  EXPECT_FALSE(board[0].status.label.isEmpty());
  ASSERT_TRUE(runTask(api->fetchKarmaHistory(20, thisYear())));
  EXPECT_EQ(runTask(api->fetchKarmaHistory(20, thisYear()))->history.size(), 2);
  // The points taken away are reported as a positive amount: the event of -1.5 counts as 1.5.
  EXPECT_EQ(runTask(api->fetchKarmaGiven(auth_test::kLeader.id, thisYear()))->fPunishment, 1.5);
  EXPECT_TRUE(runTask(api->fetchKarmaDashboard(thisYear())).has_value());
  EXPECT_FALSE(runTask(api->fetchKarmaPersonDetail(99999)).has_value()) << "404 gives none";
}

TEST_F(DiaryEndpointsE2ETest, TheDemoDataFillsTheDiaryOfThisYear) {
  QString error;
  ASSERT_TRUE(server.loadDemoData({}, &error)) << error.toStdString();
  // Signs in as the leader of the demo data, in place of the seeded one from SetUp().
  signIn({2, "vedouci", "vedouci-demo"});
  EXPECT_FALSE(runTask(api->fetchEvents(1, {}, thisYear())).events.isEmpty());
  EXPECT_GE(runTask(api->fetchCampers()).size(), 8);
  EXPECT_GE(runTask(api->fetchGroups()).size(), 3);
  EXPECT_FALSE(runTask(api->fetchKarmaLeaderboard(thisYear())).isEmpty());
  // The gallery starts with two drawn pictures and a short clip on the demo events.
  const QList<Attachment> gallery = runTask(api->fetchAttachments());
  ASSERT_EQ(gallery.size(), 3);
  int pictures = 0;
  for (const Attachment& a : gallery) {
    if (a.isVideo()) {
      // The address of an attachment is also its key in the server's store, so the bytes can be
      // examined without a download.
      const devserver::DevMedia* clip = server.store().diary().media(a.sUrlFull);
      ASSERT_NE(clip, nullptr);
      // An MP4 file opens with a box of four size bytes followed by its type, "ftyp" for the first
      // box.
      EXPECT_EQ(clip->bytes.mid(4, 4), QByteArray("ftyp")) << "an MP4 file";
    } else if (a.isImage()) {
      const devserver::DevMedia* picture = server.store().diary().media(a.sUrlFull);
      ASSERT_NE(picture, nullptr);
      // Decoding the bytes proves a real picture; data that cannot be decoded would give an empty
      // size.
      EXPECT_EQ(QImage::fromData(picture->bytes).size(), QSize(640, 360));
      EXPECT_TRUE(a.sUrlSmall.has_value()) << "previews are ready";
      ++pictures;
    }
    // Each gallery item hangs on at least one event.
    EXPECT_FALSE(a.aEvents.value_or(QList<AttachmentEvent>()).isEmpty());
  }
  EXPECT_EQ(pictures, 2);

  // A new store without seeded data, so whatever it holds at the end came from a refused load.
  devserver::DevStore store;
  // In turn: events that are not a list, a camper in a group that is not there, an event without
  // persons, and a number of days given as text. The last has valid groups and campers, so it is
  // the event that gets it refused.
  for (const char* bad : {R"({"users": [], "events": {}})",
                          R"({"users": [], "campers": [{"id": 1, "groupId": 9, "name": "A"}]})",
                          R"({"users": [], "events": [{"persons": [], "points": 1}]})",
                          R"({"users": [], "groups": [{"id": 1, "name": "G"}],
                              "campers": [{"id": 1, "groupId": 1, "name": "A"}],
                              "events": [{"persons": [1], "points": 1, "daysAgo": "2"}]})"}) {
    error.clear();
    EXPECT_FALSE(store.loadDemoData(QByteArray(bad), &error)) << bad;
    EXPECT_FALSE(error.isEmpty());
  }
  // Asked for without a year, so an event of any year would show.
  EXPECT_TRUE(store.diary().events(std::nullopt).isEmpty());
}
