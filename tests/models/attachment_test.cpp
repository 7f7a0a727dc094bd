// The gallery record: what its reader accepts and refuses, that writing and reading give the same
// record, the kind tests and the diary view of an item.

#include "models/attachment.h"

#include <gtest/gtest.h>

#include "models/event.h"
#include "support/json_with.h"

namespace {

Json minimal() { return {{"nId", 3.7}, {"sName", "a"}, {"sFile", "a.jpg"}, {"sUrlFull", "/m/a"}}; }

using testing_support::with;

// Fills the record directly instead of going through the reader, so the kind tests depend only on
// the fields given here. sName is a neutral "x", because a name can mark an item as a game
// attachment and a game attachment is not an image.
Attachment kinds(std::optional<QString> mediaType, std::optional<QString> type, QString file,
                 std::optional<QString> mime = std::nullopt) {
  Attachment a;
  a.sMediaType = std::move(mediaType);
  a.sType = std::move(type);
  a.sFile = std::move(file);
  a.sMimeType = std::move(mime);
  a.sName = QStringLiteral("x");
  return a;
}

}  // namespace

TEST(AttachmentTest, TheReaderTakesTheDocumentedFormsAndFailsTheRest) {
  const Attachment a = Attachment::fromJson(minimal());
  EXPECT_EQ(a.nId, 3);
  EXPECT_FALSE(a.aEvents.has_value()) << "no list is not an empty list";
  EXPECT_FALSE(a.sDescription.has_value());

  // Numbers are cut towards zero, so 15.9 gives 15, while text must hold a whole number once its
  // spaces are trimmed, so "15.5" gives nothing. A value that cannot be used leaves the duration
  // empty and does not fail the record.
  const std::pair<Json, std::optional<qint64>> durations[] = {
      {15, 15},   {"15", 15},           {" 15 ", 15},           {"15.5", std::nullopt},
      {15.9, 15}, {true, std::nullopt}, {nullptr, std::nullopt}};
  for (const auto& [value, expected] : durations) {
    EXPECT_EQ(Attachment::fromJson(with(minimal(), "nDuration", value)).nDuration, expected)
        << value.dump();
  }

  // The other members are strict. nId refuses the text "3" even though nDuration takes "15", and
  // the required members refuse null. An optional member may be absent, but a value of the wrong
  // type still fails, and one entry of aEvents that is not an object fails the whole record.
  for (const auto& [key, value] :
       std::initializer_list<std::pair<const char*, Json>>{{"nId", "3"},
                                                           {"nId", nullptr},
                                                           {"sName", nullptr},
                                                           {"sFile", 5},
                                                           {"sUrlFull", Json::object()},
                                                           {"sDescription", 1},
                                                           {"aEvents", Json::object()},
                                                           {"aEvents", Json::array({1})}}) {
    EXPECT_THROW(Attachment::fromJson(with(minimal(), key, value)), RecordTypeError)
        << key << " = " << value.dump();
  }
  EXPECT_THROW(Attachment::fromJson(Json::array()), RecordTypeError);
}

TEST(AttachmentTest, LinkedEventsReadPointsAndTimesLeniently) {
  // fPoints takes a number or numeric text and turns a boolean into no value. dtInserted takes the
  // date text from inside an object, a plain text, or a number, which is kept as its digits, so 17
  // becomes "17".
  const Json events = Json::array({
      {{"nId", 1}, {"fPoints", "2.5"}, {"dtInserted", {{"date", "2025-07-01 10:00:00.000000"}}}},
      {{"nId", 2}, {"fPoints", 3}, {"dtInserted", "2025-07-02"}},
      {{"nId", 3}, {"fPoints", true}, {"dtInserted", 17}},
  });
  const Attachment a = Attachment::fromJson(with(minimal(), "aEvents", events));
  // Both assertions end the test at once, which keeps the indexing below off a missing or shorter
  // list.
  ASSERT_TRUE(a.aEvents);
  ASSERT_EQ(a.aEvents->size(), 3);
  EXPECT_EQ((*a.aEvents)[0].fPoints, 2.5);
  EXPECT_EQ((*a.aEvents)[0].dtInserted, QStringLiteral("2025-07-01 10:00:00.000000"));
  EXPECT_EQ((*a.aEvents)[1].fPoints, 3.0);
  EXPECT_EQ((*a.aEvents)[1].dtInserted, QStringLiteral("2025-07-02"));
  EXPECT_FALSE((*a.aEvents)[2].fPoints.has_value());
  EXPECT_EQ((*a.aEvents)[2].dtInserted, QStringLiteral("17"));
  // The leniency has a limit: text that is not a number is an error for fPoints, unlike the
  // boolean above, and it fails the attachment that holds the event.
  EXPECT_THROW(Attachment::fromJson(with(minimal(), "aEvents", {{{"nId", 1}, {"fPoints", "x"}}})),
               RecordTypeError);
}

