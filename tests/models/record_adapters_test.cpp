// Box adapters of the records: round trips, hand-made field tables (missing, repeated, unknown and
// reordered indices), the failures of damaged records and the values writers refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qorm/util/qorm_error.h"
#include "record_box_support.h"

namespace {

using qorm::Value;
using record_box::Pair;
using record_box::readHandMade;
using record_box::roundTrip;

// The last digits, 123, are milliseconds, so a writer that kept whole seconds would be caught.
const QDateTime kCreated = QDateTime::fromMSecsSinceEpoch(1721039400123);  // local time
// The same instant as kCreated in the box's own form, which counts microseconds: 1721039400123 ms
// times 1000. The hand-made records use this one and the typed records use kCreated.
const qorm::Value kCreatedValue = qorm::Value(qorm::DateTime::local(1721039400123000));

// Flattens a pending event into Json so that two of them can be compared in one check, with the
// differing fields visible on failure. The time is stored as milliseconds plus a UTC flag, because
// the milliseconds alone are equal for a local and a UTC time of the same instant.
Json pendingEventFields(const PendingEvent& r) {
  Json ids = Json::array();
  for (qint64 id : r.personIds) ids.push_back(id);
  return {{"localId", r.localId.toStdString()},
          {"personIds", ids},
          {"note", r.note.toStdString()},
          {"points", r.points},
          {"createdAt", r.createdAt.toMSecsSinceEpoch()},
          {"utc", r.createdAt.timeSpec() == Qt::UTC},
          {"statusIndex", r.statusIndex},
          {"errorMessage", record_json::text(r.errorMessage)}};
}

// Builds an event with nested records at several levels: comments of three kinds, an attachment
// and two persons. Tests that need a variation change a copy and leave the rest alone.
Event fullEvent() {
  EventTimestamp stamp{QStringLiteral("2024-07-15 10:30:00.000000"), 3,
                       QStringLiteral("Europe/Prague")};
  EventComment text;
  text.nId = 5;
  text.sNote = QStringLiteral("Výborně!");
  text.sName = QStringLiteral("Vedoucí");
  text.personId = 9;
  text.dtInserted = stamp;
  // The voice and sound comments start as copies of the text comment, so they share its id, author
  // and time and differ in the members that belong to their kind.
  EventComment voice = text;
  voice.sType = QStringLiteral("audio");
  voice.audio = EventCommentAudio{QStringLiteral("/media/a.m4a"), QStringLiteral("audio/m4a"), 1500,
                                  2048, QStringLiteral("a.m4a")};
  EventComment sound = text;
  sound.sType = QStringLiteral("sound");
  sound.soundId = QStringLiteral("s1");
  sound.soundUrl = QStringLiteral("/media/s1.mp3");
  sound.soundEmoji = QStringLiteral("🎺");
  sound.soundNameCs = QStringLiteral("Trubka");
  sound.soundDurationMs = 800;
  EventAttachment photo{7,
                        QStringLiteral("p.jpg"),
                        QStringLiteral("Foto"),
                        QStringLiteral("/f/p.jpg"),
                        QStringLiteral("/s/p.jpg"),
                        QStringLiteral("/m/p.jpg"),
                        QStringLiteral("image"),
                        QStringLiteral("/t/p.jpg"),
                        QStringLiteral("/md/p.jpg"),
                        QStringLiteral("/l/p.jpg")};
  EventPerson primary{
      3, true, 2.5, QStringLiteral("Jan"), QStringLiteral("Novák"), QStringLiteral("Honza"), 4};
  // The second person has no value in its optional fields, which puts nulls inside a nested record
  // next to a filled one.
  EventPerson other{4, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};

  Event e;
  e.nId = 42;
  e.personId = 3;
  e.sNote = QStringLiteral("Úklid stanu");
  e.dtTimeStamp = stamp;
  // An event's points are a text, so "2.0" has to come back with its decimal zero. A person's
  // points are a number.
  e.points = QStringLiteral("2.0");
  e.sPersonName = QStringLiteral("Jan");
  e.nOriginatorId = 11;
  e.sOriginatorName = QStringLiteral("Petra");
  e.aComments = QList<EventComment>{text, voice, sound};
  e.aAttachments = QList<EventAttachment>{photo};
  e.aPersons = QList<EventPerson>{primary, other};
  return e;
}

TEST(RecordAdapters, RoundTripsKeepEveryFieldWithNullsAndNestedRecords) {
  const Event full = fullEvent();
  // The events are compared through their Json form, which takes the nested comments, attachments
  // and persons along.
  EXPECT_EQ(roundTrip(full)->toJson(), full.toJson());
  Event bare;
  bare.nId = 1;
  EXPECT_EQ(roundTrip(bare)->toJson(), bare.toJson()) << "absent optionals and lists stay absent";
  // An empty list and an absent one are different values: the empty one must come back as [], not
  // as null.
  Event emptyLists = bare;
  emptyLists.aComments = QList<EventComment>{};
  EXPECT_EQ(roundTrip(emptyLists)->toJson()["aComments"], Json::array());

  // The id 9000000001 is above 4294967295, so it would be damaged if it passed through 32 bits.
  // Empty texts and absent ones stand side by side because they have to remain distinct.
  const Camper camper{9000000001,
                      2,
                      QStringLiteral("Eva"),
                      QStringLiteral("Lišky"),
                      QStringLiteral(""),
                      QStringLiteral(""),
                      std::nullopt,
                      QStringLiteral("+420 1"),
                      0,
                      1,
                      std::nullopt};
  EXPECT_EQ(*roundTrip(camper), camper);
  const Group group{4, QStringLiteral("Vlci"), QStringLiteral("V")};
  EXPECT_EQ(*roundTrip(group), group);
  // The person's total is the text "12.5" and the summary's is the number 12.5, so both forms are
  // covered in one record.
  const SummaryData summary{{PersonSummary{1, QStringLiteral("12.5"), QStringLiteral("Eva"),
                                           QStringLiteral("Lišky"), 1, QStringLiteral("Malá"), 2}},
                            Summary{1, 12.5, 3, QStringLiteral("2024-07-15 10:30:00")}};
  EXPECT_EQ(*roundTrip(summary), summary);

  PendingEvent pending;
  pending.localId = QStringLiteral("1721039400123");
  pending.personIds = {3, 4};
  pending.note = QStringLiteral("Pomoc v kuchyni");
  pending.points = -1.5;
  pending.createdAt = kCreated;
  pending.statusIndex = kPendingStatusError;
  pending.errorMessage = QStringLiteral("HTTP 500");
  EXPECT_EQ(pendingEventFields(*roundTrip(pending)), pendingEventFields(pending));
  // The instant is unchanged and only the time spec differs, so the "utc" member of the flattened
  // form is what would reveal a time read back as local.
  pending.createdAt = kCreated.toUTC();
  EXPECT_EQ(pendingEventFields(*roundTrip(pending)), pendingEventFields(pending))
      << "a UTC time stays UTC";

  PendingComment audio;
  audio.localId = QStringLiteral("audio_1");
  audio.eventId = 42;
  audio.createdAt = kCreated;
  audio.type = QStringLiteral("audio");
  audio.audioFilePath = QStringLiteral("/q/audio_1.m4a");
  audio.durationMs = 1200;
  audio.mimeType = QStringLiteral("audio/m4a");
  audio.clientId = QStringLiteral("audio_1");
  // The audio members are filled and the sound id is not, so this checks that the values land in
  // their own fields and that an unused optional stays absent.
  const auto audioBack = roundTrip(audio);
  EXPECT_EQ(audioBack->type, u"audio");
  EXPECT_EQ(audioBack->durationMs, 1200);
  EXPECT_EQ(audioBack->clientId, audio.clientId);
  EXPECT_EQ(audioBack->soundId, std::nullopt);

  PendingAttachment video;
  video.localId = QStringLiteral("1_clip.mp4");
  video.eventId = 42;
  video.filePath = QStringLiteral("/q/1_clip.mp4");
  video.fileName = QStringLiteral("clip.mp4");
  video.createdAt = kCreated;
  video.isVideo = true;
  EXPECT_TRUE(roundTrip(video)->isVideo);

  PendingQrScan scan;
  scan.nId = 5;
  scan.sCode = QStringLiteral("CP-1");
  scan.dtScannedAt = kCreated;
  scan.fLat = 49.5;
  const auto scanBack = roundTrip(scan);
  EXPECT_EQ(scanBack->fLat, 49.5);
  // Only the latitude was set. The coordinates are stored apart, and a missing longitude must not
  // turn into 0, which would be a real place.
  EXPECT_EQ(scanBack->fLng, std::nullopt);
  EXPECT_EQ(scanBack->dtScannedAt, kCreated);

  PendingChatMessage message;
  message.localId = QStringLiteral("0b6c1d2e-8f00-4c3a-9d51-0a1b2c3d4e5f");
  message.room = QStringLiteral("general");
  message.text = QStringLiteral("Ahoj");
  message.createdAt = kCreated;
  message.attachmentId = 77;
  EXPECT_EQ(roundTrip(message)->attachmentId, 77);
  EXPECT_EQ(roundTrip(message)->sentAfterId, std::nullopt) << "not sent yet";
  // Zero is a real value here and absent means something else, so a reader or writer that treated
  // 0 as empty would mix up the two states.
  message.sentAfterId = 0;
  EXPECT_EQ(roundTrip(message)->sentAfterId, 0) << "sent into an empty room";
}

// A box of many events keeps a name they all repeat once; each record still reads back its own
// texts, a change to one record's copy reaches no other, and a text the shared copies leave alone
// (too long, or past their number) reads back as it was written.
TEST(RecordAdapters, RepeatedTextsAreSharedAndStayEachRecordsOwn) {
  // The shared texts outlive a single read, so the test starts from an empty store and empties it
  // again at the end. Leftovers from other tests could otherwise fill the store and make the
  // sharing checks below fail.
  box_fields::forgetSharedTexts();
  Event first = fullEvent();
  Event second = fullEvent();
  second.nId = 43;
  second.sPersonName = QStringLiteral("Eva");
  // One character over the limit for sharing, so this name is the shortest that the store leaves
  // alone.
  const QString longName(box_fields::kSharedTextLength + 1, u'x');
  Event third = fullEvent();
  third.nId = 44;
  third.sOriginatorName = longName;

  const auto a = roundTrip(first);
  const auto b = roundTrip(second);
  const auto c = roundTrip(third);
  EXPECT_EQ(*a->sPersonName, QStringLiteral("Jan"));
  EXPECT_EQ(*b->sPersonName, QStringLiteral("Eva"));
  EXPECT_EQ(*c->sOriginatorName, longName);
  // Equal texts are not enough here: isSharedWith asks whether both strings use the same memory.
  // The two records were decoded separately, so that can only come from the shared store.
  EXPECT_TRUE(a->sOriginatorName->isSharedWith(*b->sOriginatorName));
  // Sharing also reaches texts in nested records, here the zone of a time stamp and the surname of
  // a person in a list.
  EXPECT_TRUE(a->dtTimeStamp->timezone.isSharedWith(c->dtTimeStamp->timezone));
  EXPECT_TRUE(a->aPersons->at(0).sSurname->isSharedWith(*c->aPersons->at(0).sSurname));
  EXPECT_FALSE(a->sOriginatorName->isSharedWith(*c->sOriginatorName));

  // The records hold one block for the name and one for their empty lists.
  EXPECT_TRUE(a->sOriginatorName.sharesWith(b->sOriginatorName));
  // Two reads of an event with empty lists should end up holding the same block for each list.
  // sharesWith looks at what the field itself holds, while isSharedWith looks at the text's data.
  Event listless = fullEvent();
  listless.aComments = QList<EventComment>{};
  listless.aAttachments = QList<EventAttachment>{};
  const auto d = roundTrip(listless);
  const auto e = roundTrip(listless);
  EXPECT_TRUE(d->aComments.sharesWith(e->aComments));
  EXPECT_TRUE(d->aAttachments.sharesWith(e->aAttachments));
  // The shared block still stands for a list that is present and empty, not for an absent one.
  EXPECT_TRUE(d->aComments->isEmpty());

  // A change to one record is a new value: the record it shared the name with keeps its own.
  a->sOriginatorName = *a->sOriginatorName + QStringLiteral(" Nová");
  // The assignment gives this record a new value. The second record and a fresh read of the first
  // event still say "Petra", so neither the other holder nor the stored copy was changed through
  // it.
  EXPECT_EQ(*a->sOriginatorName, QStringLiteral("Petra Nová"));
  EXPECT_EQ(*b->sOriginatorName, QStringLiteral("Petra"));
  EXPECT_EQ(*roundTrip(first)->sOriginatorName, QStringLiteral("Petra"));

  // Past the number of shared copies every text is still its own value.
  for (qsizetype i = 0; i <= box_fields::kSharedTextCount; ++i) {
    // The loop runs to the limit inclusive, which makes one more distinct text than the store may
    // hold. The limit is therefore passed whatever was in the store before.
    const QString text = QStringLiteral("name %1").arg(i);
    ASSERT_EQ(box_fields::sharedText(text), text);
  }
  // This name first appears after the limit was passed, so it shows that a new text is still read
  // correctly when the store is full.
  Event late = fullEvent();
  late.sPersonName = QStringLiteral("Zdeňka");
  EXPECT_EQ(*roundTrip(late)->sPersonName, QStringLiteral("Zdeňka"));
  box_fields::forgetSharedTexts();
}

TEST(RecordAdapters, HandMadeRecordsTakeDefaultsAndIgnoreWhatTheyDoNotKnow) {
  // An older pending event without its status: pending, no error text.
  auto event = readHandMade<PendingEvent>(
      10, {{0, "1"}, {1, Value(qorm::IntList{3})}, {2, "x"}, {3, 2.0}, {4, kCreatedValue}});
  // The pairs give a field index and its value, and the first argument is the record's type id.
  // Index 5, the status, is missing here and reads as pending.
  ASSERT_TRUE(event);
  EXPECT_EQ(event->status(), PendingEventStatus::pending);
  EXPECT_EQ(event->errorMessage, std::nullopt);

  // An older comment without its type is a text comment; nullable fields may be missing.
  auto comment = readHandMade<PendingComment>(
      12, {{0, "2"}, {1, 42}, {2, "Super"}, {3, kCreatedValue}, {5, Value()}});
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->type, u"text");
  // Index 5 is present but holds null, and index 4 and the fields after 5 are missing. Neither
  // form is an error for these fields.
  EXPECT_EQ(comment->statusIndex, 0);

