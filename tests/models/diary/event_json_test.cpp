// The diary event family on the wire: tolerant readers, strict parts, the primary-person rule, key
// order of the writers and the derived values.

#include <gtest/gtest.h>

#include <limits>

#include "models/diary/event.h"
#include "utils/clock.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

// Each reader takes a pointer to the value and returns a fallback instead of throwing, so a single
// odd value does not lose the event.
TEST(EventJson, ValueConversionsOfTheReaders) {
  struct IntCase {
    const char* json;
    qint64 expected;
  };
  // Numbers are cut towards zero, so 12.9 gives 12 and -12.9 gives -12. A text must be a whole
  // number once trimmed: " 12 " gives 12 but "12.5" gives 0. 1e300 does not fit into 64 bits and
  // gives 0 as well.
  for (const IntCase& c : std::vector<IntCase>{{"null", 0},
                                               {"12", 12},
                                               {"\"12\"", 12},
                                               {"\" 12 \"", 12},
                                               {"\"12.5\"", 0},
                                               {"\"abc\"", 0},
                                               {"12.9", 12},
                                               {"-12.9", -12},
                                               {"true", 0},
                                               {"[1]", 0},
                                               {"1e300", 0}}) {
    const Json value = parse(c.json);
    EXPECT_EQ(event_json::intFromJson(&value), c.expected) << c.json;
  }
  // A null pointer is accepted too and gives 0, like a JSON null.
  EXPECT_EQ(event_json::intFromJson(nullptr), 0);

  // The same conversions, except that an unusable value stays distinguishable from a real 0: "x"
  // and false give no value.
  for (const auto& [json, expected] :
       std::vector<std::pair<const char*, std::optional<qint64>>>{{"null", std::nullopt},
                                                                  {"7", 7},
                                                                  {"\"7\"", 7},
                                                                  {"\"x\"", std::nullopt},
                                                                  {"7.8", 7},
                                                                  {"false", std::nullopt}}) {
    const Json value = parse(json);
    EXPECT_EQ(event_json::nullableIntFromJson(&value), expected) << json;
  }

  // Only true and a number equal to 1 count as true. A text never does, not even "1" or "true",
  // and neither does 2.
  for (const auto& [json, expected] :
       std::vector<std::pair<const char*, bool>>{{"true", true},
                                                 {"1", true},
                                                 {"1.0", true},
                                                 {"2", false},
                                                 {"false", false},
                                                 {"null", false},
                                                 {"\"1\"", false},
                                                 {"\"true\"", false}}) {
    const Json value = parse(json);
    EXPECT_EQ(event_json::boolFromJson(&value), expected) << json;
  }

  // A number keeps its JSON spelling, so 2.0 stays "2.0" and does not shrink to "2". Texts pass
  // unchanged, decimal comma included.
  for (const auto& [json, expected] : std::vector<std::pair<const char*, const char*>>{
           {"2", "2"}, {"2.5", "2.5"}, {"2.0", "2.0"}, {"\"-1,5\"", "-1,5"}, {"true", "true"}}) {
    const Json value = parse(json);
    EXPECT_EQ(event_json::stringFromJson(&value), QString::fromUtf8(expected)) << json;
  }
  const Json null = nullptr;
  EXPECT_EQ(event_json::stringFromJson(&null), std::nullopt);
}

// The person's id and name are settled separately: the event's own nPerson and sPersonName come
// first, and the primary entry of the list fills in what is missing.
TEST(EventJson, ThePrimaryPersonGivesTheEventItsPersonAndName) {
  struct Case {
    const char* name;
    const char* json;
    qint64 personId;
    std::optional<QString> personName;
  };
  // In the second case the first element already matches through bPrimary, so the search ends at
  // person 3 and never reaches isPrimary on person 4. In the fourth case nothing is marked, so
  // person 3 is taken, and its missing name is not borrowed from person 4. The case with only
  // nPerson still gives the name B, but its id stays 0.
  const std::vector<Case> cases = {
      {"marked with bPrimary", R"({"nId":1,"aPersons":[{"nId":3,"sName":"A"},
        {"nId":4,"sName":"B","bPrimary":true}]})",
       4, QStringLiteral("B")},
      {"isPrimary before bPrimary on each element",
       R"({"nId":1,"aPersons":[{"nId":3,"sName":"A","bPrimary":true},
        {"nId":4,"sName":"B","isPrimary":true}]})",
       3, QStringLiteral("A")},
      {"none marked: the first", R"({"nId":1,"persons":[{"nId":3,"sName":"A"},{"nId":4}]})", 3,
       QStringLiteral("A")},
      {"a number 1 does not mark",
       R"({"nId":1,"aPersons":[{"nId":3},{"nId":4,"sName":"B","isPrimary":1}]})", 3, std::nullopt},
      {"nPerson and sPersonName win",
       R"({"nId":1,"nPerson":9,"sPersonName":"Z","aPersons":[{"nId":4,"sName":"B","bPrimary":true}]})",
       9, QStringLiteral("Z")},
      {"a person with only nPerson is not used",
       R"({"nId":1,"aPersons":[{"nPerson":4,"sName":"B","bPrimary":true}]})", 0,
       QStringLiteral("B")},
      {"no persons", R"({"nId":1})", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Event event = Event::fromJson(parse(c.json));
    EXPECT_EQ(event.personId, c.personId);
    EXPECT_EQ(event.sPersonName, c.personName);
  }
}