TEST(AttachmentTest, WritingAndReadingGiveTheSameRecordWithNullsKept) {
  // Lists the members in the order the writer puts them out, with the empty ones as explicit
  // nulls. A member added to the writer has to be added here at the same place, or the text
  // comparison below fails.
  Json full = {
      {"nId", 9},
      {"sName", "Výlet"},
      {"sDescription", nullptr},
      {"sFile", "9_v.mp4"},
      {"sPersonName", "Jana"},
      {"sUrlFull", "/media/9"},
      {"sUrlSmall", nullptr},
      {"sUrlMini", "/media/9m"},
      {"sMediaType", "video"},
      {"sType", "video"},
      {"sMimeType", "video/mp4"},
      {"nDuration", 12},
      {"sUrlThumbnail", nullptr},
      {"sUrlMedium", nullptr},
      {"sUrlLarge", nullptr},
      {"aEvents", {{{"nId", 4}, {"sNote", nullptr}, {"fPoints", 2.0}, {"dtInserted", "d"}}}}};
  const Attachment a = Attachment::fromJson(full);
  // Comparing the dumped texts is stricter than comparing JSON values, where 2 and 2.0 count as
  // equal.
  EXPECT_EQ(a.toJson().dump(), full.dump()) << "keys in order, nulls kept, points as a double";
  EXPECT_EQ(Attachment::fromJson(a.toJson()), a);
  EXPECT_TRUE(Attachment::fromJson(minimal()).toJson()["aEvents"].is_null());
}

TEST(AttachmentTest, KindTestsFollowMediaTypeThenServerKindThenFileName) {
  const auto none = std::nullopt;
  const auto t = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
  // The columns are not exclusive: a video media type with an audio/mp4 MIME type is both video
  // and audio. An earlier source wins over a later one, so "image" beats clip.mp4 and a server
  // kind of "video" beats x.jpg. Letter case does not matter, as "Video", "AUDIO_COMMENT" and
  // clip.WEBM show.
  struct Case {
    Attachment a;
    bool video, audio, image;
  } cases[] = {
      {kinds(none, none, "clip.WEBM"), true, false, false},
      {kinds(t("Video"), none, "x.jpg"), true, false, false},
      {kinds(t("image"), none, "clip.mp4"), false, false, true},
      {kinds(none, t("video"), "x.jpg"), true, false, false},
      {kinds(none, t("AUDIO_COMMENT"), "x.bin"), false, true, false},
      {kinds(t("video"), none, "x", t("audio/mp4")), true, true, false},
      {kinds(none, none, "song.OGG"), false, true, false},
      {kinds(none, none, "photo.png"), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.sFile.toStdString());
    EXPECT_EQ(c.a.isVideo(), c.video);
    EXPECT_EQ(c.a.isAudio(), c.audio);
    EXPECT_EQ(c.a.isImage(), c.image);
  }

  // By its file name alone x.png would be an image, as photo.png is above. The game mark in the
  // name takes that away.
  Attachment game = kinds(none, none, "x.png");
  game.sName = QStringLiteral("creative_game_42.png");
  EXPECT_TRUE(game.isGameAttachment());
  EXPECT_FALSE(game.isImage());
  // The name goes back to neutral so that the description alone has to mark the item. It is
  // matched with spaces and capitals, where the name had underscores.
  game.sName = QStringLiteral("x");
  game.sDescription = QStringLiteral("Creative Game turn");
  EXPECT_TRUE(game.isGameAttachment());
}

TEST(AttachmentTest, TheDiaryViewKeepsMediaPathsAndKindOnly) {
  Json json = with(minimal(), "sMediaType", "video");
  json["sUrlThumbnail"] = "/t";
  json["sDescription"] = "popis";
  const EventAttachment item = Attachment::fromJson(json).toEventAttachment();
  EXPECT_EQ(item.nId, 3);
  EXPECT_EQ(item.sFile, QStringLiteral("a.jpg"));
  EXPECT_EQ(item.sUrlFull, QStringLiteral("/m/a"));
  EXPECT_EQ(item.sUrlThumbnail, QStringLiteral("/t"));
  // The file is a.jpg, so this can hold only if the media type was carried into the view.
  EXPECT_TRUE(item.isVideo());
}