  // An older attachment without the video flag is an image.
  auto attachment = readHandMade<PendingAttachment>(
      13, {{0, "3_a.jpg"}, {1, 42}, {2, "/q/3_a.jpg"}, {3, "a.jpg"}, {4, kCreatedValue}, {5, 3}});
  ASSERT_TRUE(attachment);
  EXPECT_FALSE(attachment->isVideo);
  // The last pair stores 3 at the status index, and 3 is the error status. Only the video flag
  // falls back to its default here.
  EXPECT_EQ(attachment->status(), PendingAttachmentStatus::error);

  // A stored event comment without its type reads as text.
  auto eventComment =
      readHandMade<EventComment>(6, {{0, 1}, {1, ""}, {2, "Eva"}, {3, 2}, {5, Value()}});
  ASSERT_TRUE(eventComment);
  EXPECT_EQ(eventComment->sType, u"text");

  // Reordered pairs, a repeated index (the later wins), an unknown index 11, whole numbers stored
  // as doubles and a fractional id cut towards zero.
  auto camper = readHandMade<Camper>(0, {{11, "extra"},
                                         {10, Value()},
                                         {9, 0.0},
                                         {2, "First"},
                                         {0, 7.9},
                                         {1, 2.0},
                                         {2, "Eva"},
                                         {3, "Lišky"},
                                         {4, "Malá"},
                                         {5, ""},
                                         {8, 12.0}});
  ASSERT_TRUE(camper);
  // 7.9 is cut to 7, and 2.0 and 12.0 are taken as whole numbers. Index 2 comes twice, so the name
  // is "Eva" and not "First".
  EXPECT_EQ(camper->nId, 7);
  EXPECT_EQ(camper->nGroupId, 2);
  EXPECT_EQ(camper->sName, u"Eva");
  EXPECT_EQ(camper->nNotify, 12);
  // Indices 6 and 7 are missing and index 10 holds null. Both ways of having no value are allowed
  // for the camper's optional fields.
  EXPECT_EQ(camper->sEmail, std::nullopt);