// One event with many loosely typed values at once: a text id, numeric points, a fractional
// originator and the shorter list keys "comments" and "attachments".
TEST(EventJson, TolerantPartsOfTheEventReader) {
  const Event event = Event::fromJson(parse(R"({
    "nId": "12", "fPoints": 2, "nOriginatorId": 12.9, "dtTimeStamp": "2024-07-15 10:30:00",
    "comments": [{"nId": 1, "sName": "Eva", "sNote": null}],
    "aAttachments": [], "attachments": [{"nId": 2, "sFile": "a", "sName": "a", "sUrlFull": "/a"}],
    "aPersons": [{"nId": 5, "isPrimary": 1, "fPoints": 1, "nNotify": 2.7}]
  })"));
  EXPECT_EQ(event.nId, 12);
  EXPECT_EQ(event.points, QStringLiteral("2"));
  EXPECT_EQ(event.nOriginatorId, 12);
  ASSERT_TRUE(event.dtTimeStamp);
  // A plain text is stored as it came. The zone type 3 and "UTC" are filled in by the reader,
  // since the text has neither.
  EXPECT_EQ(event.dtTimeStamp->date, QStringLiteral("2024-07-15 10:30:00"));
  EXPECT_EQ(event.dtTimeStamp->timezone_type, 3);
  EXPECT_EQ(event.dtTimeStamp->timezone, QStringLiteral("UTC"));
  // The text carries no offset, so it is taken as local time, and the filled-in "UTC" does not
  // change that.
  EXPECT_EQ(event.dtTimeStamp->dateTime(),
            QDateTime(QDate(2024, 7, 15), QTime(10, 30), Qt::LocalTime));
  ASSERT_TRUE(event.aComments);
  // value(0) gives a default comment if the list is empty, so a lost element shows up as a failed
  // comparison and not as a crash.
  EXPECT_EQ(event.aComments->value(0).sNote, QString()) << "a null comment note is \"\"";
  EXPECT_EQ(event.aComments->value(0).sType, QStringLiteral("text"));
  EXPECT_FALSE(event.aComments->value(0).isAudio());
  ASSERT_TRUE(event.aAttachments);
  EXPECT_TRUE(event.aAttachments->isEmpty()) << "aAttachments wins even when empty";
  ASSERT_TRUE(event.aPersons);
  // This is looser than the choice of the primary person, where a number 1 does not mark anybody.
  EXPECT_TRUE(event.aPersons->value(0).bPrimary) << "EventPerson reads isPrimary 1 as true";
  EXPECT_EQ(event.aPersons->value(0).points, 1.0);
  EXPECT_EQ(event.aPersons->value(0).nNotify, 2);

  // An unreadable id gives 0 and a numeric time stamp gives none, both without failing the event.
  const Event other = Event::fromJson(parse(R"({"nId":"x","dtTimeStamp":5,"fPoints":"1,5"})"));
  EXPECT_EQ(other.nId, 0);
  EXPECT_FALSE(other.dtTimeStamp);
  // An absent list stays without a value, which differs from the empty list that aAttachments gave
  // above.
  EXPECT_EQ(other.aComments, std::nullopt);

  const Event nested = Event::fromJson(parse(
      R"({"nId":1,"dtTimeStamp":{"date":"2024-07-15T08:30:00Z","timezone_type":3.0,"timezone":"UTC"}})"));
  // Here the text ends in Z, so the result is 8:30 UTC. The 3.0 also shows that timezone_type may
  // arrive as a floating-point number.
  EXPECT_EQ(nested.dtTimeStamp->dateTime(), QDateTime(QDate(2024, 7, 15), QTime(8, 30), Qt::UTC));
}

