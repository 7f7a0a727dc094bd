// The wish reader: only "complaint" is a complaint; the id and the text are required.

#include <gtest/gtest.h>

#include "models/record_fields.h"
#include "models/wish_box/wish.h"

namespace {

// The type is held as Json rather than text, so null and the number 5 go through the reader too.
// They give a wish instead of an error, and the match is exact, so "Complaint" is also a wish.
TEST(WishTest, OnlyComplaintIsAComplaint) {
  const std::pair<Json, WishType> cases[] = {
      {"complaint", WishType::complaint}, {"wish", WishType::wish},  {"other", WishType::wish},
      {"Complaint", WishType::wish},      {nullptr, WishType::wish}, {5, WishType::wish},
  };
  for (const auto& [type, expected] : cases) {
    SCOPED_TRACE(type.dump());
    const Wish wish = Wish::fromJson(Json{{"nId", 2.9}, {"sText", "x"}, {"sType", type}});
    EXPECT_EQ(wish.sType, expected);
    // A fractional id loses its fraction: 2.9 is read as 2.
    EXPECT_EQ(wish.nId, 2);
  }
  EXPECT_EQ(Wish::fromJson(Json{{"nId", 1}, {"sText", "x"}}).sType, WishType::wish);
}

TEST(WishTest, RequiredFieldsAndWriter) {
  // No id, an id sent as the text "1" and a null text each throw; nothing is converted or
  // defaulted.
  EXPECT_THROW(Wish::fromJson(Json{{"sText", "x"}}), RecordTypeError);
  EXPECT_THROW(Wish::fromJson(Json{{"nId", "1"}, {"sText", "x"}}), RecordTypeError);
  EXPECT_THROW(Wish::fromJson(Json{{"nId", 1}, {"sText", nullptr}}), RecordTypeError);

  const Wish wish = Wish::fromJson(
      Json{{"nId", 3}, {"sText", "Víc zmrzliny"}, {"sType", "complaint"}, {"dCreated", "2024"}});
  EXPECT_EQ(wish.toJson().dump(),
            R"({"nId":3,"sText":"Víc zmrzliny","sType":"complaint","dCreated":"2024"})");
  // Absent optional fields are still written, the type as "wish" and the date as null.
  EXPECT_EQ(Wish::fromJson(Json{{"nId", 3}, {"sText", "a"}}).toJson().dump(),
            R"({"nId":3,"sText":"a","sType":"wish","dCreated":null})");
}

}  // namespace