  // person ids as a generic list of numbers.
  auto listed = readHandMade<PendingEvent>(10, {{0, "4"},
                                                {1, Value(qorm::List{Value(5), Value(6.0)})},
                                                {2, ""},
                                                {3, 1},
                                                {4, kCreatedValue}});
  ASSERT_TRUE(listed);
  // The ids may also come as a general list that mixes whole numbers and doubles: 5 and 6.0 read
  // as 5 and 6. A list of texts is refused in the next test.
  EXPECT_EQ(listed->personIds, (QList<qint64>{5, 6}));
  // The points were stored as the whole number 1, which a field of type double accepts.
  EXPECT_EQ(listed->points, 1.0);

  // The status index read as stored; outside 0..3 the status reads as error.
  auto odd = readHandMade<PendingEvent>(
      10, {{0, "5"}, {1, Value(qorm::IntList{})}, {2, ""}, {3, 1}, {4, kCreatedValue}, {5, 9}});
  // The 9 is kept in statusIndex and only status() turns it into error, so the stored number is
  // not lost by reading.
  EXPECT_EQ(odd->statusIndex, 9);
  EXPECT_EQ(odd->status(), PendingEventStatus::error);
}

TEST(RecordAdapters, DamagedRecordsFailTheirRead) {
  // A case is a type id with its field pairs, and its name says what is wrong with them. The name
  // is printed when the record reads without the expected error.
  struct Case {
    const char* name;
    int typeId;
    std::vector<Pair> pairs;
  };
  // Each list spoils or leaves out one field that the record cannot do without, and the rest are
  // good enough to read. Compare the test above, where missing fields had defaults: the difference
  // is whether the field is required. Non-finite numbers count as damage too, so NaN points and an
  // infinite latitude are refused.
  const std::vector<Case> cases = {
      {"camper without its first name", 0, {{0, 1}, {1, 2}, {3, "g"}, {4, "s"}, {5, ""}, {9, 0}}},
      {"camper with a number as its first name",
       0,
       {{0, 1}, {1, 2}, {2, 5}, {3, "g"}, {4, "s"}, {5, ""}, {9, 0}}},
      {"camper without bDisabled", 0, {{0, 1}, {1, 2}, {2, "n"}, {3, "g"}, {4, "s"}, {5, ""}}},
      {"camper with a text id",
       0,
       {{0, "1"}, {1, 2}, {2, "n"}, {3, "g"}, {4, "s"}, {5, ""}, {9, 0}}},
      {"event without its originator", 1, {{0, 1}, {1, 2}}},
      {"event with a number as its note", 1, {{0, 1}, {1, 2}, {2, 3}, {6, 0}}},
      {"event with a text as its comments", 1, {{0, 1}, {1, 2}, {6, 0}, {8, "x"}}},
      {"time stamp without its zone", 2, {{0, "2024-07-15"}, {1, 3}}},
      {"person with a text as its points", 14, {{0, 1}, {1, true}, {2, "2"}}},
      {"group without its prefix", 8, {{0, 1}, {1, "Vlci"}}},
      {"summary without its time", 5, {{0, 1}, {1, 2.0}, {2, 3}}},
      {"pending event without its local id",
       10,
       {{1, Value(qorm::IntList{})}, {2, ""}, {3, 1.0}, {4, kCreatedValue}}},
      {"pending event with a null creation time",
       10,
       {{0, "1"}, {1, Value(qorm::IntList{})}, {2, ""}, {3, 1.0}, {4, Value()}}},
      {"pending event with NaN points",
       10,
       {{0, "1"},
        {1, Value(qorm::IntList{})},
        {2, ""},
        {3, std::numeric_limits<double>::quiet_NaN()},
        {4, kCreatedValue}}},
      {"pending event with a text list of persons",
       10,
       {{0, "1"}, {1, Value(qorm::StringList{"3"})}, {2, ""}, {3, 1.0}, {4, kCreatedValue}}},
      {"pending attachment without its file", 13, {{0, "1"}, {1, 2}, {3, "a"}, {4, kCreatedValue}}},
      {"QR scan with an infinite latitude",
       20,
       {{0, 1}, {1, "c"}, {2, kCreatedValue}, {3, std::numeric_limits<double>::infinity()}}},
  };
  for (const auto& c : cases) {
    // handMade builds the bytes and decode reads them, so the error has to come from the adapter
    // that the type id selects, not from a typed helper.
    EXPECT_THROW(record_box::decode(record_box::handMade(c.typeId, c.pairs)), RecordTypeError)
        << c.name;
  }

  // Cut short: before the field count, or announcing more pairs than there are.
  for (const auto& bytes : {std::vector<std::uint8_t>{32},  // the camper's type byte only
                            record_box::handMade(8, {{0, 1}, {1, "Vlci"}}, 3)}) {
    // A record cut short fails with the box's own RangeError, not with RecordTypeError, because
    // the bytes run out before the fields can be judged. In the second input the header announces
    // three pairs and two follow. A try block is used since the message is checked as well as the
    // type.
    try {
      record_box::decode(bytes);
      // Reached only when decode returns normally. Without this line, a reader that accepted the
      // short bytes would pass the test unnoticed.
      ADD_FAILURE() << "read a record cut short";
    } catch (const qorm::RangeError& e) {
      EXPECT_STREQ(e.what(), "Unexpected end of data.");
    }
  }
}