// The opposite of the tolerant values: inside persons, comments, attachments and time-stamp
// objects a wrong type or a missing required key throws, and nothing catches it on the way, so no
// half-read event comes out. The last case has a good person before the bad one, to show that a
// valid start does not rescue the list.
TEST(EventJson, StrictPartsFailTheWholeEvent) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a person's points as a text", R"({"nId":1,"aPersons":[{"nId":1,"fPoints":"2"}]})"},
      {"a person's nNotify as a text", R"({"nId":1,"aPersons":[{"nId":1,"nNotify":"2"}]})"},
      {"a comment's sound length as a text",
       R"({"nId":1,"aComments":[{"sName":"E","soundDurationMs":"800"}]})"},
      {"a comment without its author", R"({"nId":1,"aComments":[{"nId":1}]})"},
      {"an audio that is no object", R"({"nId":1,"aComments":[{"sName":"E","audio":"x"}]})"},
      {"a recording without its path",
       R"({"nId":1,"aComments":[{"sName":"E","audio":{"nDurationMs":5}}]})"},
      {"an attachment without sUrlFull", R"({"nId":1,"aAttachments":[{"sFile":"a","sName":"a"}]})"},
      {"a time-stamp object without its zone",
       R"({"nId":1,"dtTimeStamp":{"date":"2024-07-15","timezone_type":3}})"},
      {"a note that is no text", R"({"nId":1,"sNote":5})"},
      {"a person name that is no text", R"({"nId":1,"sPersonName":5})"},
      {"comments that are no list", R"({"nId":1,"aComments":{"a":1}})"},
      {"a comment that is no object", R"({"nId":1,"aComments":[1]})"},
      {"a person that is no object", R"({"nId":1,"persons":[{"nId":2},5]})"},
  };
  for (const auto& [name, json] : cases) {
    EXPECT_THROW(Event::fromJson(parse(json)), RecordTypeError) << name;
  }
}

TEST(EventJson, WritersPutEveryKeyInOrderWithNulls) {
  Event event;
  event.nId = 3;
  // Only the id, the primary mark and the points are set, so the four remaining members must come
  // out as nulls.
  event.aPersons = QList<EventPerson>{
      EventPerson{4, true, 2.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  event.aComments = QList<EventComment>{EventComment{}};
  event.aAttachments = QList<EventAttachment>{EventAttachment{}};
  const Json json = event.toJson();
  // The whole text is compared because key order matters here. Absent values are written as null
  // and not dropped, and a person's id goes out as nPerson although the reader takes it from nId.
  // The points 2.0 keep their fraction as a number.
  EXPECT_EQ(json.dump(),
            R"({"nId":3,"nPerson":0,"sNote":null,"dtTimeStamp":null,"fPoints":null,)"
            R"("sPersonName":null,"nOriginatorId":0,"sOriginatorName":null,)"
            R"("aComments":[{"nId":0,"sNote":"","sName":"","nPerson":0,"dtInserted":null,)"
            R"("sType":"text","audio":null,"soundId":null,"soundUrl":null,"soundEmoji":null,)"
            R"("soundNameCs":null,"soundDurationMs":null}],)"
            R"("aAttachments":[{"nId":0,"sFile":"","sName":"","sUrlFull":"","sUrlSmall":null,)"
            R"("sUrlMini":null,"sMediaType":null,"sUrlThumbnail":null,"sUrlMedium":null,)"
            R"("sUrlLarge":null}],)"
            R"("aPersons":[{"nPerson":4,"bPrimary":true,"fPoints":2.0,"sName":null,)"
            R"("sSurname":null,"sNickname":null,"nNotify":null}]})");
  EXPECT_EQ(EventTimestamp::fromText(QStringLiteral("d")).toJson().dump(),
            R"({"date":"d","timezone_type":3,"timezone":"UTC"})");
  EXPECT_EQ(
      EventCommentAudio{QStringLiteral("/a")}.toJson().dump(),
      R"({"sUrl":"/a","sMimeType":null,"nDurationMs":0,"nSizeBytes":null,"sOriginalName":null})");

  // Reading what the writer wrote gives the same JSON again.
  const Json full = parse(R"({"nId":1,"nPerson":2,"sNote":"n","dtTimeStamp":{"date":"d",
    "timezone_type":1,"timezone":"+02:00"},"fPoints":"-1.5","sPersonName":"p","nOriginatorId":0,
    "sOriginatorName":null,"aComments":null,"aAttachments":null,"aPersons":null})");
  // The input already has every key with its final type, so the round trip has nothing to convert
  // and any difference is a loss.
  EXPECT_EQ(Event::fromJson(full).toJson(), full);

  // JSON has no spelling for NaN or infinity, so the writer must refuse such points instead of
  // letting them turn into something else.
  EventPerson nan;
  nan.points = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(nan.toJson(), RecordTypeError);
  // Built in code because no JSON text can hold an infinite number, so parsing could never produce
  // this value.
  const Json infinite = {{"nPerson", 1}, {"fPoints", std::numeric_limits<double>::infinity()}};
  EXPECT_THROW(EventPerson::fromJson(infinite), RecordTypeError);
}

