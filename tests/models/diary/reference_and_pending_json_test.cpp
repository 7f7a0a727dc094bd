// Groups and the points summary on the wire; the request bodies the pending records build; the
// pending statuses.

#include <gtest/gtest.h>

#include <limits>

#include "models/diary/group.h"
#include "models/diary/pending_changes.h"
#include "models/diary/summary.h"
#include "utils/clock.h"

namespace {

// Two numbers are sent in a form other than the one kept: fPoints is a bare 3 that becomes text,
// and nPersonId is 1.0 and becomes the integer 1.
const char* kSummary = R"({
  "persons": [{"nPerson": 1, "fPoints": 3, "sPersonName": "Eva", "sName": "Lišky",
               "nPersonId": 1.0, "Ssurname": "Malá", "nGroupId": 2}],
  "summary": {"nTotalPersons": 1, "fTotalPoints": 3, "nTotalEvents": 4,
              "dtUpdatedAt": "2024-07-15 10:30:00"}
})";

TEST(ReferenceJson, ReadersConvertAsSentAndWritersKeepTheirKeys) {
  const Group group =
      Group::fromJson(Json::parse(R"({"nId":4.0,"sName":"Vlci","sEventPrefix":"V"})"));
  EXPECT_EQ(group.nId, 4);
  // Comparing the dumped text pins the key order as well as the values, and shows that 4.0 is
  // written back as 4.
  EXPECT_EQ(group.toJson().dump(), R"({"nId":4,"sName":"Vlci","sEventPrefix":"V"})");

  const SummaryData data = SummaryData::fromJson(Json::parse(kSummary));
  ASSERT_EQ(data.persons.size(), 1);
  EXPECT_EQ(data.persons[0].fPoints, QStringLiteral("3"));
  EXPECT_EQ(data.persons[0].nPersonId, 1);
  EXPECT_EQ(data.summary.fTotalPoints, 3.0);
  // The written form differs from what was read: fPoints is now the text "3" and fTotalPoints is
  // the double 3.0. The next check shows that the reader takes this form too and ends with an
  // equal record.
  EXPECT_EQ(data.toJson().dump(),
            R"({"persons":[{"nPerson":1,"fPoints":"3","sPersonName":"Eva","sName":"Lišky",)"
            R"("nPersonId":1,"Ssurname":"Malá","nGroupId":2}],"summary":{"nTotalPersons":1,)"
            R"("fTotalPoints":3.0,"nTotalEvents":4,"dtUpdatedAt":"2024-07-15 10:30:00"}})");
  EXPECT_EQ(SummaryData::fromJson(data.toJson()), data);

  // The list of persons may be missing or null, and both give an empty list. A null summary fails
  // the read.
  Json noPersons = Json::parse(kSummary);
  noPersons.erase("persons");
  EXPECT_TRUE(SummaryData::fromJson(noPersons).persons.isEmpty());
  noPersons["persons"] = nullptr;
  EXPECT_TRUE(SummaryData::fromJson(noPersons).persons.isEmpty());

  // Points are kept as text whatever was sent: "3.5" passes through, 12.5 is turned into digits,
  // and null becomes the four letters "null". A missing key, checked after the loop, gives the
  // same word.
  for (const auto& [points, text] : std::vector<std::pair<Json, const char*>>{
           {Json("3.5"), "3.5"}, {Json(12.5), "12.5"}, {Json(nullptr), "null"}}) {
    Json row = Json::parse(kSummary)["persons"][0];
    row["fPoints"] = points;
    EXPECT_EQ(PersonSummary::fromJson(row).fPoints, QString::fromUtf8(text));
  }
  Json row = Json::parse(kSummary)["persons"][0];
  row.erase("fPoints");
  EXPECT_EQ(PersonSummary::fromJson(row).fPoints, QStringLiteral("null"));
}

TEST(ReferenceJson, MissingOrMistypedKeysFailTheRead) {
  EXPECT_THROW(Group::fromJson(Json::parse(R"({"nId":"4","sName":"V","sEventPrefix":"V"})")),
               RecordTypeError);
  EXPECT_THROW(Group::fromJson(Json::parse(R"({"nId":4,"sName":"V"})")), RecordTypeError);
  for (const char* path :
       {"/summary", "/summary/dtUpdatedAt", "/persons/0/Ssurname", "/persons/0/nGroupId"}) {
    Json json = Json::parse(kSummary);
    // The pointer leads to a value that exists in the sample, so just that value turns into null
    // and the rest of the reply stays valid.
    json[Json::json_pointer(path)] = nullptr;
    EXPECT_THROW(SummaryData::fromJson(json), RecordTypeError) << path;
  }
  Json text = Json::parse(kSummary);
  text["summary"]["nTotalEvents"] = "4";
  EXPECT_THROW(SummaryData::fromJson(text), RecordTypeError);

  // JSON has no way to write NaN, so the writer throws instead of producing a body with some other
  // value in it.
  Summary nan;
  nan.fTotalPoints = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(nan.toJson(), RecordTypeError);
}