TEST(RecordAdapters, WritersRefuseWhatCannotBeReadBack) {
  // The writers refuse the same values that the readers above reject, so an error appears when a
  // record is stored and not later, when it can no longer be read.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  PendingEvent event;
  event.localId = QStringLiteral("1");
  event.createdAt = kCreated;
  event.points = nan;
  EXPECT_THROW(record_box::encode(Value(std::make_shared<PendingEvent>(event))), RecordTypeError);
  // The points are made valid again before the time is spoiled, so the second refusal can only
  // come from the invalid creation time.
  event.points = 1;
  event.createdAt = QDateTime();
  EXPECT_THROW(record_box::encode(Value(std::make_shared<PendingEvent>(event))), RecordTypeError);

  EventPerson person;
  // Negative infinity is refused like the other non-finite values. The points of a person are
  // optional, but being optional does not excuse a bad number.
  person.points = -inf;
  EXPECT_THROW(record_box::encode(Value(std::make_shared<EventPerson>(person))), RecordTypeError);
  Summary summary;
  summary.fTotalPoints = nan;
  EXPECT_THROW(record_box::encode(Value(std::make_shared<Summary>(summary))), RecordTypeError);
  PendingQrScan scan;
  // The scan time has to be valid here, or the refusal could come from it and not from the
  // infinite longitude.
  scan.dtScannedAt = kCreated;
  scan.fLng = inf;
  EXPECT_THROW(record_box::encode(Value(std::make_shared<PendingQrScan>(scan))), RecordTypeError);
}