// Values computed from the stored fields: points as a number, the kind of an attachment, names,
// playable comments and the moment of a time stamp.
TEST(EventJson, DerivedValues) {
  // Anything that is not a finite number with a decimal point gives 0. The words "NaN" and "inf"
  // are refused, and so is 1e999, which overflows a double, so the value can be added up without
  // spoiling a total.
  for (const auto& [points, expected] :
       std::vector<std::pair<std::optional<QString>, double>>{{std::nullopt, 0},
                                                              {QString(), 0},
                                                              {QStringLiteral(" 2.5 "), 2.5},
                                                              {QStringLiteral("-3"), -3},
                                                              {QStringLiteral("abc"), 0},
                                                              {QStringLiteral("2,5"), 0},
                                                              {QStringLiteral("NaN"), 0},
                                                              {QStringLiteral("inf"), 0},
                                                              {QStringLiteral("1e999"), 0}}) {
    Event event;
    event.points = points;
    EXPECT_EQ(event.pointsValue(), expected)
        << points.value_or(QStringLiteral("(none)")).toStdString();
  }

  // A media type, when present, decides alone: clip.mp4 marked "image" is not a video. Without one
  // the file extension decides in any letter case, and a webm file counts as both video and audio
  // because the container can hold either.
  struct Kind {
    const char* file;
    std::optional<QString> mediaType;
    bool video;
    bool audio;
  };
  for (const Kind& k : std::vector<Kind>{{"clip.WEBM", std::nullopt, true, true},
                                         {"song.ogg", std::nullopt, false, true},
                                         {"a.MOV", std::nullopt, true, false},
                                         {"photo.jpg", std::nullopt, false, false},
                                         {"clip.mp4", QStringLiteral("image"), false, false},
                                         {"x.jpg", QStringLiteral("audio"), false, true},
                                         {"x.jpg", QStringLiteral("video"), true, false}}) {
    EventAttachment a;
    a.sFile = QString::fromUtf8(k.file);
    a.sMediaType = k.mediaType;
    EXPECT_EQ(a.isVideo(), k.video) << k.file;
    EXPECT_EQ(a.isAudio(), k.audio) << k.file;
    // An image is whatever is neither video nor audio, so an unknown extension ends up here as
    // well.
    EXPECT_EQ(a.isImage(), !k.video && !k.audio) << k.file;
  }

  EventPerson person;
  EXPECT_EQ(person.displayName(), QString());
  // The name is now present but empty, and the nickname must still be used.
  person.sName = QString();
  person.sNickname = QStringLiteral("Kuba");
  EXPECT_EQ(person.displayName(), QStringLiteral("Kuba"));

  EventComment sound;
  sound.sType = QStringLiteral("sound");
  // The type alone is not enough: without a soundId there is nothing to play.
  EXPECT_FALSE(sound.isSound());
  sound.soundId = QStringLiteral("s");
  EXPECT_TRUE(sound.isSound());
  EventComment voice;
  voice.sType = QStringLiteral("audio");
  voice.audio = EventCommentAudio{};
  EXPECT_FALSE(voice.isAudio()) << "a recording without a path cannot be played";
  voice.audio->sUrl = QStringLiteral("/a.m4a");
  EXPECT_TRUE(voice.isAudio());

  // The clock lives on this stack frame while the installed pointer is global, so it has to be
  // taken out again before the test ends. The checks in between are EXPECT, which do not leave the
  // function on failure, so the reset is still reached.
  FixedClock clock(QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
  Clock::install(&clock);
  // A text that holds no date falls back to the current time, which the fixed clock makes
  // predictable.
  EXPECT_EQ(EventTimestamp::fromText(QStringLiteral("no date")).dateTime(), clock.now());
  // The offset is applied: 10:30 at +02:00 is 8:30 UTC, and the 250 ms survive.
  EXPECT_EQ(EventTimestamp::fromText(QStringLiteral("2024-07-15T10:30:00.250+02:00")).dateTime(),
            QDateTime(QDate(2024, 7, 15), QTime(8, 30, 0, 250), Qt::UTC));
  Clock::install(nullptr);
}

}  // namespace
