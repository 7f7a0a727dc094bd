// Reading a player's QR login code: required and optional members, and the lenient last use.

#include <gtest/gtest.h>

#include "models/auth/qr_login_code.h"
#include "models/record_fields.h"

TEST(QrLoginCodeJson, ReadsMembersAndLeavesMissingOnesEmpty) {
  // A fractional id is cut, so 17.9 reads as 17.
  const QrLoginCode full = QrLoginCode::fromJson(
      Json::parse(R"({"nPersonId": 17.9, "sName": "Eva", "sNickname": "evi", "sCode": "K7M2",
                      "bEnabled": true, "dtLastUsed": "2024-07-01T08:30:00Z"})"));
  EXPECT_EQ(full.nPersonId, 17);
  EXPECT_EQ(full.sName, QStringLiteral("Eva"));
  EXPECT_EQ(full.sNickname, QStringLiteral("evi"));
  EXPECT_EQ(full.sCode, QStringLiteral("K7M2"));
  EXPECT_TRUE(full.bEnabled);
  ASSERT_TRUE(full.dtLastUsed);
  // Kept as received, so it is shown as the server wrote it whatever the local zone.
  EXPECT_EQ(full.dtLastUsed->toString(QStringLiteral("d.M.yyyy HH:mm")),
            QStringLiteral("1.7.2024 08:30"));

  // A null name, an absent code and a time that cannot be parsed all read as empty, and an absent
  // flag as false. With neither name nor nickname to show, displayName() falls back to "#" and the
  // id.
  const QrLoginCode bare = QrLoginCode::fromJson(
      Json::parse(R"({"nPersonId": 3, "sName": null, "dtLastUsed": "yesterday"})"));
  EXPECT_EQ(bare.sName, std::nullopt);
  EXPECT_EQ(bare.sCode, std::nullopt);
  EXPECT_FALSE(bare.bEnabled);
  EXPECT_EQ(bare.dtLastUsed, std::nullopt);
  EXPECT_EQ(bare.displayName(), QStringLiteral("#3"));
}

TEST(QrLoginCodeJson, RefusesMistypedMembers) {
  // Only nPersonId is required, and its text form "17" is not converted. The last use is lenient
  // about unreadable text alone: "yesterday" reads as empty in the test above, but a number here
  // is a type error, as is a document that is not an object.
  const char* cases[] = {
      R"({"sName": "Eva"})",
      R"({"nPersonId": "17"})",
      R"({"nPersonId": 1, "sCode": 1234})",
      R"({"nPersonId": 1, "sNickname": false})",
      R"({"nPersonId": 1, "bEnabled": "yes"})",
      R"({"nPersonId": 1, "dtLastUsed": 1719822600000})",
      R"([1])",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(QrLoginCode::fromJson(Json::parse(text)), RecordTypeError);
  }
}