TEST(RecordAdapters, AQueuedCampersPasswordNeverReachesTheBytes) {
  PendingCamper camper;
  camper.localId = QStringLiteral("1721039400123");
  camper.sName = QStringLiteral("Eva");
  camper.sSurname = QStringLiteral("Malá");
  camper.nGroupId = 2;
  camper.password = QStringLiteral("tajne-heslo-42");
  camper.createdAt = kCreated;
  const auto bytes = record_box::encode(Value(std::make_shared<PendingCamper>(camper)));
  // The bytes are copied into a string so that they can be searched for the password's text. It is
  // plain ASCII, so it would appear unchanged in a Latin-1 or UTF-8 encoding.
  const std::string raw(bytes.begin(), bytes.end());
  EXPECT_EQ(raw.find("tajne-heslo-42"), std::string::npos);
  // The decoded record has no password either, so a round trip drops it by design. Code that still
  // needs it must use the record in memory and not one read back from the box.
  EXPECT_EQ(record_box::decode(bytes).recordAs<PendingCamper>()->password, std::nullopt);

  // A record of an older build that still holds one keeps it, so it can be moved and sent.
  auto older = readHandMade<PendingCamper>(
      11, {{0, "1"}, {1, "Eva"}, {2, "Malá"}, {3, 2}, {8, "stare"}, {9, kCreatedValue}});
  ASSERT_TRUE(older);
  // Index 8 is still read when it is present, although the writer puts no password into the bytes.
  // Removing it from the reader would lose the password of a camper that was queued earlier.
  EXPECT_EQ(older->password, QStringLiteral("stare"));
}

}  // namespace
