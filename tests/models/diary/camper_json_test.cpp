// The camper on the wire: reader conversions and failures, the writer's keys, the full name and the
// update body.

#include <gtest/gtest.h>

#include "models/diary/camper.h"

namespace {

// A camper that reads without failure. The cases below change one key of it at a time, so a
// different result can only come from that key.
Json camperJson() {
  return Json::parse(R"({"nId":7,"nGroupId":2,"sName":"Eva","sGroupName":"Lišky",
    "sSurname":"Malá","sNickname":"","sEmail":null,"sTel":"+420 1","nNotify":3,
    "bDisabled":0,"sProfileImage":"/p/7.jpg"})");
}

// Replaces the key or adds it, on a fresh copy each time, so the cases cannot affect each other.
Json with(const char* key, const Json& value) {
  Json json = camperJson();
  json[key] = value;
  return json;
}

Json without(const char* key) {
  Json json = camperJson();
  json.erase(key);
  return json;
}

// The two fields fall back differently: an unreadable nNotify becomes no value, while an
// unreadable bDisabled becomes 0. The rows about bDisabled expect 3 for notify because that is the
// untouched value of camperJson().
TEST(CamperJson, ConversionsOfTheReader) {
  struct Case {
    const char* name;
    Json json;
    std::optional<qint64> notify;
    qint64 disabled;
  };
  const std::vector<Case> cases = {
      {"notify as a text", with("nNotify", "12"), 12, 0},
      {"notify as a text that is no number", with("nNotify", "abc"), std::nullopt, 0},
      {"notify as a fractional number", with("nNotify", 12.5), std::nullopt, 0},
      {"notify as a boolean", with("nNotify", true), std::nullopt, 0},
      {"notify absent", without("nNotify"), std::nullopt, 0},
      {"disabled as a text", with("bDisabled", "1"), 3, 1},
      {"disabled absent", without("bDisabled"), 3, 0},
      {"disabled null", with("bDisabled", nullptr), 3, 0},
      {"disabled true", with("bDisabled", true), 3, 0},
      {"disabled as the text yes", with("bDisabled", "yes"), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Camper camper = Camper::fromJson(c.json);
    EXPECT_EQ(camper.nNotify, c.notify);
    EXPECT_EQ(camper.bDisabled, c.disabled);
  }
  // The id drops its fraction, 7.9 to 7, whereas a fractional nNotify such as 12.5 above is
  // discarded entirely.
  EXPECT_EQ(Camper::fromJson(with("nId", 7.9)).nId, 7);
  // Larger than 32 bits can hold, so narrowing the id anywhere on the way would show here.
  EXPECT_EQ(Camper::fromJson(with("nId", 9000000001LL)).nId, 9000000001LL);
  EXPECT_EQ(Camper::fromJson(without("sEmail")).sEmail, std::nullopt);
  EXPECT_EQ(Camper::fromJson(camperJson()).sNickname, QString()) << "an empty nickname is fine";
}

// These fields have no fallback. The id is refused even as the text "7", although nNotify accepts
// a number in a text, and sEmail may be null or absent but not a number.
TEST(CamperJson, MissingOrMistypedFieldsFailTheRead) {
  const std::vector<std::pair<const char*, Json>> cases = {
      {"id as a text", with("nId", "7")},
      {"no group id", without("nGroupId")},
      {"null nickname", with("sNickname", nullptr)},
      {"no surname", without("sSurname")},
      {"group name as a number", with("sGroupName", 3)},
      {"e-mail as a number", with("sEmail", 5)},
      {"profile image as an object", with("sProfileImage", Json::object())},
  };
  for (const auto& [name, json] : cases) {
    EXPECT_THROW(Camper::fromJson(json), RecordTypeError) << name;
  }
}

TEST(CamperJson, WriterKeepsEveryKeyAndReadsBackEqual) {
  const Camper camper = Camper::fromJson(camperJson());
  // Comparing the dumped text also fixes the order of the keys and the explicit null for sEmail,
  // which comparing parsed objects might not.
  EXPECT_EQ(camper.toJson().dump(),
            R"({"nId":7,"nGroupId":2,"sName":"Eva","sGroupName":"Lišky","sSurname":"Malá",)"
            R"("sNickname":"","sEmail":null,"sTel":"+420 1","nNotify":3,"bDisabled":0,)"
            R"("sProfileImage":"/p/7.jpg"})");
  EXPECT_EQ(Camper::fromJson(camper.toJson()), camper);

  Camper a;
  a.sName = QStringLiteral("A");
  // The space between the names stays even when the surname is empty.
  EXPECT_EQ(a.fullName(), QStringLiteral("A "));
  a.sSurname = QStringLiteral("Bé");
  a.sNickname = QStringLiteral("Cé");
  // The nickname takes no part in the full name.
  EXPECT_EQ(a.fullName(), QStringLiteral("A Bé"));
}

// Texts are trimmed, so " Eva " becomes "Eva" and the line break after "Malá" goes, but the
// password keeps its spaces because they may belong to it. A nickname of blanks and an empty phone
// are left out, and a missing notify is sent as 0.
TEST(CamperJson, UpdatePayload) {
  CamperUpdateInput input{.email = QStringLiteral("  eva@example.org "),
                          .groupId = 2,
                          .name = QStringLiteral(" Eva "),
                          .nickname = QStringLiteral("   "),
                          .notify = std::nullopt,
                          .password = QStringLiteral(" heslo1 "),
                          .surname = QStringLiteral("Malá\n"),
                          .tel = QString()};
  EXPECT_EQ(buildCamperUpdatePayload(input).dump(),
            R"({"sName":"Eva","sSurname":"Malá","nGroupId":2,"nNotify":0,)"
            R"("sEmail":"eva@example.org","sPassword":" heslo1 "})");
  // An empty password drops its key altogether, so an update without a new password does not send
  // an empty one.
  input.password.clear();
  input.notify = 5;
  input.nickname = QStringLiteral("Evka");
  EXPECT_EQ(buildCamperUpdatePayload(input).dump(),
            R"({"sName":"Eva","sSurname":"Malá","nGroupId":2,"nNotify":5,"sNickname":"Evka",)"
            R"("sEmail":"eva@example.org"})");
}

// The masking goes down through objects and lists to any depth used here, and returns a copy, so
// the body that is sent keeps the real password.
TEST(CamperJson, DebugCopiesHideEveryPassword) {
  const Json body = Json::parse(
      R"({"sName":"Eva","sPassword":"tajne","nested":{"sPassword":"taky","list":[{"sPassword":"x"}]}})");
  const Json masked = maskPasswordsForLog(body);
  EXPECT_EQ(
      masked.dump(),
      R"({"sName":"Eva","sPassword":"***","nested":{"sPassword":"***","list":[{"sPassword":"***"}]}})");
  EXPECT_EQ(body["sPassword"], "tajne") << "the body itself is not changed";
}

}  // namespace