TEST(ReferenceJson, UpdatedAtFallsBackToNow) {
  FixedClock clock(QDateTime(QDate(2025, 1, 2), QTime(3, 4)));
  // The installed clock is a local object, so install(nullptr) has to run before the test returns.
  // An ASSERT between the two could leave early and keep a pointer to a dead clock for later
  // tests; EXPECT carries on to the reset.
  Clock::install(&clock);
  Summary s;
  s.dtUpdatedAt = QStringLiteral("2024-07-15 10:30:00");
  // The text names no zone and is read as local time.
  EXPECT_EQ(s.updatedAtDateTime(), QDateTime(QDate(2024, 7, 15), QTime(10, 30), Qt::LocalTime));
  s.dtUpdatedAt = QString();
  EXPECT_EQ(s.updatedAtDateTime(), clock.now());
  Clock::install(nullptr);
}

TEST(PendingJson, CreateCamperBodySendsOnlyWhatIsSet) {
  PendingCamper camper;
  camper.sName = QStringLiteral("Eva");
  camper.sSurname = QStringLiteral("Malá");
  camper.nGroupId = 2;
  // An empty nickname is left out of the body, but nNotify 0 is sent, since zero is a set value.
  camper.sNickname = QString();
  camper.sTel = QStringLiteral("+420 1");
  camper.nNotify = 0;
  EXPECT_EQ(camper.toApiJson().dump(),
            R"({"sName":"Eva","sSurname":"Malá","nGroupId":2,"sTel":"+420 1","nNotify":0})");

  // The body with the password is built from a copy; the record itself stays without it.
  const PendingCamper copy = camper.withPassword(QStringLiteral(" heslo "));
  // The spaces around the password are kept; trimming them would change it.
  EXPECT_EQ(copy.toApiJson()["sPassword"], " heslo ");
  EXPECT_FALSE(copy.isInBox());
  EXPECT_EQ(camper.password, std::nullopt);
  // An empty password adds no key at all, so the body equals one built without a password.
  EXPECT_FALSE(camper.withPassword(QString()).toApiJson().contains("sPassword"));
  EXPECT_EQ(PendingCamper::passwordStorageKey(QStringLiteral("17")),
            QStringLiteral("pending_camper_password_17"));
}

TEST(PendingJson, QrScanBodyIsInUtc) {
  PendingQrScan scan;
  scan.sCode = QStringLiteral("CP-1");
  // The scan time is 7200 seconds ahead of UTC, so 10:30 goes out as 08:30 with a Z, and the 5
  // milliseconds are padded to .005.
  scan.dtScannedAt = QDateTime(QDate(2024, 7, 15), QTime(10, 30, 0, 5), Qt::OffsetFromUTC, 7200);
  EXPECT_EQ(scan.toApiJson().dump(),
            R"({"sCode":"CP-1","dtScannedAt":"2024-07-15T08:30:00.005Z"})");
  // Neither coordinate is in the body above because neither was set. Whole degrees are written as
  // 49.0, still a floating number.
  scan.fLat = 49.0;
  scan.fLng = 16.25;
  EXPECT_EQ(
      scan.toApiJson().dump(),
      R"({"sCode":"CP-1","dtScannedAt":"2024-07-15T08:30:00.005Z","fLat":49.0,"fLng":16.25})");
  // Infinity cannot be written in JSON either, so a bad coordinate fails the whole body.
  scan.fLng = std::numeric_limits<double>::infinity();
  EXPECT_THROW(scan.toApiJson(), RecordTypeError);
}

TEST(PendingJson, StatusesAndTheSoundCommentFactory) {
  EXPECT_EQ(pendingStatusAt<PendingEventStatus>(2), PendingEventStatus::synced);
  EXPECT_EQ(pendingStatusAt<PendingCamperStatus>(3), PendingCamperStatus::error);
  // The statuses are found by position, and -1, which belongs to none of them, reads as error.
  EXPECT_EQ(pendingStatusAt<PendingCommentStatus>(-1), PendingCommentStatus::error);
  EXPECT_EQ(toString(PendingEventStatus::pending), QStringLiteral("PendingEventStatus.pending"));
  EXPECT_EQ(toString(PendingAttachmentStatus::syncing),
            QStringLiteral("PendingAttachmentStatus.syncing"));
  EXPECT_EQ(toString(PendingCommentStatus::synced), QStringLiteral("PendingCommentStatus.synced"));
  EXPECT_EQ(toString(PendingCamperStatus::error), QStringLiteral("PendingCamperStatus.error"));

  FixedClock clock(QDateTime::fromMSecsSinceEpoch(1721039400123));
  // The factory takes both the time and the local id from the clock: the id is "sound_" followed
  // by the milliseconds since the epoch. Without a fixed clock neither could be compared exactly.
  // The reset follows at once, as the later checks ask the local clock directly.
  Clock::install(&clock);
  const PendingComment sound = PendingComment::createPendingSoundComment(42, QStringLiteral("s1"));
  Clock::install(nullptr);
  EXPECT_EQ(sound.localId, QStringLiteral("sound_1721039400123"));
  EXPECT_EQ(sound.createdAt, clock.now());
  EXPECT_EQ(sound.type, QStringLiteral("sound"));
  EXPECT_EQ(sound.soundId, QStringLiteral("s1"));
  EXPECT_EQ(sound.text, QString());
  EXPECT_EQ(sound.status(), PendingCommentStatus::pending);
}

}  // namespace
